#include "hub/hubwidgets.h"
#include "kit/tnfit.h"
#include "kit/tnfocus.h"
#include "kit/tnpaint.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "records/badges.h"
#include "store/fmt.h"
#include "store/money.h"
#include "store/fmt.h"
#include <QCache>
#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <limits>

namespace HubColor {
QColor yellow() { return QColor(0xFF, 0xD6, 0x0A); }
QColor blue() { return QColor(0x0A, 0x84, 0xFF); }
}  // namespace HubColor

namespace {

// The least share of their size the card's amounts and the gauge's percentage shrink to.
constexpr qreal kFigureScale = 0.6;

// A figure inside the gauge, which cannot grow: one too wide for it even at the least type goes
// on shrinking, whole, rather than lose digits. `r` is the line's band across the disc: the text
// stays within the disc's chord at the band's edge farther from the centre, where it is shortest.
void gaugeLine(QPainter& p, const QRectF& r, const QPointF& centre, qreal radius, const QString& text, const QFont& font)
{
    const qreal far = std::max(std::abs(r.top() - centre.y()), std::abs(r.bottom() - centre.y()));
    const qreal chord = far < radius ? 2 * std::sqrt(radius * radius - far * far) : 0;
    const QRectF room(centre.x() - chord / 2, r.top(), std::min(chord, r.width()), r.height());
    const qreal full = QFontMetricsF(font).horizontalAdvance(text);
    const qreal scale = full > 0 ? std::min(kFigureScale, room.width() / full) : kFigureScale;
    QFont f = FitText::fit(text, font, room.width(), std::max<qreal>(0.01, scale)).font;
    // Glyph advances are rounded per size: step on down until the text is inside.
    for (int step = 0; step < 40 && QFontMetricsF(f).horizontalAdvance(text) > room.width() && f.pointSizeF() > 1; ++step)
        f.setPointSizeF(f.pointSizeF() * 0.96);
    FitText::draw(p, room, text, f, 1, Qt::AlignHCenter);
}

QFont miniFont() { return tnMono(10.5, TnWeight::bold); }

}  // namespace

// --- RingGauge --------------------------------------------------------------------------------

RingGauge::RingGauge(double fraction, const QString& label, qreal size, QWidget* parent)
    : QWidget(parent), fraction_(fraction), label_(label), size_(size)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    tnOnAppearance(this, [this] {
        updateGeometry();
        update();
    });
}

void RingGauge::set(double fraction, const QString& label, const QString& shown)
{
    if (fraction == fraction_ && label == label_ && shown == shown_)
        return;
    fraction_ = fraction;
    label_ = label;
    shown_ = shown;
    update();
}

QString RingGauge::percentText(double fraction)
{
    const double v = fraction * 100.0;
    if (std::isnan(v))
        return QStringLiteral("0%");
    // Cents::round: halves away from zero, saturating beyond the 64-bit range.
    return Fmt::wholePercent(Cents::round(v));
}

double RingGauge::ringShare(double fraction)
{
    if (std::isnan(fraction))
        return 0;
    return std::clamp(fraction, 0.0, 1.0);
}

QSize RingGauge::sizeHint() const
{
    const int s = tnPx(size_);
    return {s, s};
}

void RingGauge::paintEvent(QPaintEvent*)
{
    const TnTheme& t = tnTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = tnLen(size_);
    const QRectF box((width() - s) / 2, (height() - s) / 2, s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(t.chrome(box.top(), box.bottom()));
    p.drawEllipse(box);
    p.setBrush(t.well);
    p.drawEllipse(box.adjusted(0.08 * s, 0.08 * s, -0.08 * s, -0.08 * s));

    const double share = ringShare(fraction_);
    const QRectF ring = box.adjusted(0.14 * s, 0.14 * s, -0.14 * s, -0.14 * s);
    if (share > 0) {
        QPainterPath arc;
        // From the top, clockwise (Qt's angles run counter-clockwise from three o'clock).
        arc.arcMoveTo(ring, 90);
        arc.arcTo(ring, 90, -360.0 * share);
        QPainterPathStroker stroker;
        stroker.setWidth(0.09 * s);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::MiterJoin);
        stroker.setMiterLimit(10);
        const QPainterPath band = stroker.createStroke(arc);
        TnPaint::shadow(&p, band, t.accent, 0.06 * s);
        QConicalGradient g(box.center(), 90);
        g.setColorAt(0, t.accent);
        g.setColorAt(0.5, t.accent2);
        g.setColorAt(1, t.accent);
        p.setBrush(g);
        p.drawPath(band);
    }

    const QFont pctFont = tnMono(14, TnWeight::heavy);
    const QFont labelFont = tnFont(7.5, TnWeight::heavy);
    const qreal h1 = QFontMetricsF(pctFont).height(), h2 = QFontMetricsF(labelFont).height();
    const qreal top = box.center().y() - (h1 + h2) / 2;
    const QRectF inner = ring.adjusted(0.05 * s, 0, -0.05 * s, 0);
    p.setPen(t.text);
    // Inside the coloured band: the ring's radius less half the band's width.
    const qreal radius = ring.width() / 2 - 0.045 * s;
    gaugeLine(p, QRectF(inner.left(), top, inner.width(), h1), box.center(), radius, percentText(), pctFont);
    p.setPen(t.dim);
    gaugeLine(p, QRectF(inner.left(), top + h1, inner.width(), h2), box.center(), radius, label_, labelFont);
}

// --- Counter ----------------------------------------------------------------------------------

Counter::Counter(int n, const QString& label, QWidget* parent) : QWidget(parent), n_(n), label_(label)
{
    // Painted: a screen reader hears the caption and the number a sighted user reads.
    setAccessibleName(label_ + QStringLiteral(": ") + QString::number(n_));
    tnOnAppearance(this, [this] {
        updateGeometry();
        update();
    });
}

void Counter::setValue(int n)
{
    if (n == n_)
        return;
    n_ = n;
    setAccessibleName(label_ + QStringLiteral(": ") + QString::number(n_));
    updateGeometry();
    update();
}

QSize Counter::sizeHint() const
{
    const QFontMetricsF a(tnMono(20, TnWeight::heavy)), b(tnFont(8, TnWeight::heavy));
    const qreal w = std::max(a.horizontalAdvance(QString::number(n_)), b.horizontalAdvance(label_.toUpper()));
    return {int(std::ceil(w + tnLen(8))), int(std::ceil(a.height() + b.height() + tnLen(4)))};
}

void Counter::paintEvent(QPaintEvent*)
{
    const TnTheme& t = tnTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont big = tnMono(20, TnWeight::heavy), small = tnFont(8, TnWeight::heavy);
    const QFontMetricsF a(big), b(small);
    const qreal top = (height() - a.height() - b.height()) / 2;
    const QString num = QString::number(n_);
    const qreal x = (width() - a.horizontalAdvance(num)) / 2;
    QPainterPath glyphs;
    glyphs.addText(QPointF(x, top + a.ascent()), big, num);
    TnPaint::shadow(&p, glyphs, t.accent, tnLen(4));
    p.setPen(t.accent2);
    p.setFont(big);
    p.drawText(QPointF(x, top + a.ascent()), num);
    p.setPen(t.dim);
    p.setFont(small);
    p.drawText(QRectF(0, top + a.height(), width(), b.height()), Qt::AlignHCenter | Qt::AlignVCenter, label_.toUpper());
}

// --- ProjectCard ------------------------------------------------------------------------------

namespace {
constexpr qreal kRadius = 20, kPad = 12, kGauge = 74, kGap = 12;
}

ProjectCard::ProjectCard(QWidget* parent) : QAbstractButton(parent), gauge_(new RingGauge(0, {}, kGauge, this))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    TnHalo::attach(this);
    tnOnAppearance(this, [this] {
        updateGeometry();
        place();
        update();
    });
}

double ProjectCard::scheduleFraction(const Rec& p, double now)
{
    const auto start = DateFmt::parseIso(p.s(QStringLiteral("start")).left(10));
    const auto end = DateFmt::parseIso(p.s(QStringLiteral("end")).left(10));
    if (!start || !end)
        return 0;
    const double a = DateFmt::startOf(*start), b = DateFmt::startOf(*end);
    if (!(b > a))
        return 0;
    return (now - a) / (b - a);
}

QString ProjectCard::miniText(qint64 cents) { return Money::fmt(cents, true); }

QString ProjectCard::subline(const Rec& p)
{
    return Fmt::dotted({tnOneLine(p.s(QStringLiteral("type")), 500), tnOneLine(p.s(QStringLiteral("address")), 500)});
}

void ProjectCard::set(const Rec& p, const ProjectFigures& f, bool money)
{
    const bool same = p == p_ && f == f_ && money == money_;
    p_ = p;
    f_ = f;
    money_ = money;
    const double now = double(TnSystem::now().toMSecsSinceEpoch()) / 1000.0;
    if (money)
        gauge_->set(f.billedFraction(), QStringLiteral("BILLED"), f.billedBeyond() ? f.billedPercent() : QString());
    else
        gauge_->set(scheduleFraction(p, now), QStringLiteral("TIME"));
    setAccessibleName(spoken());
    if (!same) {
        updateGeometry();
        update();
    }
}

QString ProjectCard::spoken() const
{
    // What the face shows, in the order the eye reads it: number and status, name, type and
    // address, the gauge, and the money row.
    QStringList parts;
    for (const char* key : {"number", "status", "name", "type", "address"}) {
        const QString v = tnOneLine(p_.s(QLatin1String(key)), 500);
        if (!v.isEmpty())
            parts << v;
    }
    parts << gauge_->percentText() + QLatin1Char(' ') + gauge_->label().toLower();
    if (money_) {
        parts << QStringLiteral("Contract ") + miniText(f_.contract.revised);
        parts << QStringLiteral("Billed ") + miniText(f_.billed);
        parts << QStringLiteral("Margin ") + miniText(f_.margin());
    }
    return parts.join(QStringLiteral(", "));
}

int ProjectCard::heightFor(bool money)
{
    const qreal text = QFontMetricsF(tnMono(11, TnWeight::bold)).height() + QFontMetricsF(tnFont(14.5, TnWeight::heavy)).height()
        + QFontMetricsF(tnFont(10.5, TnWeight::regular)).height() + 2 * tnLen(3)
        + (money ? tnLen(3) + QFontMetricsF(tnFont(7.5, TnWeight::heavy)).height() + QFontMetricsF(tnMono(10.5, TnWeight::bold)).height() : 0);
    return int(std::ceil(std::max(tnLen(kGauge), text) + 2 * tnLen(kPad)));
}

int ProjectCard::minimumWidth() { return tnPx(2 * kPad + kGauge + kGap + 60); }

int ProjectCard::minimumWidth(const QStringList& minis)
{
    // Three columns as wide as the widest amount in its least type, 10 apart, beside the gauge.
    const int column = FitText::least(minis, miniFont(), kFigureScale);
    return std::max(minimumWidth(), int(std::ceil(tnLen(2 * kPad + kGauge + kGap) + 3 * column + 2 * tnLen(10))));
}

QStringList ProjectCard::miniTexts(const ProjectFigures& f)
{
    return {miniText(f.contract.revised), miniText(f.billed), miniText(f.margin())};
}

QSize ProjectCard::sizeHint() const { return {std::max(tnPx(300), minimumSizeHint().width()), heightFor(money_)}; }

QSize ProjectCard::minimumSizeHint() const
{
    return {money_ ? minimumWidth(miniTexts(f_)) : minimumWidth(), heightFor(money_)};
}

void ProjectCard::resizeEvent(QResizeEvent* e)
{
    QAbstractButton::resizeEvent(e);
    place();
}

void ProjectCard::place()
{
    const int g = tnPx(kGauge);
    gauge_->setGeometry(tnPx(kPad), (height() - g) / 2, g, g);
}

namespace {

// Card faces already painted, by what they show. The hub makes its cards anew on every visit, and
// laying out their texts again was most of a visit's painting. Forgotten on any change of finish
// or zoom; held to a few screenfuls.
class CardFaces {
public:
    CardFaces()
    {
        tnOnAppearance(&owner_, [this] { faces_.clear(); });
    }
    QCache<QString, QPixmap>& faces() { return faces_; }

private:
    QObject owner_;
    QCache<QString, QPixmap> faces_{12 * 1024};  // cost: kilobytes
};

// Never freed: the look's hook must not outlive the application's appearance store at exit.
CardFaces& cardFaces()
{
    static auto* faces = new CardFaces;
    return *faces;
}

}  // namespace

void ProjectCard::paintEvent(QPaintEvent*)
{
    // What the face shows: the record at its last save, the figures, the size and the state.
    const qreal dpr = devicePixelRatioF();
    const QString key = p_.id + QLatin1Char('|') + QString::number(p_.updated, 'f', 6) + QLatin1Char('|')
        + QString::number(f_.contract.revised) + QLatin1Char('|') + QString::number(f_.billed) + QLatin1Char('|')
        + QString::number(f_.budget) + QLatin1Char('|') + QString::number(width()) + QLatin1Char('x')
        + QString::number(height()) + QLatin1Char('@') + QString::number(dpr) + QLatin1Char('|')
        + QLatin1Char(money_ ? 'm' : '-') + QLatin1Char(isDown() ? 'd' : '-') + QLatin1Char(hasFocus() ? 'f' : '-');
    QCache<QString, QPixmap>& faces = cardFaces().faces();
    QPainter p(this);
    if (const QPixmap* face = faces.object(key)) {
        p.drawPixmap(0, 0, *face);
        return;
    }
    auto* made = new QPixmap(size() * dpr);
    made->setDevicePixelRatio(dpr);
    made->fill(Qt::transparent);
    {
        QPainter onFace(made);
        paintFace(onFace);
    }
    p.drawPixmap(0, 0, *made);
    // The cache owns it from here (and frees it at once when it alone is larger than the cache).
    faces.insert(key, made, std::max<qsizetype>(1, qsizetype(made->width()) * made->height() * 4 / 1024));
}

void ProjectCard::paintFace(QPainter& p)
{
    const TnTheme& t = tnTheme();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = TnPaint::rounded(r, tnLen(kRadius));
    QLinearGradient face(0, r.top(), 0, r.bottom());
    face.setColorAt(0, t.raised);
    face.setColorAt(1, t.panel);
    p.fillPath(shape, face);
    TnPaint::rim(&p, shape, r, t, 1.2);
    if (hasFocus()) {
        tnFocusRing(&p, shape, t);
    } else if (isDown()) {
        p.setPen(QPen(t.accent, 1));
        p.drawPath(shape);
    }

    const qreal x = tnLen(kPad + kGauge + kGap);
    const qreal w = width() - x - tnLen(kPad);
    if (w <= 0)
        return;
    const QFont numF = tnMono(11, TnWeight::bold), nameF = tnFont(14.5, TnWeight::heavy), subF = tnFont(10.5, TnWeight::regular);
    const QFont miniLabelF = tnFont(7.5, TnWeight::heavy), miniF = miniFont();
    const qreal h1 = QFontMetricsF(numF).height(), h2 = QFontMetricsF(nameF).height(), h3 = QFontMetricsF(subF).height();
    const qreal hm = money_ ? tnLen(3) + QFontMetricsF(miniLabelF).height() + QFontMetricsF(miniF).height() : 0;
    const qreal gap = tnLen(3);
    qreal y = (height() - (h1 + h2 + h3 + 2 * gap + hm)) / 2;

    // Number, then the status pill beside it.
    const QString number = tnOneLine(p_.s(QStringLiteral("number")));
    p.setPen(t.accent2);
    p.setFont(numF);
    const qreal numW = std::min(w, QFontMetricsF(numF).horizontalAdvance(number));
    p.drawText(QRectF(x, y, numW, h1), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(numF).elidedText(number, Qt::ElideRight, numW));
    const qreal pillX = x + numW + (number.isEmpty() ? 0 : tnLen(8));
    if (pillX < x + w)
        StatusPill::paint(p, QRectF(pillX, y, x + w - pillX, h1), tnOneLine(p_.s(QStringLiteral("status"))));
    y += h1 + gap;

    p.setPen(t.text);
    p.setFont(nameF);
    p.drawText(QRectF(x, y, w, h2), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(nameF).elidedText(tnOneLine(p_.s(QStringLiteral("name"))), Qt::ElideRight, w));
    y += h2 + gap;
    p.setPen(t.dim);
    p.setFont(subF);
    const QString sub = subline(p_);
    p.drawText(QRectF(x, y, w, h3), Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(subF).elidedText(sub, Qt::ElideRight, w));
    y += h3;

    if (!money_)
        return;
    y += tnLen(3);
    const qreal spacing = tnLen(10);
    const QList<QPair<QString, qint64>> minis{
        {QStringLiteral("CONTRACT"), f_.contract.revised}, {QStringLiteral("BILLED"), f_.billed}, {QStringLiteral("MARGIN"), f_.margin()}};
    const qreal hl = QFontMetricsF(miniLabelF).height(), hv = QFontMetricsF(miniF).height();
    // The three amounts stand together: the row's spare width goes to them first, then they
    // shrink in one size, the one needing most room setting it.
    QList<qreal> needs;
    for (const auto& mini : minis)
        needs.append(std::max(QFontMetricsF(miniF).horizontalAdvance(miniText(mini.second)),
                              QFontMetricsF(miniLabelF).horizontalAdvance(mini.first)));
    const QList<qreal> cols = FitText::share(needs, w - 2 * spacing);
    QList<QPair<QString, qreal>> texts;
    for (int i = 0; i < minis.size(); ++i)
        texts.append({miniText(minis[i].second), cols[i]});
    const QFont shared = FitText::fitGroup(texts, miniF, kFigureScale);
    qreal cx = x;
    for (int i = 0; i < minis.size(); ++i) {
        const qreal colW = cols[i];
        p.setPen(t.dim);
        p.setFont(miniLabelF);
        p.drawText(QRectF(cx, y, colW, hl), Qt::AlignLeft | Qt::AlignVCenter, minis[i].first);
        p.setPen(minis[i].second < 0 ? SysColor::red() : t.text);
        FitText::draw(p, QRectF(cx, y + hl, colW, hv), texts[i].first, shared, 1, Qt::AlignLeft);
        cx += colW + spacing;
    }
}
