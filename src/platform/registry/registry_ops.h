// The six registry operations every part of the program reads and writes the registry through.
// Each call finds the computer among the program's computers (machine "" is the local one), opens
// what it needs, and lets it go before it returns; the stores behind a computer keep only their parsed files
// between calls.
//
// Texts are UTF-8. Value texts: a REG_DWORD is its unsigned decimal number (0 to 4294967295);
// string types are their text without the terminating zero (a REG_MULTI_SZ keeps the zeros
// between its strings and loses only the last one); every other type is its bytes but the last,
// each byte b as the character U+00bb.
//
// Markers of GetRegValue: kMissingKey ("¬") when the key does not exist, kUnreadableValue ("?")
// when the value does not exist or its data is over 400 bytes, "" when the computer cannot be
// reached. A value text "\Name" that begins with "\" but holds no second "\" names no
// key, so it reads as kMissingKey (and PutRegValue gives 2).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/computer.h"

namespace qorda {

class Computers;

inline constexpr std::string_view kMissingKey = "\xC2\xAC";  // U+00AC
inline constexpr std::string_view kUnreadableValue = "?";

// The data and name buffers of the 8-bit registry functions: data of up to 400 bytes (a string
// counted in UTF-8 with its terminator), names of up to 399 characters (400 with the zero).
inline constexpr size_t kRegDataLimit = 400;
inline constexpr size_t kRegNameLimit = 400;

// Cuts a root prefix ("HKLM\", "HKEY_CURRENT_USER\", ..., letter case ignored) off the path and
// returns its root, HKEY_LOCAL_MACHINE when there is none. A path without "\" gets one appended
// first. The prefixes are tried in a fixed order on the path as earlier ones left it, so
// "HKLM\HKCU\X" becomes HKEY_CURRENT_USER and "X".
uint32_t ResolveRoot(std::string& keyPath);
// Whether the two key paths (root prefixes resolved as above) name the same key: the same root
// and the same components, letter case ignored.
bool sameKeyPath(std::string a, std::string b);

// The value text of the value that valueText names relative to keyPath: "Sub\Name" is Name in
// the subkey Sub, "Sub\" its default value, "@" and "" the key's default value, and "\HKCR\X\Y"
// the value Y of HKCR\X whatever keyPath is. root 0 takes the root from the key path.
std::string GetRegValue(Computers& computers, const std::string& machine, uint32_t root,
                        const std::string& keyPath, const std::string& valueText);

// The key a view lists its rows under. It is opened once per read batch: its subkeys are listed
// from it, and each row's key (a RowKey made from it) is opened from it by name, where the
// computer's keys can open their subkeys, instead of from the root by its whole path. Outside a
// batch it is opened again at every use, as the registry operations open what they use.
class ListedKey {
  public:
    ListedKey(Computers& computers, std::string machine, std::string keyPath);
    ~ListedKey();
    ListedKey(const ListedKey&) = delete;
    ListedKey& operator=(const ListedKey&) = delete;

    const std::string& machine() const { return machine_; }
    const std::string& keyPath() const { return keyPath_; }
    // What EnumRegKeys(computers, machine, 0, keyPath, names, bound) gives.
    int32_t subkeys(std::vector<std::string>& names, size_t bound);

  private:
    friend class RowKey;
    // Opens the key again when the read batch changed (the files may have been read again).
    void open();
    // The row key's computer and key; false when the row's path is not the child name below
    // this key's path (a root prefix that only the longer path completes), or when this key's
    // keys cannot open their subkeys themselves.
    bool openChild(uint32_t root, std::string_view path, std::string_view name, size_t position,
                   std::shared_ptr<Computer>& computer, std::unique_ptr<RegistryKey>& key);

    Computers& computers_;
    std::string machine_;
    std::string keyPath_;
    bool opened_ = false;
    uint64_t batch_ = 0;
    bool opensChildren_ = true;           // false once the key could not open a subkey itself
    std::shared_ptr<Computer> computer_;  // null when the computer cannot be reached
    uint32_t root_ = 0;
    std::string path_;  // the key's path below its root
    std::unique_ptr<RegistryKey> key_;
    // What opens each name of the last listing again (RegistryKey::listSubkeys), where the key has it.
    std::vector<uint64_t> listedKeys_;
    std::string address_;  // the rows' buffer for the key paths their cells name
};

// The key of one row of a view, for its cells: value(text) gives what GetRegValue(machine, 0,
// keyPath, text) gives, but the key is found once, at the first cell that reads it, not once per
// cell; a text that names a subkey ("Sub\Name") opens it from the row's key, where the key can. A
// text that names another key goes through GetRegValue. Keep one for one row only: it sees the
// registry as it was when the key was opened.
class RowKey {
  public:
    RowKey(Computers& computers, std::string machine, std::string keyPath);
    // The subkey name of listed, whose path is listed's path, "\\" and name; position, when not 0,
    // is where the name stands in listed's last listing (1 for the first), which may open it at once.
    RowKey(ListedKey& listed, std::string_view name, size_t position = 0);
    ~RowKey();
    RowKey(const RowKey&) = delete;
    RowKey& operator=(const RowKey&) = delete;

    const std::string& keyPath() const { return keyPath_; }
    std::string value(const std::string& valueText);

  private:
    Computers& computers_;
    std::string machine_;
    std::string keyPath_;
    ListedKey* listed_ = nullptr;  // while the key is opened from it
    size_t position_ = 0;          // where the name stands in listed_'s listing, 0 when not known
    size_t nameAt_ = 0;            // where the name below listed_ starts in keyPath_
    size_t pathAt_ = 0;            // where the path below the root starts in keyPath_, opened from listed_
    void open();
    // The key's path below its root.
    std::string_view path() const;

    bool opened_ = false;
    bool reachable_ = false;
    std::shared_ptr<Computer> computer_;
    uint32_t root_ = 0;
    std::string path_;  // the key's path below its root, when not opened from listed_
    std::unique_ptr<RegistryKey> key_;
    std::string address_;  // the key path a cell names, when not opened from listed_
    // Subkeys found from the key, by their path below it: by what the key found for them, or
    // opened as keys of their own where it finds none (nothing, or null: none there).
    struct Subkey {
        std::string path;
        std::optional<uint64_t> found;
        std::unique_ptr<RegistryKey> key;
    };
    std::vector<Subkey> subkeys_;
};

// Writes newText over the value only if it still reads as expected (an empty newText erases the
// value). Status: 0; 3 when the computer cannot be reached; 2 when the key does not exist; 5
// when the key cannot be written; 234 when the present data is over 400 bytes; 33 when the value
// no longer reads as expected (nothing written). A missing value counts as an empty REG_SZ.
// REG_SZ and REG_EXPAND_SZ keep their type. A REG_DWORD takes the leading number of newText
// (decimal, &H hexadecimal, &O octal; a fraction rounds half to even); a number from
// -2147483648 to 4294967295 is stored as its 32 bits, any other gives 87 and nothing is written.
// Values of any other type are left as they are, with status 0.
int32_t PutRegValue(Computers& computers, const std::string& machine, uint32_t root,
                    const std::string& keyPath, const std::string& valueText, const std::string& expected,
                    const std::string& newText);

// Creates the key on the local computer (and any missing keys above it) and sets the value to
// exactly the bytes of data, no terminator added. For types other than the string types each
// character U+0000 to U+00FF of data is one byte (other characters become "?"), the inverse of
// the value texts above. Nothing is reported.
void SetRegValue(Computers& computers, uint32_t root, const std::string& keyPath,
                 const std::string& valueName, const std::string& data, uint32_t type);

// Subkey names in names[1..count]; names[0] is untouched and count stops at names.size() - 1
// and at the first name of 400 characters or more. 0 for a key that cannot be opened.
int32_t EnumRegKeys(Computers& computers, const std::string& machine, uint32_t root,
                    const std::string& keyPath, std::vector<std::string>& names);
// The same with the upper bound given: names grows to hold the names found, so that a list sized
// for thousands of keys costs only what the key holds.
int32_t EnumRegKeys(Computers& computers, const std::string& machine, uint32_t root,
                    const std::string& keyPath, std::vector<std::string>& names, size_t bound);

// Value names and raw data in names[1..count] and data[1..count]: string data with its zero
// terminators, other data one character per byte. Stops at the first value whose name or data
// does not fit the buffers, and at the smaller upper bound of the two arrays.
int32_t EnumRegValues(Computers& computers, const std::string& machine, uint32_t root,
                      const std::string& keyPath, std::vector<std::string>& names,
                      std::vector<std::string>& data);

// The value text of a value, as GetRegValue gives it (no size limit applied).
std::string regValueText(const RegValue& value);
// The same, taking the value's data where it can.
std::string regValueText(RegValue&& value);
// Text back to bytes, one byte per character (U+00bb becomes byte b): the inverse of
// latin1ToUtf8 (text_helpers.h), which turns raw data into text.
std::string textToBytes(std::string_view text);

}  // namespace qorda
