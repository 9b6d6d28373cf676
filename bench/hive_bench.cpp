// HiveStore lookups as a fill makes them: one refresh (a stat) and one read per cell.
#include <benchmark/benchmark.h>
#include <hivex.h>

#include <cstdio>
#include <string>

#include "platform/registry/hive_store.h"
#include "store_bench.h"

namespace {

const std::string kSystem = QORDA_TESTDATA "/hives/regipy/SYSTEM";

void BM_HiveServiceValue(benchmark::State& state) {
    qorda::HiveStore store(kSystem);
    qorda::bench::readValueEachTime(state, store, "ControlSet001\\Services\\Tcpip", "ImagePath");
}
BENCHMARK(BM_HiveServiceValue);

void BM_HiveEnumerateServices(benchmark::State& state) {
    qorda::HiveStore store(kSystem);
    qorda::bench::listSubkeysEachTime(state, store, "ControlSet001\\Services");
}
BENCHMARK(BM_HiveEnumerateServices);

// A copy of a small real hive with `siblings` keys under "Big", the last of which holds a value.
// libhivex rewrites a key's whole subkey list for every child it adds, so building is quadratic;
// each hive is built once per run.
void makeSiblingHive(const std::string& out, int siblings) {
    hive_h* h = hivex_open(QORDA_TESTDATA "/hives/dfir-win10/SAM", HIVEX_OPEN_WRITE);
    hive_node_h big = hivex_node_add_child(h, hivex_root(h), "Big");
    hive_node_h last = 0;
    // Descending names: each new key goes first in the sorted list, so no insertion point is searched.
    for (int i = siblings - 1; i >= 0; --i) {
        char name[32];
        std::snprintf(name, sizeof name, "Key%06d", i);
        hive_node_h child = hivex_node_add_child(h, big, name);
        if (i == siblings - 1) last = child;
    }
    char value[] = "C\0:\0\\\0a\0p\0p\0\0\0";
    hive_set_value v{const_cast<char*>("Path"), hive_t_REG_SZ, sizeof value - 1, value};
    hivex_node_set_value(h, last, &v, 0);
    hivex_commit(h, out.c_str(), 0);
    hivex_close(h);
}
qorda::bench::GeneratedFiles siblingHives("hive-bench", "", makeSiblingHive);

void BM_HiveValueAmongSiblings(benchmark::State& state) {
    const int siblings = static_cast<int>(state.range(0));
    qorda::HiveStore store(siblingHives.get(siblings));
    char path[64];
    std::snprintf(path, sizeof path, "Big\\Key%06d", siblings - 1);
    qorda::bench::readValueEachTime(state, store, path, "Path");
}
BENCHMARK(BM_HiveValueAmongSiblings)->Arg(10)->Arg(5000);

}  // namespace
