// What the user is told about the computers the program reads: why one cannot be read at all, or
// what is known about its data (a hive that was not cleanly closed, a file that is read-only).
// Each fact is told once per run, however many views read that computer; a fact that appears
// later (a file damaged meanwhile) is told when it appears. The desktop program and qorda-cli
// both tell them through the UI host (UiHost::tellFacts), one line each.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/computer.h"
#include "platform/text/text_helpers.h"

namespace qorda {

class Computers;

// The lines to tell about a computer: its reason when it cannot be reached, else its notes.
std::vector<std::string> computerReport(Computer& computer);

class ComputerReports {
  public:
    // The lines about the computer called machine that were not told before; they count as told
    // from now on.
    std::vector<std::string> untold(std::string_view machine, Computer& computer);
    // The same for every computer opened so far among computers, in name order.
    std::vector<std::string> untoldOfOpened(const Computers& computers);
    // True once a computer that cannot be read at all was told of.
    bool toldUnreachable() const { return toldUnreachable_; }

  private:
    std::map<std::string, std::set<std::string>, LessNoCase> told_;
    bool toldUnreachable_ = false;
};

}  // namespace qorda
