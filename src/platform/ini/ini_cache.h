// Parsed INI files kept between calls: a file read once per row of a table is parsed once, and
// parsed again only when it changes on disk (size, modification time to the nanosecond, inode).
#pragma once

#include <memory>
#include <string>

#include "platform/ini/ini_document.h"

namespace qorda {

// The parsed file at path; null when it does not exist or is not a regular file.
std::shared_ptr<const IniDocument> loadIniDocument(const std::string& path);

// Drops what is kept of path (after this program wrote it).
void forgetIniDocument(const std::string& path);

}  // namespace qorda
