// What the view editor offers in its combo boxes, gathered from the local computer's registry:
// the registry editor's favorites, the folders of recently used files, the value paths found
// under a base key; and the file property names a folder view can show.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qorda {

class Computers;

inline constexpr std::string_view kFavoritesKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Applets\\Regedit\\Favorites";
inline constexpr std::string_view kOwnFavoriteName = "Gridlane base key";
// The recent-file keys of the common file dialogs, below this key, read in this order.
inline constexpr std::string_view kComDlgKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32";
const std::vector<std::string>& recentFileKeys();

// Limits of one opening of the editor.
inline constexpr int kMaxFavorites = 200;
inline constexpr int kMaxMruValues = 999;
inline constexpr size_t kMaxRecentFolders = 9000;
inline constexpr size_t kMaxGatheredValues = 2400;
inline constexpr int kMaxValuesPerKey = 400, kMaxSubkeysPerKey = 400;

// The favorites under HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT as key paths ("SOFTWARE\A",
// "Software\Classes\CLSID"), in the favorites' order; others are not offered.
std::vector<std::string> regeditFavorites(Computers& computers);

// A two-byte text (UTF-16LE bytes, one character per byte) as text, its two zero-ended parts
// swapped and joined by "\": a recently visited entry "notepad.exe", "C:\Notes" gives
// "C:\Notes\notepad.exe".
std::string CvtMbAsc(std::string_view bytes);
// Adds the folders of the files one recent-file key names to folders; its new length.
size_t ReadMruFolders(Computers& computers, const std::string& keyPath, std::vector<std::string>& folders);
// The folders of all recent-file keys of the local computer, then of the program's own settings
// (recent_files.h), sorted without regard to case, each once.
std::vector<std::string> recentFolders(Computers& computers);

// Appends the value paths below bas to gathered, depth first; ind is bas relative to the base
// key with a trailing "\" ("" for the base key, whose own values are not gathered).
void EnumAdd(Computers& computers, const std::string& bas, const std::string& ind,
             std::vector<std::string>& gathered);
// The value paths met at least four times below the row keys of baseKey, sorted without regard
// to case.
std::vector<std::string> GatherValueNames(Computers& computers, const std::string& baseKey);

// The file properties a folder view can show, in the order offered.
const std::vector<std::string>& filePropertyNames();

}  // namespace qorda
