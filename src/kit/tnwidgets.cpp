#include "tnwidgets.h"
#include "kit/tnplain.h"
#include "tnmenus.h"
#include <QAbstractButton>
#include <QEvent>
#include <QToolButton>
#include <QTextCharFormat>
#include <QStyleOptionComboBox>
#include <QMouseEvent>
#include <QCalendarWidget>
#include "tnicon.h"
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QAbstractScrollArea>
#include <QPainter>
#include <QWheelEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QPointer>
#include <QApplication>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <cmath>

namespace {
QColor withAlpha(QColor c, qreal a) {
    c.setAlphaF(float(c.alphaF() * a));
    return c;
}
}  // namespace

// --- TnPanel ------------------------------------------------------------------------------------

TnPanel::TnPanel(qreal radius, qreal padding, QWidget* parent)
    : QWidget(parent), body_(new QVBoxLayout(this)), radius_(radius), padding_(padding) {
    setProperty("tnPaintsHalos", true);
    TnHalo::attach(this);
    tnOnAppearance(this, [this] { applyLook(); });
}

void TnPanel::setRadius(qreal r) {
    radius_ = r;
    applyLook();
}

void TnPanel::setPadding(qreal p) {
    padding_ = p;
    applyLook();
}

qreal TnPanel::cornerRadius() const { return tnLen(radius_); }
qreal TnPanel::shadowBlur() const { return tnLen(8); }
qreal TnPanel::shadowOffset() const { return tnLen(3); }

void TnPanel::applyLook() {
    const int m = tnPx(padding_);
    body_->setContentsMargins(m, m, m, m);
    update();
    TnHalo::refresh(this);
}

qreal TnPanel::haloReach() const { return std::ceil(shadowBlur() * 1.6) + 2 + shadowOffset(); }

void TnPanel::paintHalo(QPainter* p) const {
    TnPaint::roundedShadow(p, QRectF(rect()), cornerRadius(), QColor(0, 0, 0, 115), shadowBlur(), 0, shadowOffset());
}

void TnPanel::paintEvent(QPaintEvent*) {
    const TnTheme& t = tnTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const QPainterPath shape = TnPaint::rounded(r, cornerRadius());
    QLinearGradient body(0, r.top(), 0, r.bottom());
    body.setColorAt(0, t.raised);
    body.setColorAt(1.0 / 3, t.panel);
    body.setColorAt(2.0 / 3, withAlpha(t.panel, 0.96));
    body.setColorAt(1, t.base);
    p.fillPath(shape, body);
    p.save();
    p.setClipPath(shape);
    TnPaint::brushedLines(&p, r, 0.05);
    QLinearGradient sheen(0, r.top(), 0, r.center().y());
    sheen.setColorAt(0, QColor(255, 255, 255, 26));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(r.left(), r.top(), r.width(), r.height() / 2), sheen);
    p.restore();
    TnPaint::rim(&p, shape, r, t, rimWidth);
    TnHalo::paintChildren(this, &p);
}

// --- TnWell -------------------------------------------------------------------------------------

TnWell::TnWell(qreal radius, QWidget* parent) : QWidget(parent), body_(new QVBoxLayout(this)), radius_(radius) {
    body_->setSpacing(0);
    setProperty("tnPaintsHalos", true);
    tnOnAppearance(this, [this] { applyLook(); });
}

void TnWell::setRadius(qreal r) {
    radius_ = r;
    applyLook();
}

qreal TnWell::cornerRadius() const { return tnLen(radius_); }
qreal TnWell::borderWidth() const { return tnLen(2); }
qreal TnWell::contentInset() const { return std::max(borderWidth() + 1, 0.3 * cornerRadius()); }

void TnWell::applyLook() {
    const int m = int(std::ceil(contentInset()));
    body_->setContentsMargins(m, m, m, m);
    update();
}

void TnWell::resizeEvent(QResizeEvent* e) { QWidget::resizeEvent(e); }

void TnWell::paintEvent(QPaintEvent*) {
    const TnTheme& t = tnTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const QPainterPath shape = TnPaint::rounded(r, cornerRadius());
    p.fillPath(shape, t.well);
    QLinearGradient border(0, r.top(), 0, r.bottom());
    border.setColorAt(0, QColor(0, 0, 0, 230));
    QColor mid = t.metalMid;
    mid.setAlphaF(0.5f);
    border.setColorAt(1, mid);
    TnPaint::innerBorder(&p, shape, borderWidth(), border);
    // The inner shadow line just inside the border, softened.
    const qreal b = borderWidth();
    const QRectF in = r.adjusted(b, b, -b, -b);
    const QPainterPath inner = TnPaint::rounded(in, std::max<qreal>(0, cornerRadius() - b));
    TnPaint::innerBorder(&p, inner, 2.0, QColor(0, 0, 0, 40));
    TnPaint::innerBorder(&p, inner, 1.0, QColor(0, 0, 0, 110));
    TnHalo::paintChildren(this, &p);
}

// --- BrushedLines -------------------------------------------------------------------------------

BrushedLines::BrushedLines(qreal opacity, QWidget* parent) : QWidget(parent), opacity_(opacity) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BrushedLines::setOpacity(qreal o) {
    opacity_ = o;
    update();
}

void BrushedLines::paintEvent(QPaintEvent*) {
    QPainter p(this);
    TnPaint::brushedLines(&p, QRectF(rect()), opacity_);
}

// --- TnCaption ----------------------------------------------------------------------------------

TnCaption::TnCaption(const QString& text, QWidget* parent) : QLabel(parent), raw_(text) {
    tnOnAppearance(this, [this] { applyLook(); });
}

void TnCaption::setCaption(const QString& text) {
    raw_ = text;
    setText(raw_.toUpper());
}

void TnCaption::applyLook() {
    QFont f = tnFont(9.5, TnWeight::heavy);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, tnTheme().dim);
    setPalette(pal);
    setText(raw_.toUpper());
}

// --- TnChromeTitle ------------------------------------------------------------------------------

namespace {
qreal titleGlowMargin() { return std::ceil(tnLen(5) * 1.2); }
}  // namespace

TnChromeTitle::TnChromeTitle(const QString& first, const QString& second, QWidget* parent)
    : QWidget(parent), first_(first), second_(second) {
    tnOnAppearance(this, [this] {
        updateGeometry();
        update();
    });
}

void TnChromeTitle::setWords(const QString& first, const QString& second) {
    first_ = first;
    second_ = second;
    updateGeometry();
    update();
}

QSize TnChromeTitle::sizeHint() const {
    const QFontMetricsF a(tnFont(19, TnWeight::heavy)), b(tnFont(19, TnWeight::light));
    const qreal m = titleGlowMargin();
    const qreal w = a.horizontalAdvance(first_) + tnLen(5) + b.horizontalAdvance(second_) + m;
    const qreal h = std::max(a.height(), b.height()) + 2 * m * 0.5 + 2;
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void TnChromeTitle::paintEvent(QPaintEvent*) {
    const TnTheme& t = tnTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont fa = tnFont(19, TnWeight::heavy), fb = tnFont(19, TnWeight::light);
    const QFontMetricsF a(fa), b(fb);
    const qreal ascent = std::max(a.ascent(), b.ascent()), descent = std::max(a.descent(), b.descent());
    const qreal baseline = (height() - (ascent + descent)) / 2 + ascent;
    // First word: chrome metal with a hard shadow 1.5 below.
    QPainterPath first;
    first.addText(QPointF(0, baseline), fa, first_);
    p.fillPath(first.translated(0, 1.5), QColor(0, 0, 0, 178));
    p.fillPath(first, QBrush(t.chrome(baseline - a.ascent(), baseline + a.descent())));
    // Second word: accent2 with an accent glow.
    const qreal x2 = a.horizontalAdvance(first_) + tnLen(5);
    QPainterPath second;
    second.addText(QPointF(x2, baseline), fb, second_);
    QColor glow = t.accent;
    glow.setAlphaF(0.7f);
    TnPaint::shadow(&p, second, glow, tnLen(5));
    p.fillPath(second, t.accent2);
}

// --- KOVABadge ----------------------------------------------------------------------------------

namespace {
QFont badgeFont() {
    QFont f = tnFont(10, TnWeight::heavy);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.3);
    return f;
}
}  // namespace

KOVABadge::KOVABadge(QWidget* parent) : QWidget(parent) {
    setToolTip(QStringLiteral("Tarnwick Software Online"));
    tnOnAppearance(this, [this] {
        updateGeometry();
        update();
    });
}

QSize KOVABadge::sizeHint() const {
    const QFontMetricsF fm(badgeFont());
    // The letter spacing follows the last letter too; the tight box drops it.
    const qreal w = fm.horizontalAdvance(QStringLiteral("KOVA")) - 1.3 + 2 * tnLen(8);
    const qreal h = fm.ascent() + fm.descent() + 2 * tnLen(3);
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void KOVABadge::paintEvent(QPaintEvent*) {
    const TnTheme& t = tnTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const QPainterPath cap = TnPaint::capsule(r);
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0, t.accent2);
    g.setColorAt(0.5, t.accent);
    QColor a = t.accent;
    a.setAlphaF(0.6f);
    g.setColorAt(1, a);
    p.fillPath(cap, g);
    TnPaint::rim(&p, cap, r, t, 1.2);
    const QFont f = badgeFont();
    const QFontMetricsF fm(f);
    const qreal tw = fm.horizontalAdvance(QStringLiteral("KOVA")) - 1.3;
    const qreal baseline = (r.height() - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    QPainterPath text;
    text.addText(QPointF((r.width() - tw) / 2, baseline), f, QStringLiteral("KOVA"));
    const QColor label = labelColor();
    if (label == QColor(Qt::white)) p.fillPath(text.translated(0, 0.6), QColor(0, 0, 0, 70));
    p.fillPath(text, label);
}

QColor KOVABadge::labelGround() {
    // The capsule's gradient across the band the letters stand in; its lower end lies over the
    // dark header.
    const TnTheme& t = tnTheme();
    QColor a = t.accent;
    a.setAlphaF(0.6f);
    const QGradientStops stops = {{0, t.accent2}, {0.5, t.accent}, {1, TnPaint::over(a, t.base)}};
    return TnPaint::mean({TnPaint::at(stops, 0.3), TnPaint::at(stops, 0.5), TnPaint::at(stops, 0.7)});
}

// White letters while they read on the capsule, dark ones on a pale accent.
QColor KOVABadge::labelColor() { return TnPaint::labelOn({labelGround()}); }

// --- KOVACredit ---------------------------------------------------------------------------------

QString KOVACredit::website() { return QStringLiteral(QR_MAKER_WEBSITE); }

KOVACredit::KOVACredit(QWidget* parent) : QWidget(parent), badge_(new KOVABadge(this)), link_(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    row->addWidget(link_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // A click opens the link. It takes no Tab stop: a reader would hear a label among the controls.
    // The keyboard opens the website from the Help menu ("Visit Tarnwick Software Online").
    link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    link_->setFocusPolicy(Qt::NoFocus);
    link_->setOpenExternalLinks(false);
    connect(link_, &QLabel::linkActivated, this, [] { TnMenus::openWebsite(); });
    tnOnAppearance(this, [this] { applyLook(); });
}

void KOVACredit::applyLook() {
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->setSpacing(tnPx(6));
    link_->setFont(tnFont(10.5, TnWeight::semibold));
    const QUrl url(website());
    const QString name = QStringLiteral("Tarnwick Software Online");
    const QString dim = tnTheme().dim.name();
    if (url.isValid() && (url.scheme() == "https" || url.scheme() == "http")) {
        link_->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>")
                           .arg(url.toString().toHtmlEscaped(), dim, name));
        link_->setToolTip(url.toString());
        link_->setCursor(Qt::PointingHandCursor);
    } else {
        // Without a usable address the credit names the maker without a link.
        link_->setText(QStringLiteral("<span style=\"color:%1\">%2</span>").arg(dim, name));
        link_->setToolTip(QString());
        link_->unsetCursor();
    }
}

// --- Scroll bars --------------------------------------------------------------------------------

void tnNameInput(QWidget* input, const QString& caption) {
    if (!input) return;
    input->setAccessibleName(caption);
    for (QWidget* w : input->findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus && !qobject_cast<QAbstractButton*>(w)) w->setAccessibleName(caption);
}

void tnNameInRow(QWidget* control, const QString& row, const QString& caption) {
    if (!control) return;
    const QString lead = row.isEmpty() ? QString() : row + QStringLiteral(": ");
    auto nameButton = [&lead](QAbstractButton* b) {
        const QString words = b->text().isEmpty() ? b->toolTip() : b->text();
        if (b->accessibleName() != lead + words) b->setAccessibleName(lead + words);
    };
    if (auto* b = qobject_cast<QAbstractButton*>(control); b && caption.isEmpty()) {
        nameButton(b);
        return;
    }
    if (control->accessibleName() != lead + caption) tnNameInput(control, lead + caption);
    for (QAbstractButton* b : control->findChildren<QAbstractButton*>()) nameButton(b);
}

QString tnFieldStyleSheet() {
    const TnTheme& t = tnTheme();
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                          " padding: %5px %6px; selection-background-color: %7; }"
                          " QLineEdit:focus { border: 1px solid %8; }")
        .arg(t.well.name(), t.text.name(), t.metalLo.name())
        .arg(tnPx(7))
        .arg(tnPx(3))
        .arg(tnPx(7))
        .arg(withAlpha(t.accent, 0.55).name(QColor::HexArgb), t.accent.name());
}

void tnClosesWithKeys(QWidget* window) {
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
    // Two shortcuts on one key would be ambiguous and neither would fire.
    for (const QKeySequence& k : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)})
        if (!keys.contains(k)) keys.append(k);
    for (const QKeySequence& k : std::as_const(keys)) {
        auto* sc = new QShortcut(k, window);
        sc->setContext(Qt::WindowShortcut);
        QObject::connect(sc, &QShortcut::activated, window, &QWidget::close);
    }
}

void tnShowWhole(QWidget* now, QWidget* top) {
    if (!now) return;
    // The innermost area first, so that an outer one finds the control where the inner one put it,
    // and shows what the inner one shows of it.
    QList<QWidget*> inner;
    for (QWidget* w = now->parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(now)) continue;
        QWidget* content = area->widget();
        QRect shown(now->mapToGlobal(QPoint(0, 0)), now->size());
        for (QWidget* v : std::as_const(inner)) shown &= QRect(v->mapToGlobal(QPoint(0, 0)), v->size());
        if (shown.isEmpty()) shown = QRect(now->mapToGlobal(QPoint(0, 0)), now->size());
        const QRect r(content->mapFromGlobal(shown.topLeft()), shown.size());
        // A control larger than the view (a long list) shows from its top left corner.
        const QSize view = area->viewport()->size();
        const int pad = tnPx(4);
        QRect want(r.x(), r.y() - pad, std::min(r.width(), view.width()), std::min(r.height() + 2 * pad, view.height()));
        if (top && (top == content || content->isAncestorOf(top))) {
            // The top stays in view (a screen opens at its top left, its title and what stands
            // beside it in sight) where the control fits beside it: whole, else by its first part
            // (a list's first rows, a table's leading columns). Where even that does not fit, the
            // control shows and as much of the top as the view then holds: the keyboard is never
            // on a control out of sight.
            const QRect corner(top->mapTo(content, QPoint(0, 0)), QSize(tnPx(12), tnPx(12)));
            area->ensureVisible(corner.x(), corner.y(), corner.width(), corner.height());
            const int partW = std::min(want.width(), view.width() / 3);
            const int partH = std::min(want.height(), view.height() / 3);
            if (want.united(corner).width() > view.width() &&
                QRect(want.x(), corner.y(), partW, 1).united(corner).width() <= view.width())
                want.setWidth(partW);
            if (want.united(corner).height() > view.height() &&
                QRect(corner.x(), want.y(), 1, partH).united(corner).height() <= view.height())
                want.setHeight(partH);
        }
        const int w2 = (want.width() + 1) / 2;
        const int h2 = (want.height() + 1) / 2;
        area->ensureVisible(want.x() + w2, want.y() + h2, w2, h2);
        inner.append(area->viewport());
    }
}

QRect tnShownAtTopLeft(const QWidget* w) {
    if (!w || !w->isVisible()) return {};
    // Up through the parents, in each one's coordinates; a scroll area's content stands at the
    // view's top left (its own place is where it is scrolled to) and is cut to the view.
    QRect r = w->rect();
    QPoint offset;
    for (const QWidget* p = w; !p->isWindow() && p->parentWidget(); p = p->parentWidget()) {
        const QWidget* up = p->parentWidget();
        const auto* area = qobject_cast<const QScrollArea*>(up->parentWidget());
        const bool scrolled = area && area->viewport() == up && area->widget() == p;
        if (!scrolled) {
            r.translate(p->pos());
            offset += p->pos();
        }
        r &= up->rect();
    }
    return r.translated(-offset);
}

namespace {
// Calls a fit as the shown part of its widget may change; watches the views around it once shown.
class ShownPartWatch : public QObject {
public:
    ShownPartWatch(QWidget* w, std::function<void()> fit) : QObject(w), w_(w), fit_(std::move(fit)) {
        w->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (o == w_ && t == QEvent::Show) {
            for (QWidget* p = w_->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(p)) area->viewport()->installEventFilter(this);
        }
        if (t == QEvent::Show || t == QEvent::Move || t == QEvent::Resize) run();
        return false;
    }

private:
    void run() {
        if (busy_) return;
        busy_ = true;
        fit_();
        busy_ = false;
    }
    QWidget* w_;
    std::function<void()> fit_;
    bool busy_ = false;
};
}  // namespace

void tnFollowShownPart(QWidget* w, std::function<void()> fit) {
    if (w) new ShownPartWatch(w, std::move(fit));
}

void tnFocusNewRow(QWidget* field) {
    if (!field) return;
    // A field made of parts (a number's box and its message) gives the keyboard to its first part
    // that Tab stops at.
    QWidget* taker = field;
    while (taker->focusProxy()) taker = taker->focusProxy();
    if (!(taker->focusPolicy() & Qt::TabFocus))
        for (QWidget* w = taker->nextInFocusChain(); w && w != taker; w = w->nextInFocusChain())
            if (taker->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->isHidden()) {
                taker = w;
                break;
            }
    taker->setFocus(Qt::OtherFocusReason);
    // The new row's controls come on screen, and its place and the height of the lists around it
    // are known, once the showing and the layouts queued on its making have run, one after
    // another: run them, then select (a field shows its value as it comes on screen) and scroll.
    QTimer::singleShot(0, taker, [taker] {
        if (taker->window()->focusWidget() != taker) return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (auto* edit = qobject_cast<QLineEdit*>(taker)) edit->selectAll();
        tnShowWhole(taker);
    });
}

void tnScrollToFocus(QWidget* list) {
    QObject::connect(qApp, &QApplication::focusChanged, list, [list](QWidget*, QWidget* now) {
        if (now && list->isAncestorOf(now)) tnShowWhole(now);
    });
}

void tnStyleScrollBars(QAbstractScrollArea* area) {
    QPointer<QAbstractScrollArea> a(area);
    tnOnAppearance(area, [a] {
        if (!a) return;
        const TnTheme& t = tnTheme();
        const int w = std::max(6, tnPx(8));
        QColor handle = t.metalMid, active = t.accent;
        handle.setAlphaF(0.5f);
        active.setAlphaF(0.8f);
        const QString css =
            QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px; margin: 3px 1px 3px 1px; }"
                           "QScrollBar:horizontal { background: transparent; height: %1px; margin: 1px 3px 1px 3px; }"
                           "QScrollBar::handle { background: %2; border-radius: %3px; }"
                           "QScrollBar::handle:vertical { min-height: %4px; }"
                           "QScrollBar::handle:horizontal { min-width: %4px; }"
                           "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %5; }"
                           "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
                           "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
                .arg(w)
                .arg(handle.name(QColor::HexArgb))
                .arg((w - 2) / 2)
                .arg(tnPx(28))
                .arg(active.name(QColor::HexArgb));
        a->verticalScrollBar()->setStyleSheet(css);
        a->horizontalScrollBar()->setStyleSheet(css);
    });
}

// --- TnElidedLabel ------------------------------------------------------------------------------

TnElidedLabel::TnElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void TnElidedLabel::setFullText(const QString& text) {
    full_ = text;
    updateGeometry();
    elide();
}

QSize TnElidedLabel::sizeHint() const {
    const QFontMetrics fm(font());
    // A few thousand characters are wider than any screen: a longer text is measured by them.
    return QSize(fm.horizontalAdvance(tnShortened(full_, 4000)) + 2, fm.height());
}

QSize TnElidedLabel::minimumSizeHint() const {
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(QStringLiteral("…")) + 2, fm.height());
}

void TnElidedLabel::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    elide();
}

void TnElidedLabel::changeEvent(QEvent* e) {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        updateGeometry();
        elide();
    }
}

namespace {
template <class Metrics, class Width>
QString elideRight(const Metrics& fm, const QString& text, Width width) {
    // A leading part already wider than the room is cut at the same place as the whole text. The
    // part is taken generously (twice what fits at the average width), never splits a surrogate
    // pair, and is not used for texts with Qt's length variants (U+009C), which elide by variant.
    // Variants are looked for in the first 64K characters only: a value of megabytes is not a
    // list of variants, and searching it all would cost each paint a pass over the whole text.
    const qsizetype head = qsizetype(2 * qreal(width) / std::max<qreal>(1, fm.averageCharWidth())) + 16;
    if (text.size() > head + 1 && !QStringView(text).left(1 << 16).contains(QChar(0x9c))) {
        const QString part = text.left(text[head - 1].isHighSurrogate() ? head + 1 : head);
        if (fm.horizontalAdvance(part) > width) return fm.elidedText(part, Qt::ElideRight, width);
    }
    return fm.elidedText(text, Qt::ElideRight, width);
}
}  // namespace

QString tnElideRight(const QFontMetricsF& fm, const QString& text, qreal width) { return elideRight(fm, text, width); }
QString tnShortened(const QString& text, qsizetype chars) {
    if (text.size() <= chars) return text;
    const qsizetype n = chars > 0 && text[chars - 1].isHighSurrogate() ? chars + 1 : chars;
    return text.left(n) + QChar(0x2026);
}
QString tnOneLine(const QString& text, qsizetype chars) {
    QString s = tnShortened(text, chars);
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return s;
}
QString tnElideRight(const QFontMetrics& fm, const QString& text, int width) { return elideRight(fm, text, width); }

void TnElidedLabel::elide() {
    const QString shown = tnElideRight(QFontMetrics(font()), full_, std::max(0, contentsRect().width()));
    if (text() != shown) setText(shown);
    setToolTip(shown == full_ ? QString() : tnPlainTip(tnShortened(full_)));
}

// --- TnDateEdit ---------------------------------------------------------------------------------

TnDateEdit::TnDateEdit(QWidget* parent) : QDateEdit(parent) {
    setCalendarPopup(true);
    setFocusPolicy(Qt::StrongFocus);  // the wheel neither takes the keyboard nor changes the date
    tnOnAppearance(this, [this] { applyLook(); });
}

void TnDateEdit::wheelEvent(QWheelEvent* e) {
    if (!hasFocus()) {
        e->ignore();  // on to the scroll area around the box
        return;
    }
    QDateEdit::wheelEvent(e);
}

QRectF TnDateEdit::chevronRect() const {
    const qreal s = tnLen(16);
    return QRectF(width() - s - tnLen(2), (height() - s) / 2, s, s);
}

void TnDateEdit::paintEvent(QPaintEvent*) {
    // The box's ground is the field's own well; only the chevron is drawn here, at the zoom.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    TnIcon::paint(&p, chevronRect(), QStringLiteral("chevron.down"), tnLen(16), isEnabled() ? tnTheme().accent2 : tnTheme().dim);
}

QCalendarWidget* TnDateEdit::calendarWidget() {
    QCalendarWidget* cal = QDateEdit::calendarWidget();
    if (cal && !calendarMade_) {
        calendarMade_ = true;
        lookCalendar(cal);
    }
    return cal;
}

void TnDateEdit::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && e->position().x() >= chevronRect().left() - tnLen(4)) {
        (void)calendarWidget();  // made with its look before it opens
        // The calendar opens from the style's arrow area: hand the press on there.
        QStyleOptionComboBox combo;
        combo.initFrom(this);
        combo.rect = rect();
        combo.editable = true;
        const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxArrow, this);
        QMouseEvent at(e->type(), QPointF(arrow.center()), e->globalPosition(), e->button(), e->buttons(), e->modifiers());
        QDateEdit::mousePressEvent(&at);
        return;
    }
    QDateEdit::mousePressEvent(e);
}

void TnDateEdit::applyLook() {
    // A calendar not made yet takes the look of the moment when it is made.
    if (calendarMade_) lookCalendar(QDateEdit::calendarWidget());
}

void TnDateEdit::lookCalendar(QCalendarWidget* cal) {
    if (!cal) return;
    const TnTheme& t = tnTheme();
    cal->setFont(tnFont(12.5, TnWeight::medium, TnDesign::Default));
    QTextCharFormat day;
    day.setForeground(t.text);
    for (Qt::DayOfWeek d : {Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday, Qt::Friday, Qt::Saturday, Qt::Sunday})
        cal->setWeekdayTextFormat(d, day);
    QTextCharFormat head;
    head.setForeground(t.dim);
    head.setFontWeight(QFont::Bold);
    cal->setHeaderTextFormat(head);
    const int icon = tnPx(16);
    for (const auto& [name, symbol] : {std::pair{"qt_calendar_prevmonth", "chevron.left"}, std::pair{"qt_calendar_nextmonth", "chevron.right"}})
        if (auto* b = cal->findChild<QToolButton*>(QLatin1String(name))) {
            b->setIcon(TnIcon::icon(QLatin1String(symbol), 16, t.accent2));
            b->setIconSize(QSize(icon, icon));
        }
    QColor sel = t.accent;
    sel.setAlphaF(0.6f);
    // The pop-up's ground is the fields' own well: a rim in the menus' colour sets it apart from
    // the fields it opens over.
    QColor rim = t.metalMid;
    rim.setAlphaF(0.7f);
    cal->setStyleSheet(
        QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; border: 1px solid %9;"
                       " border-bottom: none; }"
                       "QCalendarWidget QToolButton { color: %2; background: transparent; border: none; padding: %3px; }"
                       "QCalendarWidget QToolButton:hover { background: %4; border-radius: %3px; }"
                       "QCalendarWidget QAbstractItemView { background: %5; color: %2; selection-background-color: %6;"
                       " selection-color: %7; outline: none; border: 1px solid %9; border-top: none; }"
                       "QCalendarWidget QAbstractItemView:disabled { color: %8; }"
                       "QCalendarWidget QSpinBox { background: %5; color: %2; }")
            .arg(t.panel.name(), t.text.name())
            .arg(tnPx(4))
            .arg(t.raised.name(), t.well.name(), sel.name(QColor::HexArgb),
                 TnPaint::labelOn({TnPaint::over(sel, t.well)}).name(QColor::HexArgb), t.dim.name(), rim.name(QColor::HexArgb)));
    // The pop-up takes the calendar's size hint, which leaves out the rim: room for it, or the last
    // week is cut.
    cal->setMinimumSize(QSize());
    cal->setMinimumSize(cal->sizeHint() + QSize(2, 2 + tnPx(2)));
    update();
}
