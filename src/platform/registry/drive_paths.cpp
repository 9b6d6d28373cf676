#include "platform/registry/drive_paths.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/text/text_helpers.h"

namespace qorda {
namespace fs = std::filesystem;

std::string nativePathOfDrivePath(const std::map<char, std::string>& drives, std::string_view windowsPath) {
    if (windowsPath.size() < 2 || windowsPath[1] != ':' || !std::isalpha(static_cast<unsigned char>(windowsPath[0])))
        return {};
    auto drive = drives.find(toUpperAscii(windowsPath[0]));
    if (drive == drives.end()) return {};

    fs::path path = drive->second;
    bool found = true;  // once a component matches nothing, nothing below it can be looked up
    size_t start = 2;
    int depth = 0;
    while (start <= windowsPath.size()) {
        size_t end = windowsPath.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = windowsPath.size();
        const std::string part(windowsPath.substr(start, end - start));
        start = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // As on Windows, ".." stops at the drive's root: a path never leaves its drive.
            if (depth > 0) {
                path = path.parent_path();
                --depth;
                std::error_code ec;
                found = fs::is_directory(path, ec);
            }
            continue;
        }
        ++depth;
        std::error_code ec;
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

}  // namespace qorda
