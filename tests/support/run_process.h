// Runs a program as a child process (an argument list, no shell) and collects what it writes, so
// that tests can drive qorda-cli and the independent tools they compare it with.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace qorda::test {

struct ProcessResult {
    int status = -1;        // the exit status; -1 when it did not exit normally
    bool timedOut = false;  // killed after the timeout
    std::string out, err;
};

// argv[0] is the program (looked up in PATH when it has no "/"). Standard input is /dev/null.
ProcessResult runProcess(const std::vector<std::string>& argv,
                         std::chrono::seconds timeout = std::chrono::seconds(120));

// The lines of text, split at LF with a CR before it dropped; a final empty line is not counted.
std::vector<std::string> textLines(const std::string& text);
// The fields of one line, split at every tab.
std::vector<std::string> tabFields(const std::string& line);

}  // namespace qorda::test
