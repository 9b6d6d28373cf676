#include "platform/files/guarded_mapping.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/files/whole_file.h"

namespace qorda {
namespace {

// The mappings the SIGBUS handler may repair. A handler can take no lock, so the table is fixed
// and each entry is set and cleared atomically; a mapping that finds no free entry is a copy.
struct Slot {
    std::atomic<uintptr_t> begin{0};
    std::atomic<uintptr_t> end{0};
    std::atomic<bool> cut{false};
    std::atomic<bool> taken{false};
};
constexpr int kSlots = 256;
Slot slots[kSlots];
struct sigaction previousAction;

void onBus(int sig, siginfo_t* info, void* context) {
    const auto addr = reinterpret_cast<uintptr_t>(info->si_addr);
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    for (Slot& s : slots) {
        const uintptr_t begin = s.begin.load(std::memory_order_acquire);
        const uintptr_t end = s.end.load(std::memory_order_acquire);
        if (begin == 0 || addr < begin || addr >= end) continue;
        // The file ends before this page now: zeros from here to the end of the mapping, and the
        // read that faulted goes on.
        const uintptr_t from = addr & ~(page - 1);
        if (::mmap(reinterpret_cast<void*>(from), end - from, PROT_READ,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
            break;
        s.cut.store(true, std::memory_order_release);
        return;
    }
    // Not a mapping of ours: what would have happened without this handler.
    if ((previousAction.sa_flags & SA_SIGINFO) && previousAction.sa_sigaction) {
        previousAction.sa_sigaction(sig, info, context);
    } else if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(sig);
    } else {
        // The fault comes again as the instruction runs again, and takes the default action.
        ::signal(SIGBUS, SIG_DFL);
    }
}

void installHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = onBus;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previousAction);
    });
}

int takeSlot() {
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (slots[i].taken.compare_exchange_strong(expected, true)) return i;
    }
    return -1;
}

}  // namespace

GuardedMapping::~GuardedMapping() {
    release();
}

GuardedMapping::GuardedMapping(GuardedMapping&& other) noexcept
    : addr_(other.addr_), size_(other.size_), slot_(other.slot_), copy_(std::move(other.copy_)) {
    other.addr_ = nullptr;
    other.size_ = 0;
    other.slot_ = -1;
}

GuardedMapping& GuardedMapping::operator=(GuardedMapping&& other) noexcept {
    if (this != &other) {
        release();
        addr_ = other.addr_;
        size_ = other.size_;
        slot_ = other.slot_;
        copy_ = std::move(other.copy_);
        other.addr_ = nullptr;
        other.size_ = 0;
        other.slot_ = -1;
    }
    return *this;
}

bool GuardedMapping::cut() const {
    return slot_ >= 0 && slots[slot_].cut.load(std::memory_order_acquire);
}

void GuardedMapping::release() {
    if (addr_) ::munmap(addr_, size_);
    if (slot_ >= 0) {
        Slot& s = slots[slot_];
        s.begin.store(0, std::memory_order_release);
        s.end.store(0, std::memory_order_release);
        s.cut.store(false, std::memory_order_release);
        s.taken.store(false, std::memory_order_release);
    }
    addr_ = nullptr;
    size_ = 0;
    slot_ = -1;
    copy_.clear();
}

std::optional<GuardedMapping> mapRegularFile(const std::string& path, struct stat* status, std::string* why,
                                             uint64_t maxSize) {
    struct stat st {};
    const int fd = openRegularFile(path, st, why, maxSize);
    if (fd < 0) return std::nullopt;
    GuardedMapping m;
    const auto size = static_cast<size_t>(st.st_size > 0 ? st.st_size : 0);
    if (size > 0) {
        installHandler();
        m.slot_ = takeSlot();
        void* addr = MAP_FAILED;
        if (m.slot_ >= 0) addr = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (addr == MAP_FAILED) {
            // No mapping to be had: a private copy, which nothing can cut.
            if (m.slot_ >= 0) slots[m.slot_].taken.store(false, std::memory_order_release);
            m.slot_ = -1;
            ::close(fd);
            std::optional<std::string> text = readRegularFile(path, status, why, maxSize);
            if (!text) return std::nullopt;
            m.copy_ = std::move(*text);
            return m;
        } else {
            m.addr_ = addr;
            m.size_ = size;
            Slot& s = slots[m.slot_];
            s.cut.store(false, std::memory_order_release);
            s.end.store(reinterpret_cast<uintptr_t>(addr) + size, std::memory_order_release);
            s.begin.store(reinterpret_cast<uintptr_t>(addr), std::memory_order_release);
        }
    }
    ::close(fd);
    if (status) *status = st;
    return m;
}

}  // namespace qorda
