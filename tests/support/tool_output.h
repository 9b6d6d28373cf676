// Running an independent tool (msiinfo, pefile, stat) whose output a test compares with ours.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>

#include <map>
#include <string>

namespace qorda::test {

// What the shell command writes to its standard output; a failing command fails the test.
inline std::string runCommand(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0) << command;
    return out;
}

// Lines "key<sep>value" of a tool's output.
inline std::map<std::string, std::string> outputFields(const std::string& text, const std::string& sep) {
    std::map<std::string, std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        std::string line = text.substr(pos, eol - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t at = line.find(sep);
        if (at != std::string::npos) out.emplace(line.substr(0, at), line.substr(at + sep.size()));
        pos = eol + 1;
    }
    return out;
}

}  // namespace qorda::test
