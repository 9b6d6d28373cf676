// ParseDef over arbitrary text, then the column characters of the parsed orders looked up the
// way the fill does; ColIndex and ColChar over every byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/view_definition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool bytesChecked = [] {
        for (int b = 0; b < 256; ++b) {
            const int i = qorda::ColIndex(static_cast<char>(b));
            if (i < 0) std::abort();
            const std::string c = qorda::ColChar(i);
            if (i <= 40 && (c.size() != 1 || qorda::ColIndex(c[0]) != i)) std::abort();
            if (i > 40 && !c.empty()) std::abort();
        }
        return true;
    }();
    (void)bytesChecked;

    const std::string_view def(reinterpret_cast<const char*>(data), size);
    qorda::VwHead head;
    qorda::ColumnTable table;
    const int twipsX = size ? 1 + data[0] % 30 : 15;
    qorda::ParseDef(def, head, table, twipsX);
    qorda::ParseDef(def, head, table, twipsX);  // a second parse keeps the widths
    size_t total = 0;
    for (int k = 1; k <= 2; ++k)
        for (char c : head[k]) total += table[qorda::ColIndex(c)].Data.size();
    if (table.definedColumns() > 41) std::abort();
    if (table[-2].Width != 480 || table[-1].Header != "!*") std::abort();
    return static_cast<int>(total & 0);
}
