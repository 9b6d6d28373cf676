// Running an independent tool (msiinfo, pefile) whose output a test compares with ours.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/run_process.h"

namespace qorda::test {

// What the tool (argv[0], no shell) writes to its standard output; a tool that fails fails the test.
inline std::string toolOutput(const std::vector<std::string>& argv) {
    const ProcessResult r = runProcess(argv);
    EXPECT_EQ(r.status, 0) << argv.front() << ": " << r.err;
    return r.out;
}

// Lines "key<sep>value" of a tool's output.
inline std::map<std::string, std::string> outputFields(const std::string& text, const std::string& sep) {
    std::map<std::string, std::string> out;
    for (const std::string& line : textLines(text)) {
        const size_t at = line.find(sep);
        if (at != std::string::npos) out.emplace(line.substr(0, at), line.substr(at + sep.size()));
    }
    return out;
}

}  // namespace qorda::test
