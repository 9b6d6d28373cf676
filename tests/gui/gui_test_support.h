// Shared set-up of the shell tests: the program's registry is a temporary copy of a real Wine
// prefix, and every per-user place it could write (instance socket, config, data) is a temporary
// folder, so the user's own registry and running program are never touched.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>

#include "gui/ks_form_widget.h"
#include "gui/plug_view_widget.h"
#include "gui/qt_ui_host.h"
#include "gui/standard_icon_style.h"
#include "gui/units.h"

namespace qorda::testing {

// Writes a small file of a test whole; false when it cannot be.
inline bool writeTestFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class TempRegistry {
  public:
    TempRegistry() {
        const QString prefix = QStringLiteral(QORDA_TESTDATA "/wine/prefix-a");
        for (const char* f : {"system.reg", "user.reg", "userdef.reg"})
            if (!QFile::copy(prefix + "/" + f, dir_.filePath(f)))
                qWarning("Test data missing: %s/%s (the build unpacks tests/data/real there)",
                         qPrintable(prefix), f);
        // The socket's folder is left to the program, which makes it private to the user.
        for (const char* sub : {"config", "data"}) QDir(dir_.path()).mkpath(sub);
        ::setenv("QORDA_REGISTRY", dir_.path().toUtf8().constData(), 1);
        ::setenv("QORDA_INSTANCE_DIR", dir_.filePath("run").toUtf8().constData(), 1);
        ::setenv("XDG_CONFIG_HOME", dir_.filePath("config").toUtf8().constData(), 1);
        ::setenv("XDG_DATA_HOME", dir_.filePath("data").toUtf8().constData(), 1);
        ::unsetenv("WINEPREFIX");
    }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

  private:
    QTemporaryDir dir_;
};

// A main window started the way the program starts, without the splash.
struct Shell {
    // The program's own style, as its main() installs it.
    bool styled = (StandardIconStyle::install(), true);
    QtUiHost host;
    std::unique_ptr<PlugViewWidget> main;

    // readOnly: as started with --read-only.
    explicit Shell(const std::string& argument = {}, bool readOnly = false)
        : main(std::make_unique<PlugViewWidget>(host)) {
        main->plug().context().computers().setAllReadOnly(readOnly);
        status = main->start(argument);
    }
    ~Shell() {
        if (main && main->isVisible()) main->close();
    }
    int status = -1;

    KSFormWidget* active() const { return main->activeViewWidget(); }
    KSForm* activeForm() const { return main->plug().activeView(); }
    // Makes the main window the active window, so that its shortcuts reach it.
    bool activate() {
        main->activateWindow();
        return QTest::qWaitForWindowActive(main.get());
    }
};

// Runs act on the next modal dialog that comes up (message box, file dialog, about window), once.
class OnNextDialog : public QObject {
  public:
    explicit OnNextDialog(std::function<void(QWidget*)> act) : act_(std::move(act)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || done_) return;
            done_ = true;
            timer_.stop();
            act_(m);
        });
        timer_.start();
    }
    bool done() const { return done_; }

  private:
    std::function<void(QWidget*)> act_;
    QTimer timer_;
    bool done_ = false;
};

// A modal dialog that no test answers would wait for ever: one still up after a while is closed
// and fails the running test with its title and text, so the other tests go on.
class UnansweredDialogGuard : public QObject {
  public:
    static constexpr int kPatienceMs = 15000;
    UnansweredDialogGuard() {
        timer_.setInterval(250);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { check(); });
        timer_.start();
    }

  private:
    void check() {
        QWidget* m = QApplication::activeModalWidget();
        if (m != shown_) {
            shown_ = m;
            since_.start();
            return;
        }
        if (!m || since_.elapsed() < kPatienceMs) return;
        QString text = m->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(m)) text += ": " + box->text();
        const QByteArray message = "A dialog nobody answered was closed: " + text.toUtf8();
        if (auto* dialog = qobject_cast<QDialog*>(m))
            dialog->done(QDialog::Rejected);
        else
            m->close();
        shown_ = nullptr;
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    }
    QTimer timer_;
    QPointer<QWidget> shown_;
    QElapsedTimer since_;
};

inline void installUnansweredDialogGuard() {
    new UnansweredDialogGuard;
}
Q_COREAPP_STARTUP_FUNCTION(installUnansweredDialogGuard)

// The texts of a model's horizontal header.
inline QStringList headers(const QAbstractItemModel& m) {
    QStringList r;
    for (int c = 0; c < m.columnCount(); ++c)
        r << m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return r;
}

}  // namespace qorda::testing
