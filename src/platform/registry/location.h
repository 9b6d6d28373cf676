// Where a computer's registry comes from: a folder recognised by what it holds.
//
// - a Wine prefix: a folder with system.reg (HKLM), user.reg (HKCU, HKUS\<its SID> and
//   HKUS\<its SID>_Classes) and userdef.reg (HKUS\.DEFAULT); drives from its dosdevices links
//   (else C: is drive_c);
// - an installation root: a folder with Windows/System32/config/SOFTWARE (letter case ignored in
//   every component); HKCU is its only user profile's NTUSER.DAT and UsrClass.dat, or the
//   profile named by the user argument; C: is the folder itself;
// - a folder of hives: files named SOFTWARE, SYSTEM, SAM, SECURITY, DEFAULT, NTUSER.DAT,
//   UsrClass.dat (any case).
// A SYSTEM hive without CurrentControlSet gets one: ControlSet00N of SYSTEM\Select\Current.
#pragma once

#include <memory>
#include <string>

#include "platform/registry/computer.h"

namespace qorda {

enum class LocationKind { None, WinePrefix, InstallationRoot, HiveFolder };

LocationKind locationKind(const std::string& folder);

// The computer for a folder. Unreachable, with a reason naming the file or folder, when the
// folder holds none of the above, when a registry file in it cannot be read, or when user
// names no profile of an installation root.
std::shared_ptr<Computer> openLocation(const std::string& folder, const std::string& user = {});

}  // namespace qorda
