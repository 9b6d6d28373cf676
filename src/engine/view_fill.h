// The fill of a view window: it turns the view state record into the rows and cells of the
// window's grid (fillflex), with the evaluation of each cell (GetD, GetM) and the placeholders
// (StrCVar, StrVVar). There is one fill function per row source: the registry keys below a base
// key, the files of a path view, the registered controls and an INI file as a matrix.
//
// The fill is single-threaded and lets pending window messages run at its yield points (every
// tenth row, every row of another computer); a stop request is noticed there. It is a part of
// its view window, which alone holds it and changes its state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/grid.h"
#include "engine/match_list.h"
#include "engine/view_state.h"
#include "model/view_definition.h"
#include "platform/registry/read_batch.h"
#include "platform/registry/registry_ops.h"
#include "platform/ui_host.h"

namespace qorda {

class Computers;
class MsiSummary;

inline constexpr const char* kDefaultBaseKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline constexpr int kMaxRowKeys = 9000;
inline constexpr int kMaxGridCols = 41;

// Column map entries that are not a column-table index.
inline constexpr int kNumberColumn = -2;  // the row numbers
inline constexpr int kMatchColumn = -1;   // the match marks of the column before

// What a fill tells while it runs. The view window hears it and passes the running state on.
class FillObserver {
  public:
    virtual ~FillObserver() = default;
    virtual void fillStarted() {}
    // At a yield point: the rows filled so far.
    virtual void rowsSoFar(int /*rows*/) {}
    virtual void fillFinished() {}
    // The table has a new shape (columns, rows): a window fits itself to it.
    virtual void tableShaped() {}
    // Cells changed where someone may be looking.
    virtual void cellsChanged() {}
    // Whether a notice about the data (a listing cut at the view's limit) is news: each is said
    // once in a program run, not again by a refill or by another view of the same key.
    virtual bool firstNotice(const std::string& /*notice*/) { return true; }
};

class ViewFill {
  public:
    ViewFill(UiHost& ui, Grid& grid, MatchList& matches, Computers& computers, const ViewSettings& settings,
             FillObserver* observer = nullptr);

    ViewState& state() { return state_; }
    const ViewState& state() const { return state_; }

    // Fills the grid from the state. A call while a fill runs only asks it to stop.
    void fillflex();
    // The INI file at path as a matrix: one row per section, one column per distinct key.
    void FillIniMatrix(const std::string& path);
    // A running fill stops at its next yield.
    void requestStop();
    // The window went away: a fill that is yielding stops and touches nothing more.
    void windowClosed();
    // True while a fill of this window is on the stack (it may be yielding).
    bool running() const { return running_ > 0; }

    // The parsed definition: its head and its column table.
    VwHead& head() { return vwHead_; }
    const VwHead& head() const { return vwHead_; }
    ColumnTable& columns() { return columns_; }
    // Column-table entry i; an index outside -2..40 gives an empty entry.
    const ColumnDef& column(int i) const;
    // For grid column k: its column-table index, kNumberColumn, kMatchColumn, or kLast + 1.
    std::vector<int16_t>& columnMap() { return colMap_; }
    const std::vector<int16_t>& columnMap() const { return colMap_; }
    // The row keys found by the last fill (1..rowCount()) and the key of each shown row number.
    int rowCount() const { return rowCount_; }
    const std::string& rowKey(int i) const { return entry(rowKeys_, i); }
    const std::string& shownKey(int n) const {
        return n > 0 && static_cast<size_t>(n) < shownRows_.size()
                   ? rowKey(shownRows_[static_cast<size_t>(n)])
                   : entry(rowKeys_, -1);
    }
    // The values of the row being filled, by column-table index (0 is the row key).
    std::vector<std::string>& rowValues() { return rowVals_; }
    int twipsX() const { return twipsX_; }
    // The key whose subkeys the last fill listed (placeholders replaced).
    const std::string& baseKey() const { return baseKey_; }

    // The data spec of column j without a trailing "!*"; "" for j < 0.
    std::string PlDat(int j) const;
    // Replaces the placeholders "%%", "%{%" (asking for the data variable) or the column
    // references "%c%" in s, in place; returns s.
    std::string& StrCVar(std::string& s);
    void StrVVar(std::string& s) const;
    // The value of column j for the registry key at keyPath / for the file at path.
    std::string GetD(int j, const std::string& keyPath);
    std::string GetD(int j, RowKey& row);
    std::string GetM(int j, const std::string& path, MsiSummary& cache);

  private:
    // One fill function per row source; each ends the fill.
    void fillRegisteredControls();
    void fillDefinitionRows(std::optional<ReadBatch>& batch);
    // The keys below the base key into the row keys.
    void listRegistryRows();
    // The files of a path view into the row keys; false when the folder holds nothing.
    bool listPathRows(int level);
    // The grid's columns from the column order: a match column after every "!*" column.
    int buildColumns();
    // The cells of the row keys, one row each; false when the fill stopped or its window went.
    bool fillRows(int cols, std::optional<ReadBatch>& batch);
    bool evaluateRow(int r, int cols, bool registryView, MsiSummary& cache);
    // Shows p percent at the end of the caption while filling.
    void ShowProgress(int p);
    // A yield point: lets window messages run. False when the fill is to end there.
    bool yieldPoint(int rowsSoFar, bool& windowGone);

    void beginFill();
    void endFill();
    // The end of a fill whose window went away while it yielded.
    void abandonFill();
    bool isPathBase(const std::string& base) const;
    void shaped();
    void changed();

    // Marks a fill as on the stack for as long as it lives.
    struct RunningScope {
        int& depth;
        explicit RunningScope(int& d) : depth(d) { ++depth; }
        ~RunningScope() { --depth; }
    };

    UiHost& ui_;
    Grid& grid_;
    MatchList& matches_;
    Computers& computers_;
    const ViewSettings& settings_;
    FillObserver* observer_;

    ViewState state_;
    VwHead vwHead_;
    ColumnTable columns_;
    int twipsX_ = 15;
    std::string baseKey_ = kDefaultBaseKey;
    std::string colOrder_;
    std::vector<int16_t> colMap_ = std::vector<int16_t>(kMaxGridCols, 0);
    // Both grow with the rows a fill lists, up to the view's limit; positions past them read "".
    static const std::string& entry(const std::vector<std::string>& keys, int i);
    std::vector<std::string> rowKeys_;  // 1..rowCount_ (one more while listing, to tell a cut)
    int rowCount_ = 0;
    int rowsFound_ = 0;  // how many keys the listing found, up to one more than the view holds
    // The key the registry rows were listed under; the rows' keys are opened from it.
    std::optional<ListedKey> listed_;
    std::vector<int> shownRows_;  // the row key of each shown row number
    std::vector<std::string> rowVals_ = std::vector<std::string>(kMaxGridCols);
    std::vector<std::string> rowCells_ = std::vector<std::string>(kMaxGridCols + 2);
    int running_ = 0;
};

}  // namespace qorda
