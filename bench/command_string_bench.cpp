// What qorda-cli does after its start, in one process: the start-up with a command string, on a
// registry read afresh (as every qorda-cli run reads it) and on one already read (the fills and
// the interpreter alone), then the whole table as text.
#include <benchmark/benchmark.h>

#include "engine/match_list.h"
#include "mainwin/startup.h"
#include "platform/registry/computers.h"
#include "platform/scripted_ui_host.h"

namespace {

using namespace qorda;
const std::string kData = QORDA_TESTDATA;

void runOnce(const std::string& argument) {
    ScriptedUiHost ui;
    PlugView main(ui);
    main.setPersistPlacement(false);
    StartUp(main, argument, StartUpOptions{false});
    if (KSForm* v = main.activeView()) {
        v->selectall();
        v->Copy2clip();
    }
    benchmark::DoNotOptimize(ui.clipboard().size());
}

void BM_StartUpInstalledDetailedPrefixAFresh(benchmark::State& state) {
    for (auto _ : state) {
        setLocalRegistryLocation(kData + "/wine/prefix-a");
        runOnce("[OpenLocal][Detail 1]");
    }
}
BENCHMARK(BM_StartUpInstalledDetailedPrefixAFresh)->Unit(benchmark::kMillisecond);

void BM_StartUpInstalledDetailedPrefixARead(benchmark::State& state) {
    setLocalRegistryLocation(kData + "/wine/prefix-a");
    runOnce("[OpenLocal]");
    for (auto _ : state) runOnce("[OpenLocal][Detail 1]");
}
BENCHMARK(BM_StartUpInstalledDetailedPrefixARead)->Unit(benchmark::kMillisecond);

void BM_StartUpServicesViewRegipyFresh(benchmark::State& state) {
    for (auto _ : state) {
        setLocalRegistryLocation(kData + "/hives/regipy");
        runOnce(QORDA_SOURCE_DIR "/bench/services.qrd");
    }
}
BENCHMARK(BM_StartUpServicesViewRegipyFresh)->Unit(benchmark::kMillisecond);

void BM_StartUpServicesViewRegipyRead(benchmark::State& state) {
    setLocalRegistryLocation(kData + "/hives/regipy");
    runOnce(QORDA_SOURCE_DIR "/bench/services.qrd");
    for (auto _ : state) runOnce(QORDA_SOURCE_DIR "/bench/services.qrd");
}
BENCHMARK(BM_StartUpServicesViewRegipyRead)->Unit(benchmark::kMillisecond);

}  // namespace
