#include "fileprops/frm_file_prop.h"

#include <cstdio>

#include "fileprops/windows_paths.h"
#include "platform/files/file_times.h"
#include "platform/registry/registry_ops.h"
#include "platform/text/text_helpers.h"

namespace qorda {
namespace {

constexpr const char* kCaptions[kAttributeBoxes] = {"Read-only", "Hidden",   "System",
                                                    "Archive",   "Compress", "Encrypt"};
constexpr uint32_t kMasks[kAttributeBoxes] = {kAttrReadOnly, kAttrHidden,     kAttrSystem,
                                              kAttrArchive,  kAttrCompressed, kAttrEncrypted};
// The registry layer's enumeration buffers: up to 40 verbs, and room for every letter of an
// open-with list.
constexpr size_t kMaxVerbs = 40;
constexpr size_t kMaxOpenWith = 100;

std::string regDefault(Computers& computers, const std::string& key) {
    return GetRegValue(computers, "", 0, key, "");
}

std::string fileTimeText(uint64_t t) {
    return FileTimeText(fileTimeToLocal(t));
}

// String data as the enumeration gives it keeps its terminator.
std::string withoutTerminator(const std::string& data) {
    return data.substr(0, data.find('\0'));
}

}  // namespace

frmFileProp::frmFileProp(UiHost& ui, Computers& computers) : ui_(ui), computers_(computers) {}

const char* frmFileProp::attributeCaption(int box) {
    return box >= 0 && box < kAttributeBoxes ? kCaptions[box] : "";
}

void frmFileProp::ShowFile(const std::string& path, const std::string& machine) {
    machine_ = machine;
    if (!fill(path)) {
        ui_.messageBox("Could not read file info");
        if (visible_) {
            visible_ = false;
            closeDialog();
        }
        return;
    }
    visible_ = true;
    showModal();
}

std::string frmFileProp::nativePath() const {
    return nativePathOfViewPath(computers_, text1_, machine_);
}

bool frmFileProp::fill(const std::string& path) {
    std::string p = path;
    isFolder_ = 0;
    if (!p.empty() && p.back() == '\\') {
        p.pop_back();
        isFolder_ = 1;
    }
    text1_ = p;
    const std::string native = nativePath();
    std::optional<FileEntry> entry = findFileEntry(native);
    if (!entry) entry = findFileEntry(native);
    if (!entry) return false;

    fileSize_ = static_cast<double>(entry->size);
    text2_[3] = std::to_string(entry->size);
    label2_ = SizeLabel(fileSize_);
    text2_[0] = fileTimeText(entry->lastWrite);
    text2_[1] = fileTimeText(entry->lastAccess);
    text2_[2] = fileTimeText(entry->creation);
    attrText_ = AttrText(entry->attributes);
    text2_[4] = attrText_;
    isFolder_ = static_cast<int16_t>(entry->attributes & kAttrFolder);
    for (int i = 0; i < kAttributeBoxes; ++i) checked_[i] = (entry->attributes & kMasks[i]) != 0;

    list1_.clear();
    list2_.clear();
    list1Index_ = list2Index_ = -1;
    // The command line and the pick belong to the file shown: a file without actions must not
    // keep the last file's command, which Launch would run.
    txtCmd_.clear();
    selVerb_.clear();
    kind_ = CommandKind::None;
    desktopApp_.reset();
    fillPrograms();
    fillShellActions();
    if (list1_.empty() && list2_.empty() && isNativePath(text1_)) fillDesktopAction();

    if (!list2_.empty()) List2Click(0);
    if (!list1_.empty()) List1Click(0);
    List2Click(list2Index_);
    caption_ = isFolder_ ? "Folder properties" : "File properties";
    return true;
}

void frmFileProp::fillPrograms() {
    const std::string key = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\." +
                            ExtOf(FileNameOf(text1_)) + "\\OpenWithList";
    std::vector<std::string> names(kMaxOpenWith + 1), data(kMaxOpenWith + 1);
    const int32_t n = EnumRegValues(computers_, "", 0, key, names, data);
    if (n <= 0) return;
    std::string mru = GetRegValue(computers_, "", 0, key, "MRUList");
    if (mru == kMissingKey || mru == kUnreadableValue) mru.clear();
    for (char letter : mru)
        for (int32_t i = 1; i <= n; ++i)
            if (names[i] == std::string(1, letter)) {
                list1_.push_back(withoutTerminator(data[i]));
                break;
            }
}

void frmFileProp::fillShellActions() {
    std::string type = regDefault(computers_, "HKCR\\." + ExtOf(FileNameOf(text1_)));
    if (isFolder_) type = "Folder";
    const std::string current = regDefault(computers_, "hkcr\\" + type + "\\Curver");
    if (current != kMissingKey) type = current;
    textKey_ = "hkcr\\" + type + "\\Shell";

    std::vector<std::string> verbs(kMaxVerbs + 1);
    const int32_t n = EnumRegKeys(computers_, "", 0, textKey_, verbs);
    std::string defaults = regDefault(computers_, textKey_);
    if (defaults == kMissingKey) defaults.clear();
    for (int k = 0;; ++k) {
        const std::string field = GetToken(defaults, ",", k);
        if (field > "?") list2_.push_back(field);
        if (field.empty()) break;
    }
    for (int32_t i = 1; i <= n; ++i)
        if (defaults.find(verbs[i]) == std::string::npos) list2_.push_back(verbs[i]);
}

void frmFileProp::fillDesktopAction() {
    std::string name = nativePath();
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    name = name.substr(name.rfind('/') + 1);
    desktopApp_ = defaultAppFor(mimeTypeOfName(name, isFolder_ != 0));
    if (desktopApp_) list2_.push_back("open");
}

void frmFileProp::List2Click(int index) {
    if (index < 0 || index >= static_cast<int>(list2_.size())) return;
    list2Index_ = index;
    selVerb_ = list2_[index];
    if (desktopApp_) {
        txtCmd_ = desktopApp_->exec;
        kind_ = CommandKind::Desktop;
        return;
    }
    txtCmd_ = regDefault(computers_, textKey_ + "\\" + selVerb_ + "\\command");
    kind_ = CommandKind::Windows;
    SubstituteCmd();
}

void frmFileProp::List1Click(int index) {
    if (index < 0 || index >= static_cast<int>(list1_.size())) return;
    list1Index_ = index;
    selVerb_ = list1_[index];
    txtCmd_ = regDefault(computers_, "hkcr\\Applications\\" + selVerb_ + "\\shell\\open\\command");
    kind_ = CommandKind::Windows;
    SubstituteCmd();
}

void frmFileProp::List2DblClick(int index) {
    if (index < 0 || index >= static_cast<int>(list2_.size())) return;
    List2Click(index);
    LaunchCmd(1);
}

void frmFileProp::List1DblClick(int index) {
    if (index < 0 || index >= static_cast<int>(list1_.size())) return;
    List1Click(index);
    LaunchCmd(1);
}

void frmFileProp::setFileText(const std::string& text) {
    text1_ = text;
}

void frmFileProp::Text1Enter() {
    ShowFile(text1_, machine_);
}

void frmFileProp::setCommandLine(const std::string& text) {
    txtCmd_ = text;
    // A command typed with nothing picked is of the kind this computer runs.
    if (kind_ == CommandKind::None)
        kind_ = localIsWinePrefix(computers_) ? CommandKind::Windows : CommandKind::Desktop;
}

void frmFileProp::txtCmdLostFocus() {
    SubstituteCmd();
}

void frmFileProp::txtCmdEnter() {
    LaunchCmd(1);
}

void frmFileProp::SubstituteCmd() {
    if (kind_ != CommandKind::Windows) return;
    txtCmd_ = qorda::SubstituteCmd(txtCmd_, windowsFormOf(computers_, text1_));
}

void frmFileProp::OKClick() {
    visible_ = false;
    closeDialog();
}

void frmFileProp::closedByUser() {
    visible_ = false;
}

std::string SizeLabel(double fileSize) {
    std::string label = std::to_string(TruncNum(fileSize / 1024 + 1)) + "kB";
    if (fileSize > 1000000) label += ", " + std::to_string(TruncNum((fileSize / 1024 + 512) / 1024)) + "MB";
    return label;
}

std::string AttrText(uint32_t attributes) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", attributes);
    return std::string(" $") + hex;
}

std::string SubstituteCmd(std::string command, const std::string& path) {
    ReplaceFirst(command, "/idlist,%I,%L", "%1");
    ReplaceFirst(command, "%L", "%1");
    ReplaceFirst(command, "%1", path);
    return command;
}

}  // namespace qorda
