// The description text of a file's version resource, read the way the program has always read it:
// a plain search of the resource bytes for the key "FileDescription".
#pragma once

#include <string>
#include <string_view>

namespace qorda {

// The "FileDescription" text of the file's version resource, as UTF-8; "" when there is none.
std::string VersionInfo(const std::string& path);

// The same search over the bytes of a version resource (at most kVersionBufferSize of them).
std::string versionDescription(std::string_view resource);

}  // namespace qorda
