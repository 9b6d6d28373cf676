// The main window on screen: a QMainWindow with the menus of the program and a QMdiArea holding
// the view windows. PlugView decides; this widget turns menu items, drops, window events and the
// instance channel's requests into PlugView's operations and mirrors its state (menu states after
// every command, activation and yield; the active view; the placement).
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <map>
#include <memory>
#include <string>

#include "gui/frm_splash_widget.h"
#include "gui/qt_ui_host.h"
#include "mainwin/instance_channel.h"
#include "mainwin/plug_view.h"

class QAction;
class QMenu;
class QSocketNotifier;

namespace qorda {

class KSFormWidget;
class PlugViewWidget;

class ShellPlugView : public PlugView {
  public:
    ShellPlugView(UiHost& ui, PlugViewWidget& shell) : PlugView(ui), shell_(shell) {}

  protected:
    std::unique_ptr<KSForm> makeView() override;
    void waitSplash() override;
    void showSelectForm(SelectForm& form) override;

  private:
    PlugViewWidget& shell_;
};

class PlugViewWidget : public QMainWindow {
    Q_OBJECT
  public:
    explicit PlugViewWidget(QtUiHost& host, QWidget* parent = nullptr);
    ~PlugViewWidget() override;

    // The program's start: the instance channel, then StartUp with the argument text. Returns the
    // exit status when the program ends here (help shown, argument handed over), else -1: the
    // main window is up and the event loop runs next.
    int start(const std::string& argument);

    PlugView& plug() { return plug_; }
    QtUiHost& host() { return host_; }
    QMdiArea* mdiArea() const { return mdi_; }
    frmSplashWidget& splash() { return *splash_; }
    // Menu items by their control name ("OpenFile", "lst1", "mnuCancel", ...).
    QAction* action(const std::string& name) const;
    QMenu* editMenu() const { return editMenu_; }
    // Whether one of the main window's items has this key.
    bool shortcutTaken(const QKeySequence& key) const;
    QMenu* windowMenu() const { return windowMenu_; }

    // The view window widgets that are on screen, in the order they were shown.
    QList<KSFormWidget*> viewWidgets() const;
    KSFormWidget* activeViewWidget() const;

    // Shows the main window at its placement the first time a view needs it.
    void ensureShown();
    // The first view asks for the main window. While the splash is up the window is placed now and
    // shown once that view has filled (or kFirstShowWaitMs have passed, or a dialog comes up), so
    // that its first paint shows the view's rows and no half-filled table is painted first;
    // otherwise it is shown at once.
    void showWhenFilled(const KSForm& first);
    static constexpr int kFirstShowWaitMs = 100;
    // The main window is being shown: geometry events of its view windows are the ones their
    // logic set.
    bool showing() const { return showing_; }
    // The main window waits for its first view to fill (showWhenFilled): no one sees that view's
    // caption change until it shows.
    bool firstShowPending() const { return showPending_; }
    // Mirrors the core's state: menu states, captions, the active view, closed views.
    void sync();
    // Closes a view window at the user's request.
    void closeView(KSForm* form);
    // A view window's state changed on screen (maximised, minimised, restored).
    void viewStateChanged(KSFormWidget* w);
    // The splash's wait at the end of the main window's load.
    void waitSplash();
    // The view windows side by side.
    void tileVertically();
    // Requests of other processes answered so far.
    int requestsServed() const { return requestsServed_; }
    // The start-up probe: quits after the first filled view has been painted when asked to.
    void viewPainted(KSFormWidget* w);

  protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void changeEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    QAction* addItem(QMenu* menu, const std::string& name, const QString& caption, const QKeySequence& key,
                     std::function<void()> command);
    void buildMenus();
    // Runs a command of the core, then brings the widgets in line with it.
    void run(const std::function<void()>& command);
    void afterCommand();
    void onSubWindowActivated(QMdiSubWindow* w);
    void onInstanceRequest();
    void fillWindowMenu();
    void reportSize();
    void storePlacement();
    // The main window's place and size, set once before it first shows.
    void place();
    // Shows a window that waits for its first view, when that view has filled or waited long enough.
    void showIfDue();

    QtUiHost& host_;
    ShellPlugView plug_;
    QMdiArea* mdi_;
    std::unique_ptr<frmSplashWidget> splash_;
    std::map<std::string, QAction*> actions_;
    QMenu* editMenu_ = nullptr;
    QMenu* windowMenu_ = nullptr;
    QList<QAction*> windowListActions_;
    QList<QPointer<KSFormWidget>> widgets_;
    InstanceServer server_;
    QSocketNotifier* notifier_ = nullptr;
    bool shown_ = false;
    bool placed_ = false;
    bool showPending_ = false;
    bool showing_ = false;
    QElapsedTimer pendingSince_;
    bool syncing_ = false;
    bool closing_ = false;
    bool probeExit_ = false;
    int requestsServed_ = 0;

    friend class ShellKSForm;
    friend class KSFormWidget;
};

}  // namespace qorda
