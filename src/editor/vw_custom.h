// VwCustom, the view editor: the dialog in which the user changes a view window's base (a registry
// key, or a folder with a file mask and levels), its columns and its two column orders. The
// window's EditCols copies its view into the dialog, the UI host shows it modally, and on O&K the
// window takes the edited view back and refills. Nothing is written to disk here.
#pragma once

#include <string>
#include <vector>

#include "editor/column_grid.h"
#include "model/view_definition.h"
#include "platform/ui_host.h"

namespace qorda {

class Computers;

class VwCustom : public ModalDialog {
  public:
    static constexpr int kMinLevelScroll = -64, kMaxLevelScroll = 1;  // levels -1 to 64
    static constexpr int kGridWidthTwips = 9705;                      // the column grid's width in the dialog

    // machine: the computer of the view, whose drives the base folder maps through.
    VwCustom(UiHost& ui, Computers& computers, std::string machine);

    // Fills the dialog from a view: false when the view has more columns than the grid holds.
    bool open(const std::string& caption, const VwHead& head, const ColumnTable& table, int twipsX);
    // Runs each time the dialog is shown: picks the base frame and fills the base combo boxes.
    void activate();
    // After O&K: the edited view into head (entries 0 to 2) and table.
    void apply(VwHead& head, ColumnTable& table, int twipsX) const;

    const std::string& caption() const { return caption_; }
    int Result() const { return result_; }
    bool keyFrameVisible() const { return keyFrame_; }

    // "&Base Key": the combo box's text and its choices (the base, then the favorites).
    const std::string& baseKey() const { return baseKey_; }
    const std::vector<std::string>& baseKeyChoices() const { return baseKeyChoices_; }
    void setBaseKey(std::string text) { baseKey_ = std::move(text); }
    // "&Base path to list in this view", "&File mask:", "Levels to &recurse:" and its scroll bar.
    const std::string& baseFolder() const { return baseFolder_; }
    const std::vector<std::string>& baseFolderChoices() const { return baseFolderChoices_; }
    void setBaseFolder(std::string text) { baseFolder_ = std::move(text); }
    const std::string& fileMask() const { return fileMask_; }
    void setFileMask(std::string text) { fileMask_ = std::move(text); }
    const std::string& levels() const { return levels_; }
    void setLevels(std::string text);
    int levelScroll() const { return levelScroll_; }
    void scrollLevels(int value);

    // The column orders and "Same column &order".
    const ColumnOrders& orders() const { return orders_; }
    void setStandardOrder(std::string text) { orders_.standard = std::move(text); }
    void setDetailedOrder(std::string text) { orders_.detailed = std::move(text); }
    void setSameOrder(bool on) { orders_.sameOrder = on; }
    void allColumns();  // "&All "

    ColumnGrid& grid() { return grid_; }
    const ColumnGrid& grid() const { return grid_; }
    // The grid's keys and "&Up", "&Down", "&Erase" act on the orders too.
    PassedKey gridKeyPress(int code) { return grid_.KeyPress(code, orders_); }
    PassedKey gridKeyUp(int keyCode, bool shift) { return grid_.KeyUp(keyCode, shift, orders_); }
    void MoveColumn(int action) { grid_.MoveColumn(action, orders_); }
    // The "Data" editor's list drops down: the value paths under the base key, or the file
    // property names in a folder view, gathered once per opening.
    void dataDropDown();

    // O&K; Cancel (and Escape, and the close box): true when the dialog closes, false when only
    // an in-place edit ended.
    void ok();
    bool cancel();

    // "&Launch Regedit", "Add to &regedit's favorites", "&Launch Explorer".
    void launchRegedit();
    void addToFavorites();
    void launchExplorer();

  private:
    UiHost& ui_;
    Computers& computers_;
    std::string machine_;
    std::string caption_;
    std::string xKey_;  // Text1(0): the base as it stands, its folder part in a folder view
    bool keyFrame_ = true;
    std::string baseKey_, baseFolder_, fileMask_, levels_;
    std::vector<std::string> baseKeyChoices_, baseFolderChoices_;
    int levelScroll_ = 0;
    ColumnOrders orders_;
    ColumnGrid grid_;
    int result_ = 0;
};

// The view window's "&Edit current view ..." for a view of the given kind, once the dialog is
// filled: mode 3 (an INI matrix) cannot be edited; mode 2 (registered controls) asks to become an
// ordinary registry view first. False when the edit stops there.
bool mayEditView(UiHost& ui, bool iniMatrix, bool registeredControls);

// The caption an edited custom view gets: "Custom view: a.qrd - Local" becomes "Edited custom
// view: a.qrd - Local"; others stay.
std::string editedCaption(const std::string& caption);

}  // namespace qorda
