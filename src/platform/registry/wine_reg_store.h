// One Wine text registry file (system.reg, user.reg, userdef.reg) as a RegistryStore.
//
// The file is mapped and indexed (wine_reg_index.h): opening looks at its key lines only, and a
// key's values are read when first asked for. It is read again when its size, modification time
// or inode changes, and when someone else cuts it short while it is mapped (guarded_mapping.h:
// such a read gets zeros, never a fault). A write parses the whole
// text into a tree (wine_reg_parse.h), changes it, writes it and indexes what was written. Names and string
// data are UTF-8 at this boundary and UTF-16 inside, as in Wine. Keys marked "#link" are followed through
// their SymbolicLinkValue when a path is opened, as wineserver does (for example
// Software\Wow6432Node\Classes).
//
// Writes go to a new file beside the old one, which is then renamed over it. They are refused
// (status 5) while a wineserver runs for the prefix, since it would overwrite the file when it
// exits, and when the file holds lines that could not be read, since saving would drop them.
// Before a write every line is read; until then the problems named are those of the lines read
// (wine_reg_index.h), and a problem found in a key's lines is named from then on. Whether the file
// may be written and whether a wineserver runs are looked at again by every write and by
// writable(); problem() says what was seen last (from the file's first reading on).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_stamp.h"
#include "platform/registry/registry_store.h"
#include "platform/registry/wine_reg_index.h"
#include "platform/registry/wine_reg_parse.h"

namespace qorda {

class WineRegStore : public RegistryStore {
  public:
    explicit WineRegStore(std::string path);

    void refresh() override;
    bool readable() const override;
    bool writable() const override;
    std::string problem() const override;

    std::optional<KeyHandle> openKey(std::string_view path) override;
    bool openSubkey(KeyHandle key, std::string_view relPath, std::optional<KeyHandle>& found) override;
    std::vector<std::string> subkeyNames(KeyHandle key) override;
    std::vector<std::string> firstSubkeyNames(KeyHandle key, size_t limit) override;
    std::vector<std::string> listSubkeys(KeyHandle key, size_t limit,
                                         std::vector<KeyHandle>& handles) override;
    bool listedSubkey(KeyHandle key, KeyHandle listed, std::string_view name, KeyHandle& found) override;
    std::vector<RegValue> values(KeyHandle key) override;
    std::optional<RegValue> value(KeyHandle key, std::string_view name) override;

    int setValue(KeyHandle key, const RegValue& value) override;
    int deleteValue(KeyHandle key, std::string_view name) override;
    int createKey(std::string_view path, KeyHandle& created) override;

    const std::string& path() const { return path_; }

  private:
    void load();
    // True when the file was cut short since it was looked at, and so read again: what the
    // operation read is not to be handed out (its handles are stale now).
    bool cutMeanwhile();
    bool validHandle(KeyHandle key) const;
    KeyHandle handleOf(winereg::KeyId id) const { return (uint64_t{generation_} << 32) | id; }
    // The whole file parsed, for the first write (or look at every line) after a load and kept
    // until the next load.
    const winereg::ParseResult& parsedFile() const;
    // Its tree with the index's key ids, for a write; nullptr when the two disagree.
    winereg::Tree* fullTree();
    // Gives the tree's keys the ids of the index's keys of the same paths, for the keys the
    // index made since the last time; false when one of them is not in the tree.
    bool giveIndexIds();
    static winereg::KeyId idOf(KeyHandle key) { return static_cast<winereg::KeyId>(key & 0xFFFFFFFFu); }
    // The key at the given components below start, following links; kNoKey when there is none.
    winereg::KeyId walk(winereg::KeyId start, const std::vector<std::u16string_view>& parts, size_t from,
                        int& hops);
    winereg::KeyId followLink(winereg::KeyId link, int& hops);
    RegValue toRegValue(const winereg::Value& v) const;
    // Why a write would be refused now; "" when it would not. everyLine: reads every line of the
    // file first and looks at its surroundings again (a write does), else names only the problems
    // of the lines read so far and the surroundings as last seen.
    std::string writeRefusal(bool everyLine) const;
    // Why the file's surroundings refuse a write: the file or its folder read-only, a wineserver
    // running for the prefix; "" when they do not.
    std::string surroundingsRefusal() const;
    // Writes tree to disk and indexes it; on failure re-reads the file so that memory matches it
    // again.
    int save(winereg::Tree& tree);

    std::string path_;
    std::string folder_;  // the Wine prefix, for wineserverRunning
    FileStamp stamp_;
    uint32_t generation_ = 0;
    bool readable_ = false;
    std::string readError_;  // why the file is unreadable
    winereg::WineRegIndex index_;
    // The whole tree, once parsed for a write (see fullTree).
    mutable std::optional<winereg::ParseResult> parsed_;
    mutable size_t idsGiven_ = 0;  // the index's keys whose ids the tree has
    mutable bool treeAgrees_ = false;
    // What surroundingsRefusal said last, since the file was read; looked at again by every write.
    mutable std::optional<std::string> surroundings_;
    std::vector<std::u16string> rootParts_;  // where the file's keys sit in Wine's namespace
};

// Whether a wineserver is running for the Wine prefix in folder: wineserver holds a lock on
// /tmp/.wine-<uid>/server-<dev>-<ino>/lock, <dev> and <ino> being the folder's in hex. Debian's
// Wine puts server-<dev>-<ino> in a temporary folder named by the prefix's "wineserver" file.
bool wineserverRunning(const std::string& folder);

}  // namespace qorda
