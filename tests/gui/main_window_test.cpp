// The main window on screen: its menus, the placement written at close and read at the next
// start (also when it is garbage or off screen), the instance channel with a second process,
// drops, tiling, and the splash and about window.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <cstring>

#include "gui/gui_test_support.h"
#include "gui/window_placement.h"
#include "mainwin/instance_channel.h"
#include "platform/registry/computers.h"
#include "platform/registry/registry_ops.h"

using namespace qorda;
using namespace qorda::testing;

namespace {

// Gives the placement text as it stands now, NULs included, so tests can compare it byte for byte
// with what multiSz builds.
std::string placement() {
    return storedPlacement();
}

void setPlacement(const std::string& text) {
    storePlacement(text);
}

// Ends every field with a NUL and closes the list with one more: {"a", "b"} becomes a, NUL, b,
// NUL, NUL, five bytes. The NUL is appended as a single char because appending it as a C string
// would add nothing.
std::string multiSz(std::initializer_list<const char*> fields) {
    std::string t;
    for (const char* f : fields) t += std::string(f) + '\0';
    return t + '\0';
}

// Plays both halves of a drag, the enter and then the drop, at the middle of the target. sendEvent
// delivers synchronously, so both handlers have run when this returns, and the mime data on the
// stack outlives both events.
void drop(QWidget* target, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &dropped);
}

// Fails the test instead of hanging when a message box comes up where none should.
struct NoMessageBox {
    // Holds the text of the last box that was closed. It stays empty when none came up, which is
    // what the tests compare it with.
    QString seen;
    QTimer timer;
    NoMessageBox() {
        // A modal box runs its own event loop, in which this timer still fires, so the box can be
        // closed while the code that opened it is blocked. The connection captures this and ends
        // with the timer, which is a member, so it cannot outlive the struct.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                // Takes the first label found in the box, or the window title when it has no
                // label, so that a failing comparison tells which box came up.
                seen = m->findChild<QLabel*>() ? m->findChild<QLabel*>()->text() : m->windowTitle();
                m->close();
            }
        });
        // A box is noticed within about 50 ms, and the timer keeps firing, so several boxes in a
        // row are each closed.
        timer.start(50);
    }
};

}  // namespace

// Qt Test runs the private slots in the order of their declaration and calls a slot ending in
// _data first to fill the rows for its namesake. The registry is a member, so all tests here share
// it, and a test that points the program elsewhere has to point it back.
class MainWindowTest : public QObject {
    Q_OBJECT
    TempRegistry registry_;

  private slots:
    // Qt Test calls this before every test and every data row. Without it, a placement written
    // when one test closes its window would decide where the next one starts.
    void init() { setPlacement(std::string()); }

    void menusCarryTheirCaptionsAndShortcuts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        // Each row holds the action's name, its caption and its shortcut. Captions are compared
        // character for character, so the trailing blanks count, and an empty shortcut stands for
        // an action that must have none.
        const char* items[][3] = {
            {"OpenFile", "&Open a custom view ...", "Ctrl+O"},
            {"EditCustom", "&Edit current view ...", "Ctrl+E"},
            {"SaveAs", "&Save view as ...", "Ctrl+S"},
            {"mnuClose", "&Close", "Ctrl+Q"},
            {"OpenStd1", "&Locally Installed", "Ctrl+L"},
            {"OpenStd2", "&Registered Controls", "Ctrl+R"},
            {"OpenStd3", "&Ini file as a matrix ...", "Ctrl+I"},
            {"OpenStd4", "List installs on &Path ...", "Ctrl+P"},
            {"Connect", "Co&nnect to Computer ...     ", "Ctrl+N"},
            {"mnuExit", "E&xit  ", ""},
            {"lst1", "P&roperties  ", "F3"},
            {"lst2", "&Edit value", "F2"},
            {"Delkey", "&Delete value", "Del"},
            {"clip0", "&Select all", "Ctrl+A"},
            {"clip1", "&Copy ", "Ctrl+C"},
            {"clip2", "Open in E&xcel", ""},
            {"List0", "&Standard list   ", "F7"},
            {"List1", "&Detailed list", "F8"},
            {"mnuSort", "Toggle sort &order", "Ctrl+W"},
            {"mnuMatch", "S&how Match column", ""},
            {"AutoMatch", "Set &Match list", ""},
            {"mnuTranspose", "&Transpose", "F9"},
            {"refresh", "&Refresh   ", "F5"},
            {"fit", "&Fit to table   ", "F6"},
            {"WindowTile", "&Tile vertically", ""},
            {"mnuHlp1", "&Command line parameters ..", ""},
            {"mnuAbout", "&About ..", "Ctrl+F1"},
            {"mnuCancel", "&Cancel", ""},
        };
        for (const auto& i : items) QTest::newRow(i[0]) << i[0] << i[1] << i[2];
    }
    void menusCarryTheirCaptionsAndShortcuts() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QtUiHost host;
        // The widget is built but start is not called, so no view is open that could change which
        // items are shown, enabled or checked.
        PlugViewWidget w(host);  // not started: the menus as they are at start
        QAction* a = w.action(name.toStdString());
        QVERIFY(a);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->shortcut(), QKeySequence(shortcut));
        // Of the rows listed, these two are the ones expected to be hidden before a view is open.
        const bool visible = name != "Delkey" && name != "mnuCancel";
        QCOMPARE(a->isVisible(), visible);
        QCOMPARE(a->isEnabled(), visible);  // a hidden item is not enabled either (its shortcut is off)
        // The standard list and the Match column are the settings expected to be on at start;
        // every other row must be unchecked.
        QCOMPARE(a->isChecked(), name == "List0" || name == "mnuMatch");
    }

    void menuBarAndWindowMenu() {
        Shell s;
        QStringList titles;
        for (QAction* a : s.main->menuBar()->actions()) titles << a->text();
        QCOMPARE(titles, QStringList({"&File ", "&Edit", "&View ", "&Window", "&Help", "&Cancel"}));
        s.main->plug().openRegisteredControls();
        s.main->sync();
        // The menu is never opened here, so the signal that precedes its opening is emitted by
        // hand to have the list of windows brought up to date.
        emit s.main->windowMenu()->aboutToShow();
        QStringList list;
        // The window entries are told from the menu's commands by being checkable. The star added
        // for a checked entry lets one string show both the caption and which window is active.
        for (QAction* a : s.main->windowMenu()->actions())
            if (a->isCheckable()) list << a->text() + (a->isChecked() ? " *" : "");
        // One entry belongs to the view opened at start and one to the registered controls, which
        // was opened last and so must be the checked one.
        QCOMPARE(list.size(), 2);
        QVERIFY(list[0].startsWith("&1 Installed view"));
        QVERIFY(list[1].startsWith("&2 Registered controls") && list[1].endsWith(" *"));
        QCOMPARE(s.main->action("mnuWinMax")->text(), QString("Maximiz&e"));
    }

    void placementIsWrittenAtCloseAndReadAtTheNextStart() {
        {
            Shell s;
            // The design size, 13380 x 9315 twips, as far as the screen has room for it.
            const QSize frame = s.main->frameGeometry().size() - s.main->size();
            // At 15 twips a pixel, 13380 x 9315 twips are 892 x 621 pixels. boundedTo takes the
            // smaller width and the smaller height independently, and the frame is subtracted
            // first because size() does not include it.
            QCOMPARE(s.main->size(),
                     QSize(892, 621).boundedTo(s.main->screen()->availableGeometry().size() - frame));
            // Position and size both differ from the defaults, so finding them again after the
            // next start shows that they were read back and not merely chosen anew.
            s.main->move(40, 30);
            s.main->resize(700, 500);
            s.main->close();
        }
        // The fields are left, top, width and height in twips, here at 15 to the pixel: 40 x 15 =
        // 600, 30 x 15 = 450, 700 x 15 = 10500 and 500 x 15 = 7500.
        std::string stored = multiSz({"600", "450", "10500", "7500"});
        stored.pop_back();  // the value's text ends before the final terminator
        QCOMPARE(placement(), stored);
        // The first window is gone by now, its scope having ended, so this one can know the
        // position only from the stored text.
        Shell again;
        QCOMPARE(again.main->pos(), QPoint(40, 30));
        QCOMPARE(again.main->size(), QSize(700, 500));
    }

    // Goes through three starts, because the normal size has to survive both being stored while
    // maximised and being stored again by a window that itself started maximised.
    void maximisedIsStoredAsANegativeLeftEdge() {
        QSize before;
        {
            Shell s;
            before = s.main->size();
            s.main->showMaximized();
            s.main->close();
        }
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the text begins with a minus sign.
        QVERIFY(placement().rfind("-", 0) == 0);
        {
            Shell again;
            QVERIFY(again.main->isMaximized());
            again.main->showNormal();  // comes back to the size it had before
            QCOMPARE(again.main->size(), before);
            // Changes the normal size in a session that began maximised. The size to come back to
            // must now be 700 x 500 and no longer the one read at start.
            again.main->resize(700, 500);
            again.main->showMaximized();
            again.main->showNormal();  // and to the size it had before it was maximised
            QCOMPARE(again.main->size(), QSize(700, 500));
            // Closes maximised once more, so that the stored text must carry the 700 x 500 normal
            // size along with the maximised state for the third start.
            again.main->showMaximized();
            again.main->close();
        }
        Shell third;
        QVERIFY(third.main->isMaximized());
        third.main->showNormal();  // also after a start that stored it maximised
        QCOMPARE(third.main->size(), QSize(700, 500));
    }

    void badPlacementsComeBackOntoTheScreen_data() {
        QTest::addColumn<QByteArray>("value");
        auto row = [](const char* name, const std::string& v) {
            // The length is passed explicitly because the values contain NULs; built from a plain
            // C string, each would end after its first field.
            QTest::newRow(name) << QByteArray(v.data(), v.size());
        };
        row("garbage", multiSz({"left", "top?", "#", "\x01\x02"}));
        // At 15 twips a pixel this asks for a corner at 2000, 2666.
        row("far right and below", multiSz({"30000", "40000", "9000", "6000"}));
        // The left edge comes to more than six million pixels, far beyond what a 16-bit coordinate
        // holds.
        row("left beyond 16 bits", multiSz({"99999999", "300", "9000", "6000"}));
        // Neither number fits a 32-bit integer, and the first is written with an exponent, so both
        // the parsing and the conversion to pixels are put to the test.
        row("huge size", multiSz({"10", "10", "1e300", "99999999999"}));
        row("negative top", multiSz({"100", "-50000", "6000", "4000"}));
        // This is about 66 x 33 pixels, which exercises the check against the minimum size.
        row("tiny", multiSz({"0", "0", "1000", "500"}));
    }
    void badPlacementsComeBackOntoTheScreen() {
        QFETCH(QByteArray, value);
        setPlacement(value.toStdString());
        Shell s;
        const QRect avail = s.main->screen()->availableGeometry();
        // The frame geometry is checked, not just the client area, so the title bar and the
        // borders have to be on the screen too.
        QVERIFY2(avail.contains(s.main->frameGeometry()), qPrintable(QString("%1,%2 %3x%4")
                                                                         .arg(s.main->x())
                                                                         .arg(s.main->y())
                                                                         .arg(s.main->width())
                                                                         .arg(s.main->height())));
        QVERIFY(s.main->width() >= kMinWindowWidth && s.main->height() >= kMinWindowHeight);
        QVERIFY(s.active());  // the default view opened as usual
    }

    // Compares the widget with its form and then the form with its grid, so that together the two
    // checks tie the window on screen to the columns it shows.
    void viewWindowTakesTheSizeItsTableNeeds() {
        Shell s;
        KSFormWidget* w = s.active();
        const KSForm* f = w->form();
        const int tx = s.host.twipsPerPixelX();
        // The form keeps its size in twips and the widget in pixels, so the form's figures are
        // converted before they are compared.
        QCOMPARE(w->size(), QSize(twipsToPixels(f->width(), tx), twipsToPixels(f->height(), tx)));
        // The window is as wide as its columns and two frames.
        const Grid& g = f->grid();
        // The position of the last column plus its width is the right edge of the table, and the
        // frame border is added once for each side. All of these are in twips.
        QCOMPARE(f->width(), g.ColPos(g.Cols() - 1) + g.ColWidth(g.Cols() - 1) + 2 * f->frameBorder());
    }

    void secondProcessHandsItsCommandToTheRunningOne() {
        Shell s;
        QProcess second;
        second.start(QORDA_CLI, {"--send", "[OpenOCX]"});
        // The instance that must answer lives in this very process, so the wait has to keep its
        // event loop running, as QTRY does. QProcess::waitForFinished would block that loop and
        // leave the second process without an answer.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
        QCOMPARE(second.exitCode(), 0);
        // The command has been carried out by the time the sender has its exit code, so the new
        // view can be checked without a further wait.
        QVERIFY(s.active()->windowTitle().startsWith("Registered controls"));
        second.start(QORDA_CLI, {"--send", "[open \"/nonexistent/view.qrd\"]"});
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
        QCOMPARE(second.exitCode(), 1);  // refused
        second.start(QORDA_CLI, {"--send", "[Exit]"});
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(!s.main->isVisible());
        // init stored an empty text, so anything longer than a few characters shows that leaving
        // through [Exit] writes the placement as closing the window does.
        QVERIFY(placement().size() > 5);
    }

    // Peers that connect and say nothing do not hold up the window or a second start: it is
    // answered within its own deadline of one second.
    void idlePeersDoNotHoldUpASecondStart() {
        Shell s;
        const std::string path = instanceSocketPath();
        std::vector<int> idle;
        // Opens three connections that send nothing and keeps them open until the end of the test,
        // so they are still pending while the real request is made.
        for (int i = 0; i < 3; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            // Copies at most one byte less than the field holds; the structure was zeroed, so the
            // path stays terminated even when it fills the rest.
            std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
            QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
            idle.push_back(fd);
        }
        QTest::qWait(50);  // the window has taken them
        // The result comes back through a pipe, read once: the check runs again at the end.
        int result[2];
        // The reading end must not block: while the child has written nothing, read returns at
        // once and the event loop goes on running, which the instance needs to answer that child.
        QCOMPARE(::pipe2(result, O_NONBLOCK), 0);
        // The request is made from a child process because sendToInstance would otherwise occupy
        // the thread that has to answer it. The child leaves through _exit, so it runs no
        // destructors or exit handlers on its copy of the Qt state.
        if (::fork() == 0) {
            const char r = sendToInstance("[OpenOCX]", 1000) == SendResult::Accepted ? 'a' : 'n';
            (void)!::write(result[1], &r, 1);
            ::_exit(0);
        }
        ::close(result[1]);
        char r = 0;
        // Once r holds the byte, the first half of the condition skips the read. A second read
        // would find the pipe empty and turn a success into a failure.
        QTRY_VERIFY_WITH_TIMEOUT(r != 0 || ::read(result[0], &r, 1) == 1, 5000);
        ::close(result[0]);
        QCOMPARE(r, 'a');
        QVERIFY(s.active()->windowTitle().startsWith("Registered controls"));
        for (int fd : idle) ::close(fd);
    }

    void secondStartWithAMegabyteArgument() {
        Shell s;
        QStringList words;  // one argument may hold at most 128 KiB; the program joins its words
        // 128 KiB are 131072 bytes, so 131000 characters stay just below the limit for one
        // argument. Eight of them make 1048000 characters, close to a megabyte.
        for (int i = 0; i < 8; ++i) words << QString(131000, QChar('a' + i));
        QProcess second;
        second.start(QORDA_GUI_BIN, words);
        // Waits on the running instance's own count instead of the second process, which is not
        // expected to exit by itself.
        QTRY_VERIFY_WITH_TIMEOUT(s.main->requestsServed() == 1, 20000);
        // The running instance refused the open; the second start shows "Could not open" and waits.
        QTest::qWait(300);
        QCOMPARE(second.state(), QProcess::Running);
        // Nobody will answer the box it shows, so the process is ended by force before the test
        // goes on.
        second.kill();
        second.waitForFinished();
        QProcess third;
        // An ordinary small request afterwards shows that the instance still answers once it has
        // dealt with the oversized one.
        third.start(QORDA_CLI, {"--send", "[OpenOCX]"});
        QTRY_VERIFY_WITH_TIMEOUT(third.state() == QProcess::NotRunning, 10000);
        QCOMPARE(third.exitCode(), 0);
    }

    void droppedItemThatVanishedIsSkipped() {
        Shell s;
        NoMessageBox guard;
        // The file is created and then removed before the drop, so the window receives a
        // well-formed path to something no longer there. It must neither open a view beside the
        // one from the start nor ask about it.
        const QString gone = registry_.file("gone.ini");
        QVERIFY(writeTestFile(gone, "[a]\nb=1\n"));
        QFile::remove(gone);
        drop(s.main.get(), {gone});
        QCOMPARE(s.main->viewWidgets().size(), 1);
        QCOMPARE(guard.seen, QString());
    }

    void severalDroppedItemsOpenOneWindowEach() {
        Shell s;
        NoMessageBox guard;
        QTemporaryDir folder;
        // The name ends in .txt although the content has INI sections, so the table view expected
        // below does not depend on an .ini extension.
        const QString ini = registry_.file("setup.txt");
        QVERIFY(writeTestFile(ini, "[Setup]\nName=Harbor\n[Files]\nMain=harbor.exe\n"));
        // Three paths give only two new windows: the folder and the text file each open one and
        // the missing view file is passed over. With the view opened at start that makes three.
        drop(s.main.get(), {folder.path(), registry_.file("not-there.qrd"), ini});
        QCOMPARE(s.main->viewWidgets().size(), 3);
        QCOMPARE(s.main->viewWidgets()[1]->windowTitle().left(17), QString("Contents view of "));
        QCOMPARE(s.active()->windowTitle(), "Table view of " + ini);
        QCOMPARE(s.active()->model()->rowCount(), 2);  // one row per section
        QCOMPARE(guard.seen, QString());
    }

    void splashStaysUpUntilTheFirstViewIsFilled() {
        QtUiHost host;
        PlugViewWidget w(host);
        w.splash().showSplash();
        QVERIFY(w.splash().isVisible());
        QCOMPARE(w.start(""), -1);
        QVERIFY(!w.splash().isVisible());
        QCOMPARE(w.viewWidgets().size(), 1);
        // start returns only after the fill, so the form has already left the Filling state.
        QVERIFY(w.viewWidgets()[0]->form()->fillState() == FillState::Ascending);
        w.close();
    }

    // With the splash up, the main window shows once its first view has filled, so that its first
    // paint shows the rows, and it comes out where and as large as when it shows at once.
    void withTheSplashTheWindowShowsFilledAndPlacedAsAtOnce() {
        // Collects what one start showed, so that two starts can be compared field by field. The
        // flags begin false, so a start that breaks off early fails the checks on them.
        struct Seen {
            QRect window, view;
            int width = 0, height = 0, left = 0, top = 0;
            bool shownWhileFilling = false, shownFilled = false;
            QString titleShown;  // the view's title as its window is first painted
        };
        // Notes the first view's title when its title bar is first painted.
        struct OnFirstPaint : QObject {
            QString* title;
            bool eventFilter(QObject* o, QEvent* e) override {
                // Only the first paint counts: once a title has been noted, later paints leave it
                // alone.
                if (e->type() == QEvent::Paint && title->isNull())
                    if (auto* v = qobject_cast<KSFormWidget*>(o)) *title = v->windowTitle();
                // Returning false lets every event go on to its receiver, so watching does not
                // change what is painted.
                return false;
            }
        };
        // The class identifiers of the prefix: a fill long enough to yield.
        QTemporaryDir dir;
        const QString qrd = dir.filePath("classes.qrd");
        QVERIFY(writeTestFile(
            qrd,
            "[Main]\nXKey=HKLM\\Software\\Classes\\CLSID\nColsOrder=01\nColumn0=300,<key>,Key,,\n"
            "Column1=200,InprocServer32\\,Server,,\n"));
        // Each call builds its own host and window. The event filter and the probe timer are
        // declared after the window and so are destroyed before it, and neither can reach a window
        // that is already gone.
        auto start = [&qrd](bool splash) {
            Seen seen;
            QtUiHost host;
            PlugViewWidget w(host);
            if (splash) w.splash().showSplash();
            OnFirstPaint onFirstPaint;
            onFirstPaint.title = &seen.titleShown;
            qApp->installEventFilter(&onFirstPaint);
            QTimer probe;  // runs at the yields of the first fill
            bool filling = false;
            QObject::connect(&probe, &QTimer::timeout, [&] {
                KSFormWidget* v = w.activeViewWidget();
                // Acts once, at the first yield that finds the view filling. The flag keeps later
                // yields from overwriting what was seen then.
                if (filling || !v || v->form()->fillState() != FillState::Filling) return;
                filling = true;
                seen.shownWhileFilling = w.isVisible();
            });
            // A timer of 0 ms fires whenever events are processed, so it gets its turn as soon as
            // the fill yields.
            probe.start(0);
            if (w.start(qrd.toStdString()) != -1 || w.viewWidgets().size() != 1) return seen;
            KSFormWidget* v = w.viewWidgets()[0];
            seen.window = w.geometry();
            seen.view = v->geometry();
            seen.width = v->form()->width();
            seen.height = v->form()->height();
            seen.left = v->form()->left();
            seen.top = v->form()->top();
            // The flag filling is part of this so that a fill which never yielded fails the test;
            // otherwise shownWhileFilling would be false merely because nobody had looked.
            seen.shownFilled =
                filling && w.isVisible() && v->isVisible() && v->form()->fillState() == FillState::Ascending;
            qApp->removeEventFilter(&onFirstPaint);
            w.close();
            return seen;
        };
        const Seen atOnce = start(false), waited = start(true);
        // The start without the splash is the reference: its window is already visible during the
        // fill, which proves that the probe can see that case.
        QVERIFY(atOnce.shownWhileFilling && atOnce.shownFilled);
        QVERIFY(!waited.shownWhileFilling && waited.shownFilled);
        QVERIFY(!waited.view.isEmpty());
        QCOMPARE(waited.window, atOnce.window);
        QCOMPARE(waited.view, atOnce.view);
        QCOMPARE(waited.width, atOnce.width);
        QCOMPARE(waited.height, atOnce.height);
        QCOMPARE(QPoint(waited.left, waited.top), QPoint(atOnce.left, atOnce.top));
        // It shows the filled view's caption, not one of the fill's progress captions.
        QVERIFY(!waited.titleShown.isEmpty());
        // The progress captions contain a percent sign, so its absence tells the finished caption
        // from them.
        QVERIFY2(!waited.titleShown.contains('%'), qPrintable(waited.titleShown));
    }

    // A question of the first view's fill comes up over the main window, splash or not.
    void aDialogOfTheFirstFillShowsTheMainWindowFirst() {
        QTemporaryDir dir;
        const QString qrd = dir.filePath("asks.qrd");
        QVERIFY(writeTestFile(
            qrd,
            "[Main]\nXKey=HKLM\\Software\nColsOrder=01\nColumn0=200,<key>,Key,,\nColumn1=200,%%,Value,,\n"));
        QtUiHost host;
        PlugViewWidget w(host);
        w.splash().showSplash();
        bool asked = false, mainShown = false, cancelShown = false;
        QString viewTitle;
        // Must be in place before start is called, which does not return until the dialog is
        // answered. The callback runs while the dialog is open and notes what is visible at that
        // moment.
        OnNextDialog answer([&](QWidget* d) {
            auto* input = qobject_cast<QInputDialog*>(d);
            asked = input && input->labelText() == "Enter the data variable:";
            mainShown = w.isVisible();
            // Shown in the middle of its first fill: with the fill's Cancel and the view's title.
            cancelShown = w.action("mnuCancel")->isVisible();
            if (KSFormWidget* v = w.activeViewWidget()) viewTitle = v->windowTitle();
            if (input) input->setTextValue("Classes");
            // Accepts whichever dialog came, even an unexpected one, so that start can return and
            // the test fails on asked instead of hanging.
            static_cast<QDialog*>(d)->accept();
        });
        QCOMPARE(w.start(qrd.toStdString()), -1);
        QVERIFY(asked);
        QVERIFY(mainShown);
        QVERIFY(cancelShown);
        QVERIFY(!viewTitle.isEmpty());
        QVERIFY(!w.action("mnuCancel")->isVisible());  // the fill is over
        w.close();
    }

    void folderArgumentOpensItsContentsViewAndTheSplashGoes() {
        QTemporaryDir folder;
        // The new folder holds just this one installer, which is why the view is expected to have
        // exactly one row.
        QFile::copy(QStringLiteral(QORDA_TESTDATA "/msi/quill-editor-0.9.msi"), folder.filePath("quill.msi"));
        NoMessageBox guard;
        QtUiHost host;
        PlugViewWidget w(host);
        w.splash().showSplash();
        QCOMPARE(w.start(folder.path().toStdString()), -1);
        QCOMPARE(guard.seen, QString());
        QVERIFY(!w.splash().isVisible());
        QCOMPARE(w.viewWidgets().size(), 1);
        KSFormWidget* v = w.activeViewWidget();
        QVERIFY(v && v->windowTitle().startsWith("Contents view of " + folder.path()));
        QCOMPARE(v->model()->rowCount(), 1);
        QVERIFY(v->model()->data(v->model()->index(0, 0), Qt::DisplayRole).toString().contains("quill.msi"));
        w.close();
    }

    void emptyViewOfAHiveFolderWithoutSoftwareSaysWhyOnTheStatusBar() {
        QTemporaryDir hives;
        // Copies three hives but none named SOFTWARE, so the default view finds nothing to list
        // and has to give the reason.
        for (const char* f : {"NTUSER.DAT", "SYSTEM", "UsrClass.dat"})
            QVERIFY(QFile::copy(QStringLiteral(QORDA_TESTDATA "/hives/regipy/") + f, hives.filePath(f)));
        ::setenv("QORDA_REGISTRY", hives.path().toUtf8().constData(), 1);
        // Caption and note are carried out of the block so that the environment variable is set
        // back before they are compared. A failing QCOMPARE leaves the function at once and would
        // otherwise leave later tests reading a deleted folder.
        QString caption, note;
        {
            // UsrClass.dat was not cleanly closed, which is told first.
            OnNextDialog told([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
            Shell s;
            caption = s.active()->windowTitle();
            note = s.main->statusBar()->currentMessage();
        }
        ::setenv("QORDA_REGISTRY", registry_.path().toUtf8().constData(), 1);
        QCOMPARE(caption, QString("Installed view - Local - v\u00AC.\u00AC"));
        // The message names the hives in an order of its own, not the order in which they were
        // copied above.
        QCOMPARE(note,
                 "no HKLM\\SOFTWARE in " + hives.path() + "; it holds SYSTEM, NTUSER.DAT, UsrClass.dat");
    }

    void rightClickOpensTheEditMenu() {
        Shell s;
        KSFormWidget* w = s.active();
        QTest::mouseClick(w->table()->viewport(), Qt::RightButton, {},
                          w->table()->visualRect(w->model()->index(0, 2)).center());
        QTRY_VERIFY(s.main->editMenu()->isVisible());
        s.main->editMenu()->close();
        // The model leaves out the grid's first column, so model column 2 is grid column 3.
        QCOMPARE(w->form()->grid().Col(), 3);  // the cell under the pointer became the current one
    }

    // Checks that one drop opens one window, however many files the folder holds.
    void droppedFolderOfAHundredThousandFiles() {
        QTemporaryDir dir;
        for (int i = 0; i < 100000; ++i) {
            // The number is padded with zeros to six digits, so the names run from f000000.txt to
            // f099999.txt and are all distinct.
            const QByteArray name =
                QFile::encodeName(dir.filePath(QString("f%1.txt").arg(i, 6, 10, QChar('0'))));
            // The files stay empty, and each descriptor is closed within its own pass, so the loop
            // never holds more than one of them open.
            const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0600);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        Shell s;
        NoMessageBox guard;
        drop(s.main.get(), {dir.path()});
        QCOMPARE(s.main->viewWidgets().size(), 2);
        QVERIFY(s.active()->windowTitle().startsWith("Contents view of " + dir.path()));
    }

    void tileVerticallyPutsTheViewsSideBySide() {
        Shell s;
        s.main->plug().openRegisteredControls();
        s.main->sync();
        s.main->action("WindowTile")->trigger();
        const QList<KSFormWidget*> v = s.main->viewWidgets();
        QCOMPARE(v.size(), 2);
        const QRect area = s.main->mdiArea()->viewport()->rect();
        QCOMPARE(v[0]->geometry().left(), 0);
        // QRect::right() is the last pixel inside the rectangle, so the neighbour begins one
        // further on. With the first view at 0 and the second ending at the area's edge, the two
        // cover the width without gap or overlap.
        QCOMPARE(v[1]->geometry().left(), v[0]->geometry().right() + 1);
        QCOMPARE(v[1]->geometry().right(), area.right());
        QCOMPARE(v[0]->height(), area.height());
        // The view windows' logic knows where its windows are now.
        QCOMPARE(v[1]->form()->left(), pixelsToTwips(v[1]->x(), s.host.twipsPerPixelX()));
    }

    void splashTextsAndWaysToCloseIt_data() {
        QTest::addColumn<int>("how");
        QTest::newRow("character key") << 0;
        QTest::newRow("F4 released") << 1;
        QTest::newRow("click on the product name") << 2;
        QTest::newRow("click on the background") << 3;
    }
    void splashTextsAndWaysToCloseIt() {
        QFETCH(int, how);
        QtUiHost host;
        frmSplashWidget splash(host, 15);
        splash.showSplash();
        // The layout and the input events below need the window to be really on screen, not merely
        // asked to show.
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        QCOMPARE(splash.companyLabel()->text(), QString("Pellam Software"));
        QCOMPARE(splash.productLabel()->text(), QString("Gridlane"));
        QCOMPARE(splash.platformLabel()->text(), QString("Windows 2000/XP/.Net"));
        QCOMPARE(splash.versionLabel()->text(), QString("Version 1.1.3"));
        QCOMPARE(splash.size(), QSize(492, 297));
        // Every text is whole inside the frame, whatever font stands in for Arial.
        const QWidget* frame = splash.findChild<QFrame*>("Frame1");
        // The casts give all four labels one type, without which the braced list could not be
        // deduced.
        for (SplashText* l : {static_cast<SplashText*>(splash.companyLabel()), splash.productLabel(),
                              splash.platformLabel(), static_cast<SplashText*>(splash.versionLabel())}) {
            QVERIFY2(frame->rect().contains(l->geometry()), qPrintable(l->text()));
            // A label exactly as large as its hint neither cuts its text nor leaves spare room, so
            // the containment check above speaks for the text itself.
            QCOMPARE(l->size(), l->sizeHint());
            // The face asking for Arial gives, whichever family the label names.
            const QFontInfo face(l->font());
            // Both sides are resolved through QFontInfo, so the test holds on a machine without
            // Arial, where both must arrive at the same substitute.
            QCOMPARE(face.family(), QFontInfo(QFont("Arial")).family());
            // The text is drawn from that face at that size.
            QCOMPARE(l->rawFont().familyName(), face.family());
            QCOMPARE(l->rawFont().pixelSize(), qreal(face.pixelSize()));
            QCOMPARE(l->rawFont().weight() >= QFont::Bold, face.bold());
        }
        QCOMPARE(splash.productLabel()->font().pointSizeF(), 27.75);
        QVERIFY(splash.productLabel()->font().bold());
        QCOMPARE(splash.platformLabel()->font().pointSizeF(), 8.25);
        QVERIFY(!splash.platformLabel()->font().bold());
        switch (how) {
            case 0:
                QTest::keyClick(&splash, Qt::Key_G);
                break;
            case 1:
                // keyClick sends a press and a release, so the release that this row is about is
                // included.
                QTest::keyClick(&splash, Qt::Key_F4);
                break;
            case 2:
                QTest::mouseClick(splash.productLabel(), Qt::LeftButton);
                break;
            case 3:
                // Without a position, mouseClick would hit the middle of the frame; the point
                // given lies near its top left corner.
                QTest::mouseClick(splash.findChild<QFrame*>("Frame1"), Qt::LeftButton, {}, QPoint(5, 5));
                break;
        }
        QVERIFY(!splash.isVisible());
    }

    // The splash draws its texts from raw glyphs; they look exactly as labels drawing them would,
    // a link underlined and highlighted included.
    void splashTextsLookAsLabelsDrawThem() {
        QtUiHost host;
        frmSplashWidget splash(host, 15);
        // Puts one of the four labels into its highlighted state, so that the comparison covers
        // the link's look as well as plain text.
        splash.companyLabel()->setHot(true);
        // A text beyond the glyphs drawn without shaping is left to QLabel.
        splash.platformLabel()->setText(
            QString::fromUtf8("Windows 2000/XP/.Net \u0928\u092e\u0938\u094d\u0924\u0947"));
        // The text has grown, so the label is fitted to it again; otherwise the comparison would
        // be made on a cut text.
        splash.platformLabel()->resize(splash.platformLabel()->sizeHint());
        for (SplashText* l : {static_cast<SplashText*>(splash.companyLabel()), splash.productLabel(),
                              splash.platformLabel(), static_cast<SplashText*>(splash.versionLabel())}) {
            // The plain label takes over font, palette, alignment and size, so that only the way
            // of drawing can make the two images differ.
            QLabel plain(l->text());
            plain.setFont(l->font());
            plain.setPalette(l->palette());
            plain.setAlignment(l->alignment());
            plain.resize(l->size());
            auto drawn = [](QWidget* w) {
                QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::white);
                // Leaves out the flag that draws the window background, so both widgets are drawn
                // on the same white and the images can be compared pixel by pixel.
                w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
                return image;
            };
            QVERIFY2(drawn(l) == drawn(&plain), qPrintable(l->text()));
        }
    }

    void aboutIsModalAndShowsTheVersion() {
        Shell s;
        QVERIFY(s.activate());
        QString version;
        bool modal = false;
        // Has to be set before the key is sent: the window is modal, so keyClick returns only
        // after it has closed. The callback runs in that window's event loop, reads the version
        // and closes it with a key.
        QTimer::singleShot(100, [&] {
            auto* about = qobject_cast<frmSplashWidget*>(QApplication::activeModalWidget());
            if (!about) return;
            modal = true;
            version = about->versionLabel()->text();
            QTest::keyClick(about, Qt::Key_Space);
        });
        QTest::keyClick(s.main.get(), Qt::Key_F1, Qt::ControlModifier);
        QVERIFY(modal);
        QCOMPARE(version, QString("Version 1.1.3"));
        // The about window has the same class as the start splash but is a separate window, so
        // opening it must not bring up the splash.
        QVERIFY(!s.main->splash().isVisible());
    }

    void fileFilterInQtForm_data() {
        QTest::addColumn<QString>("pipes");
        QTest::addColumn<QString>("qt");
        // The input alternates names and patterns between bars. In Qt's form the pattern moves
        // into the parentheses, *.* becomes a single *, and the entries are joined by two
        // semicolons.
        QTest::newRow("custom views") << "Gridlane custom views (*.qrd)|*.qrd|All files (*.*)|*.*"
                                      << "Gridlane custom views (*.qrd);;All files (*)";
        // The bar at the end leaves one more, empty field, which must not produce an entry.
        QTest::newRow("ini, blanks trimmed") << " ini files (*.ini) | *.ini |All files (*.*)|*.*|"
                                             << "ini files (*.ini);;All files (*)";
        // Semicolons between patterns become blanks, and a name without parentheses gets them
        // added.
        QTest::newRow("several patterns, no parentheses") << "Installers|*.msi;*.exe"
                                                          << "Installers (*.msi *.exe)";
        // The fields are A (*.a), *.a, an empty one, B and *.b. The empty field stands where a
        // name should be and ends the list, so B is dropped.
        QTest::newRow("stops at the first empty field") << "A (*.a)|*.a||B|*.b"
                                                        << "A (*.a)";
        QTest::newRow("empty") << ""
                               << "";
    }
    void fileFilterInQtForm() {
        QFETCH(QString, pipes);
        QFETCH(QString, qt);
        QCOMPARE(qtFileFilter(pipes.toStdString()), qt);
    }
};

// Provides a main that creates the QApplication the widgets need and runs the tests. The moc
// output is included below because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
