/*
 * Paints and drives the kit's capsule button, round orb button, segmented choice and on/off
 * switch, and adds an application-wide filter that lets Return press the focused button. Each
 * control sets its zoomed font and size in applyLook, which tnOnAppearance reruns whenever the
 * appearance changes. Each control draws its glow and drop shadow in paintHalo and calls
 * TnHalo::refresh whenever the state that shapes that glow changes. Label colours come from
 * averaging the fill behind the label and letting TnPaint::labelOn choose a readable tone. The
 * Return filter turns a Return press and release into Space events sent to the same button.
 */
#include "tncontrols.h"
#include "kit/tnfocus.h"
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPointer>
#include <QRadioButton>
#include <QShortcutEvent>
#include "tnicon.h"
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace {
// Rounds up to whole pixels, with a small tolerance so floating-point noise just above an integer
// does not cost a pixel: up(20.0000001) is 20, while up(20.3) is 21.
int up(qreal v) { return int(std::ceil(v - 1e-6)); }
// Finishes whose accent is so light that white text on it needs a soft dark edge to read.
bool lightAccent(const TnTheme& t) {
    // The channel values are weighted as they are, with green counted most. An accent of (0.2,
    // 0.6, 1.0) gives 0.0425 + 0.4291 + 0.0722 = 0.544, which is not light, while white gives 1.0,
    // which is.
    const QColor& a = t.accent;
    return 0.2126 * a.redF() + 0.7152 * a.greenF() + 0.0722 * a.blueF() > 0.55;
}
}  // namespace

// The gradient is sampled at three heights around its middle and the samples are averaged, so one
// colour stands for the whole band the label sits on.
QColor accentLabel(const TnTheme& t) {
    // The accent2-to-accent fills of a selected segment, a lit orb or a lit rail symbol, averaged.
    return TnPaint::labelOn({TnPaint::mean({TnPaint::at({{0, t.accent2}, {1, t.accent}}, 0.35),
                                            TnPaint::at({{0, t.accent2}, {1, t.accent}}, 0.5),
                                            TnPaint::at({{0, t.accent2}, {1, t.accent}}, 0.65)})});
}

// --- TnChromeButton -----------------------------------------------------------------------------

TnChromeButton::TnChromeButton(const QString& text, bool prominent, bool compact, QWidget* parent)
    : QPushButton(text, parent), prominent_(prominent), compact_(compact) {
    // Tab-only focus means a mouse click never moves the keyboard focus onto the button.
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    TnHalo::attach(this);
    // paintHalo shrinks the glow and the shadow while the button is down, so the halo must be
    // repainted on both press and release.
    connect(this, &QAbstractButton::pressed, this, [this] { TnHalo::refresh(this); });
    connect(this, &QAbstractButton::released, this, [this] { TnHalo::refresh(this); });
    tnOnAppearance(this, [this] { applyLook(); });
    // While a screen reader listens, the text set by QPushButton's constructor may have made Qt
    // keep an interface for a plain push button; the kit's own (named by the text as painted, by
    // the tooltip or the symbol when there is no text) replaces it.
    if (QAccessible::isActive())
        if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(this))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
}

// The delegating constructor has already run applyLook; setSymbol runs it again so the size hint
// counts the symbol.
TnChromeButton::TnChromeButton(const QString& symbol, const QString& text, bool prominent, bool compact, QWidget* parent)
    : TnChromeButton(text, prominent, compact, parent) {
    setSymbol(symbol);
}

// Unchanged values return early to avoid a relayout; setDestructive, setCompact and setSymbol
// always re-apply.
void TnChromeButton::setProminent(bool on) {
    if (prominent_ == on) return;
    prominent_ = on;
    applyLook();
}

void TnChromeButton::setDestructive(bool on) {
    destructive_ = on;
    applyLook();
}

namespace {
// The body of a chrome button from top (0) to bottom (1), before the gloss.
QGradientStops bodyStops(const TnTheme& t, bool prominent, bool destructive) {
    if (!prominent && !destructive) return t.chromeSoftStops();
    const QColor hi = destructive ? TnChromeButton::destructiveRed().lighter(125) : t.accent2;
    const QColor mid = destructive ? TnChromeButton::destructiveRed() : t.accent;
    return {{0.0, hi}, {0.5, mid}, {1.0, tnAlpha(mid, 0.7)}};
}
}  // namespace

// Samples the body at five heights across its middle 30 % and lays each sample over the ground it
// is painted on. Samples above the middle get the gloss, whose white alpha falls linearly from
// 0.45 at the top to 0 at the middle: at y 0.35 the alpha is 0.45 × 0.3 = 0.135, and at 0.42 it is
// 0.072.
QColor TnChromeButton::fillUnderLabel(const TnTheme& t, bool prominent, bool destructive) {
    const bool accent = prominent || destructive;
    const QGradientStops body = bodyStops(t, prominent, destructive);
    QList<QColor> band;
    for (qreal y : {0.35, 0.42, 0.5, 0.58, 0.65}) {
        // Accent bodies lie on a dark ground (deep); the metal lies on the panel it stands on.
        QColor c = TnPaint::over(TnPaint::at(body, y), accent ? t.deep : t.panel);
        if (y < 0.5) c = TnPaint::over(QColor::fromRgbF(1, 1, 1, float(0.45 * (1 - y / 0.5))), c);  // the gloss
        band << c;
    }
    return TnPaint::mean(band);
}

QColor TnChromeButton::labelColor(const TnTheme& t, bool prominent, bool destructive) {
    // The dark label is black at alpha 209. An accent body prefers white and falls back to dark;
    // metal prefers dark and falls back to white.
    const QColor light(Qt::white), dark(0, 0, 0, 209);
    const bool accent = prominent || destructive;
    return TnPaint::labelOn({fillUnderLabel(t, prominent, destructive)}, accent ? light : dark, accent ? dark : light);
}

void TnChromeButton::setCompact(bool on) {
    compact_ = on;
    applyLook();
}

void TnChromeButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    applyLook();
}

// Only the shortcut that matches the label's own mnemonic is swallowed; every other shortcut event
// reaches QPushButton as usual.
bool TnChromeButton::event(QEvent* e) {
    // The label is painted as written, "&" included: the Alt key that Qt takes from a "&" in it
    // (a file's or a project's name) is no shortcut of this button.
    if (e->type() == QEvent::Shortcut && !text().isEmpty() &&
        static_cast<QShortcutEvent*>(e)->key() == QKeySequence::mnemonic(text()))
        return true;
    return QPushButton::event(e);
}

// fontSize uses the same 11 or 12.5 that applyLook passes to tnFont, so layout and painting
// measure the same text.
qreal TnChromeButton::fontSize() const { return tnLen(compact_ ? 11 : 12.5); }
qreal TnChromeButton::paddingX() const { return tnLen(compact_ ? 10 : 16); }
qreal TnChromeButton::paddingY() const { return tnLen(compact_ ? 4 : 7); }

// updateGeometry is needed because sizeHint depends on the font and the zoomed paddings that just
// changed.
void TnChromeButton::applyLook() {
    setFont(tnFont(compact_ ? 11 : 12.5, TnWeight::bold));
    updateGeometry();
    update();
    TnHalo::refresh(this);
}

// Example at zoom 1, not compact, 40-pixel text with no symbol: width 40 + 2 × 16 = 72. With a
// symbol, 12.5 × 1.15 = 14.375 plus a 6 gap is added first.
QSize TnChromeButton::sizeHint() const {
    const QFontMetricsF fm(font());
    qreal w = fm.horizontalAdvance(text());
    const qreal icon = fontSize() * 1.15;
    if (!symbol_.isEmpty()) w += icon + (text().isEmpty() ? 0 : tnLen(6));
    const qreal h = std::max(fm.ascent() + fm.descent(), symbol_.isEmpty() ? 0.0 : icon);
    return QSize(up(w + 2 * paddingX()), up(h + 2 * paddingY()));
}

// While pressed, the capsule shrinks to 97 % about its centre. The body and the halo both use this
// rectangle, so the shadow follows the press.
QRectF TnChromeButton::capsuleRect() const {
    QRectF r(rect());
    if (isDown()) {
        const QPointF c = r.center();
        r = QRectF(0, 0, r.width() * 0.97, r.height() * 0.97);
        r.moveCenter(c);
    }
    return r;
}

// The hit area is the full unshrunk capsule, so pressing does not move its edge. The square
// corners outside the rounded ends do not click.
bool TnChromeButton::hitButton(const QPoint& pos) const { return TnPaint::capsule(QRectF(rect())).contains(QPointF(pos)); }

// An accent glow of 8 × zoom spreads by 1.6 plus 2 pixels: at zoom 1 that is ceil(12.8) + 2 = 15.
// Metal only casts the small fixed shadow, hence a reach of 8.
qreal TnChromeButton::haloReach() const { return prominent_ || destructive_ ? std::ceil(tnLen(8) * 1.6) + 2 : 8; }

// Hidden buttons leave no halo. The 0.45 opacity for disabled buttons matches the body. Down
// weakens the glow from 0.45 to 0.2 alpha and tightens the dark shadow.
void TnChromeButton::paintHalo(QPainter* p) const {
    if (!isVisible()) return;
    const bool down = isDown();
    const QRectF r = capsuleRect();
    p->save();
    if (!isEnabled()) p->setOpacity(0.45);
    if (prominent_ || destructive_) {
        const QColor glow = destructive_ ? destructiveRed() : tnTheme().accent;
        TnPaint::shadow(p, TnPaint::capsule(r), tnAlpha(glow, down ? 0.2 : 0.45), tnLen(8));
    }
    TnPaint::shadow(p, TnPaint::capsule(r), QColor(0, 0, 0, 128), down ? 1 : 3, 0, down ? 0.5 : 2);
    p->restore();
}

void TnChromeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A button of one size, label, look and state is drawn once and copied afterwards (a list of
    // rows repaints dozens of equal buttons on every scroll).
    QByteArray key = QByteArrayLiteral("chrome-button");
    // Six state flags are packed into one byte as bits 1, 2, 4, 8, 16 and 32 (at most 63), so
    // every combination of state gets its own key.
    key += char(prominent_) + 2 * char(destructive_) + 4 * char(compact_) + 8 * char(isDown()) + 16 * char(hasFocus()) +
           32 * char(isEnabled());
    // NUL separators keep the fields apart, so symbol "ab" with text "c" cannot share a key with
    // symbol "a" and text "bc".
    key += font().key().toUtf8() + '\0' + symbol_.toUtf8() + '\0' + text().toUtf8();
    TnPaint::cachedChrome(&p, QRectF(rect()), key, [this](QPainter* bp) { paintButton(*bp); });
}

// Draws the body, the gloss, the rim, the focus ring and then the label, all inside capsuleRect.
// paintEvent calls it only when the cache has no picture for the current key.
void TnChromeButton::paintButton(QPainter& p) const {
    const TnTheme& t = tnTheme();
    const bool down = isDown();
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.45);
    const QRectF r = capsuleRect();
    const QPainterPath cap = TnPaint::capsule(r);
    const bool accent = prominent_ || destructive_;
    if (accent) {
        QLinearGradient g(0, r.top(), 0, r.bottom());
        g.setStops(bodyStops(t, prominent_, destructive_));
        // Without this dark fill, the 70 % bottom stop would let the parent show through the
        // button.
        p.fillPath(cap, t.deep);  // the accent body is partly clear: keep it on a dark ground
        p.fillPath(cap, g);
    } else {
        p.fillPath(cap, down ? QBrush(t.chrome(r.top(), r.bottom())) : QBrush(t.chromeSoft(r.top(), r.bottom())));
    }
    // Gloss.
    const QRectF gr = r.adjusted(2, 2, -2, -2);
    QLinearGradient gloss(0, gr.top(), 0, r.center().y());
    gloss.setColorAt(0, QColor(255, 255, 255, int(255 * (down ? 0.05 : 0.45))));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillPath(TnPaint::capsule(gr), gloss);
    TnPaint::rim(&p, cap, r, t, rimWidth);
    if (hasFocus()) tnFocusRing(&p, cap, t);

    // Label: symbol and text, centred, with a one-point shadow of the opposite tone.
    const QColor fg = labelColor(t, prominent_, destructive_);
    // The shadow takes the opposite tone to the label. The soft dark edge is added only for a
    // white label on a pale accent.
    const bool lightLabel = TnPaint::luminance(fg) > 0.5;
    const QColor sh = lightLabel ? QColor(0, 0, 0, 128) : QColor(255, 255, 255, 140);
    const bool softEdge = lightLabel && accent && lightAccent(t);
    const QFont f = font();
    const QFontMetricsF fm(f);
    const qreal icon = fontSize() * 1.15;
    const qreal gap = text().isEmpty() || symbol_.isEmpty() ? 0 : tnLen(6);
    const qreal tw = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    const qreal iw = symbol_.isEmpty() ? 0 : icon;
    // Symbol, gap and text are centred as one run. With a 14.375 icon, a 6 gap and 40 of text, the
    // run is 60.375 wide and starts 30.19 left of centre.
    qreal x = r.center().x() - (iw + gap + tw) / 2;
    // The label also scales by 0.97 about the centre while down, matching the shrunken capsule.
    const qreal s = down ? 0.97 : 1.0;
    p.save();
    p.translate(r.center());
    p.scale(s, s);
    p.translate(-r.center());
    if (!symbol_.isEmpty()) {
        const QRectF ir(x, r.center().y() - icon / 2, icon, icon);
        if (softEdge) TnPaint::shadow(&p, TnIcon::path(ir, symbol_, icon), QColor(0, 0, 0, 90), 3);
        TnIcon::paint(&p, ir.translated(0, 1), symbol_, icon, sh);
        TnIcon::paint(&p, ir, symbol_, icon, fg);
        x += iw + gap;
    }
    if (!text().isEmpty()) {
        // The baseline sits so that the ascent-to-descent box is centred on the capsule's middle.
        const qreal baseline = r.center().y() + (fm.ascent() - fm.descent()) / 2;
        QPainterPath path;
        path.addText(QPointF(x, baseline), f, text());
        if (softEdge) TnPaint::shadow(&p, path, QColor(0, 0, 0, 90), 3);
        p.fillPath(path.translated(0, 1), sh);
        p.fillPath(path, fg);
    }
    p.restore();
}

// --- TnOrbButton --------------------------------------------------------------------------------

TnOrbButton::TnOrbButton(const QString& symbol, qreal size, bool lit, const QString& help, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), size_(size), lit_(lit), help_(help) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    TnHalo::attach(this);
    // The tooltip is the help text; the accessible name falls back to the symbol when the help is
    // empty.
    setHelp(help);
    tnOnAppearance(this, [this] { applyLook(); });
}

// setHelp is called again so that a button without help text takes the new symbol as its
// accessible name.
void TnOrbButton::setSymbol(const QString& s) {
    symbol_ = s;
    setHelp(help_);
    update();
}

// The lit state changes both the glow's colour and its reach, so the halo is refreshed as well as
// the body.
void TnOrbButton::setLit(bool on) {
    if (lit_ == on) return;
    lit_ = on;
    update();
    TnHalo::refresh(this);
}

void TnOrbButton::setHelp(const QString& h) {
    help_ = h;
    setToolTip(h);
    setAccessibleName(h.isEmpty() ? symbol_ : h);
}

// Example with size 30 at zoom 1: inner diameter 30 × 0.76 = 22.8, symbol 10.8, highlight 18.6 ×
// 9, raised 6.6 above the centre.
qreal TnOrbButton::diameter() const { return tnLen(size_); }
qreal TnOrbButton::innerDiameter() const { return diameter() * (1 - 2 * 0.12); }
qreal TnOrbButton::symbolSize() const { return 0.36 * diameter(); }
QSizeF TnOrbButton::highlightSize() const { return QSizeF(0.62 * diameter(), 0.3 * diameter()); }
qreal TnOrbButton::highlightRise() const { return 0.22 * diameter(); }

// A fixed square of the rounded-up diameter means layouts can neither stretch nor squeeze the orb.
void TnOrbButton::applyLook() {
    const int d = up(diameter());
    setFixedSize(d, d);
    update();
    TnHalo::refresh(this);
}

QSize TnOrbButton::sizeHint() const {
    const int d = up(diameter());
    return QSize(d, d);
}

// The 0.5 offset measures from the pixel's centre. On a 30 × 30 orb, pixel (0, 0) lies 20.5 from
// the centre (15, 15), beyond the radius of 15, so the corners do not click.
bool TnOrbButton::hitButton(const QPoint& pos) const {
    const QPointF c = QRectF(rect()).center();
    const QPointF v = QPointF(pos) + QPointF(0.5, 0.5) - c;
    return std::hypot(v.x(), v.y()) <= diameter() / 2;
}

// At zoom 1, lit: ceil(11.2) + 2 + 2 = 16; unlit: ceil(4.8) + 2 + 2 = 9.
qreal TnOrbButton::haloReach() const { return std::ceil(tnLen(lit_ ? 7 : 3) * 1.6) + 2 + tnLen(2); }

void TnOrbButton::paintHalo(QPainter* p) const {
    const qreal d = diameter();
    QPainterPath circle;
    circle.addEllipse(QRectF((width() - d) / 2, (height() - d) / 2, d, d));
    if (lit_)
        TnPaint::shadow(p, circle, tnAlpha(tnTheme().accent, 0.7), tnLen(7));
    else
        TnPaint::shadow(p, circle, QColor(0, 0, 0, 128), tnLen(3), 0, tnLen(2));
}

void TnOrbButton::paintEvent(QPaintEvent*) {
    const TnTheme& t = tnTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The second setOpacity replaces the first, so a disabled orb stays at 0.45 even while down.
    if (isDown()) p.setOpacity(0.8);
    if (!isEnabled()) p.setOpacity(0.45);
    const qreal d = diameter();
    const QRectF outer((width() - d) / 2, (height() - d) / 2, d, d);
    const QPointF c = outer.center();
    p.setPen(Qt::NoPen);
    p.setBrush(t.chrome(outer.top(), outer.bottom()));
    p.drawEllipse(outer);
    // The inner face is inset by 12 % of the diameter on each side, leaving a metal ring around
    // it.
    const QRectF inner = outer.adjusted(0.12 * d, 0.12 * d, -0.12 * d, -0.12 * d);
    if (lit_) {
        QRadialGradient g(c, 0.45 * d);
        g.setColorAt(0, t.accent2);
        g.setColorAt(0.5, t.accent);
        g.setColorAt(1, tnAlpha(t.accent, 0.5));
        p.setBrush(g);
    } else {
        QLinearGradient g(0, inner.top(), 0, inner.bottom());
        g.setColorAt(0, t.raised);
        g.setColorAt(1, t.deep);
        p.setBrush(g);
    }
    p.drawEllipse(inner);
    QPainterPath innerPath;
    innerPath.addEllipse(inner);
    TnPaint::innerBorder(&p, innerPath, 1, QColor(0, 0, 0, 128));
    // The symbol.
    const qreal s = symbolSize();
    const QRectF sr(c.x() - d / 2, c.y() - d / 2, d, d);
    if (lit_) {
        // A soft white glow behind the white symbol; on a pale accent the symbol goes dark.
        const QColor fg = accentLabel(t);
        // A light label gets a white glow behind it, plus a dark soft edge when the accent is
        // pale. A dark label is painted without either.
        if (TnPaint::luminance(fg) > 0.5) {
            if (lightAccent(t)) TnPaint::shadow(&p, TnIcon::path(sr, symbol_, s), QColor(0, 0, 0, 110), 3);
            TnPaint::shadow(&p, TnIcon::path(sr, symbol_, s), QColor(255, 255, 255, 153), 4);
        }
        TnIcon::paint(&p, sr, symbol_, s, fg);
    } else {
        // An unlit symbol is painted twice: a dark copy one pixel lower, then the text colour on
        // top.
        TnIcon::paint(&p, sr.translated(0, 1), symbol_, s, QColor(0, 0, 0, 153));
        TnIcon::paint(&p, sr, symbol_, s, t.text);
    }
    // The highlight.
    const QSizeF hs = highlightSize();
    const QRectF hr(c.x() - hs.width() / 2, c.y() - highlightRise() - hs.height() / 2, hs.width(), hs.height());
    QLinearGradient hg(0, hr.top(), 0, hr.bottom());
    hg.setColorAt(0, QColor(255, 255, 255, 140));
    hg.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(hg);
    p.drawEllipse(hr);
    if (hasFocus()) {
        QPainterPath ring;
        ring.addEllipse(outer);
        tnFocusRing(&p, ring, t);
    }
}

// --- TnSegment ----------------------------------------------------------------------------------

TnSegment::TnSegment(const QList<Item>& items, const QVariant& selection, QWidget* parent)
    : QWidget(parent), items_(items), selection_(selection) {
    setCursor(Qt::PointingHandCursor);
    // StrongFocus lets both Tab and a click give the segment the keyboard.
    setFocusPolicy(Qt::StrongFocus);  // Tab reaches it; the arrow keys move the choice
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    TnHalo::attach(this);
    tnOnAppearance(this, [this] { applyLook(); });
}

void TnSegment::applyLook() {
    setFont(tnFont(11.5, TnWeight::bold));
    updateGeometry();
    update();
    TnHalo::refresh(this);
}

// The selection is kept as it is. If no new item carries it, nothing is drawn as chosen and
// chosenIndex returns -1.
void TnSegment::setItems(const QList<Item>& items) {
    items_ = items;
    updateGeometry();
    update();
    TnHalo::refresh(this);
}

// The equality check keeps a repeated value from repainting and from notifying screen readers
// again.
void TnSegment::setSelection(const QVariant& v) {
    if (selection_ == v) return;
    selection_ = v;
    update();
    TnHalo::refresh(this);
    TnAccess::valueChanged(this);
}

// With duplicate values, the first matching item counts as the chosen one.
int TnSegment::chosenIndex() const {
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].first == selection_) return i;
    return -1;
}

QString TnSegment::accessibleValue() const {
    const int i = chosenIndex();
    return i < 0 ? QString() : items_[i].second;
}

QString TnSegment::accessibleItemName(int i) const { return items_.value(i).second; }

QRect TnSegment::accessibleItemRect(int i) const { return segmentRects().value(i).toAlignedRect(); }

qreal TnSegment::trackPadding() const { return tnLen(3); }
qreal TnSegment::spacing() const { return tnLen(3); }

// Every segment is as wide as the widest label plus 20 × zoom. Labels of 30 and 50 at zoom 1 give
// segments of 70 and a width of 2 × 70 + 3 + 2 × 3 = 149.
QSize TnSegment::sizeHint() const {
    const QFontMetricsF fm(font());
    qreal widest = 0;
    for (const Item& i : items_) widest = std::max(widest, fm.horizontalAdvance(i.second));
    const qreal n = items_.size();
    const qreal seg = widest + 2 * tnLen(10);
    const qreal w = n * seg + std::max<qreal>(0, n - 1) * spacing() + 2 * trackPadding();
    const qreal h = items_.isEmpty() ? 2 * trackPadding() : fm.ascent() + fm.descent() + 2 * tnLen(5) + 2 * trackPadding();
    return QSize(up(w), up(h));
}

// Here each segment is only as wide as its own label needs: 50 + 70 + 3 + 6 = 129. Because
// segmentRects splits the width equally, the longer label may then be elided by paintEvent.
QSize TnSegment::minimumSizeHint() const {
    const QFontMetricsF fm(font());
    qreal w = 0;
    for (const Item& i : items_) w += fm.horizontalAdvance(i.second) + 2 * tnLen(10);
    w += std::max<qreal>(0, items_.size() - 1) * spacing() + 2 * trackPadding();
    return QSize(up(w), sizeHint().height());
}

// At a width of 149 with a padding of 3, the inner width is 143 and each segment is (143 − 3) / 2
// = 70 wide, with segments starting at x 3 and x 76.
QList<QRectF> TnSegment::segmentRects() const {
    QList<QRectF> out;
    const int n = items_.size();
    if (n == 0) return out;
    const qreal pad = trackPadding();
    const QRectF inner = QRectF(rect()).adjusted(pad, pad, -pad, -pad);
    const qreal w = (inner.width() - (n - 1) * spacing()) / n;
    for (int i = 0; i < n; ++i) out << QRectF(inner.left() + i * (w + spacing()), inner.top(), w, inner.height());
    return out;
}

// Points in the gaps or outside a segment's rounded ends hit nothing (-1).
int TnSegment::segmentAt(const QPointF& pos) const {
    const QList<QRectF> rs = segmentRects();
    for (int i = 0; i < rs.size(); ++i)
        if (TnPaint::capsule(rs[i]).contains(pos)) return i;
    return -1;
}

// Only a left press is remembered; any other button resets the remembered segment.
void TnSegment::mousePressEvent(QMouseEvent* e) {
    pressed_ = e->button() == Qt::LeftButton ? segmentAt(e->position()) : -1;
    e->accept();
}

void TnSegment::mouseReleaseEvent(QMouseEvent* e) {
    const int i = e->button() == Qt::LeftButton ? segmentAt(e->position()) : -1;
    // A choice needs the press and the release on the same segment, so dragging off a segment
    // cancels the click.
    if (i >= 0 && i == pressed_) choose(i);
    pressed_ = -1;
    e->accept();
}

// Emits even when the segment was already selected. The caller must pass a valid index.
void TnSegment::choose(int i) {
    selection_ = items_[i].first;
    update();
    TnHalo::refresh(this);
    TnAccess::valueChanged(this);
    emit selected(selection_);
}

void TnSegment::keyPressEvent(QKeyEvent* e) {
    int step = 0;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: step = -1; break;
    case Qt::Key_Right:
    case Qt::Key_Down: step = 1; break;
    // Other keys go to QWidget so they can travel on to the parent.
    default: QWidget::keyPressEvent(e); return;
    }
    // With no items, there is nothing to step to.
    if (items_.isEmpty()) return;
    int at = -1;
    for (int i = 0; i < items_.size() && at < 0; ++i)
        if (items_[i].first == selection_) at = i;
    // From no choice, the first arrow picks the first (or last) segment; the ends stop.
    const int next = at < 0 ? (step > 0 ? 0 : int(items_.size()) - 1) : std::clamp(at + step, 0, int(items_.size()) - 1);
    if (next != at) choose(next);
    e->accept();
}

// The focus ring is drawn only while focused, so gaining or losing focus needs a repaint.
void TnSegment::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    update();
}

void TnSegment::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    update();
}

// At zoom 1 the reach is ceil(9.6) + 2 = 12.
qreal TnSegment::haloReach() const { return std::ceil(tnLen(6) * 1.6) + 2; }

// Only the selected segment glows. paintEvent also calls this clipped to the track, so the glow
// shows inside it too.
void TnSegment::paintHalo(QPainter* p) const {
    const QList<QRectF> rs = segmentRects();
    for (int i = 0; i < rs.size(); ++i)
        if (items_[i].first == selection_) TnPaint::shadow(p, TnPaint::capsule(rs[i]), tnAlpha(tnTheme().accent, 0.7), tnLen(6));
}

void TnSegment::paintEvent(QPaintEvent*) {
    const TnTheme& t = tnTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.45);
    const QRectF r(rect());
    const QPainterPath track = TnPaint::capsule(r);
    p.fillPath(track, t.well);
    const QList<QRectF> rs = segmentRects();
    p.save();
    p.setClipPath(track);
    paintHalo(&p);  // the glow inside the track
    p.restore();
    const QFontMetricsF fm(font());
    for (int i = 0; i < rs.size(); ++i) {
        const bool on = items_[i].first == selection_;
        if (on) {
            QLinearGradient g(0, rs[i].top(), 0, rs[i].bottom());
            g.setColorAt(0, t.accent2);
            g.setColorAt(1, t.accent);
            p.fillPath(TnPaint::capsule(rs[i]), g);
        }
        // Labels are elided so that at least 6 × zoom stays clear on each side of the text.
        const QString label = fm.elidedText(items_[i].second, Qt::ElideRight, rs[i].width() - 2 * tnLen(6));
        QPainterPath text;
        text.addText(QPointF(rs[i].center().x() - fm.horizontalAdvance(label) / 2,
                             rs[i].center().y() + (fm.ascent() - fm.descent()) / 2),
                     font(), label);
        const QColor fg = on ? accentLabel(t) : t.dim;
        const bool lightLabel = TnPaint::luminance(fg) > 0.5;
        if (on && lightLabel && lightAccent(t)) TnPaint::shadow(&p, text, QColor(0, 0, 0, 90), 3);
        // A light label gets a dark copy 0.8 pixels lower as its shadow.
        if (on && lightLabel) p.fillPath(text.translated(0, 0.8), QColor(0, 0, 0, 90));
        p.fillPath(text, fg);
    }
    TnPaint::rim(&p, track, r, t, 1);
    if (hasFocus()) tnFocusRing(&p, TnPaint::capsule(r), t);
}

// --- TnSwitch -----------------------------------------------------------------------------------

TnSwitch::TnSwitch(const QString& title, bool on, QWidget* parent) : QAbstractButton(parent), anim_(new QVariantAnimation(this)) {
    setCheckable(true);
    // setChecked calls checkStateSet; the widget is still hidden at that point, so slideKnob sets
    // the knob at once rather than animating.
    setChecked(on);
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    pos_ = on ? 1 : 0;
    // Every animated step moves the knob and refreshes the halo, because the glow's alpha follows
    // the knob position.
    anim_->setDuration(150);
    anim_->setEasingCurve(QEasingCurve::OutCubic);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        pos_ = v.toReal();
        update();
        TnHalo::refresh(this);
    });
    TnHalo::attach(this);
    tnOnAppearance(this, [this] { applyLook(); });
}

// Every change of the state moves the knob, whoever makes it and whether or not signals are
// blocked: a click comes through nextCheckState, setChecked through checkStateSet.
void TnSwitch::checkStateSet() {
    QAbstractButton::checkStateSet();
    slideKnob();
}

void TnSwitch::nextCheckState() {
    QAbstractButton::nextCheckState();
    slideKnob();
}

// If the animation is already running toward the same end, it is left alone so repeated sets do
// not restart it. Otherwise it is stopped and restarted from the knob's current position: a switch
// turned off at 0.4 on its way to 1 slides from 0.4 back to 0.
void TnSwitch::slideKnob() {
    const qreal end = isChecked() ? 1.0 : 0.0;
    if (anim_->state() == QAbstractAnimation::Running && anim_->endValue().toReal() == end) return;
    anim_->stop();
    if (!isVisible()) {
        // Nothing to watch yet: the knob simply sits at its end.
        pos_ = end;
        update();
        return;
    }
    // A stopped knob that is already at its end needs no animation.
    if (pos_ == end) return;
    anim_->setStartValue(pos_);
    anim_->setEndValue(end);
    anim_->start();
}

// The title's width is part of sizeHint, hence the relayout.
void TnSwitch::setTitle(const QString& t) {
    setText(t);
    updateGeometry();
    update();
}

QSizeF TnSwitch::trackSize() const { return QSizeF(tnLen(34), tnLen(18)); }
qreal TnSwitch::knobSize() const { return tnLen(15); }
qreal TnSwitch::knobInset() const { return tnLen(1.5); }
qreal TnSwitch::spacing() const { return tnLen(8); }

void TnSwitch::applyLook() {
    setFont(tnFont(11.5, TnWeight::semibold));
    updateGeometry();
    update();
    TnHalo::refresh(this);
}

// At zoom 1 with 60 pixels of text: width 34 + 8 + 60 = 102, height the larger of 18 and the
// text's height.
QSize TnSwitch::sizeHint() const {
    const QFontMetricsF fm(font());
    const QSizeF ts = trackSize();
    qreal w = ts.width();
    if (!text().isEmpty()) w += spacing() + fm.horizontalAdvance(text());
    const qreal h = std::max(ts.height(), fm.ascent() + fm.descent());
    return QSize(up(w), up(h));
}

// The track sits at the left edge, centred vertically in the widget.
QRectF TnSwitch::trackRect() const {
    const QSizeF ts = trackSize();
    return QRectF(0, (height() - ts.height()) / 2, ts.width(), ts.height());
}

// The whole widget, label included, toggles the switch.
bool TnSwitch::hitButton(const QPoint& pos) const { return rect().contains(pos); }

qreal TnSwitch::haloReach() const { return std::ceil(tnLen(5) * 1.6) + 2; }

void TnSwitch::paintHalo(QPainter* p) const {
    // The glow fades with the knob, and nothing is drawn within 0.01 of off.
    if (pos_ <= 0.01) return;
    TnPaint::shadow(p, TnPaint::capsule(trackRect()), tnAlpha(tnTheme().accent, 0.7 * pos_), tnLen(5));
}

void TnSwitch::paintEvent(QPaintEvent*) {
    const TnTheme& t = tnTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.45);
    const QRectF tr = trackRect();
    const QPainterPath track = TnPaint::capsule(tr);
    p.fillPath(track, t.well);
    if (pos_ > 0) {
        QLinearGradient g(tr.left(), 0, tr.right(), 0);
        // The accent fill's alpha follows the knob, so the colour fades in as the switch turns on.
        g.setColorAt(0, tnAlpha(t.accent, pos_));
        g.setColorAt(1, tnAlpha(t.accent2, pos_));
        p.fillPath(track, g);
    }
    TnPaint::rim(&p, track, tr, t, 1);
    // The knob slides between the two ends.
    const qreal k = knobSize(), in = knobInset();
    // At zoom 1 the knob travels 34 − 3 − 15 = 16 pixels: x is 1.5 when off, 9.5 halfway and 17.5
    // when on.
    const qreal x = tr.left() + in + pos_ * (tr.width() - 2 * in - k);
    const QRectF kr(x, tr.center().y() - k / 2, k, k);
    QPainterPath knob;
    knob.addEllipse(kr);
    TnPaint::shadow(&p, knob, QColor(0, 0, 0, 128), 1, 0, 1);
    p.fillPath(knob, t.chrome(kr.top(), kr.bottom()));
    if (hasFocus()) tnFocusRing(&p, track, t);
    if (!text().isEmpty()) {
        const QFontMetricsF fm(font());
        p.setPen(t.text);
        p.setFont(font());
        // The label takes whatever width remains after the track and the spacing, elided on the
        // right.
        const QRectF textRect(tr.right() + spacing(), 0, width() - tr.right() - spacing(), height());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text(), Qt::ElideRight, textRect.width()));
    }
}

// --- Return on buttons --------------------------------------------------------------------------

bool tnReturnPresses(const QAbstractButton* button) {
    // What a screen reader names a button (a checkable one too: a finish swatch, a change order's
    // status) is pressed; a check box, a radio button or a switch is a choice.
    return button && !qobject_cast<const QCheckBox*>(button) && !qobject_cast<const QRadioButton*>(button) &&
           !qobject_cast<const TnSwitch*>(button);
}

// Shift or Ctrl with Return is refused. The keypad modifier is allowed only with Enter.
bool tnIsReturn(const QKeyEvent* e) {
    const int k = e->key();
    return (k == Qt::Key_Return || k == Qt::Key_Enter) &&
           (!e->modifiers() || (e->modifiers() == Qt::KeypadModifier && k == Qt::Key_Enter));
}

namespace {
// Qt's buttons take Space and leave Return to the window, where outside a dialog nothing answers
// it. Here Return is Space to the focused button (down on the press, pressed on the release, a
// button's menu opened as Space opens it), unless the button has an answer of its own for Return.
// Dialogs keep their own rule (TnDialog, or the default button of Qt's dialogs).
class ReturnPresses : public QObject {
public:
    using QObject::QObject;
    // Installed on the application, the filter sees every object's key events first. Anything
    // other than a Return on a button passes through untouched.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        auto* b = qobject_cast<QAbstractButton*>(o);
        if (!b || !tnIsReturn(key)) return false;
        // A release counts only for the button that took the press. Auto-repeat releases are
        // swallowed while the key stays held; the real release sends the Space release and forgets
        // the button.
        if (e->type() == QEvent::KeyRelease) {
            if (b != held_) return false;
            if (!key->isAutoRepeat()) {
                held_ = nullptr;
                space(b, QEvent::KeyRelease);
            }
            return true;
        }
        if (b == held_) return true;  // a held key repeating
        // Only a focused, pressable button outside a QDialog is handled here; dialogs keep their
        // own Return handling.
        if (!b->hasFocus() || !tnReturnPresses(b) || qobject_cast<QDialog*>(b->window())) return false;
        // A button that answers Return itself keeps its answer; asked directly, so that a key it
        // leaves does not travel on to the widgets around it.
        QKeyEvent ask(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat());
        // Calling event() directly skips the event filters, this one included, and keeps an
        // ignored key from being passed to the parents.
        static_cast<QObject*>(b)->event(&ask);
        // A repeat that arrives with no held press is swallowed without pressing anything.
        if (ask.isAccepted() || key->isAutoRepeat()) return true;
        // held_ is a QPointer, so a button deleted while the key is down leaves it null rather
        // than dangling.
        held_ = b;
        space(b, QEvent::KeyPress);
        return true;
    }

private:
    // The synthetic Space goes through sendEvent and so through this filter again, where it passes
    // because it is not Return.
    static void space(QAbstractButton* b, QEvent::Type type) {
        QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(b, &space);
    }
    QPointer<QAbstractButton> held_;
};
}  // namespace

void tnReturnPressesButtons(QApplication* app) {
    // The filter is parented to the application, so it dies with it; the QPointer then clears and
    // a later application can install its own. A null app does nothing.
    static QPointer<QObject> installed;
    if (!app || installed) return;
    installed = new ReturnPresses(app);
    app->installEventFilter(installed);
}
