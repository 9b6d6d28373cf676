#include "platform/scripted_ui_host.h"

#include "platform/text/text_helpers.h"

namespace qorda {

MsgAnswer ScriptedUiHost::messageBox(std::string_view text, MsgButtons buttons, MsgAnswer defaultButton,
                                     std::string_view title) {
    shown_.push_back({Shown::Message, std::string(title), std::string(text)});
    if (echo_) *echo_ << oneLine(text) << '\n';
    if (answers_.empty()) return defaultButton;
    MsgAnswer a = answers_.front();
    answers_.pop_front();
    // An answer the box has no button for counts as its default.
    bool fits = (buttons == MsgButtons::Ok && a == MsgAnswer::Ok) ||
                (buttons == MsgButtons::YesNo && (a == MsgAnswer::Yes || a == MsgAnswer::No)) ||
                (buttons == MsgButtons::OkCancel && (a == MsgAnswer::Ok || a == MsgAnswer::Cancel));
    return fits ? a : defaultButton;
}

void ScriptedUiHost::tellFacts(const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        shown_.push_back({Shown::Facts, std::string(kProgramTitle), line});
        if (echo_) *echo_ << oneLine(line) << '\n';
    }
}

std::string ScriptedUiHost::inputBox(std::string_view prompt, std::string_view title, std::string_view) {
    shown_.push_back({Shown::Input, std::string(title), std::string(prompt)});
    if (inputs_.empty()) return {};
    std::string a = inputs_.front();
    inputs_.pop_front();
    return a;
}

std::optional<std::string> ScriptedUiHost::fileDialog(const FileDialogRequest& request) {
    shown_.push_back({Shown::FileDialog, request.title, request.fileName});
    fileRequests_.push_back(request);
    if (files_.empty()) return std::nullopt;
    auto a = files_.front();
    files_.pop_front();
    return a;
}

void ScriptedUiHost::yield() {
    ++yieldCount_;
    if (yieldActions_.empty()) return;
    auto action = std::move(yieldActions_.front());
    yieldActions_.pop_front();
    if (action) action();
}

bool ScriptedUiHost::openWithDesktop(std::string_view urlOrPath) {
    opened_.emplace_back(urlOrPath);
    return openSucceeds_;
}

SpawnResult ScriptedUiHost::startProgram(const SpawnRequest& request) {
    started_.push_back(request);
    if (runPrograms_) {
        SpawnResult r = UiHost::startProgram(request);
        if (r.started) startedPids_.push_back(r.pid);
        return r;
    }
    SpawnResult r;
    r.started = true;
    return r;
}

FileManagerAnswer ScriptedUiHost::fileManager(FileManagerMethod method,
                                              const std::vector<std::string>& uris) {
    fileManagerCalls_.emplace_back(method, uris);
    if (runPrograms_) return UiHost::fileManager(method, uris);
    if (fileManagerAnswers_.empty()) return {true, ""};
    FileManagerAnswer a = fileManagerAnswers_.front();
    fileManagerAnswers_.pop_front();
    return a;
}

int ScriptedUiHost::textWidthTwips(std::string_view text) {
    return static_cast<int>(utf8Length(text)) * charWidthTwips_;
}

std::vector<std::string> ScriptedUiHost::messages() const {
    std::vector<std::string> r;
    for (const auto& s : shown_)
        if (s.kind == Shown::Message) r.push_back(s.text);
    return r;
}

std::vector<std::string> ScriptedUiHost::facts() const {
    std::vector<std::string> r;
    for (const auto& s : shown_)
        if (s.kind == Shown::Facts) r.push_back(s.text);
    return r;
}

std::string oneLine(std::string_view text) {
    std::string r;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' || text[i] == '\r')
            r += "\\n";
        else
            r += text[i];
    }
    return r;
}

void ScriptedUiHost::showModal(ModalDialog& dialog) {
    ++dialogsShown_;
    if (dialogActions_.empty()) return;
    auto act = std::move(dialogActions_.front());
    dialogActions_.pop_front();
    act(dialog);
}

}  // namespace qorda
