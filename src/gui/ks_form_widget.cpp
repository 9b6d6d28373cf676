#include "gui/ks_form_widget.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include "gui/frm_file_prop_widget.h"
#include "gui/nul_mark_delegate.h"
#include "gui/plug_view_widget.h"
#include "gui/units.h"
#include "platform/registry/computers.h"

namespace qorda {

// ---- key codes ----

namespace {

// Qt's keys and the Windows virtual-key codes the grid's key events carry (VK_BACK, VK_TAB, ...).
struct VirtualKey {
    int qtKey;
    int code;
};
constexpr VirtualKey kVirtualKeys[] = {
    {Qt::Key_Backspace, 8},
    {Qt::Key_Tab, 9},
    {Qt::Key_Return, kKeyEnter},
    {Qt::Key_Enter, kKeyEnter},
    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},
    {Qt::Key_Alt, kKeyAlt},
    {Qt::Key_Escape, kKeyEscape},
    {Qt::Key_Space, kKeySpace},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},
    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, kKeyDelete},
};
// VK_F1; the function keys follow it, as digits and letters are their own ASCII codes.
constexpr int kKeyF1 = 112;

}  // namespace

int gridKeyCode(const QKeyEvent& e) {
    const int k = e.key();
    for (const VirtualKey& v : kVirtualKeys)
        if (v.qtKey == k) return v.code;
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return kKeyF1 + (k - Qt::Key_F1);
    return 0;
}

int gridShiftState(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? kShiftMask : 0) | (m & Qt::ControlModifier ? kCtrlMask : 0) |
           (m & Qt::AltModifier ? kAltMask : 0);
}

namespace {

int gridButton(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton:
            return kLeftButton;
        case Qt::RightButton:
            return kRightButton;
        case Qt::MiddleButton:
            return kMiddleButton;
        default:
            return 0;
    }
}

// The character a key press gives the grid's KeyPress, or -1 for keys that give none.
int pressedCharacter(const QKeyEvent& e) {
    switch (e.key()) {
        case Qt::Key_Escape:
            return kKeyEscape;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return kKeyEnter;
        case Qt::Key_Backspace:
            return 8;
        default:
            break;
    }
    const QString t = e.text();
    if (t.isEmpty() || e.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return -1;
    const char16_t c = t.at(0).unicode();
    return c >= 32 && c != 127 ? c : -1;
}

bool isNavigationKey(int key) {
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---- the view window's logic with its widget ----

ShellKSForm::ShellKSForm(UiHost& ui, const ViewSettings& settings, AppContext& context,
                         ViewWindowObserver* observer, PlugViewWidget& shell)
    : KSForm(ui, settings, context, observer), shell_(shell) {
    widget_ = new KSFormWidget(*this, shell);
}

ShellKSForm::~ShellKSForm() {
    if (widget_) widget_->detach();
}

void ShellKSForm::geometryChanged() {
    if (widget_) widget_->applyGeometry();
}

void ShellKSForm::showContextMenu() {
    if (QMenu* m = shell_.editMenu()) m->popup(QCursor::pos());
}

std::unique_ptr<frmFileProp> ShellKSForm::makeFileProp() {
    return std::make_unique<frmFilePropWidget>(ui(), computers(), &shell_);
}

void ShellKSForm::repaint() {
    if (widget_ && !closed()) widget_->present();
}

// ---- the table ----

GridView::GridView(KSFormWidget& owner) : owner_(owner) {
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setCornerButtonEnabled(true);
    QHeaderView* h = horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setMinimumSectionSize(1);
    h->setHighlightSections(false);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setMouseTracking(true);
    h->viewport()->installEventFilter(this);
    QHeaderView* v = verticalHeader();
    v->setSectionResizeMode(QHeaderView::Fixed);
    v->setMinimumSectionSize(1);
    v->setHighlightSections(false);
    v->viewport()->installEventFilter(this);
    // Shown by the window's format, at their fixed sizes: until then the table would measure
    // their sections' texts for sizes it does not use.
    h->hide();
    v->hide();
}

namespace {

// A view of a computer opened read-only says so in its title; the caption itself stays as built.
QString titleOf(const KSForm& form) {
    QString t = QString::fromStdString(form.caption());
    if (form.shownReadOnly()) t += QStringLiteral(" (read-only)");
    return t;
}

// The cell under a point of the viewport, in grid rows and columns (the last row or column when
// the point lies beyond them, as the grid control reports it).
std::pair<int, int> cellAt(const QTableView& view, const QPoint& p, int fixedRows, int fixedCols) {
    int r = view.rowAt(p.y()), c = view.columnAt(p.x());
    if (r < 0) r = view.model() ? view.model()->rowCount() - 1 : 0;
    if (c < 0) c = view.model() ? view.model()->columnCount() - 1 : 0;
    return {std::max(r, 0) + fixedRows, std::max(c, 0) + fixedCols};
}

}  // namespace

void GridView::mousePressEvent(QMouseEvent* e) {
    GridTableView::mousePressEvent(e);
}

void GridView::mouseReleaseEvent(QMouseEvent* e) {
    GridTableView::mouseReleaseEvent(e);
    const QPoint p = e->position().toPoint();
    const auto [r, c] = cellAt(*this, p, owner_.model()->fixedRows(), owner_.model()->fixedCols());
    const int left = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
    const int top = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
    owner_.gridMouseUp(e, r, c, pixelsToTwips(p.x() + left, owner_.twipsX()),
                       pixelsToTwips(p.y() + top, owner_.twipsY()));
}

void GridView::mouseDoubleClickEvent(QMouseEvent* e) {
    GridTableView::mouseDoubleClickEvent(e);
    owner_.gridDoubleClick();
}

void GridView::mouseMoveEvent(QMouseEvent* e) {
    GridTableView::mouseMoveEvent(e);
    const QPoint p = e->position().toPoint();
    const auto [r, c] = cellAt(*this, p, owner_.model()->fixedRows(), owner_.model()->fixedCols());
    const int left = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
    const int top = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
    owner_.gridMouseMove(e, r, c, pixelsToTwips(p.x() + left, owner_.twipsX()),
                         pixelsToTwips(p.y() + top, owner_.twipsY()));
}

void GridView::keyPressEvent(QKeyEvent* e) {
    owner_.gridKeyDown(e);
    const int ch = pressedCharacter(*e);
    if (ch >= 0) owner_.gridKeyPress(ch);
    if (isNavigationKey(e->key()))
        GridTableView::keyPressEvent(e);
    else
        e->accept();
}

void GridView::keyReleaseEvent(QKeyEvent* e) {
    if (!e->isAutoRepeat()) owner_.gridKeyUp(e);
    e->accept();
}

bool GridView::eventFilter(QObject* watched, QEvent* e) {
    QHeaderView* h = horizontalHeader();
    QHeaderView* v = verticalHeader();
    const bool horizontal = watched == h->viewport();
    if (!horizontal && watched != v->viewport()) return GridTableView::eventFilter(watched, e);
    const QEvent::Type t = e->type();
    if (t != QEvent::MouseButtonDblClick && t != QEvent::MouseButtonRelease && t != QEvent::MouseMove)
        return GridTableView::eventFilter(watched, e);
    auto* me = static_cast<QMouseEvent*>(e);
    const QPoint p = me->position().toPoint();
    const int fr = owner_.model()->fixedRows(), fc = owner_.model()->fixedCols();
    const int tx = owner_.twipsX(), ty = owner_.twipsY();
    int row = 0, col = 0, x = 0, y = 0;
    if (horizontal) {
        int s = h->logicalIndexAt(p.x());
        if (s < 0) s = std::max(h->count() - 1, 0);
        col = s + fc;
        // x in the grid's terms: how far the pointer is left of the column's right border decides
        // between sizing and sorting, so x is measured back from that border.
        const int rightPx = h->sectionViewportPosition(s) + h->sectionSize(s);
        const int right = owner_.form() ? owner_.form()->ColR(col) : 0;
        x = right - pixelsToTwips(rightPx - p.x(), tx);
        y = pixelsToTwips(p.y(), ty);
    } else {
        int s = v->logicalIndexAt(p.y());
        if (s < 0) s = std::max(v->count() - 1, 0);
        row = s + fr;
        x = pixelsToTwips(p.x(), tx);
        y = pixelsToTwips(p.y() + (h->isVisible() ? h->height() : 0), ty);
    }
    if (t == QEvent::MouseButtonDblClick) {
        // The header's own double-click (size to contents) is the view window's business here.
        if (me->button() == Qt::LeftButton) owner_.gridDoubleClick();
        return true;
    }
    if (t == QEvent::MouseMove) {
        owner_.gridMouseMove(me, row, col, x, y);
        return GridTableView::eventFilter(watched, e);
    }
    owner_.gridMouseUp(me, row, col, x, y);
    return GridTableView::eventFilter(watched, e);
}

void GridView::paintEvent(QPaintEvent* e) {
    GridTableView::paintEvent(e);
    owner_.shell().viewPainted(&owner_);
}

// ---- the window ----

KSFormWidget::KSFormWidget(ShellKSForm& form, PlugViewWidget& shell) : form_(&form), shell_(shell) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    table_ = new GridView(*this);
    table_->setFont(shell.host().gridFont());
    model_ = new GridTableModel(form.grid(), this);
    table_->setModel(model_);
    table_->setItemDelegate(new NulMarkDelegate(table_));
    setWidget(table_);

    connect(model_, &GridTableModel::gridLayoutReset, this, &KSFormWidget::applyFormat);
    connect(model_, &GridTableModel::gridFormatChanged, this, &KSFormWidget::applyFormat);
    connect(model_, &GridTableModel::gridSelectionChanged, this, &KSFormWidget::applySelection);
    connect(model_, &GridTableModel::gridToolTipChanged, this, &KSFormWidget::applyToolTip);
    connect(model_, &GridTableModel::gridRepaintRequested, table_->viewport(), qOverload<>(&QWidget::update));
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &KSFormWidget::userSelectionChanged);
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &KSFormWidget::userSelectionChanged);
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                if (applyingFormat_ || !form_) return;
                const int col = section + model_->fixedCols();
                if (twipsToPixels(form_->grid().ColWidth(col), twipsX()) != size)
                    form_->grid().setColWidth(col, pixelsToTwips(size, twipsX()));
            });
    connect(this, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates, Qt::WindowStates now) {
        if (!form_ || !presented_) return;
        form_->setWindowState(now & Qt::WindowMinimized   ? WindowState::Minimized
                              : now & Qt::WindowMaximized ? WindowState::Maximized
                                                          : WindowState::Normal);
        mirroredState_ = form_->windowState();
        if (form_->windowState() == WindowState::Normal && restoreSize_.isValid()) {
            // Qt puts back the size the window had before; the table may have asked for another
            // one since. Applied once Qt is done restoring.
            const QSize size = restoreSize_;
            restoreSize_ = QSize();
            QTimer::singleShot(0, this, [this, size] {
                if (form_ && !isMaximized() && !isMinimized()) resize(size);
            });
        }
        shell_.viewStateChanged(this);
    });

    // The window's own menu would take keys of the main window's items (its Close has Ctrl+W,
    // which the sort toggle carries): those stay the main window's.
    if (QMenu* m = systemMenu()) {
        for (QAction* a : m->actions()) {
            QList<QKeySequence> keys = a->shortcuts();
            keys.removeIf([&shell](const QKeySequence& k) { return shell.shortcutTaken(k); });
            if (keys != a->shortcuts()) a->setShortcuts(keys);
        }
    }

    // The frame around the grid, which the view window's layout arithmetic needs before it loads.
    QStyleOptionTitleBar opt;
    opt.initFrom(this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, this);
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    form.setFrameExtents(pixelsToTwips(title + 2 * border, twipsY()), pixelsToTwips(2 * border, twipsX()));
    applyFormat();
}

KSFormWidget::~KSFormWidget() {
    if (model_) model_->detach();
}

int KSFormWidget::twipsX() const {
    return shell_.host().twipsPerPixelX();
}
int KSFormWidget::twipsY() const {
    return shell_.host().twipsPerPixelY();
}

void KSFormWidget::present() {
    if (!form_) return;
    if (!presented_) {
        presented_ = true;
        applyingGeometry_ = true;
        shell_.showWhenFilled(*form_);
        QMdiArea* area = shell_.mdiArea();
        area->addSubWindow(this);
        shell_.widgets_.append(this);
        if (form_->left() == 0 && form_->top() == 0) {
            // New windows cascade a title bar apart, as Windows places them, and start at
            // the top again before a window would have less than two thirds of the workspace.
            int n = -1;
            for (QMdiSubWindow* w : area->subWindowList())
                n += w->isVisible() || w->isMinimized() || w == this;
            QStyleOptionTitleBar opt;
            opt.initFrom(this);
            const int step = std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, this), 1);
            const QSize room = area->contentsRect().size();
            const int steps = std::max(std::min(room.height(), room.width()) / 3 / step, 1);
            const int offset = (std::max(n, 0) % steps) * step;
            form_->moveTo(pixelsToTwips(offset, twipsX()), pixelsToTwips(offset, twipsY()));
        }
        move(twipsToPixels(form_->left(), twipsX()), twipsToPixels(form_->top(), twipsY()));
        resize(twipsToPixels(form_->width(), twipsX()), twipsToPixels(form_->height(), twipsY()));
        // Behind a main window not yet shown the title waits too (mirror() sets it as the main
        // window shows): every event that lays the title bar out elides the title afresh.
        if (!shell_.firstShowPending()) setWindowTitle(titleOf(*form_));
        mirroredState_ = form_->windowState();
        switch (form_->windowState()) {
            case WindowState::Maximized:
                showMaximized();
                break;
            case WindowState::Minimized:
                showMinimized();
                break;
            case WindowState::Normal:
                show();
                break;
        }
        applyingGeometry_ = false;
        applyFormat();
        applySelection();
    }
    mirror();
    table_->viewport()->update();
}

void KSFormWidget::applyGeometry() {
    if (!form_ || !presented_) return;
    const QSize size(twipsToPixels(form_->width(), twipsX()), twipsToPixels(form_->height(), twipsY()));
    // A maximised window keeps filling the workspace; the size is the one it comes back to.
    if (form_->windowState() == WindowState::Maximized || isMaximized()) {
        restoreSize_ = size;
        return;
    }
    if (form_->windowState() != WindowState::Normal || isMinimized()) return;
    applyingGeometry_ = true;
    resize(size);
    applyingGeometry_ = false;
}

void KSFormWidget::mirror() {
    if (!form_) return;
    // A caption set on a view window lays its title bar out again: the progress captions of a
    // fill behind a main window not yet shown wait for it to show.
    if (!shell_.firstShowPending()) {
        const QString t = titleOf(*form_);
        if (windowTitle() != t) setWindowTitle(t);
    }
    // Only a state the logic set is applied: one the window reported is already on screen, and
    // a report in the middle of a change must not undo it.
    if (!presented_ || form_->windowState() == mirroredState_) return;
    const WindowState want = form_->windowState();
    mirroredState_ = want;
    switch (want) {
        case WindowState::Maximized:
            showMaximized();
            break;
        case WindowState::Minimized:
            showMinimized();
            break;
        case WindowState::Normal:
            showNormal();
            break;
    }
}

void KSFormWidget::detach() {
    if (!form_) return;
    model_->detach();
    form_ = nullptr;
    hide();
    deleteLater();
}

void KSFormWidget::closeEvent(QCloseEvent* e) {
    if (form_ && !form_->closed()) shell_.closeView(form_);
    detach();
    QMdiSubWindow::closeEvent(e);
}

void KSFormWidget::resizeEvent(QResizeEvent* e) {
    QMdiSubWindow::resizeEvent(e);
    if (!form_ || !presented_ || applyingGeometry_ || shell_.showing()) return;
    if (!isMinimized() && !isMaximized()) {
        form_->resizeTo(pixelsToTwips(width(), twipsX()), pixelsToTwips(height(), twipsY()));
    }
    form_->Resize();
}

void KSFormWidget::moveEvent(QMoveEvent* e) {
    QMdiSubWindow::moveEvent(e);
    if (!form_ || !presented_ || applyingGeometry_ || shell_.showing() || isMinimized() || isMaximized())
        return;
    form_->moveTo(pixelsToTwips(x(), twipsX()), pixelsToTwips(y(), twipsY()));
}

void KSFormWidget::applyFormat() {
    if (!form_) return;
    applyingFormat_ = true;
    const Grid& g = form_->grid();
    const int tx = twipsX(), ty = twipsY();
    const int fr = model_->fixedRows(), fc = model_->fixedCols();
    QHeaderView* h = table_->horizontalHeader();
    QHeaderView* v = table_->verticalHeader();
    h->setVisible(fr > 0);
    if (fr > 0) h->setFixedHeight(std::max(twipsToPixels(g.RowHeight(0), ty), 1));
    const int numberWidth = fc > 0 ? twipsToPixels(g.ColWidth(0), tx) : 0;
    v->setVisible(numberWidth > 0);
    if (numberWidth > 0) v->setFixedWidth(numberWidth);
    v->setDefaultSectionSize(std::max(twipsToPixels(g.RowHeight(fr), ty), 1));
    const int cols = model_->columnCount();
    for (int c = 0; c < cols; ++c) {
        const int w = twipsToPixels(g.ColWidth(c + fc), tx);
        if (w <= 0) {
            h->setSectionHidden(c, true);
            continue;
        }
        if (h->isSectionHidden(c)) h->setSectionHidden(c, false);
        if (h->sectionSize(c) != w) h->resizeSection(c, w);
    }
    // Qt's indicator on the column the grid was last sorted by.
    const int sorted = g.SortedCol() - fc;
    if (g.SortedOrder() != 0 && sorted >= 0 && sorted < cols) {
        h->setSortIndicator(
            sorted, g.SortedOrder() == Grid::SortGenericAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
        h->setSortIndicatorShown(true);
    } else {
        h->setSortIndicatorShown(false);
    }
    applyingFormat_ = false;
}

void KSFormWidget::applySelection() {
    if (!form_ || pushingSelection_) return;
    const int rows = model_->rowCount(), cols = model_->columnCount();
    if (rows == 0 || cols == 0) return;
    const Grid& g = form_->grid();
    const int fr = model_->fixedRows(), fc = model_->fixedCols();
    auto rowOf = [&](int r) { return std::clamp(r - fr, 0, rows - 1); };
    auto colOf = [&](int c) { return std::clamp(c - fc, 0, cols - 1); };
    const int r0 = rowOf(g.Row()), r1 = rowOf(g.RowSel()), c0 = colOf(g.Col()), c1 = colOf(g.ColSel());
    QItemSelectionModel* sm = table_->selectionModel();
    applyingSelection_ = true;
    // A selection wholly inside the header row or the number column has no cells on screen.
    if ((g.Row() < fr && g.RowSel() < fr) || (g.Col() < fc && g.ColSel() < fc)) {
        sm->clearSelection();
        applyingSelection_ = false;
        return;
    }
    sm->setCurrentIndex(model_->index(r1, c1), QItemSelectionModel::NoUpdate);
    sm->select(QItemSelection(model_->index(std::min(r0, r1), std::min(c0, c1)),
                              model_->index(std::max(r0, r1), std::max(c0, c1))),
               QItemSelectionModel::ClearAndSelect);
    applyingSelection_ = false;
}

void KSFormWidget::userSelectionChanged() {
    if (!form_ || applyingSelection_) return;
    QItemSelectionModel* sm = table_->selectionModel();
    const QModelIndex cur = sm->currentIndex();
    if (!cur.isValid()) return;
    int t = cur.row(), b = cur.row(), l = cur.column(), r = cur.column();
    for (const QItemSelectionRange& range : sm->selection()) {
        if (range.contains(cur)) {
            t = range.top(), b = range.bottom(), l = range.left(), r = range.right();
            break;
        }
    }
    // The grid's current cell is the corner where the selection started, its far corner the one
    // that follows the pointer (Qt's current index). A whole column or row starts at its top or left.
    const bool wholeColumn = t == 0 && b == model_->rowCount() - 1;
    const bool wholeRow = l == 0 && r == model_->columnCount() - 1;
    const bool downward = wholeColumn || cur.row() != t;
    const bool rightward = wholeRow || cur.column() != l;
    const int fr = model_->fixedRows(), fc = model_->fixedCols();
    Grid& g = form_->grid();
    pushingSelection_ = true;
    g.setRow((downward ? t : b) + fr);
    g.setCol((rightward ? l : r) + fc);
    g.setRowSel((downward ? b : t) + fr);
    g.setColSel((rightward ? r : l) + fc);
    pushingSelection_ = false;
    form_->Click();  // RowColChange
    shell_.sync();
}

void KSFormWidget::applyToolTip() {
    if (!form_) return;
    const QString tip = QString::fromStdString(form_->grid().ToolTipText());
    table_->setToolTip(tip);
    table_->viewport()->setToolTip(tip);
    if (tip.isEmpty()) QToolTip::hideText();
}

void KSFormWidget::gridMouseUp(QMouseEvent* e, int gridRow, int gridCol, int xTwips, int yTwips) {
    if (!form_) return;
    const int button = gridButton(e->button());
    if (button == 0) return;
    form_->grid().setMouseCell(gridRow, gridCol);
    form_->MouseUp(button, gridShiftState(e->modifiers()), xTwips, yTwips);
    if (form_ && !form_->closed() && button == kLeftButton) form_->Click();
    shell_.sync();
}

void KSFormWidget::gridMouseMove(QMouseEvent*, int gridRow, int gridCol, int xTwips, int yTwips) {
    if (!form_) return;
    form_->grid().setMouseCell(gridRow, gridCol);
    form_->MouseMove(xTwips, yTwips);
}

void KSFormWidget::gridDoubleClick() {
    if (form_) form_->DblClick();
}

void KSFormWidget::gridKeyDown(QKeyEvent* e) {
    if (form_) form_->KeyDown(gridKeyCode(*e), gridShiftState(e->modifiers()));
}

void KSFormWidget::gridKeyUp(QKeyEvent* e) {
    if (!form_) return;
    form_->KeyUp(gridKeyCode(*e), gridShiftState(e->modifiers()));
    shell_.sync();
}

void KSFormWidget::gridKeyPress(int ascii) {
    if (!form_) return;
    form_->KeyPress(ascii);
    shell_.sync();
}

}  // namespace qorda
