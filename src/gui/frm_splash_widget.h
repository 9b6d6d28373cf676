// The splash and about window: shown while the program starts and fills its first view, and
// modally from "&About ..". Any key, F4, a click on the background or on the product name closes
// it; the maker's name and the version are links opened with the desktop.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QLabel>

#include "platform/ui_host.h"

namespace qorda {

inline constexpr const char* kMakerUrl = "https://pellam.example/";
inline constexpr const char* kProductUrl = "https://pellam.example/gridlane/";

// A label that behaves as a link: underlined and highlighted while the mouse is over it.
class SplashLink : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;
    void setHot(bool hot);
    void paintHot(bool hot);  // without fitting the label to its text again

  signals:
    void clicked();

  protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// The frame behind the texts: its background closes the window and resets the links.
class SplashFrame : public QFrame {
    Q_OBJECT
  public:
    using QFrame::QFrame;

  signals:
    void clicked();
    void hovered();

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
};

class frmSplashWidget : public QDialog {
    Q_OBJECT
  public:
    frmSplashWidget(UiHost& host, int twipsPerPixel, QWidget* parent = nullptr);

    // "Version " and the program's major, minor and revision numbers.
    static QString versionText();
    void showSplash();  // without waiting
    void showAbout();   // modally

    SplashLink* companyLabel() const { return company_; }
    QLabel* productLabel() const { return product_; }
    SplashLink* versionLabel() const { return version_; }
    QLabel* platformLabel() const { return platform_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    UiHost& host_;
    SplashFrame* frame_;
    SplashLink* company_;
    QLabel* product_;
    QLabel* platform_;
    SplashLink* version_;
};

}  // namespace qorda
