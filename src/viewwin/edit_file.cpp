// The actions on a cell of a view window: editing the registry value it shows, erasing it, and its
// properties (the file properties dialog for a file or folder the cell names, or the built-in view
// of the kind of key an identifier names).
#include "fileprops/file_entry.h"
#include "fileprops/windows_paths.h"
#include "platform/registry/error_text.h"
#include "platform/registry/registry_ops.h"
#include "platform/text/text_helpers.h"
#include "viewwin/ks_form.h"

namespace qorda {
namespace {

constexpr const char* kEditTitle = "Edit registry data";
// The input box shows a key path of more than 50 characters on two lines, cut after 41.
constexpr size_t kLongestShownPath = 50;
constexpr size_t kShownPathHead = 41;

// A path as the actions take one: a drive path, a UNC path, or a native path of this system.
bool isPathText(const std::string& t) {
    return t.starts_with("\\\\") || (t.size() >= 2 && t[1] == ':') || isNativePath(t);
}

bool namesFile(Computers& computers, const std::string& path, const std::string& machine) {
    std::string p = path;
    if (p.size() > 1 && p.back() == '\\') p.pop_back();
    const std::string native = nativePathOfViewPath(computers, p, machine);
    return !native.empty() && findFileEntry(native).has_value();
}

}  // namespace

// The row key of the row whose number stands in column 0; "" when it shows none.
std::string KSForm::keyOfRow(int row) const {
    const int n = static_cast<int>(Val(grid_.TextMatrix(row, 0)));
    return n > 0 && n <= kMaxRowKeys ? shownKey(n) : std::string();
}

std::string KSForm::CellTarget(int row, int col) const {
    const std::string& t = grid_.TextMatrix(row, col);
    if (isPathText(t)) return t;
    const auto& map = fill_.columnMap();
    const int k = col >= 0 && col < static_cast<int>(map.size()) ? map[col] : -1;
    const std::string spec = fill_.PlDat(k);
    const bool ofKey = spec.starts_with("<key"), ofFolder = spec == "<relpath>";
    if (!ofKey && !ofFolder) return t;
    const std::string key = keyOfRow(row);
    return ofFolder ? FilePathOf(key) : key;
}

void KSForm::EditFile(int action) {
    const int k = dataColumnAt(grid_.Col());
    if (caption().starts_with("Transpose") || k <= 0) return;
    const std::string target = CellTarget(grid_.RowSel(), grid_.ColSel());
    if (action == 2)
        editValue(k, target);
    else if (action == 1)
        showProperties(target);
}

int KSForm::dataColumnAt(int col) const {
    const auto& map = fill_.columnMap();
    return col >= 0 && col < static_cast<int>(map.size()) ? map[col] : kMatchColumn;
}

void KSForm::showProperties(const std::string& target) {
    if (isPathText(target)) {
        std::string shown = target;
        if (!namesFile(context_.computers(), shown, computer())) {
            shown = keyOfRow(grid_.Row());
            if (!namesFile(context_.computers(), shown, computer())) {
                ui_.messageBox("File: " + target + "\ncould not be found");
                return;
            }
        }
        makeFileProp()->ShowFile(shown, computer());
        return;
    }
    if (!target.starts_with("{")) return;
    // An identifier: the first kind of key that has it decides the built-in view it opens.
    struct Probe {
        const char* prefix;
        const char* suffix;
        int view;
    };
    static constexpr Probe kProbes[] = {
        {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\", "", 3},
        {"HKCR\\CLSID\\", "\\InprocServer32", 4},
        {"HKCR\\CLSID\\", "\\LocalServer32", 5},
        {"HKCR\\Typelib\\", "", 6},
        {"HKCR\\Component Categories\\", "", 7},
    };
    for (const Probe& p : kProbes) {
        if (GetRegValue(context_.computers(), computer(), 0, p.prefix + target + p.suffix, "") == kMissingKey)
            continue;
        if (observer_) observer_->viewRequested(*this, computer(), std::to_string(p.view), target);
        return;
    }
}

void KSForm::editValue(int k, const std::string& target) {
    if (!fileMasks().empty()) return;  // a path view: its rows are files
    const std::string row = keyOfRow(grid_.Row());
    if (row.empty()) return;
    const std::string keyPath = baseKey() + "\\" + row + "\\";
    const std::string spec = fill_.PlDat(k);
    const std::string current = GetRegValue(context_.computers(), computer(), 0, keyPath, spec);
    if (target != current) {
        const std::string question = CvtNewLine(
            "The displayed text does not reflect the current value in the registry. \\nIt was either not "
            "read directly from this registry location or the registry value has changed "
            "recently.\\n\\nDo you still want to edit the referred registry value?");
        if (ui_.messageBox(question, MsgButtons::OkCancel, MsgAnswer::Cancel, kEditTitle) != MsgAnswer::Ok)
            return;
    }
    std::string shown = "\r" + keyPath;
    if (utf8Length(shown) > kLongestShownPath) {
        const size_t cut = utf8PrefixBytes(keyPath, kShownPathHead);
        shown = keyPath.substr(0, cut) + "..\r.. " + keyPath.substr(cut);
    }
    const std::string answer =
        ui_.inputBox("Data for " + shown + "\rValue:\r   " + spec, kEditTitle, current);
    if (answer.empty() || answer == current) return;
    ui_.setWaitCursor(true);
    const int32_t status = PutRegValue(context_.computers(), computer(), 0, keyPath, spec, current, answer);
    ui_.setWaitCursor(false);
    if (status != 0) {
        ui_.messageBox("Error " + std::to_string(status) + ": " + systemErrorText(status));
        return;
    }
    grid_.setTextMatrix(grid_.Row(), grid_.Col(), answer);
}

void KSForm::DelkeyPressed() {
    const int k = dataColumnAt(grid_.Col());
    if (k <= 0) return;
    const int row = grid_.Row(), col = grid_.Col();
    const std::string cell = grid_.TextMatrix(row, col);
    if (cell.empty() || grid_.ColSel() != col || grid_.RowSel() != row) return;
    const std::string key = baseKey() + "\\" + keyOfRow(row);
    const std::string spec = fill_.PlDat(k);
    const std::string question =
        "Registry key: \r" + key + "\r\rValue: \r" + spec + " = " + cell + "\r\rErase value?";
    if (ui_.messageBox(question, MsgButtons::OkCancel, MsgAnswer::Ok, "Delete source data") != MsgAnswer::Ok)
        return;
    const int32_t status = PutRegValue(context_.computers(), computer(), 0, key, spec, cell, "");
    if (status != 0) {
        ui_.messageBox("Error: " + std::to_string(status));
        return;
    }
    grid_.setTextMatrix(row, col, "");
}

}  // namespace qorda
