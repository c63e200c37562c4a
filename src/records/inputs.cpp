#include "inputs.h"
#include "kit/tnfocus.h"
#include "kit/tnplain.h"
#include "badges.h"
#include "store/fmt.h"
#include "kit/tncontrols.h"
#include "kit/tnicon.h"
#include "kit/tnmenus.h"
#include "kit/tnpaint.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "store/money.h"
#include <QApplication>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QAbstractScrollArea>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>

namespace InputLook {
void paintBox(QPainter& p, const QRectF& r, bool errorFrame) {
    p.setRenderHint(QPainter::Antialiasing);
    // Every box of a size looks the same: drawn once, then copied (a list repaints dozens of them).
    TnPaint::cachedChrome(&p, r, errorFrame ? QByteArrayLiteral("input-box-error") : QByteArrayLiteral("input-box"),
                          [&r, errorFrame](QPainter* bp) {
                              const TnTheme& t = tnTheme();
                              bp->setRenderHint(QPainter::Antialiasing);
                              const QPainterPath shape = TnPaint::rounded(r, tnLen(9));
                              QColor fill = t.well;
                              fill.setAlphaF(0.9);
                              bp->fillPath(shape, fill);
                              QColor border = t.metalMid;
                              border.setAlphaF(0.55);
                              TnPaint::innerBorder(bp, shape, 1.0, border);
                              if (errorFrame) TnPaint::innerBorder(bp, shape, 1.5, SysColor::red());
                          });
}
}  // namespace InputLook

namespace {
// The box with the focus ring while it has the keyboard (an empty box has no caret to find it by);
// a red frame says more than the ring and stays alone.
void paintFocusableBox(QPainter& p, const QRectF& r, bool focused, bool errorFrame = false) {
    InputLook::paintBox(p, r, errorFrame);
    if (focused && !errorFrame) tnFocusRing(&p, TnPaint::rounded(r, tnLen(9)), tnTheme());
}
}  // namespace

namespace {
// Transparent base, finish text colour.
void themeTextPalette(QWidget* w) {
    QPalette pal = w->palette();
    const TnTheme& t = tnTheme();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, t.text);
    QColor ph = t.dim;
    pal.setColor(QPalette::PlaceholderText, ph);
    w->setPalette(pal);
}

// Runs `show`, which puts a value into `box`: in a box without the keyboard (one made, refreshed
// from the store, or a new line's that is about to take it) its caret and text moves are not told. A
// reader hears a caret move in a box that has the keyboard by the time it reads it as the keyboard
// having moved there, silently: a new line's box, given the keyboard right after it was made, was
// then never announced.
void tellsNoCaret(const QLineEdit* box, const std::function<void()>& show) {
    if (box->hasFocus()) show();
    else TnAccess::untold(show);
}

// Sets the text of a line edit that has no focus, keeping the cursor where it was (clamped).
void setLineText(QLineEdit* e, const QString& t) {
    if (e->text() == t) return;
    const int pos = e->cursorPosition();
    QSignalBlocker block(e);
    e->setText(t);
    e->setCursorPosition(std::min(pos, int(t.size())));
}
}  // namespace

// --- ThemedTextField ------------------------------------------------------------------------

ThemedTextField::ThemedTextField(TextBinding text, const QString& placeholder, bool mono, QWidget* parent)
    : QLineEdit(parent), b_(std::move(text)), mono_(mono) {
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setPlaceholderText(placeholder);
    // A field without a caption beside it (a search) is announced by the words it shows when empty.
    setAccessibleName(placeholder);
    // Made without the keyboard: its value moves no caret a reader follows (tellsNoCaret).
    TnAccess::untold([this] {
        showStored(b_.read(), false);
        setCursorPosition(0);
    });
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (tooLong_) return;
        b_.write(t);
        emit userEdited(t);
    });
    if (b_.isRecordField()) RecWatch::shared().watch(this, b_.recId, [this] { refresh(); });
    tnOnAppearance(this, [this] { applyLook(); });
}

void ThemedTextField::setBinding(TextBinding b) {
    b_ = std::move(b);
    if (b_.isRecordField()) RecWatch::shared().watch(this, b_.recId, [this] { refresh(); });
    refresh();
}

void ThemedTextField::setMono(bool on) {
    if (mono_ == on) return;
    mono_ = on;
    applyLook();
}

void ThemedTextField::applyLook() {
    setFont(tnFont(12.5, TnWeight::medium, mono_ ? TnDesign::Monospaced : TnDesign::Rounded));
    const int h = tnPx(10), v = tnPx(6);
    setTextMargins(h, v, h, v);
    themeTextPalette(this);
    updateGeometry();
    update();
}

void ThemedTextField::refresh() {
    if (hasFocus() || !b_.get) return;
    showStored(b_.read(), true);
}

// A line box holds at most maxLength() characters and cuts what is longer. A longer stored value
// (it can only come from outside) is shown read-only, so no keystroke stores the cut text, and
// only its beginning is given to the box: the box lays out and shapes all it holds on every paint.
void ThemedTextField::showStored(const QString& t, bool keepCursor) {
    const bool tooLong = t.size() > maxLength();
    if (tooLong != tooLong_ || (tooLong && t.size() != storedSize_)) {
        tooLong_ = tooLong;
        setReadOnly(tooLong);
        setToolTip(tooLong ? tr("Too long to edit here (%1 characters). Only its beginning is shown; "
                                "the text is kept as it is.").arg(QLocale().toString(qlonglong(t.size())))
                           : QString());
    }
    storedSize_ = t.size();
    const QString shown = tooLong ? tnShortened(t, shownPart) : t;
    tellsNoCaret(this, [&] {
        if (keepCursor) setLineText(this, shown);
        else QLineEdit::setText(shown);
    });
}

void ThemedTextField::setErrorFrame(bool on) {
    if (errorFrame_ == on) return;
    errorFrame_ = on;
    update();
}

void ThemedTextField::setFigure(qreal minScale) {
    figure_ = minScale;
    update();
}

QRectF ThemedTextField::textArea() const {
    // As the line edit lays its text out: the style's contents rectangle less the text margins and
    // the line edit's own two pixels on each side.
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).marginsRemoved(textMargins());
    return QRectF(r).adjusted(2, 0, -2, 0);
}

int ThemedTextField::figureWidth(qreal scale) const {
    if (!figure_) return 0;
    return FitText::least(text(), font(), scale > 0 ? scale : *figure_) + int(std::ceil(width() - textArea().width()));
}

qreal ThemedTextField::figureScaleIn(int px) const {
    if (!figure_) return 1;
    return FitText::scale(text(), font(), px - (width() - textArea().width()), *figure_);
}

void ThemedTextField::setFigureCap(qreal cap) {
    if (cap == figureCap_) return;
    figureCap_ = cap;
    update();
}

void ThemedTextField::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    paintFocusableBox(p, QRectF(rect()), hasFocus(), errorFrame_);
    // Without the keyboard a figure too wide for the box is drawn whole in smaller type, not
    // scrolled to its end with its first digits out of sight.
    if (figure_ && !hasFocus() && !text().isEmpty() && echoMode() == QLineEdit::Normal) {
        const QRectF area = textArea();
        if (QFontMetricsF(font()).horizontalAdvance(text()) > area.width() || figureCap_ < 1) {
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
            FitText::draw(p, area, text(), font(), *figure_, alignment(), figureCap_);
            return;
        }
    }
    p.end();
    QLineEdit::paintEvent(e);
}

// --- ThemedLongText -------------------------------------------------------------------------

ThemedLongText::ThemedLongText(TextBinding text, qreal height, QWidget* parent)
    : QPlainTextEdit(parent), b_(std::move(text)), height_(height) {
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setTabChangesFocus(true);
    setShown(b_.read());
    // The editor gives every line break back as "\n" and a no-break space as a space. Each edit is
    // applied to the stored text instead, so what the user did not touch keeps its form.
    connect(document(), &QTextDocument::contentsChange, this, [this](int pos, int removed, int added) {
        if (settingText_) return;
        QTextCursor c(document());
        c.setPosition(pos);
        c.setPosition(std::min(pos + added, document()->characterCount() - 1), QTextCursor::KeepAnchor);
        QString inserted = c.selectedText();
        inserted.replace(QChar::ParagraphSeparator, u'\n');
        const qsizetype from = storedIndex(edited_, 0, pos);
        const qsizetype to = storedIndex(edited_, from, removed);
        edited_ = edited_.left(from) + inserted + edited_.mid(to);
    });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (settingText_) return;
        const QString plain = toPlainText();
        // Should the two ever disagree, what the editor shows wins.
        shown_ = asShown(edited_) == plain ? edited_ : plain;
        edited_ = shown_;
        b_.write(shown_);
    });
    if (b_.isRecordField()) RecWatch::shared().watch(this, b_.recId, [this] { refresh(); });
    installEventFilter(this);
    tnOnAppearance(this, [this] { applyLook(); });
}

QString ThemedLongText::asShown(QString s) {
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == 0x2028 || u == 0x2029) c = u'\n';
        else if (u == 0xa0) c = u' ';
    }
    return s;
}

qsizetype ThemedLongText::storedIndex(QStringView s, qsizetype from, qsizetype count) {
    qsizetype i = from;
    for (qsizetype k = 0; k < count && i < s.size(); ++k)
        i += (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ? 2 : 1;
    return i;
}

namespace {
// True when t holds a line (runs: false) or a run without a blank or line break (runs: true) of
// more than limit characters. Stops at the first: a text of a megabyte is opened often.
bool holdsLonger(QStringView t, qsizetype limit, bool runs) {
    qsizetype n = 0;
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == 0x2029 || u == 0x2028 ||
            (runs && (u == u' ' || u == u'\t' || (u > 0x7f && c.isSpace()))))
            n = 0;
        else if (++n > limit)
            return true;
    }
    return false;
}
}  // namespace

void ThemedLongText::fitWrap(const QString& t) {
    if (wordWrapMode() != QTextOption::WrapAnywhere && holdsLonger(t, runLimit, true))
        setWordWrapMode(QTextOption::WrapAnywhere);
}

void ThemedLongText::insertFromMimeData(const QMimeData* source) {
    // Choose the wrapping before a pasted endless run is laid out, not after.
    if (source && source->hasText()) fitWrap(source->text());
    QPlainTextEdit::insertFromMimeData(source);
}

void ThemedLongText::setShown(const QString& t) {
    shown_ = edited_ = t;
    const bool tooLong = t.size() > editLimit || holdsLonger(t, lineLimit, false);
    const QString part = tooLong ? t.left(shownPart) : t;
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    fitWrap(part);
    settingText_ = true;
    setPlainText(part);
    settingText_ = false;
    if (tooLong == tooLong_) return;
    tooLong_ = tooLong;
    setReadOnly(tooLong);
    setToolTip(tooLong ? note() : QString());
    applyLook();
}

QString ThemedLongText::note() const {
    return QStringLiteral("Too long to edit here (%1 characters). Only its beginning is shown; the text "
                          "is kept as it is.")
        .arg(QLocale().toString(qlonglong(shown_.size())));
}

qreal ThemedLongText::noteHeight() const { return tooLong_ ? tnLen(20) : 0; }

bool ThemedLongText::eventFilter(QObject* o, QEvent* e) {
    // The box is drawn on the frame around the viewport (the viewport's own paint is the text).
    if (o == this && e->type() == QEvent::Paint) {
        QPainter p(this);
        paintFocusableBox(p, QRectF(rect()), hasFocus());
        if (tooLong_) {
            const qreal m = tnLen(6);
            const QRectF band(m, height() - m - noteHeight(), width() - 2 * m, noteHeight());
            p.setFont(tnFont(11, TnWeight::regular));
            p.setPen(tnTheme().dim);
            p.drawText(band, Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(note(), Qt::ElideRight, int(band.width())));
        }
        return true;
    }
    return QPlainTextEdit::eventFilter(o, e);
}

void ThemedLongText::applyLook() {
    setFont(tnFont(12.5, TnWeight::regular));
    const int m = tnPx(6);
    setViewportMargins(m, m, m, m + int(std::ceil(noteHeight())));
    themeTextPalette(this);
    QPalette vp = viewport()->palette();
    vp.setColor(QPalette::Base, Qt::transparent);
    viewport()->setPalette(vp);
    setMinimumHeight(int(std::ceil(tnLen(height_) + noteHeight())));
    updateGeometry();
    update();
}

QSize ThemedLongText::sizeHint() const {
    return {int(tnLen(200)), int(std::ceil(tnLen(height_) + noteHeight()))};
}
QSize ThemedLongText::minimumSizeHint() const {
    return {int(tnLen(60)), int(std::ceil(tnLen(height_) + noteHeight()))};
}

void ThemedLongText::refresh() {
    if (hasFocus() || !b_.get) return;
    const QString t = b_.read();
    if (t == shown_) return;
    const int pos = textCursor().position();
    setShown(t);
    QTextCursor c = textCursor();
    c.setPosition(std::min(pos, document()->characterCount() - 1));
    setTextCursor(c);
}

void ThemedLongText::paintEvent(QPaintEvent* e) { QPlainTextEdit::paintEvent(e); }

// --- NumberField ----------------------------------------------------------------------------

NumberField::NumberField(TextBinding value, bool money, const QString& placeholder, QWidget* parent)
    : QWidget(parent), b_(std::move(value)), money_(money) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    // The box edits the shown text only; this field decides what is stored.
    box_ = new ThemedTextField(TextBinding(), placeholder, true, this);
    box_->setFigure(minScale);
    col->addWidget(box_);
    msg_ = new QLabel(this);
    msg_->setWordWrap(true);
    msg_->setTextFormat(Qt::RichText);
    msg_->hide();
    col->addWidget(msg_);
    connect(box_, &QLineEdit::textEdited, this, &NumberField::textChanged);
    connect(box_, &QLineEdit::returnPressed, this, [this] {
        if (error_) reset();
    });
    box_->installEventFilter(this);
    lastStored_ = stored();
    if (b_.isRecordField()) RecWatch::shared().watch(this, b_.recId, [this] { refresh(); });
    tnOnAppearance(this, [this] { applyLook(); });
}

NumberField::~NumberField() {
    // A floating message lives in an ancestor: it goes with the field.
    if (msg_ && msg_->parentWidget() != this) delete msg_;
}

void NumberField::setMessageFloating(bool on, bool roomBelow) {
    floating_ = on;
    roomBelow_ = on && roomBelow;
    if (on) layout()->removeWidget(msg_);
    // Over the rows below, the message is only to be read: clicks go to the control under it.
    msg_->setAttribute(Qt::WA_TransparentForMouseEvents, on);
    msg_->setFocusPolicy(Qt::NoFocus);
    applyLook();
}

void NumberField::applyLook() {
    msg_->setMinimumWidth(tnPx(170));
    setError(error_);
    applyWidth();
}

void NumberField::setLeastWidth(qreal points) {
    leastWidth_ = points;
    applyWidth();
}

int NumberField::neededWidth() const {
    return std::max(leastWidth_ ? tnPx(*leastWidth_) : 0, box_->figureWidth());
}

int NumberField::fullWidth() const {
    return box_->figureWidth(1);
}

qreal NumberField::scaleIn(int px) const {
    return box_->figureScaleIn(px);
}

void NumberField::rowScaleChanged() { box_->setFigureCap(rowScale()); }

void NumberField::setColumnWidth(int px) {
    if (px == column_) return;
    column_ = px;
    applyWidth();
}

// A value that does not fit its box even in the least type widens the box (and so its column).
void NumberField::applyWidth() {
    const int needed = neededWidth();
    if (leastWidth_) {
        const int w = std::max(needed, column_);
        if (minimumWidth() != w || maximumWidth() != w) setFixedWidth(w);
    }
    box_->update();
    if (needed != needed_) {
        needed_ = needed;
        emit neededWidthChanged();
    }
}

void NumberField::placeMessage() {
    if (!floating_ || !msg_) return;
    // Over the next rows' controls it shows only while the user is still at this box; in the room
    // its owner makes below the row it stays, as an editor's message does.
    if (!error_ || !isVisible() || (away_ && !roomBelow_)) {
        msg_->hide();
        setRoom(0);
        return;
    }
    // The host: the content of the nearest scroll area (the message scrolls with the rows and is
    // clipped like them), else the window.
    QWidget* host = window();
    // Within this window only: a dialog's parents belong to the window it was opened from.
    for (QWidget* w = parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        QWidget* vp = w->parentWidget();
        if (vp && !vp->isWindow() && qobject_cast<QAbstractScrollArea*>(vp->parentWidget())) {
            host = w;
            break;
        }
    }
    if (msg_->parentWidget() != host) {
        msg_->setParent(host);
        for (const QPointer<QWidget>& w : std::as_const(watched_))
            if (w) w->removeEventFilter(this);
        watched_.clear();
        for (QWidget* w = this; w && w != host; w = w->parentWidget()) {
            w->installEventFilter(this);
            watched_ << w;
        }
    }
    const int w = std::max(tnPx(170), box_->width());
    const QPoint at = box_->mapTo(host, QPoint(0, box_->height() + 2));
    msg_->setGeometry(at.x(), at.y(), w, msg_->heightForWidth(w));
    msg_->raise();
    msg_->show();
    setRoom(msg_->height() + 2);
}

void NumberField::setRoom(int height) {
    if (!roomBelow_ || height == room_) return;
    room_ = height;
    emit messageRoomChanged(height);
}

QString NumberField::text() const { return box_->text(); }

bool NumberField::canonicalCents(const QString& s) {
    if (s.isEmpty()) return false;
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    return ok && QString::number(v) == s;
}

namespace {
// A stored money text as whole cents: decimal digits with an optional sign, anything else 0.
qint64 shownCents(const QString& s) {
    const int start = (s.startsWith(QLatin1Char('+')) || s.startsWith(QLatin1Char('-'))) ? 1 : 0;
    if (start >= s.size()) return 0;
    for (int i = start; i < s.size(); ++i)
        if (s[i] < QLatin1Char('0') || s[i] > QLatin1Char('9')) return 0;
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    return ok ? v : 0;
}

// A number as a number box shows it: its stored form, but with every digit instead of an exponent
// ("1e+20" shows as 100000000000000000000, "1e-05" as 0.00001), so what the box shows is what it
// takes when typed.
QString boxText(double v) {
    const QString n = Fmt::num(v);
    return n.contains(QLatin1Char('e')) ? Fmt::plainNumber(v) : n;
}
}  // namespace

QString NumberField::display() const {
    const QString s = stored();
    // One number format: a value written elsewhere in another form ("60.0" from an assembly,
    // "1,500" typed before the box read numbers strictly) shows as the box would store it ("60").
    if (!money_) {
        std::optional<double> v = RecText::parseDecimal(s);
        if (!v) {
            const Typed::Number typed = Typed::number(s, percent_);
            if (typed.ok && !typed.blank) v = typed.value;
        }
        return v ? boxText(*v) : s;
    }
    if (s.isEmpty()) return {};
    return Money::fmt(shownCents(s), false);
}

QString NumberField::keptText(bool money, const QString& kept) {
    if (kept.isEmpty()) return QStringLiteral("blank");
    return money ? Money::fmt(shownCents(kept), true) : kept;
}

QString NumberField::refusal(const QString& problem, bool money, const QString& kept) {
    return problem + QStringLiteral(" Kept ") + keptText(money, kept) + QLatin1Char('.');
}

QString NumberField::message(bool tooLarge, const QString& original) {
    return refusal(Money::message(tooLarge ? Money::ParseError::tooLarge : Money::ParseError::invalid), true, original);
}

QString NumberField::notANumber(bool percent) {
    return percent ? QStringLiteral("Not a valid number. Use a form like 7.5 or 7.5%.")
                   : QStringLiteral("Not a valid number. Use a form like 1,234.5.");
}

std::optional<QString> NumberField::numberText(const QString& typed, bool percent) {
    const Typed::Number n = Typed::number(typed, percent);
    if (!n.ok) return std::nullopt;
    if (n.blank) return QString();
    return Fmt::num(n.value);
}

void NumberField::store(const QString& t) {
    lastStored_ = t;
    if (stored() != t) b_.write(t);
    lastStored_ = stored();
}

// What a typed text stores, or why it cannot be stored (the first part of the message).
NumberField::Entry NumberField::read(const QString& t) const {
    Entry e;
    if (money_) {
        const Money::Parsed p = Money::parseChecked(t);
        if (!p.ok) {
            e.problem = Money::message(p.error);
            return e;
        }
        bool blank = true;
        for (QChar c : t)
            if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) blank = false;
        e.stored = blank ? QString() : QString::number(p.cents);
    } else {
        e.stored = numberText(t, percent_);
        if (!e.stored) {
            e.problem = notANumber(percent_);
            return e;
        }
    }
    // A figure made from the entry may not be one the books can hold (a line's amount).
    if (check_ && !e.stored->isEmpty()) {
        if (auto refused = check_(*e.stored)) {
            e.stored.reset();
            e.problem = *refused;
        }
    }
    return e;
}

// Both modes: an entry that reads is stored at once; one that does not puts back the value the box
// had when editing began and says so, with the typed text left for the user to mend.
void NumberField::textChanged(const QString& t) {
    const Entry e = read(t);
    if (e.stored) {
        setError(std::nullopt);
        if (stored() != *e.stored) store(*e.stored);
        return;
    }
    if (stored() != original_) store(original_);
    // Named from the store: a binding may keep a form of its own (an emptied amount kept as 0).
    setError(refusal(e.problem, money_, stored()));
}

// The field's own changes of the shown text are never validated: a reset keeps its message, and
// merely showing or formatting a value never writes it.
void NumberField::setShown(const QString& t) {
    if (box_->text() == t) return;
    tellsNoCaret(box_, [&] {
        QSignalBlocker block(box_);
        box_->setText(t);
    });
    if (!box_->hasFocus()) applyWidth();
}

void NumberField::reset() {
    const QString d = display();
    if (d == box_->text()) return;
    // The field's own change: not validated, the message stays.
    setShown(d);
}

void NumberField::recheck() { textChanged(box_->text()); }

void NumberField::setError(std::optional<QString> e) {
    const bool was = error_.has_value();
    error_ = std::move(e);
    box_->setErrorFrame(error_.has_value());
    if (was != error_.has_value()) emit errorChanged(error_.has_value());
    if (!error_) {
        msg_->hide();
        setRoom(0);
        return;
    }
    if (floating_) {
        // Readable over the rows it covers.
        msg_->setAutoFillBackground(true);
        msg_->setContentsMargins(tnPx(6), tnPx(3), tnPx(6), tnPx(3));
    }
    const QColor red = SysColor::red();
    const QFont f = tnFont(10.5, TnWeight::semibold);
    msg_->setFont(f);
    QPalette pal = msg_->palette();
    pal.setColor(QPalette::WindowText, red);
    msg_->setPalette(pal);
    const QString icon = TnIcon::glyph(QStringLiteral("exclamationmark.triangle.fill"));
    msg_->setText(QStringLiteral("<span style=\"font-family:'%1'\">%2</span>&nbsp;%3")
                      .arg(TnIcon::font(f.pixelSize() > 0 ? f.pixelSize() : 12).family(), icon.toHtmlEscaped(),
                           error_->toHtmlEscaped()));
    msg_->setToolTip(tnPlainTip(*error_));
    // Heard as it appears, or as its words change: the box keeps the keyboard, and a reader would
    // otherwise take the kept amount for the one typed.
    TnAccess::readAsNotice(msg_, *error_);
    if (floating_) {
        QPalette bg = msg_->palette();
        bg.setColor(QPalette::Window, tnTheme().raised);
        msg_->setPalette(bg);
        placeMessage();
    } else {
        msg_->show();
    }
}

void NumberField::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (e->spontaneous()) return;
    showStoredValue();
}

// Coming on screen: show the stored value. Number mode then stores its canonical form (a stored
// text that is no number is left as it is, without a message: the user did not type it); money
// mode writes nothing here, so a stored text it cannot show exactly is left as it is.
void NumberField::showStoredValue() {
    original_ = stored();
    lastStored_ = original_;
    const QString d = display();
    if (box_->text() == d) return;
    setShown(d);
    setError(std::nullopt);
    if (money_) return;
    if (const auto canonical = numberText(d, percent_); canonical && *canonical != stored()) {
        store(*canonical);
        original_ = stored();
    }
}

bool NumberField::eventFilter(QObject* o, QEvent* e) {
    if (floating_ && o != box_) {
        switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            QMetaObject::invokeMethod(this, &NumberField::placeMessage, Qt::QueuedConnection);
            break;
        default: break;
        }
        return false;
    }
    if (o == box_ && floating_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
        // Another control took the focus (not the window or a menu passing by): the floating
        // message gives way to the rows it covers until the user comes back to this box.
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        if (e->type() == QEvent::FocusIn)
            away_ = false;
        else if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            away_ = true;
        placeMessage();
    }
    if (o == box_) {
        if (e->type() == QEvent::FocusIn) {
            original_ = stored();
        } else if (e->type() == QEvent::FocusOut) {
            // Moving on from a refused entry shows what was kept; a number that was taken stays
            // as typed, an amount is shown formatted.
            if (error_) {
                reset();
            } else {
                original_ = stored();
                if (money_) setShown(display());
            }
            applyWidth();
        }
    }
    return QWidget::eventFilter(o, e);
}

void NumberField::reload() {
    setError(std::nullopt);
    away_ = false;
    showStoredValue();
}

void NumberField::refresh() {
    if (box_->hasFocus()) return;
    const QString s = stored();
    if (s == lastStored_) return;
    lastStored_ = s;
    original_ = s;
    if (error_) setError(std::nullopt);
    setShown(display());
}

// --- ThemedChoice ---------------------------------------------------------------------------

ThemedChoice::ThemedChoice(TextBinding value, QList<ChoiceOption> options, QWidget* parent)
    : ThemedChoice(std::move(value), Options([options] { return options; }), parent) {}

ThemedChoice::ThemedChoice(TextBinding value, Options options, QWidget* parent)
    : QWidget(parent), b_(std::move(value)), options_(std::move(options)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (b_.isRecordField()) RecWatch::shared().watch(this, b_.recId, [this] { refresh(); });
    tnOnAppearance(this, [this] {
        updateGeometry();
        update();
    });
    refresh();
}

void ThemedChoice::setLabeler(std::function<std::optional<QString>(const QString&)> labeler) {
    labeler_ = std::move(labeler);
    refresh();
}

void ThemedChoice::setOptions(QList<ChoiceOption> options) {
    options_ = [options] { return options; };
    refresh();
}

QList<ChoiceOption> ThemedChoice::options() const { return options_ ? options_() : QList<ChoiceOption>(); }

QString ThemedChoice::shownText(const QList<ChoiceOption>& options, const QString& value) {
    for (const auto& o : options)
        if (o.value == value) return o.label;
    if (value.isEmpty()) return QStringLiteral("Choose…");
    return value;
}

QString ThemedChoice::shownText() const {
    const QString v = b_.read();
    if (labeler_) {
        if (auto l = labeler_(v)) return *l;
        return v.isEmpty() ? QStringLiteral("Choose…") : v;
    }
    return shownText(options(), v);
}

void ThemedChoice::refresh() {
    const QString v = b_.read();
    const QString s = shownText();
    if (v == value_ && s == shown_) return;
    value_ = v;
    shown_ = s;
    setToolTip(tnPlainTip(tnShortened(s)));
    update();
    TnAccess::valueChanged(this);
}

void ThemedChoice::choose(const QString& value) {
    // A write can ask first (a change order taken out of Approved), in a loop of its own in which
    // this choice can go.
    const QPointer<ThemedChoice> self(this);
    b_.write(value);
    if (self) refresh();
}

QSize ThemedChoice::sizeHint() const {
    const QFontMetricsF fm(tnFont(12.5, TnWeight::medium));
    const qreal h = fm.height() + 2 * tnLen(6);
    // 200 characters are wider than the cap at any zoom: a label of megabytes is not measured whole.
    return {int(std::ceil(std::min<qreal>(fm.horizontalAdvance(tnShortened(shown_, 200)), tnLen(220)) +
                          2 * tnLen(10) + tnLen(16))),
            int(std::ceil(h))};
}

QSize ThemedChoice::minimumSizeHint() const {
    const QSize s = sizeHint();
    return {int(std::ceil(2 * tnLen(10) + tnLen(30))), s.height()};
}

void ThemedChoice::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFocusableBox(p, QRectF(rect()), hasFocus());
    const TnTheme& t = tnTheme();
    const qreal padX = tnLen(10);
    const qreal chevW = tnLen(12);
    QRectF chev(width() - padX - chevW, 0, chevW, height());
    TnIcon::paint(&p, chev, QStringLiteral("chevron.up.chevron.down"), tnLen(12), t.accent2);
    p.setFont(tnFont(12.5, TnWeight::medium));
    p.setPen(value_.isEmpty() ? t.dim : t.text);
    QRectF textRect(padX, 0, chev.left() - 4 - padX, height());
    const QString elided = tnElideRight(QFontMetricsF(p.font()), shown_, textRect.width());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, elided);
}

void ThemedChoice::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) openMenu();
}

void ThemedChoice::keyPressEvent(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const int k = e->key();
    if ((!mods && (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_F4)) ||
        (mods == Qt::AltModifier && (k == Qt::Key_Down || k == Qt::Key_Up))) {
        openMenu();
        return;
    }
    const QList<ChoiceOption> opts = options();
    const int to = itemByKey(opts, e);
    if (to < 0) {
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    if (opts[to].value != value_) choose(opts[to].value);
}

int ThemedChoice::itemByKey(const QList<ChoiceOption>& opts, const QKeyEvent* e) const {
    const int n = int(opts.size());
    int at = -1;
    for (int i = 0; i < n && at < 0; ++i)
        if (opts[i].value == value_) at = i;
    if (n == 0 || e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) return -1;
    switch (e->key()) {
    // From a value among none of the items, Down starts at the first and Up at the last; the ends stop.
    case Qt::Key_Up: return at < 0 ? n - 1 : std::max(at - 1, 0);
    case Qt::Key_Down: return at < 0 ? 0 : std::min(at + 1, n - 1);
    case Qt::Key_Home: return 0;
    case Qt::Key_End: return n - 1;
    default: break;
    }
    // A letter or digit: the next item after the current one whose label starts with it, round
    // to the first (typing it again walks through them).
    const QString typed = e->text();
    if (typed.size() != 1 || !typed.at(0).isPrint() || typed.at(0).isSpace()) return -1;
    for (int step = 1; step <= n; ++step) {
        const int i = ((at < 0 ? -1 : at) + step) % n;
        if (opts[i].label.startsWith(typed, Qt::CaseInsensitive)) return i;
    }
    return -1;
}

QString ThemedChoice::accessibleItemName(int i) const {
    const QString label = options().value(i).label;
    return label.isEmpty() ? QStringLiteral("—") : tnOneLine(label);
}

void ThemedChoice::openMenu() {
    // The menu runs a loop of its own, in which this choice can go (its screen rebuilt): it is made
    // with new, so that it goes with the choice, and nothing is chosen then.
    const QPointer<ThemedChoice> self(this);
    auto* menu = new QMenu(this);
    const QList<ChoiceOption> opts = options();
    QAction* current = nullptr;
    for (const auto& o : opts) {
        QAction* a = menu->addAction(o.label.isEmpty() ? QStringLiteral("—") : tnMenuText(o.label));
        a->setData(o.value);
        if (!current && o.value == value_) current = a;
    }
    // The menu opens on the current item (marked as the keys' place, no check mark): Up and Down
    // go on from it.
    if (current) menu->setActiveAction(current);
    QAction* picked = menu->exec(mapToGlobal(QPoint(0, height())));
    if (!self) return;
    const QString value = picked ? picked->data().toString() : QString();
    delete menu;
    if (picked) choose(value);
}

// --- ThemedDate -----------------------------------------------------------------------------

ThemedDate::ThemedDate(TextBinding value, QWidget* parent) : QWidget(parent), b_(std::move(value)) {
    row_ = new QHBoxLayout(this);
    picker_ = new TnDateEdit(this);
    picker_->setDisplayFormat(DateFmt::mediumPattern());
    picker_->setFrame(false);
    picker_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    clear_ = new QToolButton(this);
    clear_->setAutoRaise(true);
    clear_->setToolTip(QStringLiteral("Clear date"));
    clear_->setCursor(Qt::PointingHandCursor);
    setDate_ = new TnChromeButton(QStringLiteral("Set date"), false, true, this);
    row_->addWidget(picker_);
    row_->addWidget(clear_);
    row_->addWidget(setDate_);
    row_->addStretch(1);
    connect(picker_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (d.isValid()) b_.write(DateFmt::iso(d));
    });
    connect(clear_, &QToolButton::clicked, this, [this] {
        b_.write(QString());
        refresh();
    });
    connect(setDate_, &QPushButton::clicked, this, [this] {
        b_.write(DateFmt::today());
        refresh();
    });
    if (b_.isRecordField()) RecWatch::shared().watch(this, b_.recId, [this] { refresh(); });
    tnOnAppearance(this, [this] { applyLook(); });
    refresh();
}

void ThemedDate::applyLook() {
    const TnTheme& t = tnTheme();
    row_->setContentsMargins(tnPx(8), tnPx(3), tnPx(8),
                             tnPx(3));
    row_->setSpacing(tnPx(6));
    const QFont f = tnFont(12.5, TnWeight::medium);
    picker_->setFont(f);
    themeTextPalette(picker_);
    // Room for the longest medium date and the pop-up arrow.
    const QFontMetricsF fm(f);
    picker_->setFixedWidth(int(std::ceil(fm.horizontalAdvance(QStringLiteral("Sep 30, 2026")) + tnLen(34))));
    clear_->setIcon(TnIcon::icon(QStringLiteral("xmark.circle.fill"), 13, t.dim));
    clear_->setIconSize(QSize(int(tnLen(14)), int(tnLen(14))));
    update();
}

void ThemedDate::refresh() {
    const QString v = b_.read();
    const auto day = v.isEmpty() ? std::optional<QDate>() : DateFmt::parseIso(v.left(10));
    picker_->setVisible(day.has_value());
    clear_->setVisible(day.has_value());
    setDate_->setVisible(!day.has_value());
    if (day && !picker_->hasFocus() && picker_->date() != *day) {
        QSignalBlocker block(picker_);
        picker_->setDate(*day);
    }
}

void ThemedDate::paintEvent(QPaintEvent*) {
    QPainter p(this);
    InputLook::paintBox(p, QRectF(rect()));
}
