// qorda-cli on files and folders, run as a process.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "platform/text/text_helpers.h"
#include "support/run_process.h"
#include "support/temp_tree.h"

namespace qorda {
namespace {

namespace fs = std::filesystem;
using test::runProcess;
using test::tabFields;
using test::textLines;
using Fields = std::vector<std::string>;

// Without "..": find(1) below leaves out paths with a part that begins with ".".
const std::string kTestData = std::filesystem::weakly_canonical(QORDA_TESTDATA).string();
const std::string kPrefixA = kTestData + "/wine/prefix-a";

// qorda-cli on the Wine prefix as the local computer (the match list is read from it), so that the
// runs neither read nor create a registry of the user running the tests.
test::ProcessResult cli(const std::string& argument) {
    return runProcess({QORDA_CLI, "--registry", kPrefixA, argument});
}

// The table qorda-cli printed: every row ends in CR LF.
std::vector<Fields> table(const test::ProcessResult& r) {
    std::vector<Fields> rows;
    EXPECT_TRUE(r.out.empty() || r.out.ends_with("\r\n"));
    for (const std::string& line : textLines(r.out)) rows.push_back(tabFields(line));
    return rows;
}

TEST(CliFiles, IniFileAsAMatrix) {
    const auto r = cli(kTestData + "/ini/wine.inf");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto rows = table(r);
    ASSERT_EQ(rows.size(), 80u);  // the header row and 79 sections
    EXPECT_EQ(rows[1][0], "version");
    EXPECT_EQ(rows[1][1], "$CHICAGO$");
    EXPECT_EQ(rows[0][1], "signature");
    EXPECT_EQ(rows.back()[0], "DestinationDirs");
    for (const Fields& row : rows) EXPECT_EQ(row.size(), rows[0].size());

    // A file that is not there: the message on standard error, exit status 1.
    const auto missing = cli(kTestData + "/ini/absent.inf");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Could not open " + kTestData + "/ini/absent.inf"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace qorda
