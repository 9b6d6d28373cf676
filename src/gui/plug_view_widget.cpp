#include "gui/plug_view_widget.h"

#include "platform/registry/computers.h"

#include "gui/select_form_widget.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "gui/ks_form_widget.h"
#include "gui/units.h"
#include "gui/window_placement.h"
#include "mainwin/startup.h"
#include "platform/registry/computers.h"

namespace qorda {
namespace {

// Twips that cannot be a window coordinate are cut before they reach Qt's integer geometry.
int boundedPixels(int twips, int tpp) {
    return std::clamp(twipsToPixels(twips, tpp), -100000, 100000);
}

}  // namespace

// ---- the main window's logic with its widget ----

std::unique_ptr<KSForm> ShellPlugView::makeView() {
    return std::make_unique<ShellKSForm>(ui_, state().views, context(), viewObserver(), shell_);
}

void ShellPlugView::waitSplash() {
    shell_.waitSplash();
}

void ShellPlugView::showSelectForm(SelectForm& form) {
    shell_.ensureShown();
    SelectFormWidget dialog(form, ui_.twipsPerPixelX(), &shell_);
    dialog.exec();
    shell_.sync();
}

// ---- construction ----

PlugViewWidget::PlugViewWidget(QtUiHost& host, QWidget* parent)
    : QMainWindow(parent), host_(host), plug_(host, *this) {
    setObjectName(QStringLiteral("PlugView"));
    setWindowTitle(QStringLiteral("GridLane"));
    setAcceptDrops(true);
    mdi_ = new QMdiArea(this);
    mdi_->setBackground(palette().brush(QPalette::Dark));  // the workspace colour
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    statusBar();  // there from the start, so that the workspace does not shrink under a fitted view
    connect(mdi_, &QMdiArea::subWindowActivated, this, &PlugViewWidget::onSubWindowActivated);
    host_.setDialogParent(this);
    // A dialog of the first view's fill comes up over the main window, as it does later.
    host_.setBeforeDialog([this] {
        if (showPending_) ensureShown();
    });
    host_.setAfterYield([this] { sync(); });
    host_.setStatusSink([this](const QString& text) { statusBar()->showMessage(text); });
    splash_ = std::make_unique<frmSplashWidget>(host_, host_.twipsPerPixelX());
    buildMenus();
    const int tx = host_.twipsPerPixelX(), ty = host_.twipsPerPixelY();
    resize(twipsToPixels(kDesignWidth, tx), twipsToPixels(kDesignHeight, ty));
    probeExit_ = std::getenv("QORDA_EXIT_AFTER_FIRST_PAINT") != nullptr;
    // Workbooks go where the user finds them: the documents folder, else the download folder,
    // as the desktop's user folders name them.
    plug_.context().excelLink().setUserFolders(
        {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString(),
         QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).toStdString()});
}

PlugViewWidget::~PlugViewWidget() {
    host_.setAfterYield({});
    host_.setBeforeDialog({});
    host_.setStatusSink({});
    if (notifier_) notifier_->setEnabled(false);
    server_.close();
}

QAction* PlugViewWidget::addItem(QMenu* menu, const std::string& name, const QString& caption,
                                 const QKeySequence& key, std::function<void()> command) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromStdString(name));
    if (!key.isEmpty()) a->setShortcut(key);
    if (menu)
        menu->addAction(a);
    else
        menuBar()->addAction(a);
    connect(a, &QAction::triggered, this, [this, command] { run(command); });
    actions_[name] = a;
    return a;
}

void PlugViewWidget::buildMenus() {
    PlugView& p = plug_;
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File "));
    addItem(file, "OpenFile", "&Open a custom view ...", QKeySequence(Qt::CTRL | Qt::Key_O),
            [&p] { p.openCustomView(); });
    addItem(file, "EditCustom", "&Edit current view ...", QKeySequence(Qt::CTRL | Qt::Key_E), [this, &p] {
        p.editCurrentView();
        // The edited caption is set after the refill.
        if (KSFormWidget* w = activeViewWidget()) w->mirror();
    });
    addItem(file, "SaveAs", "&Save view as ...", QKeySequence(Qt::CTRL | Qt::Key_S),
            [&p] { p.saveViewAs(); });
    addItem(file, "mnuClose", "&Close", QKeySequence(Qt::CTRL | Qt::Key_Q), [&p] { p.closeActive(); });
    file->addSeparator();
    addItem(file, "OpenStd1", "&Locally Installed", QKeySequence(Qt::CTRL | Qt::Key_L),
            [&p] { p.openLocallyInstalled(); });
    addItem(file, "OpenStd2", "&Registered Controls", QKeySequence(Qt::CTRL | Qt::Key_R),
            [&p] { p.openRegisteredControls(); });
    addItem(file, "OpenStd3", "&Ini file as a matrix ...", QKeySequence(Qt::CTRL | Qt::Key_I),
            [&p] { p.openIniMatrix(); });
    addItem(file, "OpenStd4", "List installs on &Path ...", QKeySequence(Qt::CTRL | Qt::Key_P),
            [&p] { p.listInstallsOnPath(); });
    file->addSeparator();
    addItem(file, "Connect", "Co&nnect to Computer ...     ", QKeySequence(Qt::CTRL | Qt::Key_N),
            [&p] { p.connectToComputer(); });
    file->addSeparator();
    addItem(file, "mnuExit", "E&xit  ", {}, [this] { close(); });

    editMenu_ = menuBar()->addMenu(QStringLiteral("&Edit"));
    auto onActive = [&p](void (KSForm::*op)(int), int arg) {
        return [&p, op, arg] {
            if (KSForm* v = p.activeView()) (v->*op)(arg);
        };
    };
    addItem(editMenu_, "lst1", "P&roperties  ", QKeySequence(Qt::Key_F3), onActive(&KSForm::EditFile, 1));
    addItem(editMenu_, "lst2", "&Edit value", QKeySequence(Qt::Key_F2), onActive(&KSForm::EditFile, 2));
    editMenu_->addSeparator();
    QAction* del = addItem(editMenu_, "Delkey", "&Delete value", QKeySequence(Qt::Key_Delete), [&p] {
        if (KSForm* v = p.activeView()) v->DelkeyPressed();
    });
    del->setVisible(false);
    addItem(editMenu_, "clip0", "&Select all", QKeySequence(Qt::CTRL | Qt::Key_A), [&p] { p.selectAll(); });
    addItem(editMenu_, "clip1", "&Copy ", QKeySequence(Qt::CTRL | Qt::Key_C), [&p] { p.copy(); });
    addItem(editMenu_, "clip2", "Open in E&xcel", {}, [&p] { p.openInExcel(); });

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View "));
    addItem(view, "List0", "&Standard list   ", QKeySequence(Qt::Key_F7), [&p] {
        p.listSwitch(0);
    })->setCheckable(true);
    addItem(view, "List1", "&Detailed list", QKeySequence(Qt::Key_F8), [&p] {
        p.listSwitch(1);
    })->setCheckable(true);
    addItem(view, "mnuSort", "Toggle sort &order", QKeySequence(Qt::CTRL | Qt::Key_W),
            [&p] { p.toggleSort(); });
    view->addSeparator();
    addItem(view, "mnuMatch", "S&how Match column", {}, [&p] { p.matchSwitch(); })->setCheckable(true);
    addItem(view, "AutoMatch", "Set &Match list", {}, [&p] { p.setMatchList(); });
    view->addSeparator();
    addItem(view, "mnuTranspose", "&Transpose", QKeySequence(Qt::Key_F9), [&p] { p.transposeActive(); });
    view->addSeparator();
    addItem(view, "refresh", "&Refresh   ", QKeySequence(Qt::Key_F5), [&p] { p.refresh(); });

    windowMenu_ = menuBar()->addMenu(QStringLiteral("&Window"));
    addItem(windowMenu_, "fit", "&Fit to table   ", QKeySequence(Qt::Key_F6), [&p] { p.fitToTable(); });
    addItem(windowMenu_, "mnuWinMax", "&Maximize", QKeySequence(Qt::CTRL | Qt::Key_M),
            [&p] { p.sizeSwitch(); });
    addItem(windowMenu_, "WindowTile", "&Tile vertically", {}, [this] { tileVertically(); });
    windowMenu_->addSeparator();
    connect(windowMenu_, &QMenu::aboutToShow, this, &PlugViewWidget::fillWindowMenu);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    addItem(help, "mnuHlp1", "&Command line parameters ..", {}, [&p] { p.DispHlp(); });
    addItem(help, "mnuAbout", "&About ..", QKeySequence(Qt::CTRL | Qt::Key_F1),
            [this] { splash_->showAbout(); });

    addItem(nullptr, "mnuCancel", "&Cancel", {}, [&p] { p.cancel(); });

    // The desktop's keys for going through the child windows; they sit on no menu.
    auto windowKey = [this](const char* name, const QKeySequence& key, void (QMdiArea::*go)()) {
        auto* a = new QAction(QString::fromLatin1(name), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        addAction(a);
        connect(a, &QAction::triggered, mdi_, go);
        actions_[name] = a;
    };
    windowKey("nextWindow", QKeySequence(Qt::CTRL | Qt::Key_F6), &QMdiArea::activateNextSubWindow);
    windowKey("previousWindow", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6),
              &QMdiArea::activatePreviousSubWindow);
    sync();
}

bool PlugViewWidget::shortcutTaken(const QKeySequence& key) const {
    for (const auto& [name, a] : actions_)
        if (a->shortcuts().contains(key)) return true;
    return false;
}

QAction* PlugViewWidget::action(const std::string& name) const {
    auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

QList<KSFormWidget*> PlugViewWidget::viewWidgets() const {
    QList<KSFormWidget*> r;
    for (const auto& w : widgets_)
        if (w && w->form()) r.append(w.data());
    return r;
}

KSFormWidget* PlugViewWidget::activeViewWidget() const {
    auto* f = dynamic_cast<ShellKSForm*>(plug_.activeView());
    return f ? f->widget() : nullptr;
}

// ---- start ----

int PlugViewWidget::start(const std::string& argument) {
    // The first instance listens; a second one hands its argument over. A read-only start does
    // neither: a running instance would open what it is given for writing.
    const bool readOnly = plug_.context().computers().allReadOnly();
    if (readOnly) setWindowTitle(windowTitle() + QStringLiteral(" (read-only)"));
    const bool listening = !readOnly && server_.listen();
    if (listening) {
        notifier_ = new QSocketNotifier(server_.fd(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &PlugViewWidget::onInstanceRequest);
    }
    if (!server_.warning().empty()) host_.tellFacts({server_.warning()});
    StartUpOptions options;
    options.handOver = !listening && !readOnly;
    const StartOutcome out = StartUp(plug_, argument, options);
    afterCommand();
    if (out.result == StartResult::Ended) {
        splash_->close();
        return out.cancel != 0 ? 1 : 0;
    }
    if (plug_.closed()) {
        close();
        return 0;
    }
    ensureShown();
    if (plug_.exitRequested()) {
        close();
        return 0;
    }
    return -1;
}

void PlugViewWidget::onInstanceRequest() {
    if (!notifier_) return;
    // Never waits: bytes are gathered as they arrive; a connection past its deadline is dropped
    // at the next call, which the timer makes sure comes.
    std::vector<InstanceServer::Request> requests = server_.poll();
    if (const int ms = server_.msToNextDeadline(); ms >= 0)
        QTimer::singleShot(ms, this, &PlugViewWidget::onInstanceRequest);
    for (auto& request : requests) {
        if (!request.senderWaits()) continue;  // it gave up: its command is not run
        int16_t cancel = 0;
        plug_.MDIForm_LinkExecute(request.text(), cancel);
        request.answer(cancel == 0);
        ++requestsServed_;
        afterCommand();
        if (plug_.exitRequested() || plug_.closed()) {
            close();
            return;
        }
    }
}

// ---- showing and mirroring ----

void PlugViewWidget::place() {
    if (placed_) return;
    placed_ = true;
    const int tx = host_.twipsPerPixelX(), ty = host_.twipsPerPixelY();
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect avail = s ? s->availableGeometry() : QRect();
    // Centred at the design size, or at the size a maximised window had before it was maximised.
    const PlugView::Placement& p = plug_.placement();
    QRect wanted(0, 0, std::max(boundedPixels(p.width, tx), 1), std::max(boundedPixels(p.height, ty), 1));
    wanted.moveCenter(avail.center());
    if (plug_.placementRead())
        wanted = QRect(boundedPixels(p.left, tx), boundedPixels(p.top, ty),
                       std::max(boundedPixels(p.width, tx), 1), std::max(boundedPixels(p.height, ty), 1));
    const QRect r = placeOnScreen(wanted, avail);
    if (p.maximized) {
        resize(r.size());
        move(r.topLeft());
        return;
    }
    // The whole window, frame included, must fit. Where the platform knows the frame before the
    // window shows (offscreen, frames drawn by the program), it is fitted here: a resize after
    // the show would paint the whole window a second time.
    create();
    const QMargins m = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize frameSize(m.left() + m.right(), m.top() + m.bottom());
    const QRect early = placeOnScreen(QRect(r.topLeft(), r.size() + frameSize), avail);
    resize(early.size() - frameSize);
    move(early.topLeft());
}

void PlugViewWidget::ensureShown() {
    if (shown_ || closing_) return;
    place();
    shown_ = true;
    showPending_ = false;
    if (QAction* a = action("mnuCancel")) a->setVisible(plug_.state().menus.cancelVisible);  // held back too
    if (plug_.placement().maximized) {
        showMaximized();
    } else {
        // The view windows placed while the main window was hidden hear of their geometry only
        // now; it is the one their logic gave them.
        showing_ = true;
        show();
        showing_ = false;
        // Elsewhere the frame is known only now.
        QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
        const QRect avail = s ? s->availableGeometry() : QRect();
        const QRect frame = frameGeometry();
        const QRect fit = placeOnScreen(frame, avail);
        if (fit != frame) {
            resize(fit.size() - (frame.size() - size()));
            move(fit.topLeft());
        }
    }
    // The captions held back while it waited, once the show has laid the title bars out; the
    // first paint comes after. The tables' layout requests from the show are answered first:
    // each lays its window's title bar out once more, which elides the title afresh.
    for (const auto& w : widgets_)
        if (w && w->widget()) QCoreApplication::sendPostedEvents(w->widget(), QEvent::LayoutRequest);
    for (const auto& w : widgets_)
        if (w && w->form() && !w->form()->closed()) w->mirror();
    reportSize();
}

void PlugViewWidget::showWhenFilled(const KSForm& first) {
    if (shown_ || closing_) return;
    // Only the first view waits; a second one shows the window at once.
    if (showPending_ || !splash_->isVisible() || plug_.placement().maximized ||
        first.windowState() != WindowState::Normal) {
        ensureShown();
        return;
    }
    place();
    // The workspace gets its size now, as a shown window would, so that the view fits itself to it.
    ensurePolished();
    if (layout()) layout()->activate();
    showPending_ = true;
    pendingSince_.start();
    reportSize();
}

void PlugViewWidget::showIfDue() {
    if (!showPending_) return;
    bool filling = false;
    for (KSForm* v : plug_.views()) filling = filling || v->running();
    if (!filling || pendingSince_.elapsed() >= kFirstShowWaitMs) ensureShown();
}

void PlugViewWidget::sync() {
    if (syncing_) return;
    showIfDue();
    syncing_ = true;
    for (const auto& w : widgets_) {
        if (!w || !w->form()) continue;
        if (w->form()->closed())
            w->detach();
        else
            w->mirror();
    }
    widgets_.erase(
        std::remove_if(widgets_.begin(), widgets_.end(), [](const auto& w) { return !w || !w->form(); }),
        widgets_.end());
    if (KSFormWidget* a = activeViewWidget(); a && a->presented() && mdi_->activeSubWindow() != a)
        mdi_->setActiveSubWindow(a);

    const MenuStates& m = plug_.state().menus;
    auto set = [this](const char* name, auto apply) {
        if (QAction* a = action(name)) apply(a);
    };
    set("lst1", [&](QAction* a) { a->setEnabled(m.propertiesEnabled); });
    set("lst2", [&](QAction* a) { a->setEnabled(m.editValueEnabled); });
    set("SaveAs", [&](QAction* a) { a->setEnabled(m.saveViewEnabled); });
    set("AutoMatch", [&](QAction* a) { a->setEnabled(m.setMatchEnabled); });
    // The menu bar's own item lays the menu bar out again when it comes or goes: behind a main
    // window not yet shown, the first fill's Cancel waits for the show.
    if (!showPending_) set("mnuCancel", [&](QAction* a) { a->setVisible(m.cancelVisible); });
    set("mnuMatch", [&](QAction* a) { a->setChecked(plug_.state().views.showMatchColumn); });
    set("List0", [&](QAction* a) { a->setChecked(m.standardChecked); });
    set("List1", [&](QAction* a) { a->setChecked(m.detailedChecked); });
    set("mnuWinMax", [&](QAction* a) { a->setText(QString::fromStdString(m.windowSizeCaption)); });
    syncing_ = false;
}

void PlugViewWidget::run(const std::function<void()>& command) {
    command();
    afterCommand();
}

void PlugViewWidget::afterCommand() {
    sync();
    // A fill that stopped because its window closed leaves the wait cursor to whoever comes next.
    bool running = false;
    for (KSForm* v : plug_.views()) running = running || v->running();
    if (!running) host_.setWaitCursor(false);
    reportSize();
}

void PlugViewWidget::onSubWindowActivated(QMdiSubWindow* w) {
    auto* k = qobject_cast<KSFormWidget*>(w);
    if (syncing_ || !k || !k->form() || k->form()->closed()) return;
    if (plug_.activeView() != k->form()) plug_.activate(k->form());
    sync();
    // Ctrl+Tab leaves the focus nowhere, and a window without it is drawn inactive.
    if (isActiveWindow() && !k->isAncestorOf(QApplication::focusWidget()) && k->widget())
        k->widget()->setFocus(Qt::TabFocusReason);
}

void PlugViewWidget::closeView(KSForm* form) {
    plug_.closeView(form);
    sync();
}

void PlugViewWidget::viewStateChanged(KSFormWidget* w) {
    if (!w->form()) return;
    if (plug_.activeView() == w->form()) w->form()->Activate();
    sync();
}

void PlugViewWidget::fillWindowMenu() {
    for (QAction* a : windowListActions_) {
        windowMenu_->removeAction(a);
        a->deleteLater();
    }
    windowListActions_.clear();
    int n = 0;
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        if (!w->isVisible() && !w->isMinimized()) continue;
        ++n;
        auto* a = new QAction(
            (n < 10 ? QStringLiteral("&%1 ").arg(n) : QStringLiteral("%1 ").arg(n)) + w->windowTitle(),
            windowMenu_);
        a->setCheckable(true);
        a->setChecked(w == mdi_->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, p = QPointer<QMdiSubWindow>(w)] {
            if (p) mdi_->setActiveSubWindow(p);
        });
        windowMenu_->addAction(a);
        windowListActions_.append(a);
    }
}

void PlugViewWidget::tileVertically() {
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (w->isVisible() && !w->isMinimized()) windows.append(w);
    if (windows.isEmpty()) return;
    const QRect area = mdi_->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    const int w = std::max(area.width() / n, 1);
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* sub = windows[i];
        if (sub->isMaximized()) sub->showNormal();
        const int x = area.left() + i * w;
        sub->setGeometry(x, area.top(), i == n - 1 ? area.width() - i * w : w, area.height());
    }
    sync();
}

void PlugViewWidget::waitSplash() {
    ensureShown();  // the main window has loaded
    for (int i = 0; i < 8; ++i) {
        if (!splash_->isVisible()) break;
        QCoreApplication::processEvents();
        sync();
        QThread::msleep(50);
    }
    splash_->hide();
}

void PlugViewWidget::viewPainted(KSFormWidget* w) {
    if (!probeExit_ || !w->form()) return;
    KSForm* f = w->form();
    if (f->running() || !isFilled(f->fillState())) return;
    // The start-up probe: the first view is filled and on screen.
    std::fflush(nullptr);
    std::_Exit(0);
}

void PlugViewWidget::reportSize() {
    const int tx = host_.twipsPerPixelX(), ty = host_.twipsPerPixelY();
    // Fitting a view window keeps it kMainFrameWidth twips inside the main window's right edge and
    // kMainFrameHeight inside its bottom edge: what the frame, caption and menu bar took on Windows,
    // so that the window ended at the workspace's edges. Here those take what the window manager
    // and the style give them, so the size told is the workspace's plus those margins.
    const QSize room = mdi_->contentsRect().size();
    if (room.width() > 0 && room.height() > 0) {
        plug_.setOuterSize(pixelsToTwips(room.width(), tx) + kMainFrameWidth,
                           pixelsToTwips(room.height(), ty) + kMainFrameHeight);
    }
}

void PlugViewWidget::storePlacement() {
    const int tx = host_.twipsPerPixelX(), ty = host_.twipsPerPixelY();
    PlugView::Placement p;
    p.maximized = isMaximized();
    const QRect n = isMaximized() || isMinimized() ? normalGeometry() : QRect(pos(), size());
    p.left = pixelsToTwips(n.x(), tx);
    p.top = pixelsToTwips(n.y(), ty);
    p.width = pixelsToTwips(n.width(), tx);
    p.height = pixelsToTwips(n.height(), ty);
    plug_.setPlacement(p);
}

// ---- window events ----

void PlugViewWidget::closeEvent(QCloseEvent* e) {
    closing_ = true;
    if (!plug_.closed()) {
        storePlacement();
        plug_.Close();
    }
    sync();
    if (notifier_) notifier_->setEnabled(false);
    server_.close();
    splash_->close();
    e->accept();
    QCoreApplication::quit();
}

void PlugViewWidget::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    reportSize();
}

void PlugViewWidget::moveEvent(QMoveEvent* e) {
    QMainWindow::moveEvent(e);
    reportSize();
}

void PlugViewWidget::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    // While the splash is up it keeps the focus, so that the main window does not cover it.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && splash_ && splash_->isVisible() &&
        !splash_->isModal())
        splash_->activateWindow();
}

void PlugViewWidget::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void PlugViewWidget::dropEvent(QDropEvent* e) {
    std::vector<std::string> items;
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile()) items.push_back(u.toLocalFile().toStdString());
    if (items.empty()) return;
    e->acceptProposedAction();
    run([&] { plug_.drop(items); });
}

}  // namespace qorda
