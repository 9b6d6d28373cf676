// The PE version-resource reader over arbitrary images, and the description search and fixed
// version parser over arbitrary resource bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/files/pe_reader.h"
#include "platform/files/version_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const qorda::PeVersion v = qorda::parsePeVersion(bytes);
    if (v.resource.size() > qorda::kVersionBufferSize) __builtin_trap();
    (void)qorda::versionDescription(v.resource);
    (void)qorda::versionDescription(bytes);
    (void)qorda::fixedFileVersion(bytes);
    return 0;
}
