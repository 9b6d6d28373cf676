#include "platform/registry/hivex_handle.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "platform/files/late_library.h"

namespace qorda {

const HivexCalls* hivexCalls() {
    static const HivexCalls* calls = []() -> const HivexCalls* {
        static LateLibrary library(QORDA_HIVEX_SONAME);
        static HivexCalls c;
        bool complete = library.loaded();
#define QORDA_HIVEX_LOAD(name)                                               \
    c.name = library.symbol<std::remove_pointer_t<decltype(c.name)>>(#name); \
    complete = complete && c.name;
        QORDA_HIVEX_CALLS(QORDA_HIVEX_LOAD)
#undef QORDA_HIVEX_LOAD
        return complete ? &c : nullptr;
    }();
    return calls;
}

namespace {

// libhivex's words in plain ones where they mislead: it calls a damaged hive bin in the middle
// of a file "trailing garbage at end of file", and a file cut short "page ... extends beyond end
// of file, bad registry".
std::string plainReason(const std::string& why) {
    unsigned long long at = 0;
    size_t pages = 0;
    if (std::sscanf(why.c_str(), "trailing garbage at end of file (at %llx, after %zu pages)", &at, &pages) ==
        2) {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "its data is damaged (the hive bin at offset 0x%llx is not valid; %zu %s before it)",
                      at, pages, pages == 1 ? "bin is intact" : "bins are intact");
        return buf;
    }
    if (why.find("extends beyond end of file") != std::string::npos) {
        if (std::sscanf(why.c_str(), "page size %*u at %llx", &at) == 1) {
            char buf[160];
            std::snprintf(buf, sizeof buf,
                          "the file is cut short (the hive bin at offset 0x%llx ends past its end)", at);
            return buf;
        }
        return "the file is cut short: " + why;
    }
    return why;
}

// libhivex says why it refuses a file only in its verbose messages on stderr ("hivex: hivex_open:
// returning ENOTSUP because: FILE: trailing garbage at end of file ..."). glibc lets a program
// point stderr elsewhere for a moment, so a refused file is opened once more with those messages
// captured. The program is single-threaded; nothing else writes to stderr meanwhile.
std::string refusalReason(const std::string& path, int flags) {
    std::string reason;
#if defined(__GLIBC__)
    char* buf = nullptr;
    size_t len = 0;
    FILE* mem = open_memstream(&buf, &len);
    if (!mem) return reason;
    std::fflush(stderr);
    FILE* saved = stderr;
    stderr = mem;
    hive_h* h = hivexCalls()->hivex_open(path.c_str(), flags | HIVEX_OPEN_VERBOSE);
    stderr = saved;
    std::fclose(mem);
    if (h) {
        hivexCalls()->hivex_close(h);  // the file changed in between; the caller keeps its first answer
    } else if (buf) {
        std::string_view text(buf, len);
        constexpr std::string_view marker = " because: ";
        size_t at = text.rfind(marker);
        if (at != std::string_view::npos) {
            std::string_view rest = text.substr(at + marker.size());
            rest = rest.substr(0, rest.find('\n'));
            const std::string prefix = path + ": ";
            if (rest.substr(0, prefix.size()) == prefix) rest.remove_prefix(prefix.size());
            reason = plainReason(std::string(rest));
        }
    }
    std::free(buf);
#else
    (void)path;
    (void)flags;
#endif
    return reason;
}

std::string errnoReason(int err) {
    switch (err) {
        case ENOTSUP:
            return "not a Windows NT Registry hive file";
        case EINVAL:
            return "not a valid Windows NT Registry hive file";
        case ENOMEM:
            return "not enough memory to read it";
        default:
            return std::strerror(err);
    }
}

}  // namespace

HivexOpenResult openHivex(const std::string& path, int flags) {
    HivexOpenResult r;
    const HivexCalls* hivex = hivexCalls();
    if (!hivex) {
        r.err = ELIBACC;
        r.why = "the library " QORDA_HIVEX_SONAME " cannot be loaded";
        return r;
    }
    errno = 0;
    r.hive.reset(hivex->hivex_open(path.c_str(), flags));
    if (r.hive) return r;
    r.err = errno ? errno : EINVAL;
    if (r.err == ENOTSUP || r.err == EINVAL || r.err == EFAULT || r.err == ERANGE)
        r.why = refusalReason(path, flags);
    if (r.why.empty()) r.why = errnoReason(r.err);
    return r;
}

}  // namespace qorda
