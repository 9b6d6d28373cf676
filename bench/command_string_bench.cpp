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

// One start-up of the program with these computers: the view the argument opens, copied out.
void runOnce(const Computers& computers, const std::string& argument) {
    ScriptedUiHost ui;
    PlugView main(ui, computers);
    main.setPersistPlacement(false);
    StartUp(main, argument, StartUpOptions{false});
    if (KSForm* v = main.activeView()) {
        v->selectall();
        v->Copy2clip();
    }
    benchmark::DoNotOptimize(ui.clipboard().size());
}

Computers localAt(const std::string& location) {
    Computers c;
    c.setLocalRegistryLocation(location);
    return c;
}

// Fresh: every start reads the registry's files. Read: every start gets computers that have read
// them already.
void BM_StartUpInstalledDetailedPrefixAFresh(benchmark::State& state) {
    const Computers fresh = localAt(kData + "/wine/prefix-a");
    for (auto _ : state) runOnce(fresh, "[OpenLocal][Detail 1]");
}
BENCHMARK(BM_StartUpInstalledDetailedPrefixAFresh)->Unit(benchmark::kMillisecond);

void BM_StartUpInstalledDetailedPrefixARead(benchmark::State& state) {
    Computers read = localAt(kData + "/wine/prefix-a");
    read.named("");
    runOnce(read, "[OpenLocal]");
    for (auto _ : state) runOnce(read, "[OpenLocal][Detail 1]");
}
BENCHMARK(BM_StartUpInstalledDetailedPrefixARead)->Unit(benchmark::kMillisecond);

void BM_StartUpServicesViewRegipyFresh(benchmark::State& state) {
    const Computers fresh = localAt(kData + "/hives/regipy");
    for (auto _ : state) runOnce(fresh, QORDA_SOURCE_DIR "/bench/services.qrd");
}
BENCHMARK(BM_StartUpServicesViewRegipyFresh)->Unit(benchmark::kMillisecond);

void BM_StartUpServicesViewRegipyRead(benchmark::State& state) {
    Computers read = localAt(kData + "/hives/regipy");
    read.named("");
    runOnce(read, QORDA_SOURCE_DIR "/bench/services.qrd");
    for (auto _ : state) runOnce(read, QORDA_SOURCE_DIR "/bench/services.qrd");
}
BENCHMARK(BM_StartUpServicesViewRegipyRead)->Unit(benchmark::kMillisecond);

}  // namespace
