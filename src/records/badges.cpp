/*
 * Small widgets that show a record's state and totals. StatusPill draws a word in a capsule whose
 * colour comes from the word itself, and its static paint() draws the same pill into any rectangle
 * without a widget. ComplianceBadge is a pill whose word comes from an expiry date. Notice is a
 * tinted box with a symbol and wrapped text that a screen reader announces. TotalsBox stacks label
 * and figure rows, with the last row larger and ruled off. Each widget registers with
 * tnOnAppearance so its fonts, sizes and colours are worked out again when the finish or zoom
 * changes.
 */
#include "badges.h"
#include "kit/tnaccess.h"
#include "kit/tnplain.h"
#include "store/fmt.h"
#include "kit/tnicon.h"
#include "kit/tnpaint.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "store/calc.h"
#include "store/money.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace SysColor {
// Fixed colours that do not follow the theme; only the accent tone is read from tnTheme().
QColor red() { return QColor(0xFF, 0x45, 0x3A); }
QColor orange() { return QColor(0xFF, 0x9F, 0x0A); }
QColor green() { return QColor(0x30, 0xD1, 0x58); }
QColor blue() { return QColor(0x0A, 0x84, 0xFF); }
QColor yellow() { return QColor(0xFF, 0xD6, 0x0A); }
}  // namespace SysColor

// --- StatusPill -----------------------------------------------------------------------------

StatusPill::StatusPill(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The size hint depends on the zoomed font, so the geometry is recomputed, not just repainted.
    tnOnAppearance(this, [this] {
        updateGeometry();
        update();
    });
}

void StatusPill::setText(const QString& text) {
    // The same text returns early, sparing a layout pass.
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

// A pill shows a word or two; a status of megabytes (it can only come from outside) is cut first.
QString StatusPill::shown() const { return capitalizedIfLower(tnShortened(text_, 200)); }

StatusPill::Tone StatusPill::tone(const QString& text) {
    static const QStringList green = {"approved", "paid",     "closed",   "complete", "received",
                                      "signed",   "awarded",  "won",      "accepted", "answered",
                                      "ok",       "turned over", "approved as noted"};
    static const QStringList red = {"rejected", "void", "lost", "declined", "expired", "revise & resubmit",
                                    "cancelled", "incident"};
    static const QStringList orange = {"pending", "draft", "open", "expiring", "needed", "sent", "submitted"};
    // Matching is case-insensitive and on the whole string: "Paid" is green, but "paid in part"
    // falls through to accent.
    const QString t = text.toLower();
    if (green.contains(t)) return Tone::green;
    if (red.contains(t)) return Tone::red;
    if (orange.contains(t)) return Tone::orange;
    return Tone::accent;
}

QColor StatusPill::color(Tone t) {
    switch (t) {
    case Tone::green: return SysColor::green();
    case Tone::red: return SysColor::red();
    case Tone::orange: return SysColor::orange();
    case Tone::accent: break;
    }
    // The accent is read from the theme at each call, so it follows the current finish.
    return tnTheme().accent;
}

QColor StatusPill::labelColor(const QColor& fill) {
    // White while it reads on the translucent fill over the list's grounds; dark on a pale fill
    // (the accent of the light finishes, green, orange).
    const TnTheme& t = tnTheme();
    // The label must read on both grounds a pill can sit on, so labelOn is given the translucent
    // fill composited over the panel and over the well.
    return TnPaint::labelOn({TnPaint::over(fill, t.panel), TnPaint::over(fill, t.well)});
}

QSize StatusPill::sizeHint() const {
    const QFontMetricsF fm(tnFont(10.5, TnWeight::bold));
    // Width is the text's advance plus 8 units on each side, and height is the font height plus 2
    // on each side, rounded up so nothing is cut.
    return {int(std::ceil(fm.horizontalAdvance(shown()) + 2 * tnLen(8))), int(std::ceil(fm.height() + 2 * tnLen(2)))};
}

QRectF StatusPill::paint(QPainter& p, const QRectF& r, const QString& text) {
    const QFont f = tnFont(10.5, TnWeight::bold);
    const QFontMetricsF fm(f);
    const QString shownText = capitalizedIfLower(tnShortened(text, 200));
    // Clamped to r, so a long word never spills out of its cell; the text is elided below to fit.
    const qreal w = std::min(r.width(), fm.horizontalAdvance(shownText) + 2 * tnLen(8));
    const qreal h = fm.height() + 2 * tnLen(2);
    const QRectF pill(r.left(), r.center().y() - h / 2, w, h);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = TnPaint::capsule(pill);
    // Text over 200 characters gets the accent tone without lowering it, because an empty string
    // matches no list.
    QColor fill = color(tone(text.size() > 200 ? QString() : text));
    // The fill is translucent, and labelColor is handed this same translucent colour so that it
    // judges the colour as it will be seen.
    fill.setAlphaF(0.75);
    p.fillPath(shape, fill);
    QColor rim(Qt::white);
    rim.setAlphaF(0.25);
    TnPaint::innerBorder(&p, shape, 1.0, rim);
    p.setFont(f);
    p.setPen(labelColor(fill));
    // The text keeps the 8-unit insets and is elided to the width between them.
    p.drawText(pill.adjusted(tnLen(8), 0, -tnLen(8), 0), Qt::AlignCenter | Qt::TextSingleLine,
               fm.elidedText(shownText, Qt::ElideRight, pill.width() - 2 * tnLen(8)));
    p.restore();
    // The pill's rectangle is returned, and it is narrower than r when the text is short.
    return pill;
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), text_);
}

// --- ComplianceBadge ------------------------------------------------------------------------

ComplianceBadge::ComplianceBadge(const Rec& r, QWidget* parent) : StatusPill(QString(), parent) { setRecord(r); }

void ComplianceBadge::setRecord(const Rec& r) {
    // The tooltip carries the detailed label (such as "12d left"), while the pill shows the
    // shorter word.
    const State s = state(r.s(QStringLiteral("expires")), RecText::now());
    setText(s.pill);
    setToolTip(s.label);
}

ComplianceBadge::State ComplianceBadge::state(const QString& expires, double now) {
    std::optional<double> when;
    // An empty or unparsable date leaves `when` empty; only the first ten characters are parsed,
    // so a date with a time also reads.
    if (!expires.isEmpty())
        if (const auto day = DateFmt::parseIso(expires.left(10))) when = DateFmt::startOf(*day);
    const Calc::Compliance c = Calc::complianceStatus(when, now, 30);
    State s;
    s.status = c.status;
    s.days = c.days;
    // Statuses map to words: "expired" becomes "Expired", "expiring" with 12 days becomes "12d
    // left", "missing" becomes "No date", and any other becomes "OK".
    if (c.status == QLatin1String("expired")) s.label = QStringLiteral("Expired");
    else if (c.status == QLatin1String("expiring")) s.label = QString::number(c.days) + QStringLiteral("d left");
    else if (c.status == QLatin1String("missing")) s.label = QStringLiteral("No date");
    else s.label = QStringLiteral("OK");
    // Only the expiring case differs between pill and tooltip, because the day count would change
    // the pill's width from day to day.
    s.pill = c.status == QLatin1String("expiring") ? QStringLiteral("Expiring") : s.label;
    return s;
}

// --- Notice ---------------------------------------------------------------------------------

Notice::Notice(const QString& text, const QColor& color, const QString& symbol, QWidget* parent)
    : QWidget(parent), color_(color), symbol_(symbol) {
    auto* row = new QHBoxLayout(this);
    row->setAlignment(Qt::AlignTop);
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    label_ = tnPlain(new QLabel(this));
    label_->setText(text);
    // A notice comes up as a status changes (a record locked, a form the state requires): a screen
    // reader speaks it as it shows.
    TnAccess::readAsNotice(label_, text);
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addWidget(label_, 1);
    tnOnAppearance(this, [this] { applyLook(); });
}

void Notice::applyLook() {
    // The cast relies on the layout made in the constructor being a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(layout());
    const int m = tnPx(10);
    row->setContentsMargins(m, m, m, m);
    row->setSpacing(tnPx(8));
    const QFont f = tnFont(12, TnWeight::semibold);
    label_->setFont(f);
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, tnTheme().text);
    label_->setPalette(pal);
    // The icon's size is expressed in zoom units so that it matches one line of the label at any
    // zoom.
    const qreal iconSize = QFontMetricsF(f).height() / tnLen(1.0);
    icon_->setPixmap(TnIcon::pixmap(symbol_, iconSize, color_));
    update();
}

void Notice::setText(const QString& text) {
    label_->setText(text);
    // Changed text is announced again, just as at construction.
    TnAccess::readAsNotice(label_, text);
}
QString Notice::text() const { return label_->text(); }

void Notice::setColor(const QColor& c) {
    color_ = c;
    applyLook();
}

void Notice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = TnPaint::rounded(QRectF(rect()), tnLen(10));
    QColor fill = color_;
    // The same colour is used at 16% for the ground and 60% for the rim, so a single colour sets
    // the whole tone.
    fill.setAlphaF(0.16);
    p.fillPath(shape, fill);
    QColor border = color_;
    border.setAlphaF(0.6);
    TnPaint::innerBorder(&p, shape, 1.0, border);
}

// --- TotalsBox ------------------------------------------------------------------------------

TotalsBox::TotalsBox(QList<Row> rows, QWidget* parent) : QWidget(parent), rows_(std::move(rows)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Totals"));
    tnOnAppearance(this, [this] {
        updateGeometry();
        update();
    });
}

void TotalsBox::setRows(QList<Row> rows) {
    // The old hint is taken before the rows are replaced so that a change in size can be detected.
    const QSize before = sizeHint();
    rows_ = std::move(rows);
    // A longer amount widens the box (its least size): it is never drawn over its label or cut.
    if (sizeHint() != before) updateGeometry();
    update();
}

QString TotalsBox::accessibleItemName(int i) const {
    // An index out of range gives an empty name.
    return i < 0 || i >= rows_.size() ? QString() : rows_[i].label + QLatin1Char(' ') + figureText(rows_[i].figure);
}

QString TotalsBox::figureText(const Figure& f) {
    // An integer figure is formatted by Money::fmt; a text figure is shown exactly as given.
    if (const auto* c = std::get_if<qint64>(&f)) return Money::fmt(*c, true);
    return std::get<QString>(f);
}

namespace {
struct RowFonts {
    QFont label, amount;
};
RowFonts fontsFor(bool last, bool text) {
    RowFonts f;
    // The last row is the larger one. Its amount grows to 14 points only when it is a number, so a
    // text total keeps the 12-point size.
    f.label = last ? tnFont(13, TnWeight::heavy) : tnFont(12, TnWeight::medium);
    f.amount = tnMono(last && !text ? 14 : 12, TnWeight::bold);
    return f;
}
qreal rowHeight(bool last, bool text) {
    const RowFonts f = fontsFor(last, text);
    // A row is as tall as the taller of its two fonts, so the label and the amount share one
    // centre line.
    return std::max(QFontMetricsF(f.label).height(), QFontMetricsF(f.amount).height());
}
}  // namespace

QSize TotalsBox::sizeHint() const {
    const qreal m = tnLen(12), gap = tnLen(4);
    qreal h = 2 * m, w = 0;
    for (int i = 0; i < rows_.size(); ++i) {
        const bool last = i == rows_.size() - 1;
        const bool text = std::holds_alternative<QString>(rows_[i].figure);
        const RowFonts f = fontsFor(last, text);
        h += rowHeight(last, text);
        if (i > 0) h += gap;
        w = std::max(w, QFontMetricsF(f.label).horizontalAdvance(rows_[i].label) +
                            QFontMetricsF(f.amount).horizontalAdvance(figureText(rows_[i].figure)) + tnLen(16));
    }
    // With two or more rows, a one-pixel rule and an extra gap sit above the last row; paintEvent
    // must draw the same, or rows would overrun the box.
    if (rows_.size() >= 2) h += 1 + gap;
    return {int(std::ceil(w + 2 * m)), int(std::ceil(h))};
}

// The minimum is the full hint, so a layout never squeezes the amount over its label.
QSize TotalsBox::minimumSizeHint() const { return sizeHint(); }

void TotalsBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TnTheme& t = tnTheme();
    const QRectF box(rect());
    const QPainterPath shape = TnPaint::rounded(box, tnLen(12));
    p.fillPath(shape, t.well);
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    auto at = [](QColor c, qreal a) {
        c.setAlphaF(a);
        return c;
    };
    // The rim runs bright at the top, darker through the middle and lighter again at the foot.
    g.setColorAt(0.0, at(t.metalHi, 0.95));
    g.setColorAt(1.0 / 3, at(t.metalMid, 0.6));
    g.setColorAt(2.0 / 3, t.metalLo);
    g.setColorAt(1.0, at(t.metalMid, 0.8));
    TnPaint::innerBorder(&p, shape, 1.0, g);

    const qreal m = tnLen(12), gap = tnLen(4);
    qreal y = m;
    const qreal x0 = m, x1 = width() - m;
    for (int i = 0; i < rows_.size(); ++i) {
        const bool last = i == rows_.size() - 1;
        const bool text = std::holds_alternative<QString>(rows_[i].figure);
        if (i > 0) y += gap;
        if (last && rows_.size() >= 2) {
            // The rule is drawn only when the row is the last of two or more, matching the height
            // counted in sizeHint.
            p.fillRect(QRectF(x0, y, x1 - x0, 1), t.chrome(y, y + 1));
            y += 1 + gap;
        }
        const qreal h = rowHeight(last, text);
        const RowFonts f = fontsFor(last, text);
        p.setFont(f.label);
        p.setPen(t.text);
        p.drawText(QRectF(x0, y, x1 - x0, h), Qt::AlignLeft | Qt::AlignVCenter, rows_[i].label);
        p.setFont(f.amount);
        // The last row and text figures are drawn in the second accent, while other amounts use
        // the plain text colour.
        p.setPen(last || text ? t.accent2 : t.text);
        p.drawText(QRectF(x0, y, x1 - x0, h), Qt::AlignRight | Qt::AlignVCenter, figureText(rows_[i].figure));
        y += h;
    }
}
