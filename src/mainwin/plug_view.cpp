#include "mainwin/plug_view.h"

#include "mainwin/select_form.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <optional>

#include "editor/recent_files.h"
#include "mainwin/link_commands.h"
#include "mainwin/missing_key_hint.h"
#include "model/std_view.h"
#include "platform/files/file_exists.h"
#include "platform/files/msi_package.h"
#include "platform/files/program_data.h"
#include "platform/registry/own_settings.h"
#include "platform/registry/registry_ops.h"
#include "platform/text/text_helpers.h"

namespace qorda {
namespace {

// The left and top edge stored for a maximised window.
constexpr int kMaximizedEdge = -60;
// The smallest stored size taken, in twips.
constexpr int kMinStoredWidth = 3000;
constexpr int kMinStoredHeight = 2000;

constexpr const char* kHelpExampleComputer = "Workstation7";

}  // namespace

// ---- windows ----

PlugView::PlugView(UiHost& ui, Computers computers) : ui_(ui), context_(std::move(computers)) {}
PlugView::~PlugView() = default;

std::unique_ptr<KSForm> PlugView::makeView() {
    return std::make_unique<KSForm>(ui_, state_.views, context_, viewObserver());
}

std::vector<KSForm*> PlugView::views() const {
    std::vector<KSForm*> r;
    for (const auto& v : views_) r.push_back(v.get());
    return r;
}

KSForm* PlugView::newView() {
    purgeClosed();
    views_.push_back(makeView());
    return views_.back().get();
}

void PlugView::activate(KSForm* view) {
    if (!view || view->closed()) return;
    activation_.erase(std::remove(activation_.begin(), activation_.end(), view), activation_.end());
    activation_.push_back(view);
    active_ = view;
    view->Activate();
}

void PlugView::show(KSForm* view) {
    if (!view || view->closed()) return;
    if (!loaded_) Load();
    if (view->closed()) return;
    if (!view->loaded()) view->Load();
    activate(view);
    if (view != unfilledFirst_) fillShown(view);
}

void PlugView::fillShown(KSForm* view) {
    view->Resize();  // the first show fills the view
    if (!view->closed() && active_ == view) view->Activate();
    tellComputerReports();
}

void PlugView::useActiveView() {
    if (!active_ || active_ != unfilledFirst_) return;
    unfilledFirst_ = nullptr;
    fillShown(active_);
}

void PlugView::tellComputerReports() {
    std::vector<std::string> lines = reports_.untoldOfOpened(context_.computers());
    for (auto& note : takeUnreadablePackageNotes()) lines.push_back(std::move(note));
    if (!lines.empty()) ui_.tellFacts(lines);
}

void PlugView::closeView(KSForm* view) {
    if (!view) return;
    auto it = std::find_if(views_.begin(), views_.end(), [&](const auto& p) { return p.get() == view; });
    if (it == views_.end()) return;
    if (view == unfilledFirst_) unfilledFirst_ = nullptr;
    view->Unload();
    closedViews_.push_back(std::move(*it));
    views_.erase(it);
    activation_.erase(std::remove(activation_.begin(), activation_.end(), view), activation_.end());
    active_ = nullptr;
    if (!activation_.empty()) activate(activation_.back());
    purgeClosed();
}

void PlugView::purgeClosed() {
    closedViews_.erase(
        std::remove_if(closedViews_.begin(), closedViews_.end(), [](const auto& v) { return !v->running(); }),
        closedViews_.end());
}

KSForm* PlugView::NewKS(const std::string& computer, const std::string& definition,
                        const std::string& dataVariable) {
    KSForm* v = newView();
    std::string def = definition;
    const size_t len = utf8Length(def);
    if (len == 1 || len == 2) {
        def = StdView(static_cast<int16_t>(TruncNum(Val(def))), false);
        v->setShowMatchColumn(false);
    }
    v->setDefinition(utf8Length(def) > 2 ? def : std::string(), dataVariable);
    v->SetType(computer, "", "");
    state_.views.nextKind = ViewKind::Definition;
    return v;
}

// ---- load and close ----

std::string storedPlacement() {
    const auto v = ownSetting(kSettingPath, kSettingValue);
    if (!v || v->type != REG_MULTI_SZ) return {};
    std::string text = v->data;
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

void storePlacement(const std::string& text) {
    // A placement that cannot be kept is no reason to stop closing the window.
    setOwnSetting(kSettingPath, {kSettingValue, REG_MULTI_SZ, text});
}

void PlugView::Load() {
    if (loaded_) return;
    loaded_ = true;
    std::error_code ec;
    state_.Savedir = std::filesystem::current_path(ec).string();
    state_.FiExt = "Gridlane custom views (*.qrd)|*.qrd|All files (*.*)|*.*";
    if (persistPlacement_) {
        std::string text = storedPlacement();
        if (text.empty()) text = GetRegValue(context_.computers(), "", 0, kSettingKey, kSettingValue);
        const std::string nul(1, '\0');
        int32_t l = 0;
        if (utf8Length(text) > 5) {
            // A left edge beyond 16 bits fails its conversion and stays 0.
            l = toInt16(Val(GetToken(text, nul, 0))).value_or(0);
            // A maximised window (negative left edge) keeps the size it had before it was
            // maximised, to come back to when it is restored; only its place is not kept.
            placement_.width =
                std::max(static_cast<int>(RoundHalfEven(Val(GetToken(text, nul, 2)))), kMinStoredWidth);
            placement_.height =
                std::max(static_cast<int>(RoundHalfEven(Val(GetToken(text, nul, 3)))), kMinStoredHeight);
            if (l >= 0) {
                placement_.left = l;
                placement_.top = static_cast<int>(RoundHalfEven(Val(GetToken(text, nul, 1))));
                placementRead_ = true;
            }
        }
        if (l < 0) placement_.maximized = true;
    }
    bool folderOpened = false;
    if (!state_.views.iniFile.empty()) {
        KSForm* v = newView();
        if (OpeniniFile(v, state_.views.iniFile) == 1) {
            // A folder given at start opens as a dropped one does, in place of the first view; it
            // is no INI file to remember.
            folderOpened = DirExists(state_.views.iniFile);
            if (folderOpened)
                openFolder(state_.views.iniFile);
            else {
                ui_.messageBox("Could not open " + state_.views.iniFile);
                iniFileFailed_ = true;
            }
            state_.views.iniFile.clear();
        } else if (ExtOf(state_.views.iniFile) == "ini") {
            v->setWindowState(WindowState::Maximized);
            if (active_ == v) v->Activate();
        }
    }
    if (state_.views.iniFile.empty() && !folderOpened) {
        KSForm* first = newView();
        if (fillFirstWhenUsed_) unfilledFirst_ = first;
        show(first);
    }
    waitSplash();
}

void PlugView::Close() {
    if (closed_) return;
    while (!views_.empty()) closeView(views_.back().get());
    // A window that never loaded has no placement of its own: the stored one stays as it is.
    if (persistPlacement_ && loaded_) {
        const Placement& p = placement_;
        const int l = p.maximized ? kMaximizedEdge : p.left, t = p.maximized ? kMaximizedEdge : p.top;
        std::string text;
        for (int n : {l, t, p.width, p.height}) text += std::to_string(n) + std::string(1, '\0');
        text += std::string(1, '\0');
        storePlacement(text);
    }
    closed_ = true;
}

// ---- help and commands ----

std::string PlugView::helpText() {
    std::string t;
    t += "Usage:#_Qorda [<qrdfile>|<inifile>|<DDE-cmd>[..]]##Where:#";
    t += "       qrdfile: _A Gridlane custom view settings file (.qrd)#";
    t += "       inifile: _An ini (or any) file to be viewed in matrix form#";
    t += "       DDE-cmd: _A single or series of DDE command(s) in [].##Valid DDE commands are:#";
    t += " - Open   <qrdfile>          _Open a custom view#";
    t += " - OpenLocal  [<computer>]_Open the \"Installed\" view#";
    t += " - OpenOCX   [<computer>]  _View the registered controls#";
    t += " - Connect      <computer>   _Switch the current view to view another computer#";
    t += " - OpenIni  <inifile>         _Open a specified ini file to display as a matrix#";
    t += " - Detail   <1/0>             _Switch details view - on/off#";
    t += " - SetMatch   <col>           _Set the Match column to the specified column in the current view#";
    t += " - Sort           <col +/->      _Sort the Match column to the specified column in the current "
         "view#";
    t += " - Transpose                     _Switch the columns and rows in the current view#";
    t += " - OutExcel                      _Open the current view in a new Excel sheet#";
    t += " - Close                               _Close the active view#";
    t += " - Exit                                 _Exit the program#";
    t += "#Example:#";
    t += std::string("_Qorda [Openlocal ") + kHelpExampleComputer + "][Detail 1][OutExcel]#";
    ReplaceAll(t, "#", "\n");
    ReplaceAll(t, "_", "\t");
    return t;
}

void PlugView::DispHlp() {
    ui_.messageBox(helpText());
}

void PlugView::MDIForm_LinkExecute(const std::string& commands, int16_t& cancel) {
    cancel = 0;
    TokenCursor fields(commands, "]");  // the fields of GetToken(commands, "]", n), n = 0, 1, ...
    std::string field;
    while (fields.next(field)) {
        if (field.empty() || closed_) return;
        StripEnds(field, "{}[] ");
        const size_t blank = field.find(' ');
        const std::string word = toLowerAscii(field.substr(0, blank));
        std::string arg = blank == std::string::npos ? std::string() : field.substr(blank + 1);
        StripEnds(arg, "\"");
        if (arg == "?") {
            DispHlp();
            Close();
            return;
        }
        // An unknown word does nothing.
        const LinkCommand* command = findLinkCommand(word);
        if (!command) continue;
        if (command->usesActiveView) useActiveView();
        if (!command->run(*this, arg)) cancel = 1;
    }
}

// ---- files ----

int PlugView::OpeniniFile(KSForm* view, const std::string& path) {
    if (!FileExists(path)) {
        closeView(view);
        return 1;
    }
    if (toLowerAscii(path.size() >= 4 ? path.substr(path.size() - 4) : path) == ".qrd") {
        showCustomViewFile(view, path);
        return 0;
    }
    view->prepareIniMatrix(path);
    show(view);
    if (!view->closed()) view->FillIniMatrix(path);
    return 0;
}

std::string PlugView::FileDialog(std::string& fileName, const std::string& title, std::string& startFolder,
                                 const std::string& filter, const std::string& defaultExt) {
    FileDialogRequest req;
    req.save = !fileName.empty();
    req.title = title;
    req.startFolder = startFolder;
    req.filter = filter;
    req.defaultExt = defaultExt;
    req.fileName = fileName;
    auto chosen = ui_.fileDialog(req);
    if (!chosen || chosen->empty()) return {};
    recordRecentFile(*chosen);
    std::string folder = FilePathOf(*chosen);
    if (folder.size() > 1) folder.pop_back();
    startFolder = folder;
    fileName = FileNameOf(*chosen);
    return *chosen;
}

bool PlugView::ChooseIniFile() {
    std::string start = state_.views.iniFile;
    if (start.empty()) {
        const char* root = std::getenv("systemroot");
        start = std::string(root ? root : "") + "\\win.ini";
    }
    std::string name;
    std::string folder = FilePathOf(start);
    std::string chosen =
        FileDialog(name, "Open ini file", folder, "ini files (*.ini)|*.ini|All files (*.*)|*.*", "");
    if (!FileExists(chosen)) return false;
    state_.views.iniFile = chosen;
    return true;
}

// ---- menu commands ----

void PlugView::showNew(ViewKind kind, const std::string& computer) {
    state_.views.nextKind = kind;
    KSForm* v = newView();
    v->SetType(computer, "", "");
    show(v);
}

void PlugView::openLocallyInstalled(const std::string& computer) {
    showNew(ViewKind::Definition, computer);
}

void PlugView::openRegisteredControls(const std::string& computer) {
    showNew(ViewKind::RegisteredControls, computer);
}

void PlugView::connectToComputer() {
    openSelectForm(2);
}

void PlugView::listInstallsOnPath() {
    openSelectForm(4);
}

void PlugView::openSelectForm(int option) {
    // After "&Cancel" the dialog starts from its defaults again; after "&Open" it keeps its texts.
    if (!selectForm_ || selectForm_->closed()) selectForm_ = std::make_unique<SelectForm>(*this);
    selectForm_->select(option);
    selectForm_->show();
    showSelectForm(*selectForm_);
    if (selectForm_->visible()) selectForm_->cancel();  // the dialog went away without an answer
}

void PlugView::showSelectForm(SelectForm& form) {
    form.cancel();
}

void PlugView::openIniMatrix() {
    if (!ChooseIniFile()) return;
    openIniMatrixFile(state_.views.iniFile);
}

void PlugView::openIniMatrixFile(const std::string& path) {
    state_.views.iniFile = path;
    state_.views.nextKind = ViewKind::IniMatrix;
    show(newView());
}

void PlugView::connect(const std::string& computer) {
    // The new window takes the kind of the window that was active last and, for a custom view,
    // the same file; nothing else of the active window is carried over.
    KSForm* act = activeView();
    KSForm* v = newView();
    v->SetType(computer, "", act ? act->customViewFile() : std::string());
    show(v);
}

namespace {

// True when folder holds a custom view file (its name ending in .qrd, any letter case).
bool holdsCustomView(const std::string& folder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 4 && toLowerAscii(name.substr(name.size() - 4)) == ".qrd" &&
            it->is_regular_file(ec))
            return true;
    }
    return false;
}

}  // namespace

void PlugView::openCustomView() {
    std::string name;
    // While the folder holds no view of the user's own, the dialog starts among the example views
    // that come with the program; a view chosen there moves Savedir as any other choice does.
    std::string start = state_.Savedir;
    if (std::string examples = programDataFolder("views"); !examples.empty() && !holdsCustomView(start)) {
        start = examples;
    }
    std::string chosen = FileDialog(name, "Open custom view", start, state_.FiExt, "qrd");
    if (chosen.empty()) return;
    state_.Savedir = start;
    openCustomViewFile(chosen);
}

void PlugView::openCustomViewFile(const std::string& path) {
    showCustomViewFile(newView(), path);
}

void PlugView::showCustomViewFile(KSForm* view, const std::string& path) {
    state_.views.nextKind = ViewKind::CustomViewFile;
    view->useCustomViewFile(path);
    show(view);
}

void PlugView::saveViewAs() {
    KSForm* v = activeView();
    if (!v) return;
    const std::string& file = v->customViewFile();
    std::string name = utf8Length(file) >= 2 ? file : v->caption();
    if (utf8Length(file) < 2) {
        ReplaceAll(name, "\\", "-");
        ReplaceAll(name, ":", ".");
    }
    std::string chosen = FileDialog(name, "Save custom view", state_.Savedir, state_.FiExt, "qrd");
    if (chosen.empty()) return;
    v->SaveColsAs(chosen);
}

void PlugView::closeActive() {
    if (KSForm* v = activeView()) closeView(v);
}

void PlugView::listSwitch(int i) {
    state_.views.listModeDetail = i;
    state_.menus.standardChecked = i == 0;
    state_.menus.detailedChecked = i == 1;
    refresh();
}

void PlugView::setListModeDetail(int i) {
    state_.views.listModeDetail = i;
}

void PlugView::matchSwitch() {
    bool& show = state_.views.showMatchColumn;
    show = !show;
    KSForm* v = activeView();
    if (!v) return;
    v->setShowMatchColumn(show);
    if (v->computer().empty()) refresh();
}

void PlugView::sizeSwitch() {
    KSForm* v = activeView();
    if (!v) return;
    v->setWindowState(v->windowState() == WindowState::Maximized ? WindowState::Normal
                                                                 : WindowState::Maximized);
    v->Activate();
}

void PlugView::cancel() {
    if (KSForm* v = activeView()) v->requestStop();
}

void PlugView::refresh() {
    KSForm* v = activeView();
    if (!v) return;
    v->GetCurWidths();
    v->fillflex();
    tellComputerReports();
}

void PlugView::fitToTable() {
    KSForm* v = activeView();
    if (!v) return;
    v->ColsReSize();
    v->FlexResize();
}

void PlugView::transposeActive() {
    KSForm* act = activeView();
    if (!act) return;
    KSForm* v = newView();
    if (v->transpose(*act))
        show(v);
    else
        closeView(v);
}

void PlugView::toggleSort() {
    if (KSForm* v = activeView()) v->FlipSort(-1);
}

void PlugView::setMatchList(int silent) {
    if (KSForm* v = activeView()) v->AutoMatch(silent);
}

void PlugView::editCurrentView() {
    if (KSForm* v = activeView()) v->EditCols();
}

void PlugView::selectAll() {
    if (KSForm* v = activeView()) v->selectall();
}

void PlugView::copy() {
    if (KSForm* v = activeView()) v->Copy2clip();
}

void PlugView::openInExcel() {
    if (KSForm* v = activeView()) v->OpenExcel();
}

void PlugView::setOuterSize(int widthTwips, int heightTwips) {
    state_.views.widthTwips = widthTwips;
    state_.views.heightTwips = heightTwips;
}

void PlugView::requestExit() {
    exitRequested_ = true;
}

void PlugView::drop(const std::vector<std::string>& items) {
    for (const std::string& item : items) {
        KSForm* v = newView();
        if (OpeniniFile(v, item) == 0) continue;
        if (DirExists(item)) openFolder(item);
    }
}

void PlugView::openFolder(const std::string& folder) {
    // The view names the whole path, whatever the current folder was when it was given.
    std::error_code ec;
    std::string whole = std::filesystem::absolute(folder, ec).lexically_normal().string();
    if (ec) whole = folder;
    while (whole.size() > 1 && whole.back() == '/') whole.pop_back();
    state_.views.nextKind = ViewKind::FolderContents;
    KSForm* w = newView();
    w->SetType("", whole, "");
    show(w);
}

// ---- what the view windows tell ----

void PlugView::viewActivated(KSForm& view) {
    MenuStates& m = state_.menus;
    state_.views.nextKind = view.kind();
    m.editValueEnabled = view.cellEditable();
    m.propertiesEnabled = view.cellHasProperties();
    m.setMatchEnabled = true;
    const ViewKind k = view.kind();
    m.saveViewEnabled =
        k == ViewKind::Definition || k == ViewKind::CustomViewFile || k == ViewKind::FolderContents;
    m.cancelVisible = view.fillState() == FillState::Filling;
    m.windowSizeCaption = view.windowState() == WindowState::Normal ? "Maximiz&e" : "R&estore";
    state_.views.showMatchColumn = view.showsMatchColumn();
}

void PlugView::cellActionsChanged(KSForm& view) {
    state_.menus.editValueEnabled = view.cellEditable();
    state_.menus.propertiesEnabled = view.cellHasProperties();
}

void PlugView::viewUnloaded(KSForm&) {
    MenuStates& m = state_.menus;
    m.editValueEnabled = false;
    m.saveViewEnabled = false;
    m.setMatchEnabled = false;
    m.cancelVisible = false;
}

void PlugView::viewRequested(KSForm&, const std::string& computer, const std::string& definition,
                             const std::string& dataVariable) {
    show(NewKS(computer, definition, dataVariable));
}

void PlugView::fillStarted(KSForm&) {
    state_.menus.cancelVisible = true;
}

void PlugView::fillFinished(KSForm& view) {
    state_.menus.cancelVisible = false;
    // A registry view left empty because its registry lacks the key says why, once.
    const bool registryView = view.kind() == ViewKind::Definition || view.kind() == ViewKind::CustomViewFile;
    if (registryView && !view.closed() && view.rowCount() == 0 && view.location().empty()) {
        const std::string hint = missingKeyHint(context_.computers(), view.computer(), view.baseKey());
        if (!hint.empty() && toldHints_.insert(hint).second) ui_.showStatus(hint);
    }
}

}  // namespace qorda
