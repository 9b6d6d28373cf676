// Why a registry view is empty when the registry it reads lacks the key it lists: a folder of
// hives without SOFTWARE shows an empty Installed view, and only its caption's "v¬.¬" hints why.
#pragma once

#include <string>

namespace qorda {

class Computers;

// "no HKLM\SOFTWARE in /cases/417; it holds SYSTEM, NTUSER.DAT, UsrClass.dat": the first part of
// the key path that is missing on the computer, and, when that is a whole store (the key's first
// component), the registry files its folder does hold. "" when the key exists or the computer
// cannot be read at all (its reason is told otherwise).
std::string missingKeyHint(Computers& computers, const std::string& machine, const std::string& baseKey);

}  // namespace qorda
