#include "fileprops/windows_paths.h"

#include "platform/files/host_path.h"
#include "platform/registry/computers.h"
#include "platform/registry/location.h"

namespace qorda {

bool isNativePath(const std::string& path) {
    return path.starts_with('/') || path.starts_with("~/");
}

std::string nativePathOfViewPath(Computers& computers, const std::string& path, const std::string& machine) {
    std::optional<std::string> native;
    if (isNativePath(path))
        native = hostPathOf(path, {}, {});
    else
        native = hostPathOf(path, computers.named(machine)->drives(), readShares(computersFilePath()));
    return native.value_or("");
}

std::string windowsFormOf(Computers& computers, const std::string& path) {
    if (!isNativePath(path)) return path;
    const std::string native = nativePathOfViewPath(computers, path, "");
    char bestLetter = 0;
    size_t bestLength = 0;
    for (const auto& [letter, folder] : computers.named("")->drives()) {
        std::string f = folder;
        while (f.size() > 1 && f.back() == '/') f.pop_back();
        const bool below = native == f || (native.starts_with(f) && (f == "/" || native[f.size()] == '/'));
        if (below && (bestLetter == 0 || f.size() > bestLength)) bestLetter = letter, bestLength = f.size();
    }
    if (bestLetter == 0) return path;
    std::string rest = native.substr(bestLength == 1 ? 0 : bestLength);
    for (char& c : rest)
        if (c == '/') c = '\\';
    if (rest.empty()) rest.push_back('\\');
    std::string out;
    out += bestLetter;
    out += ':';
    out += rest;
    return out;
}

std::string localWinePrefix(Computers& computers) {
    const std::string folder = computers.named("")->location();
    return locationKind(folder) == LocationKind::WinePrefix ? folder : std::string();
}

}  // namespace qorda
