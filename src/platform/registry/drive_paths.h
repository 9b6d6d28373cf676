// Windows paths from a computer's registry ("C:\Program Files\App\app.exe") as files here.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace qorda {

// The native path of a drive path "X:\..." (either "\" or "/" separating) through drives, the
// drive letters of a computer (Computer::drives()). Each component takes the letter case of an
// existing entry when the exact name is absent, as Windows and Wine find files; components
// that match nothing stay as written; ".." never climbs above the drive's folder. "" when the
// text is no drive path or the drive is unknown.
std::string nativePathOfDrivePath(const std::map<char, std::string>& drives, std::string_view windowsPath);

}  // namespace qorda
