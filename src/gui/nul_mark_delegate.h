// Draws the grid's cells as the standard delegate does, except that the marks standing for NUL
// characters are drawn dimmed, so that the strings of a multi-string value read as separate.
// A plain cell is drawn with one layout of its text, where the style would lay it out three
// times (to size it, to place it and to draw it).
#pragma once

#include <QStyledItemDelegate>

namespace qorda {

// The role under which the model gives a cell's text with its NULs (QString keeps them).
inline constexpr int kRawTextRole = Qt::UserRole + 1;

class NulMarkDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    // Draws a cell of one line of text without a check box or an icon as the style would, with
    // one layout of its text; false for any other cell.
    bool paintPlain(QPainter* painter, QStyleOptionViewItem& opt) const;
};

}  // namespace qorda
