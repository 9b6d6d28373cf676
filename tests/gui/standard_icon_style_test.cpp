// The program's style hands out the title bars' standard icons: deferred ones look exactly as the
// base style's at every size, mode and place they are drawn; a view window and a menu bar make
// only the icon the title bar shows until the system menu is opened; the icons made are shared
// until the icon theme changes.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleFactory>
#include <QtTest>
#include <map>

#include "gui/standard_icon_style.h"

using namespace qorda;

namespace {

// Fusion, counting the icons it is asked to make.
class CountingStyle : public QProxyStyle {
  public:
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        ++made[icon];
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    mutable std::map<StandardPixmap, int> made;
};

QImage drawn(const QIcon& icon, const QRect& rect, Qt::Alignment alignment, QIcon::Mode mode, qreal ratio) {
    QImage image(QSize(48, 48) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    icon.paint(&p, rect, alignment, mode);
    return image;
}

}  // namespace

class StandardIconStyleTest : public QObject {
    Q_OBJECT

  private slots:
    void deferredIconsLookAsTheBaseStyles() {
        QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
        StandardIconStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
        const QStyle::StandardPixmap icons[] = {
            QStyle::SP_TitleBarMenuButton,   QStyle::SP_TitleBarMinButton,
            QStyle::SP_TitleBarMaxButton,    QStyle::SP_TitleBarCloseButton,
            QStyle::SP_TitleBarNormalButton, QStyle::SP_ToolBarHorizontalExtensionButton,
            QStyle::SP_DialogOkButton,  // not one of the title bar's: passed on as it is
        };
        for (const QStyle::StandardPixmap which : icons) {
            const QIcon want = fusion->standardIcon(which);
            const QIcon got = style.standardIcon(which);
            const QByteArray name = QByteArray::number(int(which));
            QCOMPARE(got.isNull(), want.isNull());
            QCOMPARE(got.availableSizes(), want.availableSizes());
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
                for (const int size : {10, 16, 24, 32, 64}) {
                    QCOMPARE(got.actualSize(QSize(size, size), mode),
                             want.actualSize(QSize(size, size), mode));
                    QVERIFY2(got.pixmap(size, mode).toImage() == want.pixmap(size, mode).toImage(), name);
                    QVERIFY2(got.pixmap(QSize(size, size), 2.0, mode).toImage() ==
                                 want.pixmap(QSize(size, size), 2.0, mode).toImage(),
                             name);
                }
                // Painted as a menu or a button paints it: into a rect the icon does not fill, on
                // screens of either pixel ratio.
                for (const qreal ratio : {1.0, 2.0}) {
                    for (const QRect& rect : {QRect(2, 3, 16, 16), QRect(0, 0, 40, 20), QRect(5, 5, 13, 30)})
                        QVERIFY2(drawn(got, rect, Qt::AlignCenter, mode, ratio) ==
                                     drawn(want, rect, Qt::AlignCenter, mode, ratio),
                                 name);
                    const QRect corner(0, 0, 40, 40);
                    QVERIFY2(drawn(got, corner, Qt::AlignLeft | Qt::AlignBottom, mode, ratio) ==
                                 drawn(want, corner, Qt::AlignLeft | Qt::AlignBottom, mode, ratio),
                             name);
                }
            }
            // A copy that gets a picture of its own takes it as the base style's icon would, and
            // leaves the style's icon as it was.
            QPixmap red(16, 16);
            red.fill(Qt::red);
            QIcon changed = got, wantChanged = want;
            changed.addPixmap(red, QIcon::Normal);
            wantChanged.addPixmap(red, QIcon::Normal);
            QVERIFY2(changed.pixmap(16).toImage() == wantChanged.pixmap(16).toImage(), name);
            QCOMPARE(changed.availableSizes(), wantChanged.availableSizes());
            QVERIFY2(style.standardIcon(which).pixmap(16).toImage() == want.pixmap(16).toImage(), name);
        }
        delete fusion;
    }

    void viewWindowsMakeOnlyTheIconTheirTitleBarShows() {
        auto* counting = new CountingStyle;
        QApplication::setStyle(new StandardIconStyle(counting));
        QMainWindow main;
        main.menuBar();  // with its overflow button
        auto* area = new QMdiArea;
        main.setCentralWidget(area);
        QMdiSubWindow* first = area->addSubWindow(new QWidget);
        QMdiSubWindow* second = area->addSubWindow(new QWidget);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCoreApplication::processEvents();
        // The title bars' menu button, once for both windows; nothing of their system menus or of
        // the menu bar's overflow button (made at once, and once, where the pixel ratio is above 1).
        const int early = qApp->devicePixelRatio() > 1.0 ? 1 : 0;
        QCOMPARE(counting->made[QStyle::SP_TitleBarMenuButton], 1);
        for (const QStyle::StandardPixmap later :
             {QStyle::SP_TitleBarMinButton, QStyle::SP_TitleBarMaxButton, QStyle::SP_TitleBarCloseButton,
              QStyle::SP_TitleBarNormalButton, QStyle::SP_ToolBarHorizontalExtensionButton})
            QVERIFY2(counting->made[later] == early, QByteArray::number(int(later)));

        // The system menu shows its items' icons when it opens, each made once.
        QMenu* menu = first->systemMenu();
        menu->popup(first->mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QCoreApplication::processEvents();
        int withIcons = 0;
        for (QAction* a : menu->actions()) {
            if (a->icon().isNull()) continue;
            ++withIcons;
            QVERIFY(!a->icon().pixmap(16).isNull());
        }
        QCOMPARE(withIcons, 4);  // restore, minimise, maximise, close
        menu->hide();
        second->systemMenu()->popup(second->mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(second->systemMenu()));
        second->systemMenu()->hide();
        QCOMPARE(counting->made[QStyle::SP_TitleBarCloseButton], 1);
        QCOMPARE(counting->made[QStyle::SP_TitleBarMinButton], 1);
        QCOMPARE(counting->made[QStyle::SP_TitleBarMenuButton], 1);

        // Another icon theme: the icons are made again from it.
        const QString theme = QIcon::themeName();
        QIcon::setThemeName(QStringLiteral("qorda-test-theme"));
        QApplication::style()->standardIcon(QStyle::SP_TitleBarMenuButton);
        QCOMPARE(counting->made[QStyle::SP_TitleBarMenuButton], 2);
        QIcon::setThemeName(theme);
    }
};

QTEST_MAIN(StandardIconStyleTest)
#include "standard_icon_style_test.moc"
