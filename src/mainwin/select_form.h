// SelectForm: the modal dialog "Select view contents" that asks a new view window for its
// computer (option 2, Combo1) or its folder (option 4, Combo2), then creates and shows the
// window. Its folder browser (Drive1 and Dir1) opens when Combo2 drops down: the drives are the
// local computer's drive letters with the folders they stand for, plus "/" and the home folder.
// The logic runs without a display; the Qt dialog mirrors it and forwards the user's actions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qorda {

class PlugView;

// The computers the dialog offers, as the network server enumeration would: the names of the
// computers file, then the single hosts of the user's ssh configuration, each once, in that
// order. Names go to list[1], list[2], ... while the index stays below list.size() - 1 (so at
// most 999 in a list of 1001); the count of names found is returned. server and domain are the
// enumeration's arguments; this platform has no domain to ask, so they change nothing.
int32_t EnumComputers(const std::string& server, const std::string& domain, std::vector<std::string>& list);

class SelectForm {
  public:
    explicit SelectForm(PlugView& main);

    // An entry of the drive list: its text and the folder it stands for.
    struct Drive {
        std::string label;  // "C:", "/" or "~"
        std::string folder;
        char letter = 0;  // 0 for "/" and the home folder
    };

    static constexpr const char* kCaption = "Select view contents";
    static constexpr int kWidth = 5325, kHeight = 2265;  // twips, the whole dialog

    // Sets the defaults (done by the first select() when not loaded yet).
    void Load();
    bool loaded() const { return loaded_; }
    // The main window's way in: select option i (1 to 4), loading the dialog first when needed.
    void select(int i);
    // The option buttons' click.
    void optionClick(int i);

    int option() const { return option_; }
    bool optionVisible(int i) const { return i == option_; }
    bool combo1Visible() const { return option_ == 2; }
    bool combo2Visible() const { return option_ == 4; }

    // The combo boxes' texts (editable by the user) and Combo1's list.
    const std::string& combo1Text() const { return combo1Text_; }
    const std::string& combo2Text() const { return combo2Text_; }
    void setCombo1Text(std::string text) { combo1Text_ = std::move(text); }
    void setCombo2Text(std::string text) { combo2Text_ = std::move(text); }
    const std::vector<std::string>& combo1List() const { return combo1List_; }
    void combo1DropDown();
    // Opens the folder browser at the root of the text's drive.
    void combo2DropDown();

    // The folder browser.
    bool browserVisible() const { return browserVisible_; }
    const std::vector<Drive>& drives() const { return drives_; }
    int driveIndex() const { return driveIndex_; }
    // The folder open in the folder list ("" when none), and the one picked in it, if any.
    const std::string& dirPath() const { return dirPath_; }
    const std::optional<std::string>& dirSelected() const { return dirSelected_; }
    // The user picks a drive (or presses Enter in the drive list).
    void driveChange(int index);
    // The user opens a folder in the folder list, or picks one (nothing: no entry picked).
    void dirOpen(const std::string& folder);
    void dirSelect(std::optional<std::string> folder);

    // "&Open": takes the browsed folder into Combo2, or creates and shows the view window.
    void open();
    // "&Cancel".
    void cancel();
    // Whether the dialog is on screen: shown by the main window, hidden after "&Open", closed
    // after "&Cancel".
    void show() { visible_ = true; }
    bool visible() const { return visible_; }
    bool closed() const { return closed_; }

    // A folder of this machine as Combo2 shows it: below a drive's folder as that drive's
    // Windows path ("C:\Program Files"), else as it stands.
    std::string comboTextOf(const std::string& folder) const;

  private:
    void refreshDrives();
    // The folder a text's first characters name ("H:\", "/", "~", "\" the current drive's root).
    std::optional<std::string> folderOfStart(const std::string& start) const;

    PlugView& main_;
    bool loaded_ = false;
    bool closed_ = false;
    bool visible_ = false;
    std::string combo1Text_, combo2Text_;
    int option_ = 0;
    std::vector<std::string> combo1List_;
    bool browserVisible_ = false;
    std::vector<Drive> drives_;
    int driveIndex_ = -1;
    std::string dirPath_;
    std::optional<std::string> dirSelected_;
};

}  // namespace qorda
