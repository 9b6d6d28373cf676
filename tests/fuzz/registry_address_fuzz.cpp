// Key paths and value specifications as views and commands hand them to the registry layer:
// arbitrary bytes, read (never written) against a small Wine prefix, plus the text forms of data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/registry/computers.h"
#include "platform/registry/registry_ops.h"
#include "platform/text/text_helpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One program's computers for every input, as one run of the program reads many addresses.
    static qorda::Computers computers = [] {
        qorda::Computers c;
        c.setLocalRegistryLocation(QORDA_SOURCE_DIR "/tests/data/registry/edge-prefix");
        return c;
    }();
    if (size < 1) return 0;
    constexpr uint32_t kRoots[] = {0,
                                   qorda::HKEY_CLASSES_ROOT,
                                   qorda::HKEY_CURRENT_USER,
                                   qorda::HKEY_LOCAL_MACHINE,
                                   qorda::HKEY_USERS,
                                   0x80000005u};
    const uint32_t root = kRoots[data[0] % 6];
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t cut = input.find('\n');
    const std::string keyPath = input.substr(0, cut);
    const std::string spec = cut == std::string::npos ? std::string() : input.substr(cut + 1);

    std::string resolved = keyPath;
    const uint32_t r = qorda::ResolveRoot(resolved);
    if (r < qorda::HKEY_CLASSES_ROOT || r > qorda::HKEY_USERS) std::abort();

    (void)qorda::GetRegValue(computers, "", root, keyPath, spec);
    std::vector<std::string> names(8), values(8);
    if (qorda::EnumRegKeys(computers, "", root, keyPath, names) > 7) std::abort();
    if (qorda::EnumRegValues(computers, "", root, keyPath, names, values) > 7) std::abort();

    if (qorda::textToBytes(qorda::latin1ToUtf8(input)) != input) std::abort();
    (void)qorda::textToBytes(input);
    (void)qorda::parseLocationSetting(input, "/base");
    for (uint32_t type : {qorda::REG_SZ, qorda::REG_DWORD, qorda::REG_MULTI_SZ, qorda::REG_BINARY})
        (void)qorda::regValueText({"", type, input});
    return 0;
}
