#include "gui/nul_mark_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include "gui/cell_text.h"

namespace qorda {

bool NulMarkDelegate::paintPlain(QPainter* painter, QStyleOptionViewItem& opt) const {
    constexpr auto kOwnFeatures = QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator |
                                  QStyleOptionViewItem::HasDecoration;
    if (opt.features & kOwnFeatures || opt.state & QStyle::State_Editing ||
        opt.text.contains(QChar::LineSeparator))
        return false;
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    painter->save();
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if (!opt.text.isEmpty()) {
        QPalette::ColorGroup group =
            opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active)) group = QPalette::Inactive;
        painter->setPen(opt.palette.color(
            group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        // The text as the style lays it out: one line inside the focus frame's margins, centred
        // as its alignment says.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect r = opt.rect.adjusted(margin, 0, -margin, 0);
        const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(opt.direction);
        textOption.setAlignment(align);
        QTextLayout layout(opt.text, opt.font);
        layout.setTextOption(textOption);
        // Kept past endLayout(), which otherwise drops the shaped glyphs, so that draw() need
        // not shape the text a second time.
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            line.setLineWidth(r.width());
            line.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
        const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment,
                                                 layout.boundingRect().size().toSize(), r);
        layout.draw(painter, QPointF(r.x(), placed.top()));
    }
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        QPalette::ColorGroup group =
            opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor = opt.palette.color(
            group, opt.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
    return true;
}

void NulMarkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString raw = index.data(kRawTextRole).toString();
    if (!raw.contains(QChar(u'\0'))) {
        if (!paintPlain(painter, opt)) QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QString shown = opt.text;
    opt.text.clear();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);  // background, selection, focus

    // The text where the style would put it, piece by piece.
    QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    r.adjust(margin, 0, -margin, 0);
    const QFontMetrics fm(opt.font);
    const int width = fm.horizontalAdvance(shown);
    int x = r.left();
    if (opt.displayAlignment & Qt::AlignRight)
        x = r.right() + 1 - width;
    else if (opt.displayAlignment & Qt::AlignHCenter)
        x = r.left() + (r.width() - width) / 2;
    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    const QColor text = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    QColor dim = text;
    dim.setAlphaF(0.55f);
    painter->save();
    painter->setClipRect(r);
    painter->setFont(opt.font);
    const Qt::Alignment vertical = opt.displayAlignment & Qt::AlignVertical_Mask;
    qsizetype start = 0;
    for (;;) {
        const qsizetype nul = raw.indexOf(QChar(u'\0'), start);
        const QString piece = shown.mid(start, (nul < 0 ? shown.size() : nul) - start);
        painter->setPen(text);
        painter->drawText(QRect(x, r.top(), fm.horizontalAdvance(piece) + 1, r.height()),
                          Qt::AlignLeft | vertical | Qt::TextSingleLine, piece);
        x += fm.horizontalAdvance(piece);
        if (nul < 0) break;
        const QString mark{QChar(kNulMark)};
        painter->setPen(dim);
        painter->drawText(QRect(x, r.top(), fm.horizontalAdvance(mark) + 1, r.height()),
                          Qt::AlignLeft | vertical | Qt::TextSingleLine, mark);
        x += fm.horizontalAdvance(mark);
        start = nul + 1;
    }
    painter->restore();
}

}  // namespace qorda
