#include "fileprops/frm_file_prop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>

#include "fileprops/file_prop_fixture.h"

namespace qorda {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;
using test::CountingDialog;
using test::FilePropFixture;

TEST(FileProp, SizeAndAttributeTexts) {
    const struct {
        double size;
        const char* label;
    } sizes[] = {{0, "1kB"},
                 {1023, "1kB"},
                 {1024, "2kB"},
                 {999999, "977kB"},
                 {1000000, "977kB"},
                 {1000001, "977kB, 1MB"},
                 {5000000, "4883kB, 5MB"},
                 {1572864, "1537kB, 2MB"},
                 {5e12, "2147483647kB, 4768372MB"}};
    for (const auto& c : sizes) EXPECT_EQ(SizeLabel(c.size), c.label) << c.size;
    const struct {
        uint32_t bits;
        const char* text;
    } attrs[] = {{0x20, " $20"}, {0x10, " $10"}, {0, " $0"}, {0x4821, " $4821"}, {0xABCDEF, " $ABCDEF"}};
    for (const auto& c : attrs) EXPECT_EQ(AttrText(c.bits), c.text);
}

TEST(FileProp, SubstitutionOfThePathIntoARegisteredCommand) {
    const std::string path = "C:\\x.txt";
    const struct {
        const char* command;
        const char* result;
    } cases[] = {
        {"C:\\App\\app.exe %1", "C:\\App\\app.exe C:\\x.txt"},
        {"\"C:\\App\\app.exe\" \"%1\"", "\"C:\\App\\app.exe\" \"C:\\x.txt\""},
        {"app.exe %L", "app.exe C:\\x.txt"},
        {"app.exe /idlist,%I,%L", "app.exe C:\\x.txt"},
        {"app.exe %1 %1", "app.exe C:\\x.txt %1"},
        {"app.exe \"%1\" %*", "app.exe \"C:\\x.txt\" %*"},
        {"app.exe %l", "app.exe %l"},
        {"app.exe", "app.exe"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SubstituteCmd(c.command, path), c.result) << c.command;
}

TEST_F(FilePropFixture, AFileShowsItsPropertiesActionsAndPrograms) {
    const std::string native = cFile("data/report.abc");
    ASSERT_EQ(::truncate(native.c_str(), 5000000), 0);
    CountingDialog d(ui_, computers_);
    d.ShowFile("C:\\data\\report.abc");
    EXPECT_EQ(d.shows, 1);
    EXPECT_TRUE(d.visible());
    EXPECT_TRUE(ui_.messages().empty());
    EXPECT_EQ(d.caption(), "File properties");
    EXPECT_EQ(d.fileText(), "C:\\data\\report.abc");
    EXPECT_EQ(d.propertyText(3), "5000000");
    EXPECT_EQ(d.sizeLabel(), "4883kB, 5MB");
    EXPECT_EQ(d.propertyText(4), " $20");
    for (int i = 0; i < kAttributeBoxes; ++i) EXPECT_EQ(d.attributeChecked(i), i == 3) << i;
    EXPECT_EQ(d.propertyText(0).size(), std::string("2026/12/22, 10:00:00.000").size());
    EXPECT_EQ(d.shellKey(), "hkcr\\abcfile.2\\Shell");
    // The default verbs first, then the others; the CurVer's type, not the first type's.
    EXPECT_EQ(d.shellActions(), (Texts{"print", "open", "edit"}));
    // MRU order; a letter without a value and a value the list does not name give nothing.
    EXPECT_EQ(d.programs(), (Texts{"writer.exe", "viewer.exe"}));
    EXPECT_EQ(d.shellActionIndex(), 0);
    EXPECT_EQ(d.programIndex(), 0);
    EXPECT_EQ(d.selectedVerb(), "print");
    EXPECT_EQ(d.commandLine(), "\"C:\\Program Files\\Abc\\abc.exe\" /p C:\\data\\report.abc");

    d.List1Click(1);
    EXPECT_EQ(d.selectedVerb(), "viewer.exe");
    EXPECT_EQ(d.commandLine(), "viewer.exe C:\\data\\report.abc");
    d.List2Click(1);
    EXPECT_EQ(d.commandLine(), "\"C:\\Program Files\\Abc\\abc.exe\" \"C:\\data\\report.abc\"");
    d.List2Click(-1);
    d.List1Click(7);
    EXPECT_EQ(d.selectedVerb(), "open");

    d.OKClick();
    EXPECT_FALSE(d.visible());
    EXPECT_EQ(d.closes, 1);
}

TEST_F(FilePropFixture, FoldersMissingCommandsAndTypesTheRegistryDoesNotKnow) {
    cFile("data/a.cur");
    cFile("data/b.two");
    cFile("data/c.nov", "");
    const struct {
        std::string path;
        std::string caption, attributes, shellKey;
        Texts actions, programs;
        std::string command;
    } cases[] = {
        {"C:\\data\\sub\\",
         "Folder properties",
         " $10",
         "hkcr\\Folder\\Shell",
         {"explore", "open"},
         {},
         "explorer.exe /e,C:\\data\\sub"},
        // A CurVer without a default value makes the type "?", which has no actions.
        {"C:\\data\\a.cur", "File properties", " $20", "hkcr\\?\\Shell", {}, {}, ""},
        // A verb without a command key shows the missing-key marker.
        {"C:\\data\\b.two",
         "File properties",
         " $20",
         "hkcr\\twotype\\Shell",
         {"open", "runas"},
         {},
         "\xC2\xAC"},
        {"c:\\DATA\\C.NOV", "File properties", " $20", "hkcr\\\xC2\xAC\\Shell", {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CountingDialog d(ui_, computers_);
        d.ShowFile(c.path);
        ASSERT_TRUE(d.visible());
        EXPECT_EQ(d.caption(), c.caption);
        EXPECT_EQ(d.propertyText(4), c.attributes);
        EXPECT_EQ(d.shellKey(), c.shellKey);
        EXPECT_EQ(d.shellActions(), c.actions);
        EXPECT_EQ(d.programs(), c.programs);
        EXPECT_EQ(d.commandLine(), c.command);
    }
    EXPECT_TRUE(ui_.messages().empty());
}

TEST_F(FilePropFixture, EnterShowsTheTypedPathWithOnlyItsOwnActions) {
    cFile("data/report.abc");
    cFile("data/plain.nov");
    CountingDialog d(ui_, computers_);
    d.ShowFile("C:\\data\\report.abc");
    d.setFileText("C:\\data\\plain.nov");
    d.Text1Enter();
    EXPECT_TRUE(d.visible());
    EXPECT_EQ(d.fileText(), "C:\\data\\plain.nov");
    EXPECT_TRUE(d.shellActions().empty());
    EXPECT_TRUE(d.programs().empty());
    EXPECT_EQ(d.commandLine(), "");  // not the last file's command
    EXPECT_EQ(d.selectedVerb(), "");
    d.LaunchCmd(1);
    EXPECT_TRUE(ui_.started().empty());
    EXPECT_EQ(ui_.messages(), (Texts{"There is no command line to launch."}));

    d.setFileText("C:\\data\\gone.abc");
    d.Text1Enter();
    EXPECT_FALSE(d.visible());
    EXPECT_EQ(d.closes, 1);
    EXPECT_EQ(ui_.messages().back(), "Could not read file info");
}

TEST_F(FilePropFixture, WhatNamesNoFileGetsTheMessageAndNoDialog) {
    const std::string dangling = tree_.link(tree_.path("nowhere"), "dangling.abc");
    for (const std::string& path :
         {std::string("C:\\data\\missing.abc"), std::string("Q:\\x.abc"), std::string(),
          std::string("\\\\nosuchserver\\share\\x.abc"), dangling, tree_.path("drive_c/data/gone"),
          std::string("C:\\a\0b", 6), std::string("relative\\x.abc")}) {
        CountingDialog d(ui_, computers_);
        ui_.forgetShown();
        d.ShowFile(path);
        EXPECT_FALSE(d.visible()) << path;
        EXPECT_EQ(d.shows, 0);
        EXPECT_EQ(ui_.messages(), (Texts{"Could not read file info"})) << path;
    }
    EXPECT_TRUE(ui_.started().empty());
}

TEST_F(FilePropFixture, OddFilesShowWithoutBeingOpened) {
    const std::string fifo = tree_.path("drive_c/data/pipe.abc");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string locked = cFile("data/locked.abc", "secret");
    ::chmod(locked.c_str(), 0);
    const std::string odd = cFile("data/new\nline \xff\xfe.abc");
    const std::string hidden = cFile("data/.hidden.abc");
    const struct {
        std::string path, attributes;
    } cases[] = {
        {fifo, " $0"},  // no archive bit: not a regular file; the pipe is never opened
        {locked, " $21"}, {odd, " $20"}, {hidden, " $22"}, {"C:\\data\\pipe.abc", " $0"},
    };
    for (const auto& c : cases) {
        CountingDialog d(ui_, computers_);
        d.ShowFile(c.path);
        ASSERT_TRUE(d.visible()) << c.path;
        EXPECT_EQ(d.propertyText(4), c.attributes) << c.path;
        EXPECT_EQ(d.fileText(), c.path);
        EXPECT_EQ(d.shellActions(), (Texts{"print", "open", "edit"}));
    }
    CountingDialog d(ui_, computers_);
    d.ShowFile(odd);
    EXPECT_EQ(d.commandLine(), "\"C:\\Program Files\\Abc\\abc.exe\" /p C:\\data\\new\nline \xff\xfe.abc");
    EXPECT_TRUE(ui_.messages().empty());
    EXPECT_TRUE(ui_.started().empty());
}

TEST_F(FilePropFixture, DosAttributesWhereTheFileHasThem) {
    const std::string file = cFile("data/dos.abc");
    if (::setxattr(file.c_str(), "user.DOSATTRIB", "0x4805", 6, 0) != 0)
        GTEST_SKIP() << "no user extended attributes on this file system";
    CountingDialog d(ui_, computers_);
    d.ShowFile("C:\\data\\dos.abc");
    // Read-only, system, compressed and encrypted from the attribute; no archive bit, as it says.
    EXPECT_EQ(d.propertyText(4), " $4805");
    const bool expected[kAttributeBoxes] = {true, false, true, false, true, true};
    for (int i = 0; i < kAttributeBoxes; ++i) EXPECT_EQ(d.attributeChecked(i), expected[i]) << i;
}

}  // namespace
}  // namespace qorda
