// Wine registry text: parse, write what was parsed, parse that again. Nothing may be lost or
// changed on the way, and writing the second tree must give the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry/wine_reg_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace qorda::winereg;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ParseResult first = parseWineRegistry(text);
    if (!first.isRegistry) return 0;
    const std::string written = writeWineRegistry(first.tree);
    const ParseResult second = parseWineRegistry(written);
    if (!second.isRegistry || !second.problems.empty()) std::abort();
    if (!sameContent(first.tree, second.tree)) std::abort();
    if (writeWineRegistry(second.tree) != written) std::abort();
    return 0;
}
