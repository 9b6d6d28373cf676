// A small Wine prefix written by the test: file types with shell verbs (a CurVer, default verbs),
// open-with lists, applications and folders, and a drive C: with files to look at. It is the
// local computer while the fixture lives.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fileprops/frm_file_prop.h"
#include "platform/registry/computers.h"
#include "platform/scripted_ui_host.h"
#include "support/temp_tree.h"

namespace qorda::test {

inline constexpr const char* kSystemReg = R"(WINE REGISTRY Version 2
;; All keys relative to REGISTRY\\Machine

#arch=win64

[Software\\Classes\\.abc] 0
@="abcfile"

[Software\\Classes\\.cur] 0
@="curtype"

[Software\\Classes\\.two] 0
@="twotype"

[Software\\Classes\\abcfile\\Curver] 0
@="abcfile.2"

[Software\\Classes\\abcfile\\shell\\open\\command] 0
@="old.exe %1"

[Software\\Classes\\abcfile.2\\shell] 0
@="print,open"

[Software\\Classes\\abcfile.2\\shell\\edit\\command] 0
@="C:\\Editor\\edit.exe %1"

[Software\\Classes\\abcfile.2\\shell\\open\\command] 0
@="\"C:\\Program Files\\Abc\\abc.exe\" \"%1\""

[Software\\Classes\\abcfile.2\\shell\\print\\command] 0
@="\"C:\\Program Files\\Abc\\abc.exe\" /p /idlist,%I,%L"

[Software\\Classes\\Applications\\viewer.exe\\shell\\open\\command] 0
@="viewer.exe %L"

[Software\\Classes\\Applications\\writer.exe\\shell\\open\\command] 0
@="C:\\Writer\\writer.exe \"%1\""

[Software\\Classes\\curtype\\Curver] 0

[Software\\Classes\\curtype\\shell\\open\\command] 0
@="never.exe %1"

[Software\\Classes\\Folder\\shell\\explore\\command] 0
@="explorer.exe /e,%1"

[Software\\Classes\\Folder\\shell\\open\\command] 0
@="explorer.exe %1"

[Software\\Classes\\twotype\\shell\\open] 0

[Software\\Classes\\twotype\\shell\\runas\\command] 0
@="\"%1\" %*"

[Software\\Microsoft\\Windows NT\\CurrentVersion] 0
"CurrentVersion"="6.1"
"SystemRoot"="C:\\windows"

[System\\CurrentControlSet\\Control\\Session Manager\\Environment] 0
"ComSpec"="%SystemRoot%\\system32\\cmd.exe"
)";

inline constexpr const char* kUserReg = R"(WINE REGISTRY Version 2
;; All keys relative to REGISTRY\\User\\S-1-5-21-0-0-0-1000

#arch=win64

[Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.abc\\OpenWithList] 0
"a"="viewer.exe"
"b"="writer.exe"
"c"="unused.exe"
"MRUList"="bda"
)";

class FilePropFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        tree_.file("system.reg", kSystemReg);
        tree_.file("user.reg", kUserReg);
        tree_.file("userdef.reg",
                   "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\.Default\n");
        tree_.folder("drive_c/data/sub");
        computers_.setLocalRegistryLocation(tree_.root());
    }
    // A file below drive C: (its folders made); returns its native path.
    std::string cFile(const std::string& rel, std::string_view text = "x") {
        return tree_.file("drive_c/" + rel, text);
    }

    TempTree tree_{"fileprop"};
    ScriptedUiHost ui_;
    Computers computers_;
};

// The dialog that counts how it was shown and closed.
class CountingDialog : public frmFileProp {
  public:
    using frmFileProp::frmFileProp;
    int shows = 0, closes = 0;

  protected:
    void showModal() override { ++shows; }
    void closeDialog() override { ++closes; }
};

}  // namespace qorda::test
