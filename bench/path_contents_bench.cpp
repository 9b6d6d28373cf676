#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/path_contents.h"

namespace {

// Wine's library folder where Wine is installed, else /usr/lib: a deep tree of many files.
std::string benchFolder() {
    const std::string wine = "/usr/lib/x86_64-linux-gnu/wine";
    std::error_code ec;
    return std::filesystem::is_directory(wine, ec) ? wine : "/usr/lib";
}

void BM_ListFilesInstallers(benchmark::State& state) {
    const std::string folder = benchFolder();
    const int levels = static_cast<int>(state.range(0));
    int count = 0;
    for (auto _ : state) {
        count = 0;
        std::vector<std::string> keys(qorda::kMaxListedFiles + 1);
        qorda::ListLimits limits;
        qorda::ListFiles(count, keys, "*.exe;*.dll;*.msi", folder, levels, limits);
        benchmark::DoNotOptimize(keys.data());
    }
    state.counters["files"] = count;
    state.SetLabel(folder);
}
BENCHMARK(BM_ListFilesInstallers)->Arg(2)->Arg(9)->Unit(benchmark::kMillisecond);

}  // namespace
