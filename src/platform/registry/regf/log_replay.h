// Transaction-log replay: what Windows does when it loads a hive that was not cleanly closed. The
// logs' dirty pages are applied to a private image of the primary file in memory, in sequence order; the
// primary file itself is never written.
//
// Both log formats: the newer one (log entries, each checked by its two hashes: the first entry
// that fails ends the replay there) and the older one (a dirty-page bitmap and the pages). A log
// that belongs to another hive, or that holds nothing newer than the primary file, is left out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/registry/regf/hive_image.h"
#include "platform/registry/regf/regf_layout.h"

namespace qorda::regf {

struct LogFile {
    std::string name;  // for messages
    Bytes bytes;
};

struct Replay {
    HiveImage hive;             // the recovered hive file, cleanly closed
    size_t entriesApplied = 0;  // log entries (or, for the older format, logs) applied
    std::vector<std::string> logsUsed;
    std::string stoppedBecause;  // why an entry was not applied (a hash that fails, a gap); "" if none
};

// True when at least one log entry was applied; why says otherwise why none could be. primaryFd,
// when given, is the open file whose bytes primary are: the replay then copies only the pages the
// logs change, and the rest stays the file's.
bool replayLogs(Bytes primary, const std::vector<LogFile>& logs, Replay& out, std::string& why,
                int primaryFd = -1);

}  // namespace qorda::regf
