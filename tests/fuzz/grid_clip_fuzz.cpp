// Grid clip text pasted from arbitrary bytes, then read back and sorted on an arbitrary selection;
// the sort must only reorder rows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/grid.h"
#include "platform/text/is_numeric.h"

namespace {

std::vector<std::string> rowTexts(const qorda::Grid& g) {
    std::vector<std::string> rows;
    for (int r = 0; r < g.Rows(); ++r) {
        std::string row;
        for (int c = 0; c < g.Cols(); ++c) row += g.TextMatrix(r, c) + '\x1f';
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7) return 0;
    std::string_view text(reinterpret_cast<const char*>(data) + 7, size - 7);
    (void)qorda::IsNumeric(text);

    qorda::Grid g;
    g.setRows(data[0] % 40);
    g.setCols(data[1] % 12);
    g.setFixedRows(data[6] % 3);
    g.setRow(0), g.setCol(0);
    g.setRowSel(g.Rows() - 1), g.setColSel(g.Cols() - 1);
    g.setClip(text);
    (void)g.Clip();

    const std::vector<std::string> before = rowTexts(g);
    g.setRow(data[2] % 41), g.setCol(data[3] % 13);
    g.setRowSel(data[4] % 41), g.setColSel(data[5] % 13);
    g.setSort(1 + data[6] % 2);
    if (rowTexts(g) != before) std::abort();
    (void)g.Clip();
    return 0;
}
