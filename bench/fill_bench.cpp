// Fills of real views, from opening the registry to the last grid cell.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/match_list.h"
#include "model/std_view.h"
#include "platform/registry/computers.h"
#include "platform/scripted_ui_host.h"
#include "viewwin/ks_form.h"

namespace {

using namespace qorda;
const std::string kData = QORDA_TESTDATA;

// Opens the registry afresh (a new computer reads its files) and fills one view.
void fillOnce(const std::string& location, int mode, const std::string& definition, int detail) {
    ScriptedUiHost ui;
    ViewSettings settings;
    AppContext context;
    context.computers().setLocalRegistryLocation(location);
    settings.nextKind = static_cast<ViewKind>(mode);
    settings.listModeDetail = detail;
    KSForm f(ui, settings, context);
    f.setDefinition(definition, "");
    f.Load();
    f.Resize();
    benchmark::DoNotOptimize(f.grid().Rows());
}

void BM_FillInstalledDetailedPrefixA(benchmark::State& state) {
    for (auto _ : state) fillOnce(kData + "/wine/prefix-a", 0, "", 1);
}
BENCHMARK(BM_FillInstalledDetailedPrefixA)->Unit(benchmark::kMillisecond);

void BM_FillActiveXDetailedPrefixA(benchmark::State& state) {
    for (auto _ : state) fillOnce(kData + "/wine/prefix-a", 0, StdView(2), 1);
}
BENCHMARK(BM_FillActiveXDetailedPrefixA)->Unit(benchmark::kMillisecond);

void BM_FillRegisteredControlsPrefixA(benchmark::State& state) {
    for (auto _ : state) fillOnce(kData + "/wine/prefix-a", 2, "", 1);
}
BENCHMARK(BM_FillRegisteredControlsPrefixA)->Unit(benchmark::kMillisecond);

const std::string kServices =
    "HKLM\\SYSTEM\\ControlSet001\\Services,012345,012345,Services,|200,<key>,Key|250,DisplayName|250,"
    "ImagePath|"
    "40,Start|40,Type|300,Description";

void BM_FillServicesRegipy(benchmark::State& state) {
    for (auto _ : state) fillOnce(kData + "/hives/regipy", 0, kServices, 0);
}
BENCHMARK(BM_FillServicesRegipy)->Unit(benchmark::kMillisecond);

// The same fill with the hive already open: the cost of the fill itself.
void BM_FillServicesRegipyWarm(benchmark::State& state) {
    ScriptedUiHost ui;
    ViewSettings settings;
    AppContext context;
    context.computers().setLocalRegistryLocation(kData + "/hives/regipy");
    KSForm f(ui, settings, context);
    f.setDefinition(kServices, "");
    f.Load();
    f.Resize();
    for (auto _ : state) {
        f.fillflex();
        benchmark::DoNotOptimize(f.grid().Rows());
    }
    state.counters["rows"] = f.grid().Rows() - 1;
}
BENCHMARK(BM_FillServicesRegipyWarm)->Unit(benchmark::kMillisecond);

// A generated Wine registry of 9,000 classes, filled in the detailed ActiveX view.
void BM_FillActiveX9000Classes(benchmark::State& state) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("qorda-bench-classes-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        std::ofstream reg(dir / "system.reg", std::ios::binary);
        reg << "WINE REGISTRY Version 2\n;; All keys relative to \\\\REGISTRY\\\\Machine\n\n#arch=win64\n";
        for (int i = 0; i < 9000; ++i) {
            char id[64];
            std::snprintf(id, sizeof id, "{%08X-0000-4000-8000-%012X}", i, i);
            const std::string key = std::string("Software\\\\Classes\\\\CLSID\\\\") + id;
            reg << "\n[" << key << "] 1700000000\n@=\"Class " << i << "\"\n";
            reg << "\n[" << key << "\\\\InprocServer32] 1700000000\n@=\"C:\\\\Windows\\\\system32\\\\srv"
                << i % 50 << ".dll\"\n";
            if (i % 3 == 0) reg << "\n[" << key << "\\\\Control] 1700000000\n";
            if (i % 2 == 0)
                reg << "\n[" << key << "\\\\TypeLib] 1700000000\n@=\"{00000000-0000-0000-0000-00000000"
                    << i % 10 << "000}\"\n";
            reg << "\n[" << key << "\\\\ProgID] 1700000000\n@=\"App.Class" << i << ".1\"\n";
        }
    }
    for (auto _ : state) fillOnce(dir.string(), 0, StdView(2), 1);
    fs::remove_all(dir);
}
BENCHMARK(BM_FillActiveX9000Classes)->Unit(benchmark::kMillisecond);

}  // namespace
