#include "platform/files/isolated_call.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace qorda {
namespace {

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void putLength(std::string& out, uint64_t n) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
}

bool takeLength(const std::string& in, size_t& pos, uint64_t& n) {
    if (in.size() - pos < 8) return false;
    n = 0;
    for (int i = 0; i < 8; ++i) n |= static_cast<uint64_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
    pos += 8;
    return true;
}

[[noreturn]] void childMain(int fd, const std::function<std::vector<std::string>()>& work) {
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devnull >= 0) {
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
    }
    int status = 1;
    try {
        const std::vector<std::string> texts = work();
        std::string out;
        putLength(out, texts.size());
        for (const std::string& t : texts) {
            putLength(out, t.size());
            out += t;
        }
        if (writeAll(fd, out)) status = 0;
    } catch (...) {
    }
    ::_exit(status);
}

}  // namespace

std::optional<std::vector<std::string>> runIsolated(const std::function<std::vector<std::string>()>& work,
                                                    std::chrono::milliseconds timeout) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(fds[0]);
        childMain(fds[1], work);
    }
    ::close(fds[1]);

    std::string payload;
    bool killIt = false;  // hung, or we can no longer watch it: it must not outlive the call
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            killIt = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        if (ready < 0) {
            killIt = true;
            break;
        }
        char buf[16384];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            killIt = true;
            break;
        }
        if (n == 0) break;  // the child has written everything
        payload.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    if (killIt) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (killIt || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;

    size_t pos = 0;
    uint64_t count = 0;
    if (!takeLength(payload, pos, count)) return std::nullopt;
    std::vector<std::string> texts;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t len = 0;
        if (!takeLength(payload, pos, len) || len > payload.size() - pos) return std::nullopt;
        texts.emplace_back(payload, pos, static_cast<size_t>(len));
        pos += static_cast<size_t>(len);
    }
    return texts;
}

}  // namespace qorda
