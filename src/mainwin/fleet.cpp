#include "mainwin/fleet.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <set>

#include "platform/process/spawn.h"
#include "platform/registry/computers.h"
#include "platform/text/text_helpers.h"

namespace qorda {
namespace {

// One running qorda-cli: its pid and the pipes of its standard output and error.
struct Child {
    size_t part = 0;
    pid_t pid = -1;
    int fds[2] = {-1, -1};
};

bool spawn(const std::vector<std::string>& argv, Child& child, std::string& problem) {
    SpawnRequest request;
    request.argv = argv;
    request.attach = true;
    SpawnResult started = spawnProgram(request);
    if (!started.started) {
        problem = started.error;
        return false;
    }
    ::close(started.inFd);  // a run reads nothing
    child.pid = started.pid;
    child.fds[0] = started.outFd;
    child.fds[1] = started.errFd;
    return true;
}

std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20) {
            static const char* hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The records of a table: TSV and JSON rows are lines; a CSV record ends at a CR LF outside quotes.
std::vector<std::string> records(const std::string& table, TableFormat format) {
    std::vector<std::string> out;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        if (format == TableFormat::Csv && table[i] == '"') quoted = !quoted;
        if (table[i] == '\n' && !quoted) {
            size_t end = i;
            if (end > start && table[end - 1] == '\r') --end;
            out.push_back(table.substr(start, end - start));
            start = i + 1;
        }
    }
    if (start < table.size()) out.push_back(table.substr(start));
    return out;
}

}  // namespace

std::vector<std::string> readFleetFile(const std::string& path, std::string& problem) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = "cannot read the list of computers " + path;
        return {};
    }
    std::vector<std::string> names;
    std::set<std::string, LessNoCase> seen;
    for (std::string line; std::getline(in, line);) {
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        std::string name = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
        if (name.empty() || name[0] == '#' || name[0] == ';') continue;
        if (seen.insert(name).second) names.push_back(std::move(name));
    }
    return names;
}

std::string joinFleetTables(const std::vector<FleetPart>& parts, TableFormat format) {
    std::vector<std::string> rows;
    std::string header;
    bool haveHeader = false;
    for (const auto& part : parts) {
        if (part.out.empty()) continue;
        std::vector<std::string> lines = records(part.out, format);
        if (format == TableFormat::Json) {
            for (auto& line : lines) {
                if (line.empty() || line[0] != '{') continue;
                if (line.back() == ',') line.pop_back();
                const bool empty = line == "{}";
                rows.push_back("{\"Computer\":" + jsonString(part.computer) + (empty ? "" : ",") +
                               line.substr(1));
            }
            continue;
        }
        if (lines.empty()) continue;
        const std::string name = format == TableFormat::Csv ? csvField(part.computer) : part.computer;
        const char sep = format == TableFormat::Csv ? ',' : '\t';
        if (!haveHeader) {
            header = std::string("Computer") + sep + lines[0];
            haveHeader = true;
        }
        for (size_t i = 1; i < lines.size(); ++i) rows.push_back(name + sep + lines[i]);
    }
    std::string out;
    if (format == TableFormat::Json) {
        if (rows.empty()) return "[]\n";
        out = "[";
        for (size_t i = 0; i < rows.size(); ++i) out += (i == 0 ? "\n" : ",\n") + rows[i];
        return out + "\n]\n";
    }
    if (!haveHeader) return {};
    out = header + "\r\n";
    for (const auto& r : rows) out += r + "\r\n";
    return out;
}

std::vector<FleetPart> runFleet(const FleetRun& run) {
    std::vector<FleetPart> parts(run.computers.size());
    Computers unlisted;  // only to say why a computer not in the computers file cannot be reached
    std::vector<size_t> waiting;
    for (size_t i = 0; i < run.computers.size(); ++i) {
        parts[i].computer = run.computers[i];
        waiting.push_back(i);
    }
    std::vector<Child> running;
    size_t next = 0, done = 0;
    auto finished = [&] {
        ++done;
        if (run.progress) run.progress(done, parts.size());
    };
    while (next < waiting.size() || !running.empty()) {
        while (next < waiting.size() && running.size() < std::max<size_t>(run.parallel, 1)) {
            FleetPart& part = parts[waiting[next++]];
            auto setting = computerSetting(part.computer);
            if (!setting) {
                part.err = unlisted.named(part.computer)->reason() + "\n";
                finished();
                continue;
            }
            std::string location = setting->folder;
            if (!setting->user.empty()) location += ";User=" + setting->user;
            std::vector<std::string> argv{run.program, "--registry", location};
            argv.insert(argv.end(), run.options.begin(), run.options.end());
            Child child;
            child.part = waiting[next - 1];
            std::string problem;
            if (!spawn(argv, child, problem)) {
                part.err = problem + "\n";
                finished();
                continue;
            }
            running.push_back(child);
        }
        if (running.empty()) continue;
        std::vector<pollfd> fds;
        for (const auto& c : running)
            for (int fd : c.fds) fds.push_back({fd, static_cast<short>(fd >= 0 ? POLLIN : 0), 0});
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        for (size_t k = 0; k < running.size(); ++k) {
            Child& c = running[k];
            for (int s = 0; s < 2; ++s) {
                const pollfd& p = fds[2 * k + s];
                if (c.fds[s] < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[65536];
                const ssize_t n = ::read(c.fds[s], buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n > 0) {
                    (s == 0 ? parts[c.part].out : parts[c.part].err).append(buf, static_cast<size_t>(n));
                } else {
                    ::close(c.fds[s]);
                    c.fds[s] = -1;
                }
            }
        }
        for (size_t k = running.size(); k-- > 0;) {
            Child& c = running[k];
            if (c.fds[0] >= 0 || c.fds[1] >= 0) continue;
            int status = 0;
            while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
            }
            parts[c.part].status = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(k));
            finished();
        }
    }
    return parts;
}

int reportFleet(const std::vector<FleetPart>& parts, TableFormat format, std::ostream& out,
                std::ostream& err) {
    int status = 0;
    for (const auto& part : parts) {
        if (part.status != 0) status = 1;
        size_t start = 0;
        while (start < part.err.size()) {
            size_t end = part.err.find('\n', start);
            if (end == std::string::npos) end = part.err.size();
            std::string line = part.err.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) err << part.computer << ": " << line << "\n";
            start = end + 1;
        }
    }
    const std::string table = joinFleetTables(parts, format);
    out.write(table.data(), static_cast<std::streamsize>(table.size()));
    return status;
}

}  // namespace qorda
