// WineRegStore as a fill uses it: one refresh (a stat) and one read per cell; and the cost of
// opening a real system.reg.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/registry/wine_reg_format.h"
#include "platform/registry/wine_reg_store.h"

namespace {

namespace fs = std::filesystem;
const std::string kSystem = QORDA_TESTDATA "/wine/prefix-a/system.reg";

void BM_WineOpenSystemReg(benchmark::State& state) {
    for (auto _ : state) {
        qorda::WineRegStore store(kSystem);
        benchmark::DoNotOptimize(store.readable());
    }
}
BENCHMARK(BM_WineOpenSystemReg)->Unit(benchmark::kMillisecond);

void BM_WineWriteSystemReg(benchmark::State& state) {
    std::ifstream in(kSystem, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const qorda::winereg::ParseResult parsed = qorda::winereg::parseWineRegistry(text);
    for (auto _ : state) benchmark::DoNotOptimize(qorda::winereg::writeWineRegistry(parsed.tree));
}
BENCHMARK(BM_WineWriteSystemReg)->Unit(benchmark::kMillisecond);

void BM_WineInprocServerValue(benchmark::State& state) {
    qorda::WineRegStore store(kSystem);
    for (auto _ : state) {
        store.refresh();
        auto key = store.openKey("Software\\Classes\\CLSID\\{79EAC9D0-BAF9-11CE-8C82-00AA004BA90B}\\InprocServer32");
        benchmark::DoNotOptimize(store.value(*key, "ThreadingModel"));
    }
}
BENCHMARK(BM_WineInprocServerValue);

void BM_WineEnumerateClsid(benchmark::State& state) {
    qorda::WineRegStore store(kSystem);
    for (auto _ : state) {
        store.refresh();
        auto key = store.openKey("Software\\Classes\\CLSID");
        benchmark::DoNotOptimize(store.subkeyNames(*key));
    }
}
BENCHMARK(BM_WineEnumerateClsid);

// A generated file with `siblings` keys under Software\Big, the last of which holds a value;
// each file is written once per run and removed at exit.
class SiblingFiles {
public:
    ~SiblingFiles() {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    std::string get(int siblings) {
        auto it = built_.find(siblings);
        if (it != built_.end()) return it->second;
        if (dir_.empty()) {
            std::string tmpl = (fs::temp_directory_path() / "qorda-winereg-bench-XXXXXX").string();
            dir_ = ::mkdtemp(tmpl.data());
        }
        const fs::path out = dir_ / ("siblings-" + std::to_string(siblings) + ".reg");
        std::ofstream f(out, std::ios::binary);
        f << "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n";
        for (int i = 0; i < siblings; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Key%07d", i);
            f << "\n[Software\\\\Big\\\\" << name << "] 1797896619\n#time=1dd91a51af8082e\n\"Value\"=\"" << i << "\"\n";
        }
        f.close();
        return built_[siblings] = out.string();
    }

private:
    fs::path dir_;
    std::map<int, std::string> built_;
};
SiblingFiles siblingFiles;

void BM_WineValueAmongSiblings(benchmark::State& state) {
    const int siblings = static_cast<int>(state.range(0));
    qorda::WineRegStore store(siblingFiles.get(siblings));
    char last[64];
    std::snprintf(last, sizeof last, "Software\\Big\\key%07d", siblings - 1);  // other letter case on purpose
    for (auto _ : state) {
        store.refresh();
        auto key = store.openKey(last);
        benchmark::DoNotOptimize(store.value(*key, "value"));
    }
}
BENCHMARK(BM_WineValueAmongSiblings)->Arg(10)->Arg(100000);

}  // namespace
