// A bounded reader of the one thing the program wants from a PE image (.exe, .dll, .sys): its
// version resource. It reads the DOS header, the PE headers (PE32 and PE32+), the section table
// and the RT_VERSION resource, nothing else, and checks every offset and size against the file
// before it reads: a hostile or damaged image gives an empty answer, never a crash or a hang.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qorda {

// The program reads a version resource into a buffer of this many bytes; longer resources are cut.
inline constexpr size_t kVersionBufferSize = 5000;

struct PeVersion {
    std::string resource;     // the first kVersionBufferSize bytes (at most) of RT_VERSION; empty: none
    std::string fileVersion;  // the fixed file information's file version "a.b.c.d"; empty: none
};

// Reads a PE file with positioned reads of just the bytes needed (a large DLL costs what a small
// one does). Not a regular file, not a PE image, or no version resource: both texts empty.
PeVersion readPeVersion(const std::string& path);

// The same over an image held in memory (tests and fuzzing).
PeVersion parsePeVersion(std::string_view image);

// "a.b.c.d" from a version resource's VS_FIXEDFILEINFO (dwFileVersionMS/LS); "" without one.
std::string fixedFileVersion(std::string_view resource);

}  // namespace qorda
