// The three buttons of the properties dialog: launch the command line shown, and the desktop's
// file manager at the file or at its properties.
#include <cctype>

#include "fileprops/frm_file_prop.h"
#include "fileprops/windows_paths.h"
#include "platform/process/file_manager.h"
#include "platform/process/windows_command_line.h"
#include "platform/process/wine.h"
#include "platform/registry/registry_ops.h"
#include "platform/text/text_helpers.h"

extern char** environ;

namespace qorda {
namespace {

// The longest command line Windows passes to a program.
constexpr size_t kMaxCommandLine = 32767;
// A variable whose value names a variable again is expanded again; this many times at most.
constexpr int kMaxExpansions = 100;

// A variable of the local computer's Windows environment; a Wine prefix's registry holds it, and
// this process's environment stands in for what it does not hold (names compare without case,
// as on Windows).
std::string windowsVariable(Computers& computers, const std::string& name) {
    if (name.empty()) return {};
    std::string v = GetRegValue(
        computers, "", 0, "HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\Environment", name);
    if (v != kMissingKey && v != kUnreadableValue && !v.empty()) return v;
    if (equalsNoCase(name, "SystemRoot") || equalsNoCase(name, "windir")) {
        v = GetRegValue(computers, "", 0, "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion",
                        "SystemRoot");
        if (v != kMissingKey && v != kUnreadableValue && !v.empty()) return v;
    }
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const size_t eq = entry.find('=');
        if (eq != std::string_view::npos && equalsNoCase(entry.substr(0, eq), name))
            return std::string(entry.substr(eq + 1));
    }
    return {};
}

// Every "%name%" replaced by the variable's value, from the start again after each one.
std::string expandReferences(Computers& computers, std::string c) {
    for (int round = 0; round < kMaxExpansions && c.size() <= kMaxCommandLine; ++round) {
        const size_t p = c.find('%');
        if (p == std::string::npos) break;
        const size_t q = c.find('%', p + 1);
        if (q == std::string::npos) break;
        c.replace(p, q - p + 1, windowsVariable(computers, c.substr(p + 1, q - p - 1)));
    }
    return c;
}

std::string trimmed(std::string_view s) {
    return std::string(trimBlanks(s));
}

}  // namespace

void frmFileProp::LaunchCmd(int index) {
    if (index == 0) {
        showInFileManager(true);
    } else if (index == 2) {
        showInFileManager(false);
    } else if (index == 1) {
        launch();
    }
}

void frmFileProp::launch() {
    std::string c = txtCmd_;
    if (trimmed(c).empty()) {
        ui_.messageBox("There is no command line to launch.");
        return;
    }
    if (c == kMissingKey || c == kUnreadableValue) {
        ui_.messageBox("No command is registered for " + selVerb_ + ".");
        return;
    }
    if (kind_ == CommandKind::Desktop) {
        launchDesktop(c);
        return;
    }
    launchWindows(c);
}

void frmFileProp::launchWindows(const std::string& command) {
    std::string c = expandReferences(computers_, command);
    const size_t star = c.find("%*");
    if (star != std::string::npos) c.erase(star, 2);
    // Leading blanks would make the program empty and the whole line its parameters.
    c = trimmed(c);
    if (utf8Length(c) > kMaxCommandLine) {
        ui_.messageBox("The command line is longer than the " + std::to_string(kMaxCommandLine) +
                       " characters Windows allows; nothing was started.");
        return;
    }
    const char separator = !c.empty() && c[0] == '"' ? '"' : ' ';
    const size_t s = c.find(separator, 1);
    std::string program, parameters;
    if (s != std::string::npos && !c.empty()) {
        parameters = trimmed(std::string_view(c).substr(s + 1));
        program = trimmed(std::string_view(c).substr(0, s));
    } else {
        program = trimmed(c);
    }
    StripEnds(program, "\"");
    if (program.empty()) {
        ui_.messageBox("There is no program in the command line " + command + ".");
        return;
    }
    if (toLowerAscii(selVerb_) == "runas") {
        ui_.messageBox("Running a program as another user is not available here; " + program +
                       " was not started.");
        return;
    }
    const std::string prefix = localWinePrefix(computers_);
    if (prefix.empty()) {
        ui_.messageBox("The local registry is no Wine prefix, so the Windows program " + program +
                       " cannot be started here.");
        return;
    }
    const std::string wine = wineProgram();
    if (wine.empty()) {
        ui_.messageBox("Wine is not installed, so the Windows program " + program + " cannot be started.");
        return;
    }
    std::vector<std::string> args{program};
    for (std::string& a : splitWindowsArguments(parameters)) args.push_back(std::move(a));
    const SpawnResult r = ui_.startProgram(wineRequest(prefix, wine, args));
    if (!r.started) ui_.messageBox("Could not start " + program + ":\n" + r.error);
}

void frmFileProp::launchDesktop(const std::string& command) {
    const std::string native = nativePath();
    DesktopApp app = desktopApp_.value_or(DesktopApp{});
    const auto argv = desktopExecArgv(command, app, native);
    if (!argv) {
        ui_.messageBox("The command line cannot be read (an unclosed quote, a bad escape, or no program): " +
                       command);
        return;
    }
    if (toLowerAscii(selVerb_) == "runas") {
        ui_.messageBox("Running a program as another user is not available here; " + (*argv)[0] +
                       " was not started.");
        return;
    }
    SpawnRequest request;
    request.argv = *argv;
    const SpawnResult r = ui_.startProgram(request);
    if (!r.started) ui_.messageBox("Could not start " + (*argv)[0] + ":\n" + r.error);
}

void frmFileProp::showInFileManager(bool properties) {
    const std::string native = nativePath();
    const std::optional<FileEntry> entry = native.empty() ? std::nullopt : findFileEntry(native);
    if (!entry) {
        ui_.messageBox("File: " + text1_ + "\ncould not be found");
        return;
    }
    std::string absolute = native;
    while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
    const bool folder = (entry->attributes & kAttrFolder) != 0;
    const FileManagerMethod method = properties ? FileManagerMethod::ShowItemProperties
                                     : folder   ? FileManagerMethod::ShowFolders
                                                : FileManagerMethod::ShowItems;
    const FileManagerAnswer a = ui_.fileManager(method, {fileUri(absolute)});
    if (a.ok) return;
    if (!properties) {
        // Without a file manager on the bus the desktop's opener shows the folder at least.
        const std::string shown =
            folder ? absolute : absolute.substr(0, std::max<size_t>(1, absolute.rfind('/')));
        if (ui_.openWithDesktop(shown)) return;
    }
    ui_.messageBox(std::string("No file manager answers on the session bus, so ") +
                   (properties ? "the properties window of " : "no window of ") + text1_ +
                   " can be shown.\n" + a.error);
}

}  // namespace qorda
