// Windows paths from a computer's registry ("C:\Program Files\App\app.exe", "\\srv\share\x.msi")
// as files here.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace qorda {

class Computers;

// The native path of a drive path "X:\..." (either "\" or "/" separating) through drives, the
// drive letters of a computer (Computer::drives()). Each component takes the letter case of an
// existing entry when the exact name is absent, as Windows and Wine find files; components
// that match nothing stay as written; ".." never climbs above the drive's folder. "" when the
// text is no drive path or the drive is unknown.
std::string nativePathOfDrivePath(const std::map<char, std::string>& drives, std::string_view windowsPath);

// The native path of a UNC path "\\server\share\..." through the [Shares] section of the
// computers file (see computers.h), the rest found as above; "" when no entry names the share.
std::string nativePathOfUncPath(std::string_view uncPath);

// A drive path through the drives of the computer machine ("" is the local one), or a UNC path
// through the shares; "" for any other text.
std::string nativePathOfWindowsPath(Computers& computers, std::string_view machine,
                                    std::string_view windowsPath);

}  // namespace qorda
