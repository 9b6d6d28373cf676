// The user.DOSATTRIB decoder and the file-mask matcher over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/files/dos_attributes.h"
#include "platform/files/file_mask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)qorda::decodeDosAttrib(bytes);
    // First byte: where the mask ends and the name begins.
    if (size > 1) {
        const size_t cut = 1 + data[0] % (size - 1);
        (void)qorda::maskMatches(bytes.substr(1, cut - 1), bytes.substr(cut));
    }
    return 0;
}
