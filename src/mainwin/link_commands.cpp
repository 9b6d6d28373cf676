#include "mainwin/link_commands.h"

#include <climits>
#include <cstdlib>

#include "mainwin/plug_view.h"
#include "platform/files/file_exists.h"
#include "platform/text/text_helpers.h"

namespace qorda {
namespace {

bool open(PlugView& main, const std::string& arg) {
    if (main.OpeniniFile(main.newView(), arg) == 0) return true;
    // A second start with a folder hands it over as an "open" of that folder.
    if (!DirExists(arg)) return false;
    main.openFolder(arg);
    return true;
}

bool openLocal(PlugView& main, const std::string& computer) {
    main.openLocallyInstalled(computer);
    return true;
}

bool openOcx(PlugView& main, const std::string& computer) {
    main.openRegisteredControls(computer);
    return true;
}

// A file that does not exist does nothing and is not refused.
bool openIni(PlugView& main, const std::string& path) {
    if (FileExists(path)) main.openIniMatrixFile(path);
    return true;
}

bool connect(PlugView& main, const std::string& computer) {
    main.connect(computer);
    return true;
}

bool outExcel(PlugView& main, const std::string&) {
    main.openInExcel();
    return true;
}

bool detail(PlugView& main, const std::string& arg) {
    // A number beyond 16 bits fails the conversion: the command does nothing.
    if (const auto i = toInt16(Val(arg))) {
        if (*i == 0 || *i == 1)
            main.listSwitch(*i);
        else
            main.setListModeDetail(*i);
    }
    return true;
}

bool setMatch(PlugView& main, const std::string& arg) {
    KSForm* act = main.activeView();
    if (!act) return true;
    // A column the grid does not have leaves the current one.
    if (const auto c = toInt32(Val(arg))) act->grid().setCol(*c);
    main.setMatchList(1);
    return true;
}

bool sort(PlugView& main, const std::string& arg) {
    KSForm* act = main.activeView();
    if (!act) return true;
    const auto c = toInt32(Val(arg));
    act->sortColumn(c && *c != INT32_MIN ? std::abs(*c) : -1, arg.find('-') != std::string::npos);
    return true;
}

bool transpose(PlugView& main, const std::string&) {
    main.transposeActive();
    return true;
}

bool close(PlugView& main, const std::string&) {
    main.closeActive();
    return true;
}

bool exitProgram(PlugView& main, const std::string&) {
    main.requestExit();
    return true;
}

constexpr LinkCommand kCommands[] = {
    {"open", open, false},          {"openlocal", openLocal, false}, {"openocx", openOcx, false},
    {"openini", openIni, false},    {"connect", connect, true},      {"outexcel", outExcel, true},
    {"detail", detail, true},       {"setmatch", setMatch, true},    {"sort", sort, true},
    {"transpose", transpose, true}, {"close", close, true},          {"exit", exitProgram, false},
};

}  // namespace

std::span<const LinkCommand> linkCommands() {
    return kCommands;
}

const LinkCommand* findLinkCommand(std::string_view word) {
    for (const LinkCommand& c : kCommands)
        if (c.word == word) return &c;
    return nullptr;
}

}  // namespace qorda
