/*
 * Carries out the core's requests for dialogs, clipboard, cursor, status text, event processing
 * and desktop opening with Qt. Text arrives as UTF-8 and becomes a QString on the way in, and
 * results go back as std::string or as the core's own answer values. The dialogs run modally over
 * parent_, so each call returns only once the user has finished, and each runs the beforeDialog_
 * hook first. That hook, afterYield_ and statusSink_ are optional and tested before use. Sizes for
 * the core are in twips, derived from the primary screen's logical resolution.
 */
#include "gui/qt_ui_host.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "gui/cell_text.h"
#include "gui/vw_custom_widget.h"
#include "platform/desktop/desktop_apps.h"
#include "platform/process/spawn.h"
#include "platform/text/text_helpers.h"

namespace qorda {
namespace {

// The length is passed along because a string_view need not end in a null character.
QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QMessageBox::StandardButton toQt(MsgAnswer a) {
    switch (a) {
        case MsgAnswer::Ok:
            return QMessageBox::Ok;
        case MsgAnswer::Cancel:
            return QMessageBox::Cancel;
        case MsgAnswer::Yes:
            return QMessageBox::Yes;
        case MsgAnswer::No:
            return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// A twip is 1/1440 inch, so 96 dpi gives 15 twips per pixel and 144 dpi gives 10. An unusable
// resolution counts as 96 dpi, and the result never drops below 1, so multiplying by it cannot
// turn a width into zero.
int twipsPerPixel(qreal dpi) {
    if (dpi <= 0) return 15;
    const int t = static_cast<int>(std::lround(1440.0 / dpi));
    return t > 0 ? t : 1;
}

}  // namespace

// Works in two passes: the first finds the widest field of each column, the second pads to it plus
// two spaces. "a\tbb" above "ccc\td" has a first column of width 3, so both first fields are
// padded to 5 and "bb" and "d" start at the same place. This only lines up in a fixed-pitch font,
// which messageBox sets.
QString alignTabColumns(const QString& text) {
    QString t = text;
    // CRLF has to go first; replacing lone CRs before it would turn each CRLF into two line
    // breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\r'), QChar('\n'));
    const QStringList lines = t.split(QChar('\n'));
    QList<qsizetype> widths;
    for (const QString& line : lines) {
        const QStringList fields = line.split(QChar('\t'));
        // Only fields followed by a tab count towards a width. The last field of a line is never
        // padded, and widths may have no entry for it, which is why the second pass tests k + 1
        // before reading widths[k].
        for (qsizetype k = 0; k + 1 < fields.size(); ++k) {
            if (widths.size() <= k) widths.append(0);
            widths[k] = std::max(widths[k], fields[k].size());
        }
    }
    QStringList out;
    for (const QString& line : lines) {
        const QStringList fields = line.split(QChar('\t'));
        QString l;
        for (qsizetype k = 0; k < fields.size(); ++k)
            l += k + 1 < fields.size() ? fields[k].leftJustified(widths[k] + 2) : fields[k];
        out << l;
    }
    return out.join(QChar('\n'));
}

// Reads description and pattern in pairs and stops at the first blank description. "Text
// (*.txt)|*.txt|All files|*.*" becomes "Text (*.txt);;All files (*)".
QString qtFileFilter(const std::string& pipeFilter) {
    QStringList out;
    for (int i = 0;; i += 2) {
        const std::string desc(trimBlanks(GetToken(pipeFilter, "|", i)));
        if (desc.empty()) break;
        std::string pattern(trimBlanks(GetToken(pipeFilter, "|", i + 1)));
        if (pattern.empty()) pattern.assign(1, '*');
        QStringList patterns;
        for (const QString& p : qs(pattern).split(';', Qt::SkipEmptyParts)) {
            const QString t = p.trimmed();
            // "*.*" would demand a dot in the name, while "*" also matches names without one.
            // fileDialog relies on this form too: it recognises the all-files filter by its ending
            // "(*)".
            patterns << (t == "*.*" ? QStringLiteral("*") : t);
        }
        QString d = qs(desc);
        // The description usually repeats its pattern in parentheses; Qt reads the patterns from there.
        const qsizetype open = d.lastIndexOf('(');
        // With open > 0, a description that is nothing but a parenthesis keeps its text instead of
        // becoming empty.
        if (open > 0 && d.endsWith(')')) d = d.left(open).trimmed();
        out << d + " (" + patterns.join(' ') + ")";
    }
    return out.join(";;");
}

QtUiHost::QtUiHost() : gridFont_(QApplication::font()) {}

MsgAnswer QtUiHost::messageBox(std::string_view text, MsgButtons buttons, MsgAnswer defaultButton,
                               std::string_view title) {
    if (beforeDialog_) beforeDialog_();
    QString t = qs(text);
    // The cut comes before the columns are aligned, so the padding does not count towards the
    // limit.
    if (t.size() > kMaxMessageChars) t = t.left(kMaxMessageChars) + QStringLiteral("...");
    QMessageBox box(parent_);
    box.setWindowTitle(qs(title));
    // Tab-separated columns (the command line help, a selection's cells) line up in a fixed-pitch
    // font; the message's other characters stay as they are.
    const bool columns = t.contains(QChar('\t'));
    box.setText(columns ? alignTabColumns(t) : t);
    // Plain text keeps Qt from guessing the format and rendering markup characters in a message as
    // rich text.
    box.setTextFormat(Qt::PlainText);
    if (columns)
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            label->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    switch (buttons) {
        case MsgButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MsgButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MsgButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
    }
    // button() returns null when the requested default is not among the buttons just set; Qt then
    // picks the default itself.
    if (QAbstractButton* b = box.button(toQt(defaultButton)))
        box.setDefaultButton(static_cast<QPushButton*>(b));
    const int r = box.exec();
    switch (r) {
        case QMessageBox::Yes:
            return MsgAnswer::Yes;
        case QMessageBox::No:
            return MsgAnswer::No;
        case QMessageBox::Cancel:
            return MsgAnswer::Cancel;
        case QMessageBox::Ok:
            return MsgAnswer::Ok;
        default:  // closed by the window's close box: the answer that does nothing
            return buttons == MsgButtons::YesNo      ? MsgAnswer::No
                   : buttons == MsgButtons::OkCancel ? MsgAnswer::Cancel
                                                     : MsgAnswer::Ok;
    }
}

// Cancelling and confirming an empty field both return an empty string, so the caller cannot tell
// them apart.
std::string QtUiHost::inputBox(std::string_view prompt, std::string_view title, std::string_view initial) {
    if (beforeDialog_) beforeDialog_();
    bool ok = false;
    const QString r =
        QInputDialog::getText(parent_, qs(title), qs(prompt), QLineEdit::Normal, qs(initial), &ok);
    return ok ? r.toStdString() : std::string();
}

std::optional<std::string> QtUiHost::fileDialog(const FileDialogRequest& request) {
    if (beforeDialog_) beforeDialog_();
    QFileDialog dialog(parent_, qs(request.title));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(qtFileFilter(request.filter));
    if (!request.defaultExt.empty()) dialog.setDefaultSuffix(qs(request.defaultExt));
    // A start folder that does not exist is ignored and the dialog keeps its own directory. The
    // folder is set before the file name so that a bare name is taken relative to it.
    if (!request.startFolder.empty() && QFileInfo(qs(request.startFolder)).isDir())
        dialog.setDirectory(qs(request.startFolder));
    if (!request.fileName.empty()) dialog.selectFile(qs(request.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    QString chosen = dialog.selectedFiles().first();
    // A proposed name such as "Installed view - Local - v6.1.7601" already has a suffix in Qt's
    // eyes, so the default one would not be added; under a filter of that type it belongs there.
    if (request.save && !request.defaultExt.empty() &&
        !dialog.selectedNameFilter().endsWith(QStringLiteral("(*)"))) {
        const QString ext = qs(request.defaultExt);
        // For "v6.1.7601" suffix() yields "7601", which differs from "txt", so ".txt" is appended;
        // "LOG.TXT" stays as it is because case is ignored. The default extension has to come
        // without its dot, as suffix() has none and one is added here.
        if (QFileInfo(chosen).suffix().compare(ext, Qt::CaseInsensitive) != 0) chosen += '.' + ext;
    }
    return chosen.toStdString();
}

std::string QtUiHost::clipboardText() {
    return QGuiApplication::clipboard()->text().toStdString();
}

void QtUiHost::setClipboardText(std::string_view text) {
    QClipboard* c = QGuiApplication::clipboard();
    c->clear();
    c->setText(qs(text));
}

// Qt keeps override cursors on a stack. Ignoring a repeated value means at most one is pushed here
// and each restore matches it; calls are not counted, so a single false ends the wait cursor after
// several trues.
void QtUiHost::setWaitCursor(bool on) {
    if (on == waitCursor_) return;
    waitCursor_ = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void QtUiHost::showStatus(std::string_view text) {
    if (statusSink_) statusSink_(qs(text));
}

void QtUiHost::yield() {
    // The windows show the core's state while the user's events run, and again after them.
    if (afterYield_) afterYield_();
    // User commands can run inside this call, so a caller must expect state it read before
    // yielding to have changed afterwards.
    QCoreApplication::processEvents();
    if (afterYield_) afterYield_();
}

// A file goes to the desktop's default application for its type, started from its desktop entry;
// false when the desktop has none (a launcher such as xdg-open would start all the same and say
// nothing about the file being opened).
bool QtUiHost::openWithDesktop(std::string_view urlOrPath) {
    const QString s = qs(urlOrPath);
    const QFileInfo file(s);
    if (file.exists()) {
        // The absolute path keeps the argument valid whatever working directory the started
        // program uses.
        const std::string path = file.absoluteFilePath().toStdString();
        const auto app = defaultAppFor(mimeTypeOfName(file.fileName().toStdString(), file.isDir()));
        if (!app) return false;
        const auto argv = desktopExecArgv(app->exec, *app, path);
        if (!argv) return false;
        SpawnRequest open;
        open.argv = *argv;
        // True means that the program started, not that it managed to open the file.
        return spawnProgram(open).started;
    }
    // Text that names no existing file or folder is treated as a URL and left to Qt's handler.
    const QUrl url(s);
    return url.isValid() && QDesktopServices::openUrl(url);
}

// The width the grid needs to show the text whole: as drawn, with the cell's margins.
int QtUiHost::textWidthTwips(std::string_view text) {
    // Measures the text in the form the cell shows, not the raw value. At 96 dpi, 100 pixels
    // including the padding give 1500 twips.
    const int px =
        QFontMetrics(gridFont_).horizontalAdvance(shownCellText(text)) + cellPaddingPixels(nullptr);
    return px * twipsPerPixelX();
}

int QtUiHost::twipsPerPixelX() {
    QScreen* s = QGuiApplication::primaryScreen();
    return twipsPerPixel(s ? s->logicalDotsPerInchX() : 96);
}

int QtUiHost::twipsPerPixelY() {
    QScreen* s = QGuiApplication::primaryScreen();
    return twipsPerPixel(s ? s->logicalDotsPerInchY() : 96);
}

void QtUiHost::showModal(ModalDialog& dialog) {
    if (beforeDialog_) beforeDialog_();
    // The dialog's dynamic type selects the widget. The window lives on the stack and exec()
    // blocks, so it is gone before the caller's dialog object can be.
    if (auto* editor = dynamic_cast<VwCustom*>(&dialog)) {
        VwCustomWidget window(*editor, twipsPerPixelX(), parent_);
        window.exec();
    }
}

}  // namespace qorda
