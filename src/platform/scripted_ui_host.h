// The UI host of tests and of qorda-cli: answers come from queues (or the default button), every
// text shown is recorded, and queued actions run at yield() (how a test presses Esc mid-fill).
#pragma once

#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui_host.h"

namespace qorda {

class ScriptedUiHost : public UiHost {
  public:
    struct Shown {
        enum Kind { Message, Input, FileDialog, Facts } kind;
        std::string title;
        std::string text;
    };

    // What the user will do, one entry used per request, in order. Without one a message box
    // takes its default button, an input box gives "", a file dialog is cancelled (nullopt),
    // a yield does nothing, a modal dialog is cancelled and a file manager call succeeds.
    void queueAnswer(MsgAnswer answer) { answers_.push_back(answer); }
    void queueInput(std::string text) { inputs_.push_back(std::move(text)); }
    void queueFile(std::optional<std::string> path) { files_.push_back(std::move(path)); }
    void onYield(std::function<void()> action) { yieldActions_.push_back(std::move(action)); }
    void onDialog(std::function<void(ModalDialog&)> action) { dialogActions_.push_back(std::move(action)); }
    void queueFileManagerAnswer(FileManagerAnswer answer) {
        fileManagerAnswers_.push_back(std::move(answer));
    }
    void dropQueuedInputs() { inputs_.clear(); }

    // Program starts and file manager calls reach the real ones only with runPrograms; otherwise
    // a start succeeds without a process and a call takes the next queued answer.
    void setRunPrograms(bool run) { runPrograms_ = run; }
    // What openWithDesktop answers (it never opens anything).
    void setOpenSucceeds(bool succeeds) { openSucceeds_ = succeeds; }
    // The width of one character, a fixed-pitch stand-in for the grid font.
    void setCharWidthTwips(int twips) { charWidthTwips_ = twips; }
    // When set, message texts and facts are written there, one per line.
    void setEcho(std::ostream* out) { echo_ = out; }

    // What happened so far.
    const std::vector<Shown>& shown() const { return shown_; }  // every message, prompt and dialog title
    const std::vector<FileDialogRequest>& fileRequests() const { return fileRequests_; }
    const std::vector<std::string>& opened() const { return opened_; }  // every openWithDesktop argument
    const std::vector<SpawnRequest>& started() const { return started_; }
    const std::vector<pid_t>& startedPids() const {
        return startedPids_;
    }  // the processes runPrograms started
    using FileManagerCall = std::pair<FileManagerMethod, std::vector<std::string>>;
    const std::vector<FileManagerCall>& fileManagerCalls() const { return fileManagerCalls_; }
    const std::vector<std::string>& statusNotes() const { return statusNotes_; }  // every showStatus text
    int yieldCount() const { return yieldCount_; }
    int dialogsShown() const { return dialogsShown_; }
    const std::string& clipboard() const { return clipboard_; }
    // The texts of the message boxes shown so far.
    std::vector<std::string> messages() const;
    // The facts told so far (tellFacts), one line each.
    std::vector<std::string> facts() const;

    // Start a record anew, for a test that checks one step of several.
    void forgetShown() { shown_.clear(); }
    void forgetStarted() { started_.clear(); }
    void forgetYields() { yieldCount_ = 0; }

    MsgAnswer messageBox(std::string_view text, MsgButtons buttons, MsgAnswer defaultButton,
                         std::string_view title) override;
    void tellFacts(const std::vector<std::string>& lines) override;
    void showStatus(std::string_view text) override { statusNotes_.emplace_back(text); }
    std::string inputBox(std::string_view prompt, std::string_view title, std::string_view initial) override;
    std::optional<std::string> fileDialog(const FileDialogRequest& request) override;
    std::string clipboardText() override { return clipboard_; }
    void setClipboardText(std::string_view text) override { clipboard_ = text; }
    void setWaitCursor(bool) override {}
    void yield() override;
    bool openWithDesktop(std::string_view urlOrPath) override;
    SpawnResult startProgram(const SpawnRequest& request) override;
    FileManagerAnswer fileManager(FileManagerMethod method, const std::vector<std::string>& uris) override;
    int textWidthTwips(std::string_view text) override;
    void showModal(ModalDialog& dialog) override;

  private:
    std::deque<MsgAnswer> answers_;
    std::deque<std::string> inputs_;
    std::deque<std::optional<std::string>> files_;
    std::deque<std::function<void()>> yieldActions_;
    std::deque<std::function<void(ModalDialog&)>> dialogActions_;
    std::deque<FileManagerAnswer> fileManagerAnswers_;
    bool runPrograms_ = false;
    bool openSucceeds_ = false;
    int charWidthTwips_ = 90;
    std::ostream* echo_ = nullptr;

    std::vector<Shown> shown_;
    std::vector<FileDialogRequest> fileRequests_;
    std::vector<std::string> opened_;
    std::vector<SpawnRequest> started_;
    std::vector<pid_t> startedPids_;
    std::vector<FileManagerCall> fileManagerCalls_;
    std::vector<std::string> statusNotes_;
    std::string clipboard_;
    int yieldCount_ = 0;
    int dialogsShown_ = 0;
};

// A message text on one line, its line breaks written as the two characters \n.
std::string oneLine(std::string_view text);

}  // namespace qorda
