#include "viewwin/ks_form.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <system_error>

#include <stdlib.h>

#include "engine/match_list.h"
#include "model/custom_view.h"
#include "model/std_view.h"
#include "platform/files/workbook.h"
#include "platform/text/text_helpers.h"
#include "viewwin/excel_export.h"

namespace qorda {
namespace {

// The widths of the row-number and match columns, in twips.
constexpr int kNumberColumnWidth = 480;
constexpr int kMatchColumnWidth = 270;

// The layout arithmetic keeps the Windows measures of the window the views were designed in:
// below the grid a horizontal scroll bar (330) or, when no scroll bar shows, a margin (105); beside
// it a vertical scroll bar (240); and the main window's frame (kMainFrameWidth, kMainFrameHeight).
constexpr int kBottomMargin = 105;
constexpr int kHorizontalScrollBar = 330;
constexpr int kVerticalScrollBar = 240;

// Column sizing: 75 twips per character as the estimate of the grid's font, plus a twentieth for
// texts shorter than 39 characters; a step of at most 250 twips towards the estimate; texts of 64
// characters or more are not measured.
constexpr double kTwipsPerCharEstimate = 75;
constexpr size_t kShortText = 39;
constexpr double kMaxEstimateStep = 250;
constexpr size_t kLongestMeasured = 64;
constexpr int kSizeCandidates = 4;

// A transposed column: 1060 twips for ten characters, 64 for each one more or less.
constexpr int kTransposedWidth = 1060;
constexpr int kTransposedCharTwips = 64;
constexpr int kTransposedChars = 10;

// A selection's message box shows at most this many lines.
constexpr size_t kSelectionLines = 25;
// The distance (in twips, as the tip's tag holds it) the mouse may move before a cell tip goes.
constexpr const char* kTipStayTag = "5";

std::string rtrimBlanks(const std::string& s) {
    size_t e = s.size();
    while (e > 0 && s[e - 1] == ' ') --e;
    return s.substr(0, e);
}

}  // namespace

KSForm::KSForm(UiHost& ui, const ViewSettings& settings, AppContext& context, ViewWindowObserver* observer)
    : ui_(ui),
      settings_(settings),
      context_(context),
      observer_(observer),
      fill_(ui, grid_, context.matchList(), context.computers(), settings, this) {}

KSForm::~KSForm() = default;

void KSForm::fillStarted() {
    if (observer_) observer_->fillStarted(*this);
}

void KSForm::rowsSoFar(int rows) {
    if (observer_) observer_->rowsSoFar(*this, rows);
}

void KSForm::fillFinished() {
    if (observer_) observer_->fillFinished(*this);
}

// ---- lifecycle ----

void KSForm::Load() {
    ColumnTable& columns = fill_.columns();
    columns[kNumberColumn].Width = kNumberColumnWidth;
    columns[kNumberColumn].Header = "";
    columns[kMatchColumn].Width = kMatchColumnWidth;
    columns[kMatchColumn].Header = "!*";
    ViewState& s = fill_.state();
    s.kind = settings_.nextKind;
    if (s.definition.empty()) {
        s.definition = DefaultViewDefinition();
        s.showMatchColumn = settings_.showMatchColumn;
    }
    if (frameTop_ == 0) frameTop_ = frameHeight_;
    if (frameBorder_ == 0) frameBorder_ = frameWidth_;
    loaded_ = true;
}

void KSForm::Resize() {
    if (!loaded_) Load();
    repaint();
    if (fillState() == FillState::NotFilled) {
        fill_.state().fill = FillState::Ascending;
        fillflex();
        if (closed()) return;
    }
    if (windowState_ != WindowState::Minimized) {
        gridWidth_ = width_ - frameBorder_;
        gridHeight_ = height_ - frameTop_;
    }
}

void KSForm::Activate() {
    Click();
    editValueEnabled_ = caption().rfind("Transpose", 0) != 0 && location().empty();
    if (observer_) observer_->viewActivated(*this);
}

void KSForm::Unload() {
    editValueEnabled_ = false;
    // A fill that is yielding stops at once and leaves the window alone.
    fill_.windowClosed();
    if (observer_) observer_->viewUnloaded(*this);
}

void KSForm::SetType(const std::string& computer, const std::string& location,
                     const std::string& customFile) {
    ViewState& s = fill_.state();
    s.computer = computer;
    s.location = location;
    s.customViewFile = customFile;
}

void KSForm::setDefinition(const std::string& definition, const std::string& dataVariable) {
    fill_.state().definition = definition;
    fill_.state().dataVariable = dataVariable;
}

void KSForm::setShowMatchColumn(bool show) {
    fill_.state().showMatchColumn = show;
}

void KSForm::useCustomViewFile(const std::string& path) {
    fill_.state().customViewFile = path;
    fill_.state().kind = ViewKind::CustomViewFile;
}

void KSForm::prepareIniMatrix(const std::string& path) {
    // Filled already, so that showing the window does not start the ordinary fill.
    ViewState& s = fill_.state();
    s.fill = FillState::Ascending;
    s.caption = "Table view of " + path;
    s.location = path;
    if (!loaded_) Load();
    fill_.state().kind = ViewKind::IniMatrix;
}

void KSForm::moveTo(int left, int top) {
    left_ = left;
    top_ = top;
}

void KSForm::resizeTo(int width, int height) {
    width_ = width;
    height_ = height;
}

void KSForm::setFrameExtents(int height, int width) {
    frameHeight_ = height;
    frameWidth_ = width;
}

// ---- layout ----

void KSForm::FlexResize() {
    // A minimised window is left alone. A maximised one gets the size it takes when restored.
    if (windowState_ == WindowState::Minimized) {
        geometryChanged();
        return;
    }
    const int lastRow = grid_.Rows() - 1;
    const int lastCol = grid_.Cols() - 1;
    int h = (lastRow >= 0 ? grid_.RowPos(lastRow) + grid_.RowHeight(lastRow) : 0) + frameTop_ + kBottomMargin;
    int w = (lastCol >= 0 ? grid_.ColPos(lastCol) + grid_.ColWidth(lastCol) : 0) + 2 * frameBorder_;
    const int widthLimit = settings_.widthTwips - left_ - kMainFrameWidth;
    if (w > widthLimit) {
        w = widthLimit;
        h += kHorizontalScrollBar;
    }
    const int heightLimit = settings_.heightTwips - top_ - kMainFrameHeight;
    if (h > heightLimit) {
        h = heightLimit;
        w += kVerticalScrollBar;
    }
    if (w > widthLimit) w = widthLimit;
    width_ = w;
    height_ = h;
    gridWidth_ = width_ - frameBorder_;
    gridHeight_ = height_ - frameTop_;
    repaint();
    geometryChanged();
}

void KSForm::ColReSize(int j, int factor) {
    if (j < 0 || j >= grid_.Cols()) return;
    size_t n = 0;
    std::deque<std::string> candidates;  // newest first
    for (int r = 0; r < grid_.Rows(); ++r) {
        std::string t = rtrimBlanks(grid_.TextMatrix(r, j));
        size_t len = utf8Length(t);
        if (len >= n) {
            candidates.push_front(t + "    ");
            if (candidates.size() > kSizeCandidates) candidates.pop_back();
        }
        n = std::max(n, len);
    }
    double chars = static_cast<double>(n);
    if (n < kShortText) chars = static_cast<double>(TruncNum(1 + 1.05 * static_cast<double>(n)));
    const double estimate = kTwipsPerCharEstimate * chars;
    const double w = grid_.ColWidth(j);
    double d = (estimate - w) / 2;
    if (d > kMaxEstimateStep) d = kMaxEstimateStep;
    for (const auto& c : candidates) {
        if (utf8Length(c) >= kLongestMeasured) continue;
        const double measured = ui_.textWidthTwips(c);
        // A column never stays narrower than a text it measured: Fit to table would leave that
        // text cut. The factor moves it only part of the way when it shrinks: 9 all of it, 6 two
        // thirds.
        double s = measured > w ? measured - w : factor * (measured - w) / 9;
        if (s > d) d = s;
    }
    grid_.setColWidth(j, static_cast<int>(RoundHalfEven(w + d)));
}

void KSForm::ColsReSize() {
    for (int k = 0; k < grid_.Cols(); ++k) ColReSize(k, 6);
    repaint();
}

int KSForm::ColR(int j) const {
    if (j < 0 || j >= grid_.Cols()) return 0;
    return grid_.ColPos(j) + grid_.ColWidth(j);
}

void KSForm::GetCurWidths() {
    const int last = std::min(grid_.Cols() - 1, kMaxGridCols - 1);
    const std::vector<int16_t>& map = fill_.columnMap();
    for (int i = 0; i <= last; ++i)
        if (map[i] >= 0 && map[i] <= ColumnTable::kLast) fill_.columns()[map[i]].Width = grid_.ColWidth(i);
}

// ---- selection, sorting, status ----

std::string KSForm::ColDesc() const {
    const int col = grid_.Col();
    if (col < 0 || col >= kMaxGridCols) return {};
    const std::vector<int16_t>& map = fill_.columnMap();
    int k = map[col];
    std::string prefix;
    if (k == kMatchColumn) {
        k = col > 0 ? map[col - 1] : 0;
        prefix = "Match info on ";
    }
    if (k == kNumberColumn) prefix = "Index";
    const ColumnDef& def = column(k);
    std::string d = prefix + def.Header;
    std::string data = fill_.PlDat(k);
    if (data != def.Header) d += " (" + data + ")";
    return d;
}

void KSForm::Click() {
    const int row = grid_.Row(), col = grid_.Col();
    const std::string cell = grid_.TextMatrix(row, col);
    const ViewKind k = kind();
    editValueEnabled_ = k == ViewKind::Definition || (k == ViewKind::CustomViewFile && location().empty());
    propertiesEnabled_ = (k == ViewKind::RegisteredControls && col == 2) || cell.rfind("\\\\", 0) == 0 ||
                         (cell.size() > 1 && cell[1] == ':') || cell.rfind("{", 0) == 0 ||
                         !location().empty() || cell.rfind("/", 0) == 0 || cell.rfind("~/", 0) == 0;
    if (observer_) observer_->cellActionsChanged(*this);

    std::string tip;
    const int n = std::abs(grid_.RowSel() - row) + 1;
    const std::string d = ColDesc();
    grid_.setTag("0");
    if (n >= grid_.Rows() - 1) {
        tip = d + ": " + std::to_string(n) + " rows." + sortNote_;
        if (sortedColumn_ != d && !sortedColumn_.empty()) tip += " on " + sortedColumn_;
    } else if (n > 1 && grid_.ColSel() != col) {
        tip = "Selected: " + std::to_string(n) + " rows, " +
              std::to_string(std::abs(grid_.ColSel() - col) + 1) + " columns: " + d + " etc.";
    } else if (n > 1) {
        tip = "Selected: " + std::to_string(n) + " rows in column " + d;
    } else {
        grid_.setTag("1");
        const std::string t(trimBlanks(grid_.Clip()));
        const std::string v = col > 0 ? grid_.TextMatrix(row, col - 1) : std::string();
        const bool matchColumn = col >= 0 && col < kMaxGridCols && fill_.columnMap()[col] == kMatchColumn;
        if (matchColumn) {
            if (t < "*" && v < "*")
                tip = "No match data";
            else if (t < "*")
                tip = "No match on " + v;
            else
                tip = "Matching/installed: " + v;
        } else if (t > " ") {
            tip = d + ": " + t;
        }
    }
    grid_.setToolTipText(tip);
}

void KSForm::FlipSort(int column) {
    if (column < 0) column = grid_.Col();
    if (!isFilled(fillState())) return;
    const int remembered = grid_.Col();
    grid_.setCol(column);
    const bool ascending = fillState() == FillState::Ascending;
    grid_.setSort(ascending ? Grid::SortGenericAscending : Grid::SortGenericDescending);
    sortedColumn_ = ColDesc();
    grid_.setCol(remembered);
    fill_.state().fill = ascending ? FillState::Descending : FillState::Ascending;
    sortNote_ = std::string(" Sorted ") + (ascending ? "ascending" : "descending");
    Click();
}

void KSForm::sortColumn(int column, bool descending) {
    if (column >= 0) grid_.setCol(column);
    // The order asked for replaces the fill state: a fill that is running ends at its next yield.
    fill_.state().fill = descending ? FillState::Descending : FillState::Ascending;
    FlipSort(-1);
}

void KSForm::MouseUp(int button, int shift, int x, int) {
    if (button == kRightButton || button == kMiddleButton) {
        if (grid_.Row() == grid_.RowSel() && grid_.Col() == grid_.ColSel()) {
            grid_.setRow(grid_.MouseRow());
            grid_.setCol(grid_.MouseCol());
        }
        showContextMenu();
        pendingClick_ = ClickAction::None;
        return;
    }
    if (pendingClick_ != ClickAction::DoubleClicked) return;
    pendingClick_ = ClickAction::None;
    const int r = grid_.MouseRow(), c = grid_.MouseCol();
    if (r == 0) {
        // Within three pixels of the column's right border a double click sizes the column.
        if (x > ColR(c) - 3 * fill_.twipsX())
            ColReSize(c, 9);
        else
            FlipSort(c);
        return;
    }
    std::string text = grid_.Clip();
    size_t lines = 1, cutAt = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') continue;
        ++lines;
        if (lines == kSelectionLines + 1 && cutAt == std::string::npos) cutAt = i + 1;
    }
    if (lines > kSelectionLines && cutAt != std::string::npos) text = text.substr(0, cutAt) + "etc..";
    std::string tip = grid_.ToolTipText();
    if (tip.rfind("Selected: ", 0) == 0) tip = tip.substr(10);
    if (lines > 1 || (shift & (kShiftMask | kCtrlMask | kAltMask)) != 0) {
        ui_.messageBox("Selected:\n" + tip + "\n\n" + text);
        return;
    }
    if (c < 0 || c >= kMaxGridCols || fill_.columnMap()[c] < 0) return;
    if (propertiesEnabled_)
        EditFile(1);
    else if (editValueEnabled_)
        EditFile(2);
}

void KSForm::MouseMove(int x, int y) {
    const std::string tag = grid_.Tag();
    if (tag == "0") return;
    if (tag == "1") {
        tipX_ = x;
        tipY_ = y;
        grid_.setTag(kTipStayTag);
        return;
    }
    if (std::abs(x - tipX_) + std::abs(y - tipY_) > Val(tag)) {
        grid_.setToolTipText("");
        grid_.setTag("0");
    }
}

void KSForm::KeyDown(int key, int shift) {
    keyState_ = shift;
    if (key == kKeyDelete) keyState_ = kKeyDelete;
}

void KSForm::KeyUp(int key, int shift) {
    if (shift != 0 || key == kKeySpace || key == kKeyAlt) return;
    if (key == kKeyDelete && keyState_ == kKeyDelete) DelkeyPressed();
    keyState_ = shift;
}

void KSForm::KeyPress(int key) {
    if (key == kKeyEscape) requestStop();
    if (key == kKeyEnter) {
        pendingClick_ = ClickAction::DoubleClicked;
        MouseUp(kLeftButton, 0, 0, 0);
    }
    keyState_ = 0;
}

void KSForm::SaveColsAs(const std::string& path) {
    const std::string newCaption = WriteCustomView(path, fill_.head(), fill_.columns(), fill_.twipsX());
    if (newCaption.empty()) return;
    fill_.state().customViewFile = path;
    fill_.state().caption = newCaption;
}

// ---- match list, export, transpose ----

void KSForm::AutoMatch(int silent) {
    const int col = grid_.Col();
    if (silent == 0) {
        std::string q = "Set the match list to the current column: " + grid_.TextMatrix(0, col) + "\n" +
                        "in the active view: " + caption() + " ? ";
        if (ui_.messageBox(q, MsgButtons::YesNo, MsgAnswer::Yes) == MsgAnswer::No) return;
    }
    const int n = std::min(grid_.Rows() - 1, kMatchListSize);
    std::vector<std::string> texts;
    for (int i = 1; i <= n; ++i) texts.push_back(grid_.TextMatrix(i, col));
    context_.matchList().assign(std::move(texts));
}

void KSForm::selectall() {
    grid_.setRow(0);
    grid_.setCol(0);
    grid_.setRowSel(grid_.Rows() - 1);
    grid_.setColSel(grid_.Cols() - 1);
}

void KSForm::Copy2clip() {
    ui_.setWaitCursor(true);
    const int r0 = std::min(grid_.Row(), grid_.RowSel()), r1 = std::max(grid_.Row(), grid_.RowSel());
    const int c0 = std::min(grid_.Col(), grid_.ColSel()), c1 = std::max(grid_.Col(), grid_.ColSel());
    // Measured first: a whole view of 9,000 rows is a megabyte, made in one piece, not by doubling.
    size_t size = 0;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) size += grid_.TextMatrix(r, c).size() + 1;
    std::string text;
    text.reserve(size + static_cast<size_t>(std::max(r1 - r0 + 1, 0)));
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            if (c > c0) text += '\t';
            text += grid_.TextMatrix(r, c);
        }
        text += "\r\n";
    }
    ui_.setClipboardText(text);
    ui_.setWaitCursor(false);
}

void KSForm::OpenExcel() {
    selectall();
    Copy2clip();
    ExcelLink& link = context_.excelLink();
    const std::string name = "Gridlane" + std::to_string(link.nextSheet());
    const TableCells table{grid_.Rows(), grid_.Cols(),
                           [this](int r, int c) -> const std::string& { return grid_.TextMatrix(r, c); }};
    std::string path;
    bool written = false;
    if (!link.folder().empty()) {
        path = link.folder() + "/" + name + ".xlsx";
        written = writeWorkbook(path, name, table);
    } else {
        // The file this view shows: an INI file, a folder, a custom view file, the last INI file.
        const ViewState& v = fill_.state();
        const std::string& shown = !v.location.empty()         ? v.location
                                   : !v.customViewFile.empty() ? v.customViewFile
                                                               : settings_.iniFile;
        for (const std::string& folder : exportFolders(link, shown)) {
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            path = freshWorkbookPath(folder, name);
            if ((written = writeWorkbook(path, name, table))) break;
        }
    }
    if (!written) {
        ui_.messageBox("Excel not started");
        return;
    }
    link.sheetWritten();
    // Opened by the desktop's spreadsheet program, the workbook speaks for itself; otherwise the
    // user has to be told where it is.
    if (link.openWithDesktop() && !ui_.openWithDesktop(path))
        ui_.messageBox("No spreadsheet program opened the table. It is saved as\n" + path);
}

bool KSForm::transpose(const KSForm& source) {
    ViewState& s = fill_.state();
    s.fill = FillState::Ascending;
    const std::string prefix = "Transposed: ";
    const std::string& from = source.caption();
    s.caption = from.rfind(prefix, 0) == 0 ? from.substr(prefix.size()) : prefix + from;
    const Grid& src = source.grid();
    if (static_cast<long long>(src.Cols()) * src.Rows() > Grid::kMaxCells) return false;
    grid_.setRows(src.Cols());
    grid_.setCols(src.Rows());
    grid_.setFixedCols(src.FixedRows());
    grid_.setFixedRows(src.FixedCols());
    for (int i = 0; i < src.Rows(); ++i) {
        size_t m = 0;
        for (int j = 0; j < src.Cols(); ++j) {
            const std::string& t = src.TextMatrix(i, j);
            grid_.setTextMatrix(j, i, t);
            m = std::max(m, utf8Length(t));
        }
        grid_.setColWidth(i,
                          kTransposedWidth + kTransposedCharTwips * (static_cast<int>(m) - kTransposedChars));
    }
    // The fixed columns hold the source's headers, the labels of the rows: shown whole.
    for (int c = 0; c < grid_.FixedCols(); ++c) {
        int widest = grid_.ColWidth(c);
        for (int r = 0; r < grid_.Rows(); ++r)
            widest = std::max(widest, ui_.textWidthTwips(grid_.TextMatrix(r, c)));
        grid_.setColWidth(c, widest);
    }
    return true;
}

}  // namespace qorda
