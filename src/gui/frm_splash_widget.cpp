#include "gui/frm_splash_widget.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QtMath>
#include <algorithm>

#include "gui/units.h"

namespace qorda {
namespace {

// Arial, or where it is not installed its metric twin Liberation Sans, which fontconfig gives for
// Arial: named directly, the font database finds it at once, where a family it lacks costs a
// fallback search over every installed font.
const QString& arialFamily() {
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* name : {"Arial", "Liberation Sans"})
            if (installed.contains(QLatin1String(name), Qt::CaseInsensitive))
                return QString::fromLatin1(name);
        return QStringLiteral("Arial");
    }();
    return family;
}

QFont arial(double points, bool bold) {
    QFont f(arialFamily());
    f.setPointSizeF(points);
    f.setBold(bold);
    // Display sizes (16 pixels and more) unhinted: hinting hardly shows at those sizes, and it
    // was most of the cost of making their glyphs.
    if (points >= 12) f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The program's logo: a small table with a header row, drawn rather than loaded.
QPixmap logo(const QSize& size) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(4, 4, size.width() - 8, size.height() - 8);
    p.setPen(QPen(QColor(40, 70, 120), 3));
    p.setBrush(QColor(235, 242, 252));
    p.drawRoundedRect(r, 8, 8);
    p.setBrush(QColor(60, 110, 180));
    p.drawRect(QRectF(r.left(), r.top() + 8, r.width(), r.height() / 5));
    p.setPen(QPen(QColor(40, 70, 120), 2));
    for (int i = 1; i < 4; ++i) {
        const double x = r.left() + r.width() * i / 4;
        p.drawLine(QPointF(x, r.top() + 8), QPointF(x, r.bottom()));
    }
    for (int i = 2; i < 6; ++i) {
        const double y = r.top() + 8 + r.height() / 5 * i * 0.8;
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
    return pm;
}

// The pixel size the font database gives a font of these points on a device of this resolution.
qreal pixelSizeOf(const QFont& font, int dpi) {
    return qRound(std::floor(font.pointSizeF() * dpi / 72 * 100 + 0.5) / 100);
}

// The splash's two faces of Arial, bold and regular, each set up once: every size is a copy of
// one of them at another pixel size.
class SplashFaces {
  public:
    QRawFont sized(const QFont& font, const QPaintDevice& device) {
        QRawFont& face = font.bold() ? bold_ : regular_;
        if (!face.isValid()) face = QRawFont::fromFont(font);
        QRawFont raw = face;
        if (raw.isValid()) raw.setPixelSize(pixelSizeOf(font, device.logicalDpiY()));
        return raw;
    }

  private:
    QRawFont bold_, regular_;
};

// Characters drawn one glyph each, without shaping: Latin letters, digits and punctuation.
bool needsNoShaping(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x20 && u < 0x7f) || (u >= 0xa0 && u < 0x250);
    });
}

}  // namespace

void SplashText::setRawFont(const QRawFont& raw) {
    raw_ = raw;
    runKnown_ = false;
}

bool SplashText::laidOut() const {
    if (!raw_.isValid()) return false;
    if (runKnown_ && runText_ == text()) return runUsable_;
    runKnown_ = true;
    runText_ = text();
    const QList<quint32> glyphs = raw_.glyphIndexesForString(runText_);
    runUsable_ = !runText_.isEmpty() && needsNoShaping(runText_) && glyphs.size() == runText_.size() &&
                 !glyphs.contains(0);
    if (!runUsable_) return false;
    const QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    // On a whole pixel, as a laid-out line puts it: the underline of a link is placed from it.
    QPointF pen(0, qRound(raw_.ascent()));
    for (const QPointF& advance : advances) {
        positions.append(pen);
        pen += advance;
    }
    run_.setRawFont(raw_);
    run_.setGlyphIndexes(glyphs);
    run_.setPositions(positions);
    runAdvance_ = pen.x();
    runSize_ = QSize(qCeil(runAdvance_), qCeil(raw_.ascent() + raw_.descent()));
    return true;
}

QSize SplashText::sizeHint() const {
    if (laidOut()) return runSize_;
    // What QLabel's hint gives a one-line plain text without margin, frame or indent, from one
    // layout of the text: the hint lays it out three times.
    const int flags =
        QStyle::visualAlignment(layoutDirection(), alignment()) & ~(Qt::AlignVCenter | Qt::AlignHCenter);
    return fontMetrics().boundingRect(0, 0, 2000, 2000, flags, text()).size();
}

void SplashText::paintEvent(QPaintEvent* e) {
    if (!laidOut()) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    const QRect at = QStyle::alignedRect(layoutDirection(), alignment(), runSize_, contentsRect());
    // The run ends where a laid-out text would: right-aligned at the exact edge, not a whole pixel.
    const Qt::Alignment h =
        QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
    const qreal spare = runSize_.width() - runAdvance_;
    const qreal x = at.left() + (h & Qt::AlignRight ? spare : h & Qt::AlignHCenter ? spare / 2 : 0);
    p.drawGlyphRun(QPointF(x, at.top()), run_);
    if (!font().underline()) return;
    // Where a laid-out line draws its underline: just clear of the baseline, within the descent.
    QPen pen = p.pen();
    pen.setWidth(qRound(raw_.lineThickness()));
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    const qreal below = std::min(std::ceil(raw_.underlinePosition()) + 0.5, raw_.descent() - 0.5);
    const qreal y = at.top() + run_.positions().constFirst().y() + below;
    p.drawLine(QLineF(qFloor(x), y, qFloor(x + runAdvance_), y));
}

void SplashLink::setHot(bool hot) {
    paintHot(hot);
    resize(sizeHint());
}

void SplashLink::paintHot(bool hot) {
    QFont f = font();
    f.setUnderline(hot);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText,
                 QApplication::palette().color(hot ? QPalette::Highlight : QPalette::ButtonText));
    setPalette(pal);
}

void SplashLink::mouseMoveEvent(QMouseEvent* e) {
    setHot(true);
    QLabel::mouseMoveEvent(e);
}

void SplashLink::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit clicked();
}

void SplashFrame::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    // Three decorative lines, at the places given in twips by the window's design.
    const double t = property("twips").toDouble();
    if (t <= 0) return;
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    auto px = [t](int twips) { return twips / t; };
    p.drawLine(QPointF(px(2520), px(960)), QPointF(px(2520), px(3240)));
    p.drawLine(QPointF(px(6720), px(1080)), QPointF(px(2400), px(1080)));
    p.drawLine(QPointF(px(6720), px(2280)), QPointF(px(5040), px(2280)));
}

void SplashFrame::mousePressEvent(QMouseEvent*) {
    emit clicked();
}

void SplashFrame::mouseMoveEvent(QMouseEvent*) {
    emit hovered();
}

QString frmSplashWidget::versionText() {
    return QStringLiteral("Version ") + QStringLiteral(QORDA_VERSION);
}

frmSplashWidget::frmSplashWidget(UiHost& host, int tpp, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint), host_(host) {
    auto px = [tpp](int twips) { return twipsToPixels(twips, tpp); };
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(px(7380), px(4455));
    setAutoFillBackground(true);

    frame_ = new SplashFrame(this);
    frame_->setObjectName(QStringLiteral("Frame1"));
    frame_->setFrameShape(QFrame::Box);
    frame_->setGeometry(px(150), px(60), px(7080), px(4275));
    frame_->setProperty("twips", tpp);
    frame_->setMouseTracking(true);

    company_ = new SplashLink(QStringLiteral("Pellam Software"), frame_);
    company_->setObjectName(QStringLiteral("lblCompanyProduct"));
    company_->setFont(arial(15.75, true));
    company_->move(px(360), px(360));

    product_ = new SplashText(QStringLiteral("Gridlane"), frame_);
    product_->setObjectName(QStringLiteral("lblProductName"));
    product_->setFont(arial(27.75, true));
    product_->move(px(2640), px(1080));
    product_->installEventFilter(this);

    auto* img = new QLabel(frame_);
    img->setObjectName(QStringLiteral("imgLogo"));
    img->setGeometry(px(360), px(1080), px(1815), px(1875));
    img->setPixmap(logo(img->size()));
    img->setAttribute(Qt::WA_TransparentForMouseEvents);

    platform_ = new SplashText(QStringLiteral("Windows 2000/XP/.Net"), frame_);
    platform_->setObjectName(QStringLiteral("lblPlatform"));
    platform_->setFont(arial(8.25, false));
    platform_->setAlignment(Qt::AlignRight);
    platform_->setAttribute(Qt::WA_TransparentForMouseEvents);

    version_ = new SplashLink(versionText(), frame_);
    version_->setObjectName(QStringLiteral("lblVersion"));
    version_->setFont(arial(12, true));
    version_->setAlignment(Qt::AlignRight);

    SplashFaces faces;
    for (SplashText* l :
         {static_cast<SplashText*>(company_), product_, platform_, static_cast<SplashText*>(version_)}) {
        l->setRawFont(faces.sized(l->font(), *l));
        l->resize(l->sizeHint());
    }
    // The right-aligned texts end where the decorative lines do at most: a font wider than the
    // design's would otherwise run past the frame and cut the version.
    auto placeRightAligned = [&](SplashText* l, int xTwips, int yTwips) {
        l->move(std::min(px(xTwips), px(6720) - l->width()), px(yTwips));
    };
    placeRightAligned(platform_, 4680, 2400);
    placeRightAligned(version_, 5850, 2640);
    for (SplashLink* l : {company_, version_}) {
        l->setMouseTracking(true);
        l->setCursor(Qt::PointingHandCursor);
        l->paintHot(false);
    }

    connect(company_, &SplashLink::clicked, this, [this] { host_.openWithDesktop(kMakerUrl); });
    connect(version_, &SplashLink::clicked, this, [this] { host_.openWithDesktop(kProductUrl); });
    connect(frame_, &SplashFrame::clicked, this, &QDialog::close);
    connect(frame_, &SplashFrame::hovered, this, [this] {
        company_->setHot(false);
        version_->setHot(false);
    });
    if (QScreen* s = screen()) move(s->geometry().center() - rect().center());
}

void frmSplashWidget::showSplash() {
    version_->setText(versionText());
    setModal(false);
    show();
    raise();
}

void frmSplashWidget::showAbout() {
    version_->setText(versionText());
    if (QScreen* s = screen()) move(s->geometry().center() - rect().center());
    exec();
}

void frmSplashWidget::keyPressEvent(QKeyEvent* e) {
    if (!e->text().isEmpty()) {
        close();
        return;
    }
    e->ignore();
}

void frmSplashWidget::keyReleaseEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F4) {
        close();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

void frmSplashWidget::changeEvent(QEvent* e) {
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        version_->setText(versionText());
        raise();
    }
}

bool frmSplashWidget::eventFilter(QObject* watched, QEvent* e) {
    if (watched == product_ && e->type() == QEvent::MouseButtonRelease) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

}  // namespace qorda
