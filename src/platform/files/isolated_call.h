// Runs a reader of outside data that is not safe against damaged input (a C library that can
// crash on a corrupt file) in a child process, so that a crash or a hang costs one empty answer
// instead of the program.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qorda {

// Calls work in a forked child and returns the texts it produced. nullopt when the child could
// not be started, crashed, threw, or did not finish within timeout (it is then killed). The
// child writes nothing to the terminal and leaves through _exit, so no exit handler of the parent
// runs twice.
std::optional<std::vector<std::string>> runIsolated(const std::function<std::vector<std::string>()>& work,
                                                    std::chrono::milliseconds timeout);

}  // namespace qorda
