// The command interpreter over arbitrary bytes, on a main window whose local computer is a tiny
// Wine registry. It runs in a folder of its own that holds a few files to open; texts with a
// path separator are skipped, so "open" and "openini" reach only those files, and workbooks go
// to that folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "mainwin/plug_view.h"
#include "platform/registry/computers.h"
#include "platform/scripted_ui_host.h"

namespace {

constexpr size_t kMaxInput = 2048;
std::string workFolder;

// Where the exports of every input go.
std::string& exportFolder() {
    static std::string folder;
    return folder;
}

void removeWorkFolder() {
    std::error_code ec;
    std::filesystem::current_path("/", ec);
    std::filesystem::remove_all(workFolder, ec);
}

void setUpOnce() {
    namespace fs = std::filesystem;
    static bool done = false;
    if (done) return;
    done = true;
    std::string tmpl = (fs::temp_directory_path() / "qorda-command-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    const fs::path dir = tmpl;
    workFolder = tmpl;
    std::atexit(removeWorkFolder);
    fs::current_path(dir);
    // No computers file, no instance: nothing outside the folder is reached.
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::setenv("QORDA_REGISTRY", QORDA_SOURCE_DIR "/tests/data/registry/tiny-prefix", 1);
    std::ofstream("a.ini") << "[Setup]\nVersion=1\n[Strings]\nx=\"y\"\n";
    std::ofstream("a ]b.ini") << "[S]\nK=%x%\n";
    std::ofstream("v.qrd")
        << "[Main]\nXKey=HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\n"
           "ColsOrder=01\nColsOrderD=10\nColumn0=100,<key>,Key,,\nColumn1=100,DisplayName,,,\n";
    exportFolder() = dir.string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpOnce();
    if (size > kMaxInput) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('/') != std::string::npos || text.find('~') != std::string::npos) return 0;
    qorda::ScriptedUiHost ui;
    qorda::PlugView main(ui);
    main.setPersistPlacement(false);
    // Each input's main window counts its sheets from 1: one workbook name per export of an input,
    // rewritten by the next.
    qorda::ExcelLink& link = main.context().excelLink();
    link.setOpenWithDesktop(false);
    link.setFolder(exportFolder());
    main.Load();
    int16_t cancel = 0;
    main.MDIForm_LinkExecute(text, cancel);
    if (cancel != 0 && cancel != 1) std::abort();
    if (main.exitRequested()) main.Close();
    return 0;
}
