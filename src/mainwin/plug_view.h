// PlugView: the main window's logic. It owns the view windows, the program-wide switches, the
// window placement (the program's one setting), the menu commands, the command interpreter that
// other programs and a second start drive, and what happens to dropped files and folders.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mainwin/main_window_state.h"
#include "platform/registry/computer_report.h"
#include "platform/ui_host.h"
#include "viewwin/ks_form.h"

namespace qorda {

class SelectForm;

// The program's settings key below HKEY_CURRENT_USER of its own settings (own_settings.h).
inline constexpr const char* kSettingPath = "Software\\Pellam\\Qorda";
// Where earlier versions kept the placement: the local computer's registry. It is read when the
// own settings hold none, and never written.
inline constexpr const char* kSettingKey = "HKCU\\Software\\Pellam\\Qorda";
inline constexpr const char* kSettingValue = "Window";
inline constexpr int kDesignWidth = 13380;
inline constexpr int kDesignHeight = 9315;

// The placement in the program's own settings: left, top, width and height in twips, each ended
// by a zero, a negative left edge for a maximised window; the text without its last zero, ""
// when none is stored. storePlacement takes the text with it, as written.
std::string storedPlacement();
void storePlacement(const std::string& text);

class PlugView : private ViewWindowObserver {
  public:
    // computers: what the program starts with, the computers a benchmark has read already.
    explicit PlugView(UiHost& ui, Computers computers = {});
    ~PlugView() override;

    // The main window's placement in twips; the shell applies it and reports changes back.
    struct Placement {
        int left = 0, top = 0, width = kDesignWidth, height = kDesignHeight;
        bool maximized = false;
    };

    const MainWindowState& state() const { return state_; }
    const Placement& placement() const { return placement_; }
    void setPlacement(const Placement& p) { placement_ = p; }
    bool placementRead() const { return placementRead_; }  // a stored placement was applied at load
    // qorda-cli neither reads nor writes the placement: it shows no window.
    void setPersistPlacement(bool persist) { persistPlacement_ = persist; }
    // qorda-cli prints one view: the main window's first view is filled when it is first used (a
    // command acts on it, or it is the view printed), not when it is shown.
    void setFillFirstViewWhenUsed(bool deferred) { fillFirstWhenUsed_ = deferred; }
    // Fills the active view if its fill was put off (setFillFirstViewWhenUsed).
    void useActiveView();
    // The file given at start, opened by Load (a .qrd custom view, any other file as an INI matrix).
    void setStartFile(const std::string& path) { state_.views.iniFile = path; }
    // The kind the next view window takes when it loads.
    void setNextViewKind(ViewKind kind) { state_.views.nextKind = kind; }
    // The main window's outer size as the shell measures it, in twips.
    void setOuterSize(int widthTwips, int heightTwips);
    bool loaded() const { return loaded_; }
    bool closed() const { return closed_; }
    bool exitRequested() const { return exitRequested_; }  // handled once the current command string has run
    bool iniFileFailed() const { return iniFileFailed_; }  // the file given at start could not be opened

    // View windows, in creation order; the active one is the most recently activated.
    std::vector<KSForm*> views() const;
    KSForm* activeView() const { return active_; }

    // Creates a view window, not shown yet.
    KSForm* newView();
    // Shows a view window: loads the main window first when needed, then the view (its first show
    // fills it), and makes it the active one.
    void show(KSForm* view);
    void activate(KSForm* view);
    // Closes a view window; a fill it is running stops and nothing touches the window afterwards.
    void closeView(KSForm* view);

    // Creates a view for other parts: a one- or two-digit definition is a catalogue number.
    KSForm* NewKS(const std::string& computer, const std::string& definition,
                  const std::string& dataVariable);

    void Load();
    void Close();
    // Tells the user, once per computer, why a computer the views read cannot be read or what is
    // known about its data, and which packages could not be read. Showing and refreshing a view
    // call it.
    void tellComputerReports();
    // True once a computer that could not be read at all was told of (qorda-cli then exits 1).
    bool unreadableComputerTold() const { return reports_.toldUnreachable(); }
    UiHost& messageHost() { return ui_; }
    // The program-wide state the view windows share.
    AppContext& context() { return context_; }

    // The help text of the command line, and the message box that shows it.
    static std::string helpText();
    void DispHlp();
    // Runs a command string; cancel becomes 1 when an "open" command failed.
    void MDIForm_LinkExecute(const std::string& commands, int16_t& cancel);

    // Menu commands; the command language (link_commands.h) calls the same operations.
    // "&Locally Installed" (of another computer: "openlocal"), "&Registered Controls" ("openocx").
    void openLocallyInstalled(const std::string& computer = {});
    void openRegisteredControls(const std::string& computer = {});
    void openIniMatrix();  // "&Ini file as a matrix ..."
    // The INI matrix of an existing file ("openini").
    void openIniMatrixFile(const std::string& path);
    // The active window's view of another computer ("connect").
    void connect(const std::string& computer);
    void openCustomView();  // "&Open a custom view ..."
    void openCustomViewFile(const std::string& path);
    void connectToComputer();   // "Co&nnect to Computer ...     "
    void listInstallsOnPath();  // "List installs on &Path ..."
    void saveViewAs();          // "&Save view as ..."
    void editCurrentView();     // "&Edit current view ..."
    void closeActive();         // "&Close"
    void listSwitch(int i);     // "&Standard list   " / "&Detailed list"
    // The list mode alone, without a refresh ("detail" with a number other than 0 or 1).
    void setListModeDetail(int i);
    void matchSwitch();                 // "S&how Match column"
    void sizeSwitch();                  // "&Maximize"
    void cancel();                      // "&Cancel"
    void refresh();                     // "&Refresh   "
    void fitToTable();                  // "&Fit to table   "
    void transposeActive();             // "&Transpose"
    void toggleSort();                  // "Toggle sort &order"
    void setMatchList(int silent = 0);  // "Set &Match list" (silent: "setmatch")
    void selectAll();                   // "&Select all"
    void copy();                        // "&Copy "
    void openInExcel();                 // "Open in E&xcel"
    void requestExit();                 // "exit": handled once the current command string has run
    // Files and folders dropped on the main window, one view window each.
    void drop(const std::vector<std::string>& items);
    // The contents view of a folder (a dropped folder, or one given at start or to "open").
    void openFolder(const std::string& folder);

    // A file on a view window that has not been shown: ".qrd" opens as a custom view, any other
    // existing file as an INI matrix. 1 when the file does not exist (the window is closed).
    int OpeniniFile(KSForm* view, const std::string& path);
    // The file dialog on the UI host; "" when cancelled. startFolder follows the choice.
    std::string FileDialog(std::string& fileName, const std::string& title, std::string& startFolder,
                           const std::string& filter, const std::string& defaultExt);

  protected:
    // The shell attaches a widget to each new view window.
    virtual std::unique_ptr<KSForm> makeView();
    // What the view windows tell the main window.
    ViewWindowObserver* viewObserver() { return this; }
    // The splash window's wait at the end of Load.
    virtual void waitSplash() {}
    // Shows the "Select view contents" dialog modally until it is hidden or closed. Without a
    // display no one can answer it: it is cancelled.
    virtual void showSelectForm(SelectForm& form);
    UiHost& ui_;

  private:
    MainWindowState state_;
    // The view windows' reports, turned into menu states.
    void viewActivated(KSForm& view) override;
    void cellActionsChanged(KSForm& view) override;
    void viewUnloaded(KSForm& view) override;
    void fillStarted(KSForm& view) override;
    void fillFinished(KSForm& view) override;
    void viewRequested(KSForm& view, const std::string& computer, const std::string& definition,
                       const std::string& dataVariable) override;
    // A new view window of that kind, shown.
    void showNew(ViewKind kind, const std::string& computer = {});
    void showCustomViewFile(KSForm* view, const std::string& path);
    // The second half of show: the first fill, and what it tells of the computers.
    void fillShown(KSForm* view);

    AppContext context_;
    Placement placement_;
    bool placementRead_ = false;
    bool persistPlacement_ = true;
    bool fillFirstWhenUsed_ = false;
    KSForm* unfilledFirst_ = nullptr;  // the first view, shown but not filled yet
    bool loaded_ = false;
    bool closed_ = false;
    bool exitRequested_ = false;
    bool iniFileFailed_ = false;
    bool ChooseIniFile();
    void purgeClosed();

    void openSelectForm(int option);

    ComputerReports reports_;
    std::unique_ptr<SelectForm> selectForm_;  // kept between uses, as the dialog stays loaded
    std::set<std::string> toldHints_;         // the empty views' hints said so far
    std::vector<std::unique_ptr<KSForm>> views_;
    std::vector<std::unique_ptr<KSForm>> closedViews_;  // kept until their fill has returned
    std::vector<KSForm*> activation_;                   // most recent last
    KSForm* active_ = nullptr;
};

}  // namespace qorda
