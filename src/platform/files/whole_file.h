// Whole-file reads of the INI files and Wine registry files the program reads (and their
// crash-safe replacement, file_replacement.h).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/file_replacement.h"

namespace qorda {

// The bytes of the regular file at path, and its status; nullopt when it cannot be read, is not
// a regular file (a FIFO or device is never opened for reading, so nothing blocks) or holds more
// than maxSize bytes. why, when given, then says which, as a reason that follows "cannot be
// read: " ("it is not a regular file", "it is larger than 1 GiB", or the system's error text).
// The regular file at path opened for reading (a descriptor to close), its status in st; -1 when
// it cannot be, why then saying so as readRegularFile's does.
int openRegularFile(const std::string& path, struct stat& st, std::string* why, uint64_t maxSize);

std::optional<std::string> readRegularFile(const std::string& path, struct stat* status = nullptr,
                                           std::string* why = nullptr, uint64_t maxSize = UINT64_MAX);

}  // namespace qorda
