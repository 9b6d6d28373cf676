// Path views over the PE modules Wine ships (several hundred real DLLs and EXEs of every size):
// the whole fill, and the cost of one file's Title and Version by the file's size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/view_fill.h"
#include "platform/files/file_info.h"
#include "platform/files/pe_reader.h"
#include "platform/registry/computers.h"
#include "platform/scripted_ui_host.h"

namespace {

namespace fs = std::filesystem;
const std::string kData = QORDA_TESTDATA;

// Wine's PE modules (QORDA_PE_FOLDER overrides); empty when Wine is not installed.
std::string peFolder() {
    if (const char* f = std::getenv("QORDA_PE_FOLDER"); f && *f) return f;
    for (const char* f : {"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", "/usr/lib/wine/x86_64-windows"}) {
        std::error_code ec;
        if (fs::is_directory(f, ec)) return f;
    }
    return {};
}

// The check a build engineer runs over a folder of built installers and modules.
std::string pathViewDefinition(const std::string& folder) {
    return folder +
           "/*.exe;*.dll;*.msi(0),12345,12345,Installers,|300,<key>,Path|150,<keyfile>,File|200,Title,|100,"
           "Version,|"
           "200,Subject,|250,ProductCode,";
}

void BM_PathViewOfWinePeModules(benchmark::State& state) {
    const std::string folder = peFolder();
    if (folder.empty()) {
        state.SkipWithError("Wine's PE modules are not installed (Debian's wine64)");
        return;
    }
    qorda::Computers computers;
    computers.setLocalRegistryLocation(kData + "/wine/prefix-a");  // the match list is read from it once
    qorda::ScriptedUiHost ui;
    qorda::ViewSettings settings;
    qorda::MatchList matches;
    qorda::Grid grid;
    qorda::ViewFill view(ui, grid, matches, computers, settings);
    view.state().definition = pathViewDefinition(folder);
    for (auto _ : state) {
        view.fillflex();
        benchmark::DoNotOptimize(grid.Rows());
    }
    const int rows = grid.Rows() - 1;
    state.counters["files"] = rows;
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_PathViewOfWinePeModules)->Unit(benchmark::kMillisecond);

// The .dll with a version resource whose size is nearest to target bytes.
std::string dllNear(const std::string& folder, std::uintmax_t target) {
    std::string best;
    std::uintmax_t bestDistance = UINTMAX_MAX;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() != ".dll" || !e.is_regular_file()) continue;
        const std::uintmax_t size = e.file_size();
        if (qorda::readPeVersion(e.path().string()).fileVersion.empty()) continue;
        const std::uintmax_t distance = size > target ? size - target : target - size;
        if (distance < bestDistance) best = e.path().string(), bestDistance = distance;
    }
    return best;
}

// Title and Version of one file, by its size: the reader reads headers, the section table and the
// version resource, never the whole file, so arg 0 (about 60 KB) and arg 1 (about 7 MB) cost alike.
void BM_TitleAndVersionBySize(benchmark::State& state) {
    const std::string folder = peFolder();
    if (folder.empty()) {
        state.SkipWithError("Wine's PE modules are not installed (Debian's wine64)");
        return;
    }
    const std::string path = dllNear(folder, state.range(0) == 0 ? 60u * 1024 : 7u * 1024 * 1024);
    for (auto _ : state) {
        qorda::MsiSummary cache;
        benchmark::DoNotOptimize(qorda::FileInfo(cache, path, "Title", folder + "/"));
        benchmark::DoNotOptimize(qorda::FileInfo(cache, path, "Version", folder + "/"));
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
    state.SetLabel(fs::path(path).filename().string());
}
BENCHMARK(BM_TitleAndVersionBySize)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
