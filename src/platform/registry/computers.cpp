#include "platform/registry/computers.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/files/program_data.h"
#include "platform/ini/ini_file.h"
#include "platform/registry/location.h"
#include "platform/registry/mounted_computer.h"
#include "platform/registry/read_only_computer.h"
#include "platform/registry/remote/remote_computer.h"
#include "platform/registry/remote/ssh_config.h"
#include "platform/registry/remote/ssh_target.h"
#include "platform/text/text_helpers.h"

namespace qorda {
namespace fs = std::filesystem;

namespace {

std::string envText(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// An XDG base folder: the variable when it holds an absolute path, else the default below home.
std::string xdgFolder(const char* variable, const char* fallback) {
    std::string v = envText(variable);
    if (!v.empty() && v[0] == '/') return v;
    return (fs::path(homeFolder()) / fallback).string();
}

// A computer reached over ssh: its agent is asked for the location after the host, with the
// profile of ";User=" when one is set.
std::shared_ptr<Computer> openOverSsh(std::string_view name, const LocationSetting& setting) {
    std::string problem;
    auto target = remote::parseSshLocation(setting.folder, problem);
    const std::string shown = name.empty() ? setting.folder : std::string(name);
    if (!target)
        return std::make_shared<UnreachableComputer>(setting.folder,
                                                     "Cannot reach " + shown + ": " + problem);
    std::string requested = target->location;
    if (!setting.user.empty()) requested += ";User=" + setting.user;
    return std::make_shared<remote::RemoteComputer>(shown + " (" + setting.folder + ")", setting.folder,
                                                    remote::sshCommand(*target, envText("QORDA_SSH_CONFIG")),
                                                    requested, remote::remoteTimeout());
}

std::shared_ptr<Computer> openSetting(std::string_view name, const LocationSetting& setting) {
    auto computer = startsWithNoCase(setting.folder, "ssh://") ? openOverSsh(name, setting)
                                                               : openLocation(setting.folder, setting.user);
    if (setting.readOnly) return std::make_shared<ReadOnlyComputer>(std::move(computer));
    return computer;
}

// Takes trailing ";ReadOnly" settings (letter case ignored) off part; true when there was one.
bool takeReadOnly(std::string_view& part) {
    bool found = false;
    for (;;) {
        const size_t semi = part.rfind(';');
        if (semi == std::string_view::npos || !equalsNoCase(trimBlanks(part.substr(semi + 1)), "ReadOnly"))
            return found;
        part = trimBlanks(part.substr(0, semi));
        found = true;
    }
}

std::string computersFileFolder() {
    return fs::path(computersFilePath()).parent_path().string();
}

std::shared_ptr<Computer> findRemote(std::string_view machine) {
    if (auto setting = computerSetting(machine)) return openSetting(machine, *setting);
    // A host of the user's ssh configuration is a computer too: its agent's own registry.
    for (const auto& host : remote::sshConfigHosts(remote::sshConfigPath()))
        if (equalsNoCase(host, machine)) return openSetting(machine, {"ssh://" + host, {}});
    return std::make_shared<UnreachableComputer>(
        std::string(machine), "The computer " + std::string(machine) +
                                  " is not listed in the [Computers] section of " + computersFilePath());
}

}  // namespace

std::shared_ptr<Computer> Computers::findLocal() const {
    if (localLocation_)
        return openSetting("", parseLocationSetting(*localLocation_, fs::current_path().string()));
    if (std::string env = envText("QORDA_REGISTRY"); !env.empty())
        return openSetting("", parseLocationSetting(env, fs::current_path().string()));
    if (std::string local = ReadIniValue(computersFilePath(), "Computers", "Local"); !local.empty())
        return openSetting("", parseLocationSetting(local, computersFileFolder()));

    std::string prefix = envText("WINEPREFIX");
    if (prefix.empty()) prefix = (fs::path(homeFolder()) / ".wine").string();
    std::error_code ec;
    if (fs::is_regular_file(fs::path(prefix) / "system.reg", ec)) return openLocation(prefix);

    const std::string folder = (fs::path(ownDataFolder()) / "registry").string();
    std::string demo = programDataFolder("demo");
    if (demo.empty()) demo = programDataCandidates("demo").front();
    if (std::string problem = createDefaultRegistry(folder, demo); !problem.empty())
        return std::make_shared<UnreachableComputer>(folder, problem);
    return openLocation(folder);
}

std::shared_ptr<Computer> Computers::named(std::string_view machine) {
    if (auto it = computers_.find(machine); it != computers_.end()) return it->second;
    auto computer = machine.empty() ? findLocal() : findRemote(machine);
    if (allReadOnly_ && !openedReadOnly(*computer))
        computer = std::make_shared<ReadOnlyComputer>(std::move(computer));
    computers_.emplace(std::string(machine), computer);
    return computer;
}

std::vector<std::pair<std::string, std::shared_ptr<Computer>>> Computers::opened() const {
    return {computers_.begin(), computers_.end()};
}

void Computers::setLocalRegistryLocation(std::string location) {
    if (location.empty())
        localLocation_.reset();
    else
        localLocation_ = std::move(location);
    computers_.erase("");
}

void Computers::setAllReadOnly(bool readOnly) {
    allReadOnly_ = readOnly;
    computers_.clear();
}

bool Computers::shownReadOnly(std::string_view machine) const {
    if (allReadOnly_) return true;
    const auto it = computers_.find(machine);
    return it != computers_.end() && openedReadOnly(*it->second);
}

std::optional<LocationSetting> computerSetting(std::string_view machine) {
    // Windows takes a computer name with or without the two backslashes before it.
    std::string_view name = machine;
    while (!name.empty() && name.front() == '\\') name.remove_prefix(1);
    if (name.empty()) return std::nullopt;
    const std::string location = ReadIniValue(computersFilePath(), "Computers", name);
    if (location.empty()) return std::nullopt;
    return parseLocationSetting(location, computersFileFolder());
}

std::string homeFolder() {
    std::string home = envText("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string ownDataFolder() {
    return (fs::path(xdgFolder("XDG_DATA_HOME", ".local/share")) / "qorda").string();
}

std::string computersFilePath() {
    return (fs::path(xdgFolder("XDG_CONFIG_HOME", ".config")) / "qorda" / "computers.ini").string();
}

std::string shareFolder(std::string_view server, std::string_view share) {
    if (server.empty() || share.empty()) return {};
    const std::string key = "\\\\" + std::string(server) + "\\" + std::string(share);
    const std::string folder = ReadIniValue(computersFilePath(), "Shares", key);
    if (folder.empty()) return {};
    return parseLocationSetting(folder, computersFileFolder()).folder;
}

std::vector<std::string> computerNames() {
    std::vector<std::string> names;
    const std::string block = ReadIniSection(computersFilePath(), "Computers");
    for (size_t start = 0; start < block.size();) {
        size_t end = block.find('\0', start);
        if (end == std::string::npos) end = block.size();
        std::string key = IniLineKey(std::string_view(block).substr(start, end - start));
        if (!key.empty() && !equalsNoCase(key, "Local")) names.push_back(std::move(key));
        start = end + 1;
    }
    return names;
}

LocationSetting parseLocationSetting(std::string_view text, const std::string& base) {
    LocationSetting s;
    text = trimBlanks(text);
    s.readOnly = takeReadOnly(text);
    constexpr std::string_view kUser = ";User=";
    // The last ";User=" starts the setting, so a folder name may itself hold one.
    size_t last = std::string_view::npos;
    for (size_t at = findNoCase(text, kUser); at != std::string_view::npos;
         at = findNoCase(text, kUser, at + 1))
        last = at;
    if (last != std::string_view::npos) {
        std::string_view user = trimBlanks(text.substr(last + kUser.size()));
        text = trimBlanks(text.substr(0, last));
        // ";ReadOnly" may stand before ";User=" as well as after it.
        if (takeReadOnly(user)) s.readOnly = true;
        if (takeReadOnly(text)) s.readOnly = true;
        s.user = std::string(user);
    }
    std::string folder(text);
    if (startsWithNoCase(folder, "ssh://")) {
        s.folder = folder;
    } else if (folder == "~" || folder.rfind("~/", 0) == 0) {
        s.folder = homeFolder() + folder.substr(1);
    } else if (!folder.empty() && folder[0] != '/' && !base.empty()) {
        s.folder = (fs::path(base) / folder).lexically_normal().string();
    } else {
        s.folder = folder;
    }
    return s;
}

std::string createDefaultRegistry(const std::string& folder, const std::string& demoFolder) {
    std::error_code ec;
    const fs::path target(folder);
    if (fs::is_regular_file(target / "system.reg", ec)) return {};
    const fs::path demo(demoFolder);
    if (!fs::is_regular_file(demo / "system.reg", ec))
        return "The demo registry " + (demo / "system.reg").string() + " is missing, so " + folder +
               " cannot be created";
    fs::create_directories(target, ec);
    if (ec) return "Cannot create " + folder + ": " + ec.message();
    fs::permissions(target, fs::perms::owner_all, fs::perm_options::replace, ec);
    // system.reg goes last: its presence is what marks the folder as complete.
    for (const char* name : {"user.reg", "userdef.reg", "system.reg"}) {
        const fs::path from = demo / name;
        if (!fs::is_regular_file(from, ec)) continue;
        const fs::path temp = target / ("." + std::string(name) + ".new-" + std::to_string(getpid()));
        fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
        if (!ec)
            fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                            ec);
        if (!ec) fs::rename(temp, target / name, ec);
        if (ec) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            return "Cannot create " + (target / name).string() + ": " + ec.message();
        }
    }
    return {};
}

}  // namespace qorda
