#include "platform/registry/drive_paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/registry/computers.h"
#include "platform/text/text_helpers.h"

namespace qorda {
namespace fs = std::filesystem;

namespace {

// root followed by the "\" or "/" separated components of rest, each taking the letter case of
// an existing entry when the exact name is absent. ".." stops at root, as it does at a drive's
// or share's root on Windows.
std::string descendMatchingCase(const std::string& root, std::string_view rest) {
    fs::path path = root;
    bool found = true;  // once a component matches nothing, nothing below it can be looked up
    int depth = 0;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = rest.size();
        const std::string part(rest.substr(start, end - start));
        start = end + 1;
        if (part.empty() || part == ".") continue;
        std::error_code ec;
        if (part == "..") {
            if (depth > 0) {
                path = path.parent_path();
                --depth;
                found = fs::is_directory(path, ec);
            }
            continue;
        }
        ++depth;
        if (found && !fs::exists(path / part, ec)) {
            found = false;
            for (fs::directory_iterator it(path, ec), stop; !ec && it != stop; it.increment(ec)) {
                if (equalsNoCase(it->path().filename().string(), part)) {
                    path = it->path();
                    found = true;
                    break;
                }
            }
            if (found) continue;
        }
        path /= part;
    }
    return path.string();
}

bool isDrivePath(std::string_view p) {
    return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
}

bool isUncPath(std::string_view p) {
    return p.size() >= 2 && p[0] == '\\' && p[1] == '\\';
}

}  // namespace

std::string nativePathOfDrivePath(const std::map<char, std::string>& drives, std::string_view windowsPath) {
    if (!isDrivePath(windowsPath)) return {};
    auto drive = drives.find(toUpperAscii(windowsPath[0]));
    if (drive == drives.end()) return {};
    return descendMatchingCase(drive->second, windowsPath.substr(2));
}

std::string nativePathOfUncPath(std::string_view uncPath) {
    if (!isUncPath(uncPath)) return {};
    std::string_view rest = uncPath.substr(2);
    const size_t serverEnd = rest.find('\\');
    if (serverEnd == std::string_view::npos) return {};
    const std::string_view server = rest.substr(0, serverEnd);
    rest.remove_prefix(serverEnd + 1);
    const size_t shareEnd = std::min(rest.find('\\'), rest.size());
    const std::string folder = shareFolder(server, rest.substr(0, shareEnd));
    if (folder.empty()) return {};
    return descendMatchingCase(folder, rest.substr(shareEnd));
}

std::string nativePathOfWindowsPath(Computers& computers, std::string_view machine,
                                    std::string_view windowsPath) {
    if (isDrivePath(windowsPath))
        return nativePathOfDrivePath(computers.named(machine)->drives(), windowsPath);
    return nativePathOfUncPath(windowsPath);
}

}  // namespace qorda
