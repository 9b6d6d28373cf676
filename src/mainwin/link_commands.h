// The command language that other programs and a second start drive ("[OpenLocal pc7][Detail 1]"):
// one entry per command word. Each handler calls the main window's operations, the same ones its
// menu items call.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace qorda {

class PlugView;

struct LinkCommand {
    std::string_view word;  // in lower case; words compare without regard to case
    // Runs the command with its argument (quotes removed); false when it was refused, which sets
    // the command string's cancel flag.
    bool (*run)(PlugView& main, const std::string& argument);
    bool usesActiveView = false;  // acts on the active view (the words that open a view do not)
};

std::span<const LinkCommand> linkCommands();
// The command of a word in lower case; nothing for a word the language does not know.
const LinkCommand* findLinkCommand(std::string_view word);

}  // namespace qorda
