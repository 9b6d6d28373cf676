#include "platform/registry/computer_report.h"

#include "platform/registry/computers.h"

namespace qorda {

std::vector<std::string> computerReport(Computer& computer) {
    if (!computer.reachable()) {
        std::string reason = computer.reason();
        if (reason.empty()) reason = computer.location() + " cannot be read";
        return {reason};
    }
    return computer.notes();
}

std::vector<std::string> ComputerReports::untold(std::string_view machine, Computer& computer) {
    std::vector<std::string> out;
    std::set<std::string>& told = told_[std::string(machine)];
    for (std::string& line : computerReport(computer)) {
        // A line holds no line break: each fact is one line on standard error.
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        if (line.empty() || !told.insert(line).second) continue;
        if (!computer.reachable()) toldUnreachable_ = true;
        out.push_back(std::move(line));
    }
    return out;
}

std::vector<std::string> ComputerReports::untoldOfOpened(const Computers& computers) {
    std::vector<std::string> out;
    for (auto& [name, computer] : computers.opened()) {
        auto lines = untold(name, *computer);
        out.insert(out.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    }
    return out;
}

}  // namespace qorda
