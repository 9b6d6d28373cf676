// One regf hive file as a RegistryStore: read through our own reader (regf/hive_reader.h) over a
// read-only mapping, written through libhivex.
//
// Opening checks the header; each lookup then reads only the cells on its path, so a hive of any
// size opens at once and a key with any number of subkeys is found by halving its sorted list. The
// file is reopened when its size, modification time or identity changes. A damaged key or value
// spoils only the reads that meet it, and problem() then names it and says what is wrong.
//
// A hive whose header sequence numbers differ (or whose header checksum is wrong) was not cleanly
// closed: its transaction logs (NAME.LOG1, NAME.LOG2 beside it, any letter case) may hold newer
// data. They are replayed in memory (regf/log_replay.h) when the hive is first read, so a folder's
// dirty hive that no view reads costs nothing, and what they give is shown, marked as recovered;
// without usable logs the hive is shown as it stands. Either way it is never written (status 5):
// writing the base file under its logs would lose what they hold.
//
// Value writes go through our own editor (regf/hive_editor.h), which reuses freed cells, so that
// a hive written over and over does not grow; new keys go through libhivex. Either way the result
// is written to a new file beside the hive and renamed over it, and the reader is reopened; key
// handles stay valid across writes because no existing key record moves. A write finding the file changed
// since the last refresh writes nothing and returns 33.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_stamp.h"
#include "platform/registry/hivex_handle.h"
#include "platform/registry/regf/hive_editor.h"
#include "platform/registry/regf/hive_reader.h"
#include "platform/registry/regf/log_replay.h"
#include "platform/registry/regf/mapped_file.h"
#include "platform/registry/registry_store.h"

namespace qorda {

class HiveStore final : public RegistryStore {
  public:
    explicit HiveStore(std::string path);
    HiveStore(const HiveStore&) = delete;
    HiveStore& operator=(const HiveStore&) = delete;

    const std::string& path() const { return path_; }
    // True when the header says the hive was not cleanly closed.
    bool dirty() const { return dirty_; }
    // True when what is read is the hive with its transaction logs applied; how many log entries.
    bool recovered() {
        replayIfPending();
        return !recoveredHive_.empty();
    }
    size_t logEntriesApplied() {
        replayIfPending();
        return logEntriesApplied_;
    }

    void refresh() override;
    bool readable() const override { return reader_ != nullptr; }
    bool writable() const override { return reader_ != nullptr && !dirty_ && mayWrite_; }
    std::string problem() const override;

    std::optional<KeyHandle> openKey(std::string_view path) override;
    bool openSubkey(KeyHandle key, std::string_view relPath, std::optional<KeyHandle>& found) override;
    std::vector<std::string> subkeyNames(KeyHandle key) override;
    std::vector<std::string> firstSubkeyNames(KeyHandle key, size_t limit) override;
    // A listed subkey's handle holds its place in the list and its cell; it opens the subkey
    // without a lookup while the whole list is known to be in order (a lookup then finds it there).
    std::vector<std::string> listSubkeys(KeyHandle key, size_t limit,
                                         std::vector<KeyHandle>& handles) override;
    bool listedSubkey(KeyHandle key, KeyHandle listed, std::string_view name, KeyHandle& found) override;
    std::vector<RegValue> values(KeyHandle key) override;
    std::optional<RegValue> value(KeyHandle key, std::string_view name) override;

    int setValue(KeyHandle key, const RegValue& value) override;
    int deleteValue(KeyHandle key, std::string_view name) override;
    int createKey(std::string_view path, KeyHandle& created) override;

  private:
    void load();
    // Replaces the reader by one over the hive with its logs applied, when they apply.
    void replayLogs();
    void replayIfPending() {
        if (!logPaths_.empty()) replayLogs();
    }
    // The key's cell offset, or false for a handle that names no cell of the hive.
    bool cellOf(KeyHandle key, uint32_t& cell) const;
    // Remembers what is wrong with a part of the hive, for problem().
    void noteDamage(KeyHandle key, const std::string& why);
    // known: the value's name when the caller has read it already.
    std::optional<RegValue> readValue(uint32_t value, KeyHandle key, const regf::StoredName* known = nullptr);
    // The key at path, as far as it is found (matched of its parts); parent, when given, is set to
    // the key above its last part when the walk gets that far.
    std::optional<KeyHandle> findKey(std::string_view path, size_t& matched, size_t& parts,
                                     uint32_t* parent = nullptr);
    // Moves node to its subkey called name; false (damage noted) when there is none.
    bool step(uint32_t& node, std::string_view name);
    // Applies change to a writable copy of the hive and puts the result in place of the file:
    // through libhivex (new keys) or through our own editor (values, reusing freed cells).
    int commitChange(const std::function<int(hive_h*)>& change);
    int commitEdit(const std::function<bool(regf::HiveEditor&, std::string&)>& edit);

    std::string path_;
    regf::MappedFile file_;
    // The logs of a dirty hive, until they are replayed.
    std::vector<std::string> logPaths_;
    regf::HiveImage recoveredHive_;
    size_t logEntriesApplied_ = 0;
    std::unique_ptr<regf::HiveReader> reader_;
    FileStamp stamp_;
    bool dirty_ = false;
    bool mayWrite_ = false;
    std::string problem_;
    std::vector<std::string> damage_;
    size_t moreDamage_ = 0;
    // The key's path, put together from the names in the hive only when damage is told, so that
    // opening a key stores nothing; false for a handle whose parents do not lead to the root.
    bool pathOf(KeyHandle key, std::string& path) const;
    // The parents of the keys opened last, by the text of their paths: a view opens the keys it
    // listed one after another, and each is then one lookup away.
    static constexpr uint32_t kNoParent = regf::kNoCell;
    struct RecentParent {
        std::string path;
        uint32_t cell = kNoParent;
    };
    std::array<RecentParent, 8> parents_;
    size_t nextParent_ = 0, lastParent_ = SIZE_MAX;
    // The last path opened: the cells of one row of a view open the same key one after another.
    bool haveLast_ = false;
    std::string lastPath_;
    std::optional<KeyHandle> lastKey_;
    std::u16string upcased_;  // the name being looked up, upper-cased (its buffer kept)
};

}  // namespace qorda
