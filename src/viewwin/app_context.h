// The state that belongs to the program as a whole rather than to one window: the computers it
// has found, the match list that every view compares against and the spreadsheet export's
// settings and sheet counter. The main
// window owns one and hands it to every view window it creates; tests make their own.
#pragma once

#include <set>
#include <string>

#include "engine/match_list.h"
#include "platform/registry/computers.h"
#include "viewwin/excel_export.h"

namespace qorda {

class AppContext {
  public:
    AppContext() = default;
    // Starts with these computers (and the ones they opened already).
    explicit AppContext(Computers computers) : computers_(std::move(computers)) {}

    Computers& computers() { return computers_; }
    const Computers& computers() const { return computers_; }
    MatchList& matchList() { return matchList_; }
    const MatchList& matchList() const { return matchList_; }
    ExcelLink& excelLink() { return excelLink_; }
    // True the first time a view tells this notice (see FillObserver::firstNotice).
    bool firstNotice(const std::string& notice) { return notices_.insert(notice).second; }

  private:
    Computers computers_;
    std::set<std::string> notices_;
    MatchList matchList_;
    ExcelLink excelLink_;
};

}  // namespace qorda
