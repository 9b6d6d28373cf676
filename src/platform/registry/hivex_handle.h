// An owned libhivex handle, and opening one with the reason when libhivex refuses the file.
#pragma once

#include <hivex.h>

#include <memory>
#include <string>

namespace qorda {

struct HivexCloser {
    void operator()(hive_h* h) const { hivex_close(h); }
};
using HivexHandle = std::unique_ptr<hive_h, HivexCloser>;

struct HivexOpenResult {
    HivexHandle hive;
    int err = 0;      // errno of the failed open
    std::string why;  // what is wrong with the file, in libhivex's words where it gives them
};

// Opens path with the given HIVEX_OPEN_* flags.
HivexOpenResult openHivex(const std::string& path, int flags);

}  // namespace qorda
