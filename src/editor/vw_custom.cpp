#include "editor/vw_custom.h"

#include <array>
#include <cmath>

#include "editor/value_pickers.h"
#include "fileprops/windows_paths.h"
#include "platform/process/file_manager.h"
#include "platform/process/wine.h"
#include "platform/registry/computer.h"
#include "platform/registry/registry_ops.h"
#include "platform/text/is_numeric.h"
#include "platform/text/text_helpers.h"

namespace qorda {

namespace {

// The editor's own test of a registry base (the fill decides differently): a base that begins
// with HARDWARE is taken as a folder specification.
bool looksLikeRegistryKey(std::string_view base) {
    static constexpr std::array<std::string_view, 8> kStarts = {"syste",  "softw",  "sam\\s", "hkey_",
                                                                "hklm\\", "hkcu\\", "hkus\\", "hkcr\\"};
    const std::string start = toLowerAscii(base.substr(0, std::min<size_t>(5, base.size())));
    for (std::string_view s : kStarts)
        if (start == s) return true;
    return false;
}

}  // namespace

VwCustom::VwCustom(UiHost& ui, Computers& computers, std::string machine)
    : ui_(ui), computers_(computers), machine_(std::move(machine)), grid_(ui) {}

bool VwCustom::open(const std::string& caption, const VwHead& head, const ColumnTable& table, int twipsX) {
    caption_ = caption;
    xKey_ = head[VwHead::kXKey];
    orders_.standard = head[VwHead::kColsOrder];
    orders_.detailed = head[VwHead::kColsOrderD];
    orders_.sameOrder = true;
    result_ = 0;
    return grid_.load(table, twipsX, kGridWidthTwips);
}

void VwCustom::activate() {
    keyFrame_ = looksLikeRegistryKey(xKey_);
    if (keyFrame_) {
        baseKey_ = xKey_;
        baseKeyChoices_ = {xKey_};
        for (std::string& f : regeditFavorites(computers_)) baseKeyChoices_.push_back(std::move(f));
    } else {
        // A folder, a backslash, the mask and the levels in parentheses.
        const std::string mask = NameOf(xKey_);
        xKey_ = PathOf(xKey_);
        std::string levels = GetToken(mask, "(", 1);
        if (size_t close = levels.find(')'); close != std::string::npos) levels.erase(close, 1);
        setLevels(levels);
        fileMask_ = GetToken(mask, "(", 0);
        baseFolder_ = xKey_;
        baseFolderChoices_ = {xKey_};
        for (std::string& f : recentFolders(computers_)) baseFolderChoices_.push_back(std::move(f));
    }
    grid_.resetDataList();
}

void VwCustom::setLevels(std::string text) {
    levels_ = std::move(text);
    double value = 0;
    if (!IsNumeric(levels_, &value) || !std::isfinite(value)) return;
    const double scroll = -double(RoundHalfEven(value));
    if (scroll < kMinLevelScroll || scroll > kMaxLevelScroll) return;
    levelScroll_ = static_cast<int>(scroll);
}

void VwCustom::scrollLevels(int value) {
    if (value < kMinLevelScroll || value > kMaxLevelScroll) return;
    levelScroll_ = value;
    levels_ = std::to_string(-value);
}

void VwCustom::allColumns() {
    orders_.detailed = grid_.allColumns();
}

void VwCustom::dataDropDown() {
    if (grid_.dataListFilled()) return;
    grid_.fillDataList(keyFrame_ ? GatherValueNames(computers_, baseKey_) : filePropertyNames());
}

void VwCustom::ok() {
    result_ = 1;
    if (grid_.Fledit() != 0) grid_.CommitCellEdit(grid_.editorText());
    if (keyFrame_) {
        xKey_ = baseKey_;
    } else {
        xKey_ = baseFolder_;
        if (!xKey_.ends_with('\\')) xKey_ += '\\';
        xKey_ += fileMask_ + "(" + levels_ + ")";
    }
}

bool VwCustom::cancel() {
    if (grid_.Fledit() != 0) {
        grid_.cancelCellEdit();
        grid_.CommitCellEdit({});  // hides the editor; nothing is written
        return false;
    }
    result_ = 0;
    return true;
}

void VwCustom::apply(VwHead& head, ColumnTable& table, int twipsX) const {
    grid_.store(table, twipsX);
    head[VwHead::kXKey] = xKey_;
    head[VwHead::kColsOrder] = orders_.standard;
    head[VwHead::kColsOrderD] = orders_.detailed;
}

void VwCustom::launchRegedit() {
    const std::string prefix = localWinePrefix(computers_);
    const std::string wine = prefix.empty() ? std::string() : wineProgram();
    if (prefix.empty() || wine.empty()) {
        ui_.messageBox(prefix.empty()
                           ? "No registry editor is available for this registry: it is not a Wine prefix."
                           : "No registry editor is available: Wine is not installed.");
        return;
    }
    ui_.startProgram(wineRequest(prefix, wine, {"regedit"}));
}

void VwCustom::addToFavorites() {
    SetRegValue(computers_, HKEY_CURRENT_USER, std::string(kFavoritesKey), std::string(kOwnFavoriteName),
                "My Computer\\HKEY_LOCAL_MACHINE\\" + baseKey_ + '\0', 1 /*REG_SZ*/);
}

void VwCustom::launchExplorer() {
    const std::string folder = nativePathOfViewPath(computers_, baseFolder_, machine_);
    if (folder.empty()) {
        ui_.messageBox("The folder " + baseFolder_ + " could not be found.");
        return;
    }
    const FileManagerAnswer answer = ui_.fileManager(FileManagerMethod::ShowFolders, {fileUri(folder)});
    if (!answer.ok && !ui_.openWithDesktop(folder))
        ui_.messageBox("No file manager could show " + folder + ": " + answer.error);
}

bool mayEditView(UiHost& ui, bool iniMatrix, bool registeredControls) {
    if (iniMatrix) {
        ui.messageBox("Sorry, this view cannot be edited.");
        return false;
    }
    if (registeredControls)
        return ui.messageBox("Sorry, this view cannot be edited.\nSwitch to a new view on Class-ID's?",
                             MsgButtons::YesNo, MsgAnswer::Yes) == MsgAnswer::Yes;
    return true;
}

std::string editedCaption(const std::string& caption) {
    return caption.starts_with("Cust") ? "Edited c" + caption.substr(1) : caption;
}

}  // namespace qorda
