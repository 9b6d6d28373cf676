#include "mainwin/missing_key_hint.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/registry/computers.h"
#include "platform/registry/key_path.h"
#include "platform/registry/registry_ops.h"
#include "platform/text/text_helpers.h"

namespace qorda {
namespace {

const char* rootName(uint32_t root) {
    switch (root) {
        case HKEY_CLASSES_ROOT:
            return "HKCR";
        case HKEY_CURRENT_USER:
            return "HKCU";
        case HKEY_USERS:
            return "HKUS";
        default:
            return "HKLM";
    }
}

// The registry files in folder, under their own names, in the order a hive folder is read.
std::string registryFilesIn(const std::string& folder) {
    static constexpr std::string_view kNames[] = {"system.reg", "user.reg",    "userdef.reg", "SOFTWARE",
                                                  "SYSTEM",     "SAM",         "SECURITY",    "DEFAULT",
                                                  "NTUSER.DAT", "UsrClass.dat"};
    std::vector<std::string> present;
    std::error_code ec;
    for (std::string_view wanted : kNames) {
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file(ec) && toLowerAscii(name) == toLowerAscii(std::string(wanted))) {
                present.push_back(name);
                break;
            }
        }
    }
    std::string r;
    for (const auto& n : present) r += (r.empty() ? "" : ", ") + n;
    return r;
}

}  // namespace

std::string missingKeyHint(Computers& computers, const std::string& machine, const std::string& baseKey) {
    auto computer = computers.named(machine);
    if (!computer || !computer->reachable()) return {};
    std::string path = baseKey;
    const uint32_t root = ResolveRoot(path);
    std::string prefix;
    int depth = 0;
    bool missing = false;
    forEachKeyPathPart(std::string_view(path), [&](std::string_view part) {
        prefix += (prefix.empty() ? "" : "\\") + std::string(part);
        ++depth;
        missing = computer->openKey(root, prefix) == nullptr;
        return !missing;
    });
    if (!missing) return {};
    std::string hint = std::string("no ") + rootName(root) + "\\" + prefix + " in " + computer->location();
    if (depth == 1) {
        const std::string files = registryFilesIn(computer->location());
        if (!files.empty()) hint += "; it holds " + files;
    }
    return hint;
}

}  // namespace qorda
