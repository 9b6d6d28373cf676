// The program's computers, by name, cached for the program's run so that their stores keep
// their parsed files between calls.
//
// The local computer (name "") is, in this order: the location in $QORDA_REGISTRY; the Local
// entry of the computers file; the Wine prefix in $WINEPREFIX (or ~/.wine when WINEPREFIX is not
// set) when it holds system.reg; else the per-user default registry
// $XDG_DATA_HOME/qorda/registry (default ~/.local/share), created on first use from the demo
// registry that ships with the program. setLocalRegistryLocation() overrides all of them.
//
// Other computers are entries of the computers file $XDG_CONFIG_HOME/qorda/computers.ini
// (default ~/.config), section [Computers], one "name=location" line each:
//
//   [Computers]
//   Local=~/.wine-office
//   lab-pc=/mnt/lab-pc
//   lab-pc-bob=/mnt/lab-pc;User=bob
//   evidence=/cases/417/hives
//
// UNC paths (\\server\share\...) in registry data are files here only where the same file says
// where a share is, in section [Shares], one "\\server\share=folder" line each:
//
//   [Shares]
//   \\build-srv\cd_image=/mnt/build-srv/cd_image
//
// A location or share folder is an absolute path, "~/..." below the home folder, or a path
// relative to the computers file's folder. ";User=name" after a location (letter case ignored)
// names the user profile of an installation root that is HKEY_CURRENT_USER; ";ReadOnly" opens
// the computer read-only (read_only_computer.h), as --read-only opens every computer. An unknown name, a
// location that holds no registry, and a registry file that cannot be read each give an
// unreachable computer whose reason() says why.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry/computer.h"
#include "platform/text/text_helpers.h"

namespace qorda {

// The computers one program run has found, by name, with the settings that choose them: the
// local registry's location and the all-read-only switch. The application context owns one
// (the agent and qorda-cli their own); everything that reaches a registry is handed it.
class Computers {
  public:
    // The computer of that name (letter case ignored); never null.
    std::shared_ptr<Computer> named(std::string_view machine);
    // The computers found so far (named), in name order.
    std::vector<std::pair<std::string, std::shared_ptr<Computer>>> opened() const;

    // Uses this location for the local computer from now on ("" goes back to the search above),
    // and forgets the cached local computer.
    void setLocalRegistryLocation(std::string location);
    // Opens every computer read-only from now on (--read-only), or no longer; forgets the cached
    // computers.
    void setAllReadOnly(bool readOnly);
    bool allReadOnly() const { return allReadOnly_; }
    // True when the computer of that name is shown read-only: every computer under --read-only,
    // else one opened so far whose location is marked ";ReadOnly". Opens nothing.
    bool shownReadOnly(std::string_view machine) const;
    // Forgets every cached computer; the next call finds and reads them afresh.
    void forget() { computers_.clear(); }

  private:
    std::shared_ptr<Computer> findLocal() const;

    std::map<std::string, std::shared_ptr<Computer>, LessNoCase> computers_;
    std::optional<std::string> localLocation_;
    bool allReadOnly_ = false;
};

std::string computersFilePath();
// The user's home folder: $HOME, else the account's, else "/".
std::string homeFolder();
// The program's own per-user data folder, $XDG_DATA_HOME/qorda (default ~/.local/share/qorda):
// the default registry and the program's own settings live there.
std::string ownDataFolder();
// The folder that the [Shares] section gives for \\server\share (letter case ignored); "" when
// it names none.
std::string shareFolder(std::string_view server, std::string_view share);
// The names of the computers file's [Computers] section, in file order, Local left out.
std::vector<std::string> computerNames();

// A location text split into its folder and its ";User=" setting, with "~/" expanded and a
// relative folder taken relative to base.
struct LocationSetting {
    std::string folder;
    std::string user;
    bool readOnly = false;  // ";ReadOnly", before or after ";User="
};
LocationSetting parseLocationSetting(std::string_view text, const std::string& base = {});
// The location the computers file gives for a computer name (letter case ignored, leading "\\"
// allowed), relative folders resolved; nothing when the file does not list it.
std::optional<LocationSetting> computerSetting(std::string_view machine);

// Creates the default registry in folder from the demo registry files of demoFolder (system.reg,
// user.reg, userdef.reg) unless folder already holds a system.reg. "" when the folder is ready,
// else what went wrong.
std::string createDefaultRegistry(const std::string& folder, const std::string& demoFolder);

}  // namespace qorda
