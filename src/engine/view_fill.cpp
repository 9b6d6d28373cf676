#include "engine/view_fill.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "engine/ini_matrix.h"
#include "engine/pack_guid.h"
#include "engine/path_contents.h"
#include "engine/registered_controls.h"
#include "engine/row_condition.h"
#include "model/custom_view.h"
#include "model/std_view.h"
#include "platform/files/file_info.h"
#include "platform/files/host_path.h"
#include "platform/registry/computers.h"
#include "platform/registry/read_batch.h"
#include "platform/registry/registry_ops.h"
#include "platform/text/text_helpers.h"

namespace qorda {
namespace {

constexpr const char* kVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
// The catalogue numbers of the standard views a fill parses itself.
constexpr int16_t kClassesViewNumber = 2;
constexpr int16_t kFolderContentsViewNumber = 99;

bool endsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Column references are resolved from registry data; a value that refers to itself must not
// make the text grow without end.
constexpr size_t kMaxReplacedLength = 32768;

}  // namespace

ViewFill::ViewFill(UiHost& ui, Grid& grid, MatchList& matches, Computers& computers,
                   const ViewSettings& settings, FillObserver* observer)
    : ui_(ui),
      grid_(grid),
      matches_(matches),
      computers_(computers),
      settings_(settings),
      observer_(observer) {
    twipsX_ = ui.twipsPerPixelX();
}

const ColumnDef& ViewFill::column(int i) const {
    return static_cast<const ColumnTable&>(columns_)[i];
}

void ViewFill::requestStop() {
    if (state_.fill == FillState::Filling) state_.fill = FillState::StopRequested;
}

void ViewFill::windowClosed() {
    requestStop();
    state_.closed = true;
}

std::string ViewFill::PlDat(int j) const {
    if (j < 0) return {};
    std::string d = column(j).Data;
    if (endsWith(d, "!*")) d.resize(d.size() - 2);
    return d;
}

void ViewFill::StrVVar(std::string& s) const {
    size_t from = 0;
    size_t replaced = 0;
    for (;;) {
        size_t p = s.find('%', from);
        if (p == std::string::npos) return;
        if (p + 2 < s.size() && s[p + 2] == '%') {
            int c = ColIndex(s[p + 1]);
            const std::string value = (c >= 0 && c <= ColumnTable::kLast) ? rowVals_[c] : std::string();
            s.replace(p, 3, value);
            if (++replaced > 256 || s.size() > kMaxReplacedLength) return;
        }
        from = p + 1;
    }
}

std::string& ViewFill::StrCVar(std::string& s) {
    if (s.find('%') == std::string::npos) return s;
    if (s.find("%{%") == std::string::npos && s.find("%%") == std::string::npos) {
        StrVVar(s);
        return s;
    }
    std::string& variable = state_.dataVariable;
    if (variable.empty()) {
        variable = ui_.inputBox("Enter the data variable:", kProgramTitle, "");
        if (variable.empty()) state_.fill = FillState::StopRequested;
    }
    ReplaceFirst(s, "%%", variable);
    ReplaceFirst(s, "%{%", PackGuid(variable));
    return s;
}

std::string ViewFill::GetD(int j, const std::string& keyPath) {
    RowKey row(computers_, state_.computer, keyPath);
    return GetD(j, row);
}

std::string ViewFill::GetD(int j, RowKey& row) {
    std::string spec = PlDat(j);
    StrCVar(spec);
    size_t q = spec.find("!?");
    const bool presence = q != std::string::npos;
    if (presence) spec.resize(q);
    std::string v = row.value(spec);
    if ((!presence && v == kMissingKey) || v == "?") v.clear();
    if (v.empty() && endsWith(column(j).Data, "!*")) v = j <= 1 ? rowVals_[0] : GetD(j - 1, row);
    if (presence) {
        if (v == kMissingKey)
            v.clear();
        else if (v.empty())
            v = "!";
    }
    return v;
}

std::string ViewFill::GetM(int j, const std::string& path, MsiSummary& cache) {
    std::string spec = PlDat(j);
    StrCVar(spec);
    std::string v = FileInfo(cache, path, spec, state_.location);
    if (v == "?") v.clear();
    if (!v.empty()) return v;
    if (!endsWith(column(j).Data, "!*")) return {};
    if (j < 2) return rowVals_[0];
    return GetM(j - 1, path, cache);
}

void ViewFill::ShowProgress(int p) {
    std::string& caption = state_.caption;
    int pos = LastPos(caption, "%") - 6;
    int prev = 0;
    if (pos > 0) {
        prev = TruncNum(Val(caption.substr(static_cast<size_t>(pos) + 3, 2)));
    } else {
        pos = static_cast<int>(caption.size());
    }
    if (prev == p) return;
    std::string c = caption.substr(0, static_cast<size_t>(pos));
    if (p < 100) {
        std::string num = std::to_string(p);
        if (num.size() < 2) num = " " + num;
        c += " - " + num + "%";
    }
    caption = c;
}

bool ViewFill::isPathBase(const std::string& base) const {
    return (base.size() > 1 && base[1] == ':') || base.rfind("\\\\", 0) == 0 || base.rfind("/", 0) == 0 ||
           base.rfind("~/", 0) == 0;
}

void ViewFill::shaped() {
    if (observer_) observer_->tableShaped();
}

void ViewFill::changed() {
    if (observer_) observer_->cellsChanged();
}

// ---- the fill's frame ----

void ViewFill::beginFill() {
    state_.fill = FillState::Filling;
    grid_.beginUpdate();  // the grid's viewers hear of the rows at the yield points and at the end
    ui_.setWaitCursor(true);
    if (observer_) observer_->fillStarted();
}

void ViewFill::endFill() {
    grid_.endUpdate();
    ui_.setWaitCursor(false);
    state_.fill = FillState::Ascending;
    if (observer_) observer_->fillFinished();
    shaped();
}

void ViewFill::abandonFill() {
    grid_.endUpdate();
    ui_.setWaitCursor(false);
}

bool ViewFill::yieldPoint(int rowsSoFar, bool& windowGone) {
    grid_.flushUpdates();
    if (observer_) observer_->rowsSoFar(rowsSoFar);
    ui_.yield();
    windowGone = state_.closed;
    return !windowGone && state_.fill == FillState::Filling;
}

void ViewFill::fillflex() {
    if (state_.fill == FillState::Filling) {
        state_.fill = FillState::StopRequested;
        return;
    }
    RunningScope mark(running_);
    // The registry files are checked for changes once per stretch between yields, not per cell.
    std::optional<ReadBatch> batch(std::in_place);
    beginFill();
    const std::string onComputer = state_.computer.empty() ? " - Local" : " on " + state_.computer;
    switch (state_.kind) {
        case ViewKind::RegisteredControls:
            fillRegisteredControls();
            return;
        case ViewKind::IniMatrix:
            if (state_.location.empty()) state_.location = settings_.iniFile;
            state_.caption = "Table view of " + state_.location;
            FillIniMatrix(state_.location);
            if (state_.closed)
                abandonFill();
            else
                endFill();
            return;
        case ViewKind::Definition: {
            if (vwHead_[0].empty()) ParseDef(state_.definition, vwHead_, columns_, twipsX_);
            std::string title = vwHead_[3] + " view";
            state_.caption = StrCVar(title) + onComputer;
            break;
        }
        case ViewKind::CustomViewFile:
            state_.caption = "Custom view: " + FileNameOf(state_.customViewFile) + onComputer;
            if (vwHead_[0].empty()) ReadCustomView(state_.customViewFile, vwHead_, columns_, twipsX_);
            break;
        case ViewKind::FolderContents:
            state_.caption = "Contents view of " + state_.location;
            if (vwHead_[0].empty()) {
                ParseDef(StdView(kFolderContentsViewNumber, false), vwHead_, columns_, twipsX_);
                // The folder's own separator joins it to the masks: "/" for a native folder, "\\"
                // for a Windows one, none when the folder already ends in one.
                const std::string& folder = state_.location;
                const bool native = folder.rfind("/", 0) == 0 || folder.rfind("~/", 0) == 0;
                const bool ends = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
                vwHead_[0] = folder + (ends ? "" : native ? "/" : "\\") + vwHead_[0];
            }
            break;
    }
    fillDefinitionRows(batch);
}

void ViewFill::fillRegisteredControls() {
    const bool detailed = settings_.listModeDetail != 0;
    state_.caption = registeredControlsCaption(state_.computer, detailed);
    rowCount_ = FillClasses(grid_, computers_, state_.computer, detailed, [this] {
        shaped();
        changed();
    });
    // The class view is parsed so that the editor can take the window over.
    ParseDef(StdView(kClassesViewNumber, false), vwHead_, columns_, twipsX_);
    endFill();
}

void ViewFill::FillIniMatrix(const std::string& path) {
    RunningScope mark(running_);
    beginFill();
    IniMatrixSteps steps;
    steps.yield = [this](int rowsSoFar) {
        bool gone = false;
        if (yieldPoint(rowsSoFar, gone)) return IniMatrixSteps::Go;
        return gone ? IniMatrixSteps::WindowGone : IniMatrixSteps::Stop;
    };
    steps.shaped = [this] {
        shaped();
        changed();
    };
    if (!fillIniMatrix(path, grid_, steps)) {  // the window went away while messages ran
        abandonFill();
        return;
    }
    grid_.endUpdate();
    ui_.setWaitCursor(false);
    state_.fill = FillState::Ascending;
    if (observer_) observer_->fillFinished();
}

void ViewFill::fillDefinitionRows(std::optional<ReadBatch>& batch) {
    baseKey_ = vwHead_[0];
    StrCVar(baseKey_);
    if (isPathBase(baseKey_)) state_.location = baseKey_;
    colOrder_ = settings_.listModeDetail == 0 ? vwHead_[1] : vwHead_[2];
    if (colOrder_.empty()) ui_.messageBox("Unexpected 423 Columnstring error");
    grid_.setCols(6);
    grid_.setRows(1);
    grid_.setFixedCols(grid_.FixedRows());
    changed();

    if (state_.location.empty()) {
        listRegistryRows();
    } else {
        if (vwHead_[0].find('(') == std::string::npos) {
            vwHead_[0] += "(2)";
            baseKey_ += "(2)";
        }
        size_t paren = baseKey_.find('(');
        int level = 0;
        if (paren != std::string::npos) {
            size_t d = baseKey_.find_first_not_of(' ', paren + 1);
            if (d != std::string::npos && baseKey_[d] >= '0' && baseKey_[d] <= '9') level = baseKey_[d] - '0';
        }
        if (!listPathRows(level)) {
            grid_.setTextArray(1, "Empty or invalid path");
            endFill();
            return;
        }
    }
    if (matches_.needsDefault()) {
        std::vector<std::string> keys;
        if (state_.location.empty() && state_.computer.empty() && sameKeyPath(baseKey_, kDefaultBaseKey)) {
            // The rows were listed from the default key just now: their first names are the list.
            const auto count = static_cast<ptrdiff_t>(std::min(rowsFound_, kMatchListSize));
            if (count > 0) keys.assign(rowKeys_.begin() + 1, rowKeys_.begin() + 1 + count);
        } else {
            keys.resize(1);
            keys.resize(
                static_cast<size_t>(EnumRegKeys(computers_, "", 0, kDefaultBaseKey, keys, kMatchListSize)) +
                1);
            keys.erase(keys.begin());
        }
        matches_.assign(std::move(keys));
    }
    const int cols = buildColumns();
    shaped();
    changed();
    const bool filled = fillRows(cols, batch);
    // The rows are read: the listed key lets its computer go (another host's connection with it).
    listed_.reset();
    if (filled) endFill();
}

const std::string& ViewFill::entry(const std::vector<std::string>& keys, int i) {
    static const std::string kNone;
    return i >= 0 && static_cast<size_t>(i) < keys.size() ? keys[static_cast<size_t>(i)] : kNone;
}

void ViewFill::listRegistryRows() {
    const std::string& computer = state_.computer;
    const std::string osVersion = "v" + GetRegValue(computers_, computer, 0, kVersionKey, "CurrentVersion");
    const std::string osBuild = "." + GetRegValue(computers_, computer, 0, kVersionKey, "CurrentBuildNumber");
    if (state_.kind == ViewKind::Definition) state_.caption += " - " + osVersion + osBuild;
    // The row keys have one more slot than a view holds: it tells whether the key has more
    // subkeys than the view shows.
    listed_.emplace(computers_, computer, baseKey_);
    const int found = listed_->subkeys(rowKeys_, kMaxRowKeys + 1);
    rowsFound_ = found;
    rowCount_ = found > kMaxRowKeys ? kMaxRowKeys : found;
    if (found > kMaxRowKeys) {
        const std::string notice =
            "Only the first " + std::to_string(kMaxRowKeys) + " keys of " + baseKey_ + " are listed.";
        if (!observer_ || observer_->firstNotice(computer + '\n' + notice)) ui_.messageBox(notice);
    }
}

// The folder is listed on this machine: a Windows path through the drives of the view's computer
// (UNC paths through the computers file's shares), a native path as it stands. The location
// becomes the folder as listed, so that the row keys are paths every reader opens as they are and
// the relative paths of the rows count from it; the base, and so the caption and the definition,
// keep the folder as the user wrote it.
bool ViewFill::listPathRows(int level) {
    const std::string written = FilePathOf(baseKey_);
    state_.location = written;
    const std::string name = FileNameOf(baseKey_);
    state_.fileMasks = name.substr(0, name.find('('));
    std::optional<std::string> folder;
    if (written.starts_with('/') || written.starts_with('~'))
        folder = hostPathOf(written, {}, {});
    else
        folder =
            hostPathOf(written, computers_.named(state_.computer)->drives(), readShares(computersFilePath()));
    if (!folder || !FolderHasFile(*folder)) return false;
    state_.location = *folder;
    rowCount_ = 0;
    ListLimits limits;
    limits.maxKeys = kMaxRowKeys;
    ListFiles(rowCount_, rowKeys_, state_.fileMasks, state_.location, level, limits);
    if (limits.keysFull)
        ui_.messageBox("Only the first " + std::to_string(kMaxRowKeys) + " files of " + written +
                       " are listed.");
    else if (limits.entriesCut)
        ui_.messageBox("Only the first " + std::to_string(limits.maxEntries) + " entries of " +
                       limits.cutFolder + " are searched; the list of files is incomplete.");
    return true;
}

int ViewFill::buildColumns() {
    colMap_.assign(kMaxGridCols, 0);
    colMap_[0] = kNumberColumn;
    int k = 1;
    bool cut = false;
    for (char ch : colOrder_) {
        int c = ColIndex(ch);
        bool match = state_.showMatchColumn && endsWith(column(c).Data, "!*");
        if (k + (match ? 2 : 1) > kMaxGridCols) {
            cut = true;
            break;
        }
        colMap_[k] = static_cast<int16_t>(c > ColumnTable::kLast ? ColumnTable::kLast + 1 : c);
        if (match) colMap_[++k] = kMatchColumn;
        ++k;
    }
    if (cut)
        ui_.messageBox("The column order names more columns than a view can show; only the first " +
                       std::to_string(kMaxGridCols - 1) + " are shown.");
    const int cols = k;
    grid_.setCols(cols);
    grid_.setRows(rowCount_ + 1);
    for (k = 0; k < cols; ++k) {
        const int c = colMap_[k];
        grid_.setColWidth(k, column(c).Width);
        if (k > 0) grid_.setColAlignment(k, Grid::AlignLeftCenter);
        std::string header;
        if (c >= kNumberColumn && c <= ColumnTable::kLast) {
            ColumnDef& def = columns_[c];
            if (c >= 0 && def.Header.empty()) def.Header = def.Data;
            if (c >= 0 && findNoCase(PlDat(c), "size") != std::string::npos)
                grid_.setColAlignment(k, Grid::AlignRightCenter);
            StrCVar(def.Header);
            header = def.Header;
        }
        grid_.setTextArray(k, header);
    }
    return cols;
}

// The cells of row key r into the row's cells, column by column (the column evaluation that the
// registry rows and the path views share). False when a column's condition rejects the row.
bool ViewFill::evaluateRow(int r, int cols, bool registryView, MsiSummary& cache) {
    for (int k = 0; k < cols; ++k) {
        int c = std::abs(colMap_[k]);
        if (c <= ColumnTable::kLast) rowVals_[c].clear();
    }
    rowVals_[0] = rowKeys_[r];
    int acc = 0;
    if (!registryView) cache.reset();  // the file summaries of a path view's row
    // The row's key, found at its first cell and kept for the others.
    std::optional<RowKey> row;
    if (registryView) row.emplace(*listed_, rowKeys_[r], static_cast<size_t>(r));
    bool rejected = false;
    for (int k = 0; k < cols && !rejected; ++k) {
        const int c = colMap_[k];
        if (c > ColumnTable::kLast) {
            rowCells_[k + 1].clear();
            continue;
        }
        if (c > 0) {
            std::string a = registryView ? GetD(c, *row) : GetM(c, rowKeys_[r], cache);
            ColumnDef& def = columns_[c];
            if (!def.Condition.empty()) {
                auto replace = [this](std::string t) { return StrCVar(t); };
                if (!testCondition(def.Condition, a, acc, replace)) {
                    rejected = true;
                    break;
                }
            }
            if (state_.showMatchColumn && endsWith(def.Data, "!*") &&
                k + 2 < static_cast<int>(rowCells_.size()))
                rowCells_[k + 2] = matches_.mark(a);
            rowVals_[c] = std::move(a);
        }
        // A column's value goes into its cell when the row is shown (fillRows), not copied here.
    }
    if (!registryView) cache.reset();
    return !rejected && acc <= 0;
}

bool ViewFill::fillRows(int cols, std::optional<ReadBatch>& batch) {
    const bool registryView = state_.location.empty();
    int n = 0;
    MsiSummary cache;
    // The grid columns that show a column's value, and whether that is its last one: the value
    // is then moved into the cell.
    std::vector<char> lastShown(static_cast<size_t>(cols), 0);
    for (int k = 0; k < cols; ++k) {
        const int c = colMap_[k];
        if (c < 0 || c > ColumnTable::kLast) continue;
        lastShown[static_cast<size_t>(k)] = 1;
        for (int later = k + 1; later < cols; ++later)
            if (colMap_[later] == c) lastShown[static_cast<size_t>(k)] = 2;  // shown again further on
    }
    int shownProgress = -1;
    std::string shownCaption;
    for (int r = 1; r <= rowCount_; ++r) {
        if (!state_.computer.empty() || r % 10 == 0) {
            batch.reset();
            bool gone = false;
            const bool go = yieldPoint(n, gone);
            batch.emplace();
            if (gone) {  // the window went away while messages ran: end without touching it
                abandonFill();
                return false;
            }
            if (!go) {
                endFill();
                return false;
            }
        }
        if (evaluateRow(r, cols, registryView, cache)) {
            ++n;
            rowCells_[1] = std::to_string(n);
            if (shownRows_.size() <= static_cast<size_t>(n))
                shownRows_.resize(static_cast<size_t>(rowCount_) + 1);
            shownRows_[n] = r;
            for (int k = 0; k < cols; ++k) {
                const char shown = lastShown[static_cast<size_t>(k)];
                std::string& value = shown ? rowVals_[colMap_[k]] : rowCells_[k + 1];
                grid_.setTextMatrix(n, k, shown == 2 ? value : std::exchange(value, {}));
            }
        }
        // Said again only when the figure or the caption changed: reading it back from the
        // caption costs more than a row's cells.
        const int progress = static_cast<int>(RoundHalfEven(r * 100.0 / rowCount_));
        if (progress != shownProgress || state_.caption != shownCaption) {
            ShowProgress(progress);
            shownProgress = progress;
            shownCaption = state_.caption;
        }
    }
    grid_.setRows(n + 1);
    return true;
}

}  // namespace qorda
