// The two kinds of path the properties dialog meets: the paths of a view (Windows drive and UNC
// paths of a computer, native paths of this system) and the Windows paths that a Windows
// command line run under Wine needs.
#pragma once

#include <string>

namespace qorda {

class Computers;

// A native path: it begins with "/" or "~/".
bool isNativePath(const std::string& path);

// The path of this system that a view's path names: a drive path through the drives of machine
// ("" the local computer), a UNC path through the computers file's shares, a native path as it
// stands. "" when it maps nowhere.
std::string nativePathOfViewPath(Computers& computers, const std::string& path, const std::string& machine);

// The path as a Windows program of the local computer sees it: a native path below one of its
// drives becomes that drive's path ("/prefix/drive_c/a/b.txt" is "C:\a\b.txt"); any other path
// stays as it is.
std::string windowsFormOf(Computers& computers, const std::string& path);

// The local computer's Wine prefix; "" when its registry is no Wine prefix.
std::string localWinePrefix(Computers& computers);
inline bool localIsWinePrefix(Computers& computers) {
    return !localWinePrefix(computers).empty();
}

}  // namespace qorda
