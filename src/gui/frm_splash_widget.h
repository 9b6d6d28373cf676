// The splash and about window: shown while the program starts and fills its first view, and
// modally from "&About ..". Any key, F4, a click on the background or on the product name closes
// it; the maker's name and the version are links opened with the desktop.
#pragma once

#include <QDialog>
#include <QFrame>
#include <QGlyphRun>
#include <QLabel>
#include <QRawFont>

#include "platform/ui_host.h"

namespace qorda {

inline constexpr const char* kMakerUrl = "https://pellam.example/";
inline constexpr const char* kProductUrl = "https://pellam.example/gridlane/";

// A one-line label of the splash window that draws its text as one run of glyphs from a raw
// font: the window's four sizes of Arial then share the set-up of two faces, where a QFont per
// size has the font configuration matched and the text shaped for each. The texts are fixed
// Latin texts, one glyph for each character; any other text is drawn by QLabel as usual.
class SplashText : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;
    // The face and size of the label's font (set first), made from a face of the same family and
    // weight; the underline and colours still follow the font and palette.
    void setRawFont(const QRawFont& raw);
    const QRawFont& rawFont() const { return raw_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    bool laidOut() const;  // the run matches text(); false where QLabel draws it

    QRawFont raw_;
    mutable bool runKnown_ = false;
    mutable QString runText_;
    mutable QGlyphRun run_;
    mutable bool runUsable_ = false;
    mutable qreal runAdvance_ = 0;
    mutable QSize runSize_;
};

// A label that behaves as a link: underlined and highlighted while the mouse is over it.
class SplashLink : public SplashText {
    Q_OBJECT
  public:
    using SplashText::SplashText;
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
    SplashText* productLabel() const { return product_; }
    SplashLink* versionLabel() const { return version_; }
    SplashText* platformLabel() const { return platform_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    UiHost& host_;
    SplashFrame* frame_;
    SplashLink* company_;
    SplashText* product_;
    SplashText* platform_;
    SplashLink* version_;
};

}  // namespace qorda
