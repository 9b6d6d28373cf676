// The application's style, with the standard icons of title bars made once and, where no window
// shows them before a menu opens, only when first used. Qt's view windows ask for these icons
// again and again while they are built: each window for its menu button and its system menu's
// items, and again for the menu button of its copy in a maximised main window's menu bar; each
// time the base style reads and decodes the same pictures, though only the menu button is on
// screen. Here the first answer is kept and handed out after (an icon is shared data, copied on
// write), until the style or the icon theme changes; the system menu's items and the menu bar's
// overflow button get an icon that asks the style for its pictures the first time it is painted
// or asked for a size.
#pragma once

#include <QHash>
#include <QIcon>
#include <QProxyStyle>

namespace qorda {

class StandardIconStyle : public QProxyStyle {
    Q_OBJECT
  public:
    // Wraps the base style and takes it over.
    explicit StandardIconStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    void polish(QApplication* app) override;
    void unpolish(QApplication* app) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    // The base style's icon, made once: what a deferred icon turns into.
    QIcon madeIcon(StandardPixmap icon, Qt::LayoutDirection direction, const QWidget* widget = nullptr) const;

    // Makes the application's style one, right after the application is made; once is enough.
    static void install();

  private:
    mutable QHash<int, QIcon> icons_;
    mutable QString theme_;  // the icon theme the kept icons come from
};

}  // namespace qorda
