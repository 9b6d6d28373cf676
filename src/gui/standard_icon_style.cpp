#include "gui/standard_icon_style.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>

namespace qorda {

namespace {

enum class Kind { Other, Shared, Deferred };

// The icons a title bar and the menu bar's overflow button ask for without a style option; the
// base styles make them from the icon theme or their own pictures, never from the widget. The
// menu button is painted on every title bar at once; the others only in the system menu, in a
// maximised window's controls or on the overflow button, all drawn later if ever.
Kind kindOf(QStyle::StandardPixmap icon) {
    switch (icon) {
        case QStyle::SP_TitleBarMenuButton:
            return Kind::Shared;
        case QStyle::SP_TitleBarMinButton:
        case QStyle::SP_TitleBarMaxButton:
        case QStyle::SP_TitleBarCloseButton:
        case QStyle::SP_TitleBarNormalButton:
        case QStyle::SP_TitleBarShadeButton:
        case QStyle::SP_TitleBarUnshadeButton:
        case QStyle::SP_TitleBarContextHelpButton:
        case QStyle::SP_ToolBarHorizontalExtensionButton:
            return Kind::Deferred;
        default:
            return Kind::Other;
    }
}

// Stands for a standard icon until something needs its pictures, then passes every request on
// to the icon the style makes, as it would have come to that icon's engine. Made where the pixel
// ratio is 1; should a screen of a higher ratio come later, sizes are taken as device pixels.
class DeferredIconEngine : public QIconEngine {
  public:
    DeferredIconEngine(const StandardIconStyle* style, QStyle::StandardPixmap which,
                       Qt::LayoutDirection direction)
        : style_(style), which_(which), direction_(direction) {}

    // As Qt's engines paint: the pixmap for the rect at the device's pixel ratio, drawn into the
    // rect. (The icon's own paint() would place it in the rect once more.)
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const QPaintDevice* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, made().pixmap(rect.size(), ratio, mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = qApp->devicePixelRatio();
        if (!(ratio > 1.0)) return made().actualSize(size, mode, state);
        return made().pixmap(size / ratio, ratio, mode, state).size();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return made().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        if (!(scale > 1.0)) return pixmap(size, mode, state);
        return made().pixmap(size / scale, scale, mode, state);
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
        made().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        made().addFile(fileName, size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return made().availableSizes(mode, state);
    }
    QString iconName() override { return made().name(); }
    bool isNull() override { return made().isNull(); }
    QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

  private:
    DeferredIconEngine(const DeferredIconEngine& other) = default;

    QIcon& made() {
        if (!isMade_) {
            isMade_ = true;
            if (style_)
                icon_ = style_->madeIcon(which_, direction_);
            else
                icon_ = QApplication::style()->standardIcon(which_);
        }
        return icon_;
    }

    QPointer<const StandardIconStyle> style_;
    QStyle::StandardPixmap which_;
    Qt::LayoutDirection direction_;
    bool isMade_ = false;
    QIcon icon_;
};

}  // namespace

StandardIconStyle::StandardIconStyle(QStyle* base) : QProxyStyle(base) {}

QIcon StandardIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                      const QWidget* widget) const {
    const Kind kind = option ? Kind::Other : kindOf(icon);
    if (kind == Kind::Other) return QProxyStyle::standardIcon(icon, option, widget);
    const Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
    // A QIcon asks its engine for the size of its pictures in logical pixels when it paints and
    // in device pixels otherwise, which an engine cannot tell apart when the ratio is above 1:
    // there the icons are made at once.
    if (kind == Kind::Shared || qApp->devicePixelRatio() > 1.0) return madeIcon(icon, direction, widget);
    return QIcon(new DeferredIconEngine(this, icon, direction));
}

QIcon StandardIconStyle::madeIcon(StandardPixmap icon, Qt::LayoutDirection direction,
                                  const QWidget* widget) const {
    if (const QString theme = QIcon::themeName(); theme != theme_) {
        icons_.clear();
        theme_ = theme;
    }
    // Without an option the base style takes the direction from the application.
    const int key = int(icon) * 2 + (direction == Qt::RightToLeft ? 1 : 0);
    auto it = icons_.constFind(key);
    if (it != icons_.constEnd()) return *it;
    QIcon made;
    if (direction == QGuiApplication::layoutDirection()) {
        made = QProxyStyle::standardIcon(icon, nullptr, widget);
    } else {
        QStyleOption option;
        option.direction = direction;
        made = QProxyStyle::standardIcon(icon, &option, widget);
    }
    return *icons_.insert(key, made);
}

void StandardIconStyle::polish(QApplication* app) {
    icons_.clear();
    QProxyStyle::polish(app);
}

void StandardIconStyle::unpolish(QApplication* app) {
    icons_.clear();
    QProxyStyle::unpolish(app);
}

void StandardIconStyle::install() {
    // A style sheet given on the command line has wrapped the style already; it stays as it is.
    if (!qApp->styleSheet().isEmpty() || qobject_cast<StandardIconStyle*>(QApplication::style())) return;
    QApplication::setStyle(new StandardIconStyle(QApplication::style()));
}

}  // namespace qorda
