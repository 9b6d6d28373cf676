// The Windows Installer's packed form of a GUID, as its registry keys use it.
#pragma once

#include <string>
#include <string_view>

namespace qorda {

// A braced GUID becomes its 32-character packed form and a packed form becomes the braced GUID;
// the transform is its own inverse. Texts shorter than 32 characters come back unchanged.
std::string PackGuid(std::string_view s);

}  // namespace qorda
