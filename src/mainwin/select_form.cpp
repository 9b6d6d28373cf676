#include "mainwin/select_form.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "engine/path_contents.h"
#include "mainwin/plug_view.h"
#include "platform/registry/computers.h"
#include "platform/registry/remote/ssh_config.h"
#include "platform/text/text_helpers.h"

namespace qorda {
namespace fs = std::filesystem;
namespace {

std::string envText(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

bool isFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// folder is base or lies below it.
bool within(const std::string& folder, const std::string& base) {
    if (base == "/") return !folder.empty() && folder[0] == '/';
    return folder == base || folder.rfind(base + "/", 0) == 0;
}

}  // namespace

int32_t EnumComputers(const std::string&, const std::string&, std::vector<std::string>& list) {
    std::vector<std::string> names = computerNames();
    for (auto& host : remote::sshConfigHosts(remote::sshConfigPath())) names.push_back(std::move(host));
    std::set<std::string, LessNoCase> seen;
    int32_t count = 0;
    for (auto& name : names) {
        if (!seen.insert(name).second) continue;
        ++count;
        if (static_cast<size_t>(count) + 1 < list.size()) list[static_cast<size_t>(count)] = std::move(name);
    }
    return count;
}

SelectForm::SelectForm(PlugView& main) : main_(main) {}

void SelectForm::Load() {
    loaded_ = true;
    combo1Text_ = envText("Computername");
    if (combo1Text_.empty()) combo1Text_ = hostName();
    combo2Text_.clear();
    browserVisible_ = false;
    refreshDrives();
    const auto drives = main_.context().computers().named("")->drives();
    if (auto h = drives.find('H'); h != drives.end() && FolderHasFile(h->second))
        combo2Text_ = "H:\\";
    else if (const std::string server = envText("BLDSRV"); server > " ")
        combo2Text_ = "\\\\" + server + "\\cd_image";
    else
        combo2Text_ = "D:\\install\\packages";
}

void SelectForm::select(int i) {
    if (!loaded_) Load();
    optionClick(i);
}

void SelectForm::optionClick(int i) {
    if (i >= 1 && i <= 4) option_ = i;
}

void SelectForm::combo1DropDown() {
    if (combo1List_.size() > 1) return;
    std::vector<std::string> list(1001);
    const int32_t count = EnumComputers("", envText("USERDOMAIN"), list);
    for (int32_t i = 1; i <= count && static_cast<size_t>(i) < list.size() - 1; ++i)
        combo1List_.push_back(list[static_cast<size_t>(i)]);
}

void SelectForm::refreshDrives() {
    drives_.clear();
    for (const auto& [letter, folder] : main_.context().computers().named("")->drives())
        drives_.push_back({std::string(1, letter) + ":", folder, letter});
    drives_.push_back({"/", "/", 0});
    drives_.push_back({"~", homeFolder(), 0});
    if (driveIndex_ < 0 || driveIndex_ >= static_cast<int>(drives_.size())) {
        driveIndex_ = 0;
        for (size_t i = 0; i < drives_.size(); ++i)
            if (drives_[i].letter == 'C') driveIndex_ = static_cast<int>(i);
    }
}

std::optional<std::string> SelectForm::folderOfStart(const std::string& start) const {
    if (start.size() >= 2 && start[1] == ':') {
        const char letter = toUpperAscii(start[0]);
        for (const auto& d : drives_)
            if (d.letter == letter) return d.folder;
        return std::nullopt;
    }
    if (start == "/") return std::string("/");
    if (start == "~") return homeFolder();
    // A network path, or anything else: the root of the current drive.
    if (start == "\\" && driveIndex_ >= 0 && driveIndex_ < static_cast<int>(drives_.size()))
        return drives_[static_cast<size_t>(driveIndex_)].folder;
    return std::nullopt;
}

void SelectForm::combo2DropDown() {
    browserVisible_ = true;
    refreshDrives();
    const std::string& text = combo2Text_;
    const bool onDrive = text.size() >= 2 && text[1] == ':';
    if (onDrive) {
        const char letter = toUpperAscii(text[0]);
        for (size_t i = 0; i < drives_.size(); ++i)
            if (drives_[i].letter == letter) driveIndex_ = static_cast<int>(i);
    }
    if (auto folder = folderOfStart(text.substr(0, onDrive ? 3 : 1)); folder && isFolder(*folder)) {
        dirPath_ = *folder;
        dirSelected_.reset();
    }
}

void SelectForm::driveChange(int index) {
    if (index < 0 || index >= static_cast<int>(drives_.size())) return;
    driveIndex_ = index;
    dirPath_.clear();
    dirSelected_.reset();
    if (const std::string& folder = drives_[static_cast<size_t>(index)].folder; isFolder(folder))
        dirPath_ = folder;
    // A drive that is not ready leaves the browser where the text's drive is.
    if (dirPath_.empty())
        if (auto folder = folderOfStart(combo2Text_.substr(0, 3)); folder && isFolder(*folder))
            dirPath_ = *folder;
}

void SelectForm::dirOpen(const std::string& folder) {
    dirPath_ = folder;
    dirSelected_.reset();
}

void SelectForm::dirSelect(std::optional<std::string> folder) {
    dirSelected_ = std::move(folder);
}

std::string SelectForm::comboTextOf(const std::string& folder) const {
    if (driveIndex_ >= 0 && driveIndex_ < static_cast<int>(drives_.size())) {
        const Drive& d = drives_[static_cast<size_t>(driveIndex_)];
        if (d.letter != 0 && within(folder, d.folder)) {
            std::string rest = folder.substr(d.folder == "/" ? 1 : d.folder.size());
            while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
            for (char& c : rest)
                if (c == '/') c = '\\';
            return std::string(1, d.letter) + ":\\" + rest;
        }
    }
    return folder;
}

void SelectForm::open() {
    if (browserVisible_) {
        browserVisible_ = false;
        const std::string folder = dirSelected_ ? *dirSelected_ : dirPath_;
        if (!folder.empty()) combo2Text_ = comboTextOf(folder);
        return;
    }
    visible_ = false;
    if (option_ == 2) {
        // The kind of the window that was active last and its custom view file, on that computer.
        main_.connect(combo1Text_);
        return;
    }
    if (option_ == 4) main_.setNextViewKind(ViewKind::FolderContents);
    KSForm* view = main_.newView();
    // Option 3 has no action of its own: the window opens as option 1's would.
    view->SetType("", option_ == 4 ? combo2Text_ : std::string(), "");
    main_.show(view);
}

void SelectForm::cancel() {
    visible_ = false;
    closed_ = true;
}

}  // namespace qorda
