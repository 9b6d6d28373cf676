#include <benchmark/benchmark.h>

#include <string>

#include "engine/view_fill.h"
#include "platform/registry/computers.h"
#include "platform/scripted_ui_host.h"

namespace {

const std::string kWineInf = std::string(QORDA_TESTDATA) + "/ini/wine.inf";

// The whole INI matrix of wine.inf as a view window fills it (79 sections, its yields included).
void BM_FillIniMatrixWineInf(benchmark::State& state) {
    qorda::ScriptedUiHost ui;
    qorda::ViewSettings settings;
    qorda::MatchList matches;
    qorda::Computers computers;
    qorda::Grid grid;
    qorda::ViewFill window(ui, grid, matches, computers, settings);
    for (auto _ : state) {
        window.FillIniMatrix(kWineInf);
        benchmark::DoNotOptimize(grid.Rows());
    }
    state.counters["rows"] = grid.Rows() - 1;
    state.counters["cols"] = grid.Cols() - 1;
}
BENCHMARK(BM_FillIniMatrixWineInf)->Unit(benchmark::kMillisecond);

}  // namespace
