// KSForm: the view window's logic. One grid showing one view, filled by the fill the window holds;
// the window's layout arithmetic (fit to table, column sizing), the status tip, sorting, the match
// list command, and export to the clipboard and transposing. The window owns its state: other
// classes call its operations. The Qt shell forwards its events here and mirrors the results.
#pragma once

#include <memory>
#include <string>

#include "engine/view_fill.h"
#include "fileprops/frm_file_prop.h"
#include "viewwin/app_context.h"

namespace qorda {

enum class WindowState { Normal, Minimized, Maximized };

// Mouse buttons and shift states as the grid reports them (the Windows grid control's numbers).
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;
inline constexpr int kShiftMask = 1;
inline constexpr int kCtrlMask = 2;
inline constexpr int kAltMask = 4;
// Key codes of the grid's key events: the Windows virtual-key codes.
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyAlt = 18;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeySpace = 32;
inline constexpr int kKeyDelete = 46;

// The main window's frame around its client area on Windows, in twips: 180 wide, 750 high with
// the caption and the menu bar. A view window fitted to its table stays that far inside the main
// window's outer size.
inline constexpr int kMainFrameWidth = 180;
inline constexpr int kMainFrameHeight = 750;

class KSForm;

// What a view window tells the main window; the main window turns it into its menu states.
class ViewWindowObserver {
  public:
    virtual ~ViewWindowObserver() = default;
    virtual void viewActivated(KSForm& /*view*/) {}
    // The current cell changed what the Edit menu offers for it.
    virtual void cellActionsChanged(KSForm& /*view*/) {}
    virtual void viewUnloaded(KSForm& /*view*/) {}
    virtual void fillStarted(KSForm& /*view*/) {}
    virtual void rowsSoFar(KSForm& /*view*/, int /*rows*/) {}
    virtual void fillFinished(KSForm& /*view*/) {}
    // The properties of a cell ask for another view: a definition (a catalogue number) on a
    // computer, with its data variable.
    virtual void viewRequested(KSForm& /*view*/, const std::string& /*computer*/,
                               const std::string& /*definition*/, const std::string& /*dataVariable*/) {}
};

class KSForm : private FillObserver {
  public:
    KSForm(UiHost& ui, const ViewSettings& settings, AppContext& context,
           ViewWindowObserver* observer = nullptr);
    ~KSForm() override;

    // ---- what the window shows ----
    Grid& grid() { return grid_; }
    const Grid& grid() const { return grid_; }
    const std::string& caption() const { return state().caption; }
    ViewKind kind() const { return state().kind; }
    const std::string& definition() const { return state().definition; }
    const std::string& customViewFile() const { return state().customViewFile; }
    const std::string& location() const { return state().location; }
    const std::string& computer() const { return state().computer; }
    // Whether the window's computer is shown read-only (its title says so).
    bool shownReadOnly() const { return context_.computers().shownReadOnly(computer()); }
    const std::string& fileMasks() const { return state().fileMasks; }
    const std::string& dataVariable() const { return state().dataVariable; }
    bool showsMatchColumn() const { return state().showMatchColumn; }
    FillState fillState() const { return state().fill; }
    bool closed() const { return state().closed; }
    bool loaded() const { return loaded_; }
    // True while a fill of this window is on the stack (it may be yielding).
    bool running() const { return fill_.running(); }
    const VwHead& head() const { return fill_.head(); }
    const ColumnDef& column(int i) const { return fill_.column(i); }
    int rowCount() const { return fill_.rowCount(); }
    const std::string& baseKey() const { return fill_.baseKey(); }
    const std::string& rowKey(int i) const { return fill_.rowKey(i); }
    // The row key of the row that shows number n.
    const std::string& shownKey(int n) const { return fill_.shownKey(n); }
    // " Sorted ascending" / " Sorted descending" after a sort, and the column it sorted.
    const std::string& sortNote() const { return sortNote_; }
    const std::string& sortedColumn() const { return sortedColumn_; }
    // What the Edit menu offers for the current cell.
    bool cellEditable() const { return editValueEnabled_; }
    bool cellHasProperties() const { return propertiesEnabled_; }

    // ---- what it is to show ----
    void SetType(const std::string& computer, const std::string& location, const std::string& customFile);
    // A definition text (a catalogue view or the caller's own) and what its "%%" stands for.
    void setDefinition(const std::string& definition, const std::string& dataVariable);
    void setShowMatchColumn(bool show);
    // A custom view file, read by the first fill.
    void useCustomViewFile(const std::string& path);
    // An INI file as a matrix: the window loads and takes the caption; FillIniMatrix fills it.
    void prepareIniMatrix(const std::string& path);
    void FillIniMatrix(const std::string& path) { fill_.FillIniMatrix(path); }
    // Fills the grid. A call while a fill runs only asks it to stop.
    void fillflex() { fill_.fillflex(); }
    // A running fill stops at its next yield.
    void requestStop() { fill_.requestStop(); }
    // The grid was filled by other means (by hand, pasted): the window takes it as a filled table.
    void adoptTable() { fill_.state().fill = FillState::Ascending; }

    // ---- geometry, in twips relative to the main window's client area ----
    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int gridWidth() const { return gridWidth_; }
    int gridHeight() const { return gridHeight_; }
    // The extents of the frame above and beside the grid.
    int frameTop() const { return frameTop_; }
    int frameBorder() const { return frameBorder_; }
    WindowState windowState() const { return windowState_; }
    void moveTo(int left, int top);
    void resizeTo(int width, int height);
    void setWindowState(WindowState s) { windowState_ = s; }
    // The frame's outer-minus-client extents, which the shell reports before Load.
    void setFrameExtents(int height, int width);

    // ---- lifecycle ----
    void Load();
    void Resize();
    void Activate();
    void Unload();

    // ---- layout ----
    void FlexResize();
    void ColReSize(int j, int factor);
    void ColsReSize();
    int ColR(int j) const;
    void GetCurWidths();
    // "&Edit current view ...": the view editor on this window's view; O&K refills the window.
    void EditCols();

    // ---- selection, sorting and status ----
    void Click();
    std::string ColDesc() const;
    void FlipSort(int column);
    // Sorts column (the current one when negative) ascending or descending.
    void sortColumn(int column, bool descending);
    void DblClick() { pendingClick_ = ClickAction::DoubleClicked; }
    void MouseUp(int button, int shift, int x, int y);
    void MouseMove(int x, int y);
    void KeyDown(int key, int shift);
    void KeyUp(int key, int shift);
    void KeyPress(int key);

    // Writes the view's head and columns into the custom view file at path (the name comes from the
    // save dialog); the caption then names the file.
    void SaveColsAs(const std::string& path);

    // ---- match list, export, transpose ----
    void AutoMatch(int silent);
    void selectall();
    void Copy2clip();
    // The whole table into a new workbook (sheet "Gridlane" + the run's counter), opened with the
    // desktop's spreadsheet application; its path is said when no application opened it, and
    // "Excel not started" when no workbook could be written.
    void OpenExcel();
    // Fills this new window with the source's table turned by 90 degrees; false when it cannot.
    bool transpose(const KSForm& source);

    // The shell's parts: the "&Edit" menu as a context menu, and the properties / edit / erase
    // actions on the current cell.
    virtual void showContextMenu() {}
    // Action 1, properties: the file properties dialog for a cell that names a file or folder (a
    // drive, UNC or native path, or the row's file in a path view), or the built-in view of the
    // kind of key an identifier in braces names. Action 2 edits the registry value the cell shows.
    virtual void EditFile(int action);
    // Erases the value the current cell shows, when the user confirms.
    virtual void DelkeyPressed();
    // The text the actions on a cell work on: a path in the cell, else the row's key for a column
    // of the key ("<key..."), its folder for "<relpath>", else the cell's text.
    std::string CellTarget(int row, int col) const;
    // The file properties dialog that EditFile shows; the shell gives it its widget.
    virtual std::unique_ptr<frmFileProp> makeFileProp() {
        return std::make_unique<frmFileProp>(ui_, context_.computers());
    }

  protected:
    UiHost& ui() { return ui_; }
    Computers& computers() { return context_.computers(); }
    // The window's size or state was set: the shell applies it.
    virtual void geometryChanged() {}
    virtual void repaint() {}
    // The fill, for the window's shells and tests.
    ViewFill& fill() { return fill_; }

  private:
    // A double click is acted on at the mouse-up that follows it.
    enum class ClickAction { None, DoubleClicked };

    const ViewState& state() const { return fill_.state(); }
    std::string keyOfRow(int row) const;
    // The column-table index of grid column col (kMatchColumn outside the map).
    int dataColumnAt(int col) const;
    void showProperties(const std::string& target);
    void editValue(int k, const std::string& target);
    // What the fill tells.
    void fillStarted() override;
    void rowsSoFar(int rows) override;
    void fillFinished() override;
    void tableShaped() override { FlexResize(); }
    void cellsChanged() override { repaint(); }
    bool firstNotice(const std::string& notice) override { return context_.firstNotice(notice); }

    UiHost& ui_;
    const ViewSettings& settings_;
    AppContext& context_;
    ViewWindowObserver* observer_;
    Grid grid_;
    ViewFill fill_;

    int left_ = 0, top_ = 0, width_ = 7000, height_ = 4000;
    WindowState windowState_ = WindowState::Normal;
    int frameTop_ = 0, frameBorder_ = 0;
    int frameHeight_ = 400, frameWidth_ = 120;
    int gridWidth_ = 0, gridHeight_ = 0;
    bool loaded_ = false;

    std::string sortNote_, sortedColumn_;
    ClickAction pendingClick_ = ClickAction::None;
    int keyState_ = 0;
    int tipX_ = 0, tipY_ = 0;
    bool editValueEnabled_ = true;
    bool propertiesEnabled_ = true;
};

}  // namespace qorda
