#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/msi_package.h"
#include "platform/files/pe_reader.h"
#include "platform/files/version_info.h"

namespace {

std::vector<std::string> filesUnder(const std::string& dir, const std::string& ext) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file() && (ext.empty() || e.path().extension() == ext)) out.push_back(e.path().string());
    return out;
}

void BM_PeTitleAndVersion(benchmark::State& state) {
    const auto files = filesUnder(std::string(QORDA_TESTDATA) + "/pe", "");
    for (auto _ : state)
        for (const std::string& f : files) {
            benchmark::DoNotOptimize(qorda::VersionInfo(f));
            benchmark::DoNotOptimize(qorda::readPeVersion(f).fileVersion);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_PeTitleAndVersion);

void BM_MsiSubjectAndProductCode(benchmark::State& state) {
    const auto files = filesUnder(std::string(QORDA_TESTDATA) + "/msi", ".msi");
    for (auto _ : state)
        for (const std::string& f : files) {
            qorda::MsiSummary cache;
            cache.hold(f);
            benchmark::DoNotOptimize(cache.propertyText(qorda::SummarySlotId("Subject")));
            benchmark::DoNotOptimize(qorda::MsiPropertyValue(f, "ProductCode"));
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.size()));
}
BENCHMARK(BM_MsiSubjectAndProductCode);

}  // namespace
