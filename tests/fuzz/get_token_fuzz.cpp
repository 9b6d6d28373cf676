// GetToken over arbitrary text, separators and field numbers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text/text_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int n = data[0] % 64 - 2;
    const size_t sepLen = 1 + data[1] % 3;
    if (size < 2 + sepLen) return 0;
    std::string_view sep(reinterpret_cast<const char*>(data) + 2, sepLen);
    std::string_view text(reinterpret_cast<const char*>(data) + 2 + sepLen, size - 2 - sepLen);
    (void)qorda::GetToken(text, sep, n);
    (void)qorda::GetToken(text, " ", n);
    (void)qorda::GetToken(text, "=", 1);
    (void)qorda::LastPos(text, sep);
    (void)qorda::TruncNum(qorda::Val(text));
    return 0;
}
