#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/ini/ini_document.h"
#include "platform/ini/ini_file.h"

namespace {

const std::string kWineInf = std::string(QORDA_TESTDATA) + "/ini/wine.inf";

// An INI matrix: the section names once, then one section block per row.
void BM_IniMatrixOfWineInf(benchmark::State& state) {
    for (auto _ : state) {
        size_t bytes = 0;
        for (const std::string& name : qorda::ListIniSections(kWineInf))
            bytes += qorda::ReadIniSection(kWineInf, name).size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_IniMatrixOfWineInf);

// A custom view file read key by key: the file is checked, not parsed again.
void BM_IniValueKept(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(qorda::ReadIniValue(kWineInf, "Strings", "Control"));
}
BENCHMARK(BM_IniValueKept);

void BM_IniParseWineInf(benchmark::State& state) {
    std::ifstream in(kWineInf, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        qorda::IniDocument doc(text);
        benchmark::DoNotOptimize(doc.value("Strings", "Control"));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_IniParseWineInf);

}  // namespace
