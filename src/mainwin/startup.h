// The program's start: help switches, hand-over of the argument to a running instance, and the
// command string or file that this process opens itself.
#pragma once

#include <string>

#include "mainwin/plug_view.h"

namespace qorda {

struct StartUpOptions {
    bool handOver = true;  // try the running instance first (qorda-cli never does)
};

enum class StartResult {
    ShowMain,  // the main window is loaded and shown; the message loop runs next
    Ended,     // help shown, the argument went to the running instance, or the commands closed the window
};

struct StartOutcome {
    StartResult result = StartResult::ShowMain;
    int16_t cancel = 0;  // the command string's cancel flag (1 = refused)
};

// True for the help switches "-", "?", "-?", "/", "/?" (the whole argument).
bool isHelpSwitch(const std::string& argument);

StartOutcome StartUp(PlugView& main, std::string argument, const StartUpOptions& options = {});

}  // namespace qorda
