// The registry operations as a fill calls them: one GetRegValue per cell, one EnumRegKeys per
// view. Each call finds the cached computer, refreshes the store behind the key, opens the key
// and reads; the stores keep their parsed files between calls.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/registry/computers.h"
#include "platform/registry/registry_ops.h"

namespace {

const std::string kTestdata = QORDA_TESTDATA;

// The computers of one program run whose local computer is at location.
qorda::Computers local(const std::string& location) {
    qorda::Computers c;
    c.setLocalRegistryLocation(location);
    return c;
}

void BM_GetRegValueWineClass(benchmark::State& state) {
    qorda::Computers computers = local(kTestdata + "/wine/prefix-a");
    for (auto _ : state)
        benchmark::DoNotOptimize(qorda::GetRegValue(
            computers, "", 0, "Software\\Classes\\CLSID\\{0000002F-0000-0000-C000-000000000046}",
            "InprocServer32\\"));
}
BENCHMARK(BM_GetRegValueWineClass);

void BM_GetRegValueWineClassesRoot(benchmark::State& state) {
    qorda::Computers computers = local(kTestdata + "/wine/prefix-a");
    for (auto _ : state)
        benchmark::DoNotOptimize(qorda::GetRegValue(computers, "", 0,
                                                    "HKCR\\CLSID\\{0000002F-0000-0000-C000-000000000046}",
                                                    "InprocServer32\\ThreadingModel"));
}
BENCHMARK(BM_GetRegValueWineClassesRoot);

void BM_GetRegValueHiveService(benchmark::State& state) {
    qorda::Computers computers = local(kTestdata + "/hives/regipy");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            qorda::GetRegValue(computers, "", 0, "SYSTEM\\ControlSet001\\Services\\Dhcp", "ImagePath"));
}
BENCHMARK(BM_GetRegValueHiveService);

void BM_GetRegValueHiveCurrentControlSet(benchmark::State& state) {
    qorda::Computers computers = local(kTestdata + "/hives/regipy");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            qorda::GetRegValue(computers, "", 0, "SYSTEM\\CurrentControlSet\\Services\\Dhcp", "Start"));
}
BENCHMARK(BM_GetRegValueHiveCurrentControlSet);

void BM_EnumRegKeysClsid(benchmark::State& state) {
    qorda::Computers computers = local(kTestdata + "/wine/prefix-a");
    std::vector<std::string> names(9001);
    for (auto _ : state)
        benchmark::DoNotOptimize(qorda::EnumRegKeys(computers, "", 0, "Software\\Classes\\CLSID", names));
}
BENCHMARK(BM_EnumRegKeysClsid);

void BM_EnumRegKeysClassesRootClsid(benchmark::State& state) {
    qorda::Computers computers = local(kTestdata + "/wine/prefix-a");
    std::vector<std::string> names(9001);
    for (auto _ : state) benchmark::DoNotOptimize(qorda::EnumRegKeys(computers, "", 0, "HKCR\\CLSID", names));
}
BENCHMARK(BM_EnumRegKeysClassesRootClsid);

}  // namespace
