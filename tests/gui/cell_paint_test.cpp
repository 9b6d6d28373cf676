// The grid draws a plain cell with one layout of its text: every case of the table must come out
// pixel for pixel as the style draws it.
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include "gui/nul_mark_delegate.h"

using namespace qorda;

namespace {

class OptionView : public QTableView {
  public:
    QStyleOptionViewItem option() const {
        QStyleOptionViewItem o;
        initViewItemOption(&o);
        return o;
    }
};

struct Cell {
    const char* name;
    QString text;
    Qt::Alignment alignment;
    int width;
    QStyle::State state;
    QFont font;
};

QImage painted(const QAbstractItemDelegate& delegate, const QStyleOptionViewItem& option,
               const QModelIndex& index) {
    QImage image(option.rect.size() + QSize(8, 8), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    delegate.paint(&p, option, index);
    return image;
}

}  // namespace

class CellPaintTest : public QObject {
    Q_OBJECT

  private slots:
    void plainCellsAreDrawnAsTheStyleDrawsThem() {
        const QFont normal = QApplication::font();
        QFont bold = normal;
        bold.setBold(true);
        bold.setPointSize(15);
        const QStyle::State on = QStyle::State_Enabled | QStyle::State_Active;
        const Cell cells[] = {
            {"fits", "Aster Scanner Driver 2.2", Qt::AlignLeft | Qt::AlignVCenter, 220, on, normal},
            {"cut at the cell's end", "C:\\Program Files\\Aster\\Scanner\\Driver\\bin\\x64",
             Qt::AlignLeft | Qt::AlignVCenter, 70, on, normal},
            {"cut inside a letter", "C:\\Program Files\\Aster\\Scanner\\Driver\\bin\\x64",
             Qt::AlignLeft | Qt::AlignVCenter, 101, on, normal},
            {"kerning pairs at the cut", "AVAVAVAVTjTjTjWAWAWAyoyoyo LTLTLT",
             Qt::AlignLeft | Qt::AlignVCenter, 45, on, normal},
            {"number to the right", "2.2.0.4", Qt::AlignRight | Qt::AlignVCenter, 90, on, normal},
            {"number wider than its cell", "12345678901234567890", Qt::AlignRight | Qt::AlignVCenter, 40, on,
             normal},
            {"centred", "Centred text", Qt::AlignHCenter | Qt::AlignVCenter, 140, on, normal},
            {"top", "At the top", Qt::AlignLeft | Qt::AlignTop, 140, on, normal},
            {"selected with focus", "Selected and current cell text", Qt::AlignLeft | Qt::AlignVCenter, 80,
             on | QStyle::State_Selected | QStyle::State_HasFocus, normal},
            {"selected, window inactive", "Selected in an inactive window", Qt::AlignLeft | Qt::AlignVCenter,
             80, QStyle::State_Enabled | QStyle::State_Selected, normal},
            {"disabled", "Disabled text", Qt::AlignLeft | Qt::AlignVCenter, 80, QStyle::State_None, normal},
            {"empty with focus", "", Qt::AlignLeft | Qt::AlignVCenter, 60, on | QStyle::State_HasFocus,
             normal},
            {"tab inside", "Name\tValue\tMore after the tab", Qt::AlignLeft | Qt::AlignVCenter, 90, on,
             normal},
            {"right to left",
             QString::fromUtf8(
                 "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d \xd7\x96\xd7\x94 "
                 "\xd7\x98\xd7\xa7\xd7\xa1\xd7\x98 \xd7\x90\xd7\xa8\xd7\x95\xd7\x9a"),
             Qt::AlignLeft | Qt::AlignVCenter, 50, on, normal},
            {"combining marks",
             QString::fromUtf8("Cafe\xcc\x81 Zu\xcc\x88rich Re\xcc\x81sume\xcc\x81 and more"),
             Qt::AlignLeft | Qt::AlignVCenter, 60, on, normal},
            {"large bold", "Gridlane Pellam Software", Qt::AlignLeft | Qt::AlignVCenter, 90, on, bold},
        };

        QStandardItemModel model(1, 1);
        OptionView view;
        view.setModel(&model);
        view.resize(400, 200);
        const NulMarkDelegate grid;
        const QStyledItemDelegate standard;
        for (const Cell& c : cells) {
            model.setData(model.index(0, 0), c.text, Qt::DisplayRole);
            model.setData(model.index(0, 0), c.text, kRawTextRole);
            model.setData(model.index(0, 0), QVariant::fromValue(c.alignment), Qt::TextAlignmentRole);
            QStyleOptionViewItem option = view.option();
            option.rect = QRect(4, 4, c.width, 22);
            option.state = c.state;
            option.font = c.font;
            option.fontMetrics = QFontMetrics(c.font);
            option.textElideMode = Qt::ElideNone;
            option.features &= ~QStyleOptionViewItem::WrapText;
            const QModelIndex index = model.index(0, 0);
            const QImage ours = painted(grid, option, index);
            const QImage theirs = painted(standard, option, index);
            QVERIFY2(ours == theirs, c.name);
            // And something was drawn where there is text, so the comparison can fail.
            if (!c.text.isEmpty()) {
                QImage blank(ours.size(), ours.format());
                blank.fill(Qt::white);
                QVERIFY2(ours != blank, c.name);
            }
        }
    }
};

QTEST_MAIN(CellPaintTest)
#include "cell_paint_test.moc"
