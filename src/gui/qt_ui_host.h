// The UI host of the desktop program: real message boxes, input and file dialogs, the clipboard,
// the wait cursor, and one pass of pending events at each of the core's yield points.
#pragma once

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/ui_host.h"

namespace qorda {

// "Desc (*.x)|*.x|All files (*.*)|*.*" in Qt's form "Desc (*.x);;All files (*)": each description
// with the pattern of its pair in parentheses, the pattern "*.*" read as every file, as on Windows.
QString qtFileFilter(const std::string& pipeFilter);

// The lines of a text with every tab replaced by the blanks up to its column's start: each
// column as wide as its widest field plus two blanks, so that in a fixed-pitch font the columns
// line up. Line ends of any kind become line feeds.
QString alignTabColumns(const QString& text);

// Message texts longer than this are cut for display: a box with a megabyte of text would take
// minutes to lay out.
inline constexpr int kMaxMessageChars = 4000;

class QtUiHost : public UiHost {
  public:
    QtUiHost();

    // The owner of the dialogs (the main window once it exists).
    void setDialogParent(QWidget* parent) { parent_ = parent; }
    // Runs before every dialog comes up.
    void setBeforeDialog(std::function<void()> f) { beforeDialog_ = std::move(f); }
    // Runs around every yield(): the main window mirrors the core's state there.
    void setAfterYield(std::function<void()> f) { afterYield_ = std::move(f); }
    // Where status notes go (the main window's status bar).
    void setStatusSink(std::function<void(const QString&)> f) { statusSink_ = std::move(f); }
    // The font of the grids, which text widths are measured in.
    void setGridFont(const QFont& font) { gridFont_ = font; }
    const QFont& gridFont() const { return gridFont_; }

    MsgAnswer messageBox(std::string_view text, MsgButtons buttons, MsgAnswer defaultButton,
                         std::string_view title) override;
    std::string inputBox(std::string_view prompt, std::string_view title, std::string_view initial) override;
    std::optional<std::string> fileDialog(const FileDialogRequest& request) override;
    std::string clipboardText() override;
    void setClipboardText(std::string_view text) override;
    void setWaitCursor(bool on) override;
    void yield() override;
    void showStatus(std::string_view text) override;
    bool openWithDesktop(std::string_view urlOrPath) override;
    int textWidthTwips(std::string_view text) override;
    void showModal(ModalDialog& dialog) override;
    int twipsPerPixelX() override;
    int twipsPerPixelY() override;

  private:
    QPointer<QWidget> parent_;
    std::function<void()> beforeDialog_;
    std::function<void()> afterYield_;
    std::function<void(const QString&)> statusSink_;
    QFont gridFont_;
    bool waitCursor_ = false;
};

}  // namespace qorda
