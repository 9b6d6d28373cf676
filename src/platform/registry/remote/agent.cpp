#include "platform/registry/remote/agent.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/process/write_all.h"
#include "platform/registry/computers.h"
#include "platform/registry/location.h"
#include "platform/registry/remote/messages.h"
#include "platform/text/text_helpers.h"

namespace qorda::remote {
namespace fs = std::filesystem;
namespace {

std::shared_ptr<Computer> openForAgent(const std::string& location) {
    // The session keeps the one computer it serves, so nothing else is worth caching.
    if (location.empty()) return Computers().named("");
    const LocationSetting s = parseLocationSetting(location, fs::current_path().string());
    return openLocation(s.folder, s.user);
}

// Whether folder is base or lies below it, both taken as the file system resolves them.
bool within(const std::string& folder, const std::string& base) {
    std::error_code ec;
    const fs::path f = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    const fs::path b = fs::weakly_canonical(base, ec);
    if (ec) return false;
    std::string fs_ = f.string(), bs = b.string();
    while (fs_.size() > 1 && fs_.back() == '/') fs_.pop_back();
    while (bs.size() > 1 && bs.back() == '/') bs.pop_back();
    return bs == "/" || fs_ == bs || fs_.rfind(bs + "/", 0) == 0;
}

}  // namespace

AgentSession::AgentSession(std::string fixedLocation, Opener opener)
    : fixed_(std::move(fixedLocation)), opener_(opener ? std::move(opener) : Opener(openForAgent)) {}

std::string AgentSession::refuse(const std::string& text) {
    finished_ = true;
    return encodeRefused(text);
}

std::string AgentSession::greet(std::string_view payload) {
    auto hello = decodeHello(payload);
    if (!hello) return refuse("qorda-cli --agent expected a greeting of its protocol first");
    if (hello->version != kProtocolVersion)
        return refuse("qorda-cli --agent speaks protocol version " + std::to_string(kProtocolVersion) +
                      ", the program that called it version " + std::to_string(hello->version) +
                      "; install the same release on both computers");
    std::string location = hello->location;
    const std::string folder = parseLocationSetting(location).folder;
    if (startsWithNoCase(folder, "ssh://"))
        return refuse("qorda-cli --agent does not reach further computers (" + location + ")");
    if (!fixed_.empty()) {
        if (location.empty())
            location = fixed_;
        else if (!within(folder, parseLocationSetting(fixed_, fs::current_path().string()).folder))
            return refuse("this agent serves only " + fixed_ + " and the folders below it, not " + location);
    }
    computer_ = opener_(location);
    Welcome w;
    w.reachable = computer_ && computer_->reachable();
    w.reason = computer_ ? computer_->reason() : "no computer";
    w.location = computer_ ? computer_->location() : location;
    return encodeWelcome(w);
}

std::string AgentSession::answer(std::string_view payload) {
    if (finished_) return {};
    if (!computer_) return greet(payload);
    const auto kind = kindOf(payload);
    if (kind == Kind::Notes) {
        if (payload.size() != 1) return refuse("a request of a wrong shape");
        return encodeTexts(computer_->notes());
    }
    auto q = decodeKeyRequest(payload);
    if (!q) return refuse("a request that is not one of the registry operations");
    if (!computer_->reachable()) {
        // The same answers as an unreachable local computer gives.
        if (q->kind == Kind::Subkeys) return encodeTexts({});
        if (q->kind == Kind::OpenKey || q->kind == Kind::CreateKey)
            return encodeKey({kErrorPathNotFound, false, {}});
        return encodeStatus(kErrorPathNotFound);
    }
    switch (q->kind) {
        case Kind::OpenKey: {
            auto key = computer_->openKey(q->root, q->path);
            if (!key) return encodeKey({kErrorFileNotFound, false, {}});
            return encodeKey({kErrorSuccess, key->writable(), key->values()});
        }
        case Kind::CreateKey: {
            std::unique_ptr<RegistryKey> key;
            const int status = computer_->createKey(q->root, q->path, key);
            if (status != kErrorSuccess || !key) return encodeKey({static_cast<uint32_t>(status), false, {}});
            return encodeKey({kErrorSuccess, key->writable(), key->values()});
        }
        case Kind::Subkeys: {
            auto key = computer_->openKey(q->root, q->path);
            return encodeTexts(key ? key->subkeyNames() : std::vector<std::string>{});
        }
        case Kind::SetValue:
        case Kind::DeleteValue: {
            auto key = computer_->openKey(q->root, q->path);
            if (!key) return encodeStatus(kErrorFileNotFound);
            const int status =
                q->kind == Kind::SetValue ? key->setValue(q->value) : key->deleteValue(q->value.name);
            return encodeStatus(static_cast<uint32_t>(status));
        }
        default:
            return refuse("a request that is not one of the registry operations");
    }
}

int runAgent(int in, int out, const std::string& fixedLocation) {
    AgentSession session(fixedLocation);
    FrameReader reader;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return 0;
        reader.feed(std::string_view(buffer, static_cast<size_t>(got)));
        while (auto payload = reader.next()) {
            if (!writeAll(out, session.answer(*payload))) return 1;
            if (session.finished()) return 1;
        }
        if (!reader.error().empty()) {
            writeAll(out, encodeRefused("qorda-cli --agent received " + reader.error()));
            return 1;
        }
    }
}

}  // namespace qorda::remote
