// An owned libhivex handle, and opening one with the reason when libhivex refuses the file.
#pragma once

#include <hivex.h>

#include <memory>
#include <string>

namespace qorda {

// libhivex's functions that the program calls. The library is opened the first time a hive is
// written, which is all it serves (hives are read by the program's own reader): loaded at every
// start, it cost the desktop program's first view about a third of a millisecond. Null when the
// library, or one of its functions, cannot be loaded.
#define QORDA_HIVEX_CALLS(X) \
    X(hivex_open)            \
    X(hivex_close)           \
    X(hivex_commit)          \
    X(hivex_node_add_child)

struct HivexCalls {
#define QORDA_HIVEX_MEMBER(name) decltype(&::name) name = nullptr;
    QORDA_HIVEX_CALLS(QORDA_HIVEX_MEMBER)
#undef QORDA_HIVEX_MEMBER
};
const HivexCalls* hivexCalls();

struct HivexCloser {
    void operator()(hive_h* h) const { hivexCalls()->hivex_close(h); }  // a handle means it loaded
};
using HivexHandle = std::unique_ptr<hive_h, HivexCloser>;

struct HivexOpenResult {
    HivexHandle hive;
    int err = 0;      // errno of the failed open
    std::string why;  // what is wrong with the file, in libhivex's words where it gives them
};

// Opens path with the given HIVEX_OPEN_* flags; ELIBACC when libhivex cannot be loaded.
HivexOpenResult openHivex(const std::string& path, int flags);

}  // namespace qorda
