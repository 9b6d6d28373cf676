// Wine registry text: parse, write what was parsed, parse that again. Nothing may be lost or
// changed on the way, and writing the second tree must give the same text again. The lazy index
// of the text must hold the keys, links, values and problems of the parsed tree, each key found by
// its path (the problems once it has read every line; before, only problems the parser reports).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../support/wine_index_check.h"
#include "platform/registry/wine_reg_escape.h"
#include "platform/registry/wine_reg_format.h"
#include "platform/registry/wine_reg_index.h"
#include "platform/registry/wine_reg_parse.h"
#include "platform/registry/wine_reg_write.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qorda::winereg;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ParseResult first = parseWineRegistry(text);
    WineRegIndex index{std::string(text)};
    if (index.isRegistry() != first.isRegistry) std::abort();
    if (!first.isRegistry) return 0;
    auto sameProblem = [](const Problem& a, const Problem& b) {
        return a.line == b.line && a.what == b.what;
    };
    auto knownAreParsed = [&] {
        for (const Problem& p : index.problems())
            if (std::none_of(first.problems.begin(), first.problems.end(),
                             [&](const Problem& q) { return sameProblem(p, q); }))
                std::abort();
    };
    knownAreParsed();
    if (!qorda::test::wineIndexDiffers(index, first.tree).empty()) std::abort();
    knownAreParsed();
    index.checkEveryLine();
    if (index.problems().size() != first.problems.size()) std::abort();
    for (size_t i = 0; i < first.problems.size(); ++i)
        if (!sameProblem(index.problems()[i], first.problems[i])) std::abort();
    const std::string written = writeWineRegistry(first.tree);
    const ParseResult second = parseWineRegistry(written);
    if (!second.isRegistry || !second.problems.empty()) std::abort();
    if (!sameContent(first.tree, second.tree)) std::abort();
    if (writeWineRegistry(second.tree) != written) std::abort();
    return 0;
}
