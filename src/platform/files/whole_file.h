// Whole-file reads and crash-safe whole-file replacement, for the INI files and the Wine registry
// files the program changes.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qorda {

// The bytes of the regular file at path, and its status; nullopt when it cannot be read, is not
// a regular file (a FIFO or device is never opened for reading, so nothing blocks) or holds more
// than maxSize bytes. why, when given, then says which, as a reason that follows "cannot be
// read: " ("it is not a regular file", "it is larger than 1 GiB", or the system's error text).
std::optional<std::string> readRegularFile(const std::string& path, struct stat* status = nullptr,
                                           std::string* why = nullptr, uint64_t maxSize = UINT64_MAX);

// Writes content to a new file beside path (same folder, unique name), flushes it to disk and
// renames it over path, so that path holds either the old or the new content, never a part.
// The new file takes old's permissions and owner when old is given, else 0666 less the umask.
// False (and path untouched) on any failure.
bool replaceFileContent(const std::string& path, std::string_view content, const struct stat* old);

// Flushes a folder's entries to disk, so that a rename in it survives a crash; best effort.
void syncFolder(const std::string& folder);

}  // namespace qorda
