/*
 * Builds the application's header bar: a hard-hat logo, the brand title and credit, three chrome
 * menus for company, project and person, a finish picker (a row of swatches or a compact menu),
 * zoom buttons around a percentage label, and a help button. HeaderBar lays these children out
 * itself in one of three arrangements chosen from its width, and place is the single routine that
 * both measures the height and, when asked, sets every child's geometry, so heightForWidth,
 * sizeHint, refresh and resizeEvent all agree. Until open binds a DB and a Nav, the menus stay
 * disabled and show dashes. After open, store and navigation signals schedule refresh, which
 * rewrites the menu texts and asks for new geometry when the height or arrangement changes.
 * Appearance changes from TnUI re-apply the look and refresh every part.
 */
#include "app/headerbar.h"
#include "kit/tnaccess.h"
#include "kit/tnfocus.h"
#include "kit/tnplain.h"
#include "shell/nav.h"
#include "kit/tnhelp.h"
#include "kit/tnmenus.h"
#include "kit/tnicon.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "store/db.h"
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// A diagonal gradient of a finish: accent2, accent, base from the top-left to the bottom-right.
QLinearGradient finishFill(const TnTheme& t, const QRectF& r)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, t.accent2);
    g.setColorAt(0.5, t.accent);
    g.setColorAt(1, t.base);
    return g;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Hard-hat logo

HardHatLogo::HardHatLogo(qreal size, QWidget* parent) : QWidget(parent), size_(size)
{
    // The halo's extent comes from haloReach and its glow from paintHalo; the logo lets the mouse
    // pass through to whatever lies beneath it.
    TnHalo::attach(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // sizeHint is derived from tnPx, so an appearance change asks the layout for the size again as
    // well as repainting.
    connect(&TnUI::shared(), &TnUI::appearanceChanged, this, [this] {
        updateGeometry();
        update();
    });
}

QSize HardHatLogo::sizeHint() const
{
    // The logo is square: a size_ of 40 gives a side of tnPx(40).
    const int s = tnPx(size_);
    return {s, s};
}

// Twice the blur length tnLen(6) that paintHalo uses, so the whole glow fits inside the reach.
qreal HardHatLogo::haloReach() const { return tnLen(6) * 2; }

void HardHatLogo::paintHalo(QPainter* p) const
{
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    p->setRenderHint(QPainter::Antialiasing);
    TnPaint::shadow(p, circle, Look::alpha(tnTheme().accent, 0.6), tnLen(6));
}

void HardHatLogo::paintEvent(QPaintEvent*)
{
    const TnTheme& t = tnTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything is drawn in a square of the smaller side, so a stretched widget still shows a
    // round disc.
    const qreal s = std::min(width(), height());
    const QRectF sq(0, 0, s, s);
    Look::paintMetalDisc(p, sq, 0.09 * s, s, 0, 0);
    // The hat, in chrome, with a small fixed shadow.
    const QString glyph = TnIcon::glyph("helmet.fill");
    QFont f = TnIcon::font(0.46 * s);
    f.setBold(true);
    const QFontMetricsF fm(f);
    // The tight bounding box is the glyph's inked shape, so the hat is centred by its visible ink
    // rather than by its font advance box.
    const QRectF br = fm.tightBoundingRect(glyph);
    // The text origin is shifted until the centre of br lands on the centre of the square.
    const QPointF at = sq.center() - br.center();
    QPainterPath hat;
    hat.addText(at, f, glyph);
    // The shadow is the same path moved one pixel down, black at alpha 153 of 255 (60%).
    p.fillPath(hat.translated(0, 1), QColor(0, 0, 0, 153));
    // The chrome gradient spans from the glyph's inked top to its inked bottom, in widget
    // coordinates.
    p.fillPath(hat, t.chrome(at.y() + br.top(), at.y() + br.bottom()));
    // The highlight on the upper half.
    const QRectF hl(sq.center().x() - 0.3 * s, sq.center().y() - 0.24 * s - 0.14 * s, 0.6 * s, 0.28 * s);
    QLinearGradient g(hl.topLeft(), hl.bottomLeft());
    g.setColorAt(0, QColor(255, 255, 255, 128));
    g.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(hl);
}

// ---------------------------------------------------------------------------------------------
// Header menu

ChromeMenu::ChromeMenu(const QString& icon, QWidget* parent) : QAbstractButton(parent), icon_(icon)
{
    setCursor(Qt::PointingHandCursor);
    // Tab focus only, so a mouse click opens the menu without leaving a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, &ChromeMenu::open);
}

void ChromeMenu::setTexts(const QString& title, const QString& caption)
{
    // refresh calls this on every pass, so unchanged texts return early and cost no relayout or
    // repaint.
    if (title == title_ && caption == caption_)
        return;
    title_ = title;
    caption_ = caption;
    // The caption comes first, so a screen reader hears, for example, "COMPANY" followed by the
    // company's name.
    setAccessibleName(caption + " " + title);
    // The painted title may be elided, so the tooltip carries the shortened full name.
    setToolTip(tnPlainTip(tnShortened(title)));
    updateGeometry();
    update();
}

QMenu* ChromeMenu::buildMenu(QWidget* parent) const
{
    // The menu is built fresh on every open from the fill function that HeaderBar::open installs;
    // with no fill set it comes up empty.
    auto* m = new QMenu(parent);
    if (fill_)
        fill_(m);
    return m;
}

void ChromeMenu::open()
{
    QMenu* m = buildMenu(this);
    // Each menu deletes itself on closing, and the next open rebuilds it, so the entries always
    // reflect the records as they are at that moment.
    m->setAttribute(Qt::WA_DeleteOnClose);
    // The menu is at least as wide as the chip and pops up tnPx(4) below the chip's bottom-left
    // corner.
    m->setMinimumWidth(width());
    m->popup(mapToGlobal(QPoint(0, height() + tnPx(4))));
}

int ChromeMenu::minWidth() const { return tnPx(130); }
int ChromeMenu::maxWidth() const { return tnPx(250); }

int ChromeMenu::naturalWidth() const
{
    const QFontMetricsF cap(tnFont(8.5, TnWeight::heavy));
    const QFontMetricsF ttl(tnFont(12.5, TnWeight::bold));
    // The caption is painted with 1.2 of letter spacing, which adds 1.2 per gap between
    // characters: "COMPANY" has 7 characters, 6 gaps, and gains 7.2.
    const qreal capW = cap.horizontalAdvance(caption_) + 1.2 * std::max<qsizetype>(0, caption_.size() - 1);
    const qreal textW = std::max(capW, ttl.horizontalAdvance(title_));
    // This sum mirrors paintEvent: left margin 12, icon 13 × 1.2, gap 8, text, gap 8, chevron 9 ×
    // 1.2, right margin 12. The result is then clamped between minWidth and maxWidth.
    const qreal w = tnLen(12) + tnLen(13) * 1.2 + tnLen(8) + textW + tnLen(8) + tnLen(9) * 1.2 + tnLen(12);
    return std::clamp(int(std::ceil(w)) + 2, minWidth(), maxWidth());
}

QSize ChromeMenu::sizeHint() const
{
    const QFontMetricsF cap(tnFont(8.5, TnWeight::heavy));
    const QFontMetricsF ttl(tnFont(12.5, TnWeight::bold));
    // The caption line and the title line are stacked, with tnLen(5) above and below them.
    const qreal h = tnLen(5) * 2 + cap.height() + ttl.height();
    return {naturalWidth(), int(std::ceil(h))};
}

void ChromeMenu::paintEvent(QPaintEvent*)
{
    const TnTheme& t = tnTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps one-pixel strokes on pixel centres, so the capsule's edges render
    // crisp.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Look::paintWellCapsule(p, r);
    // A press shades the chip more strongly (0.55) than a hover does (0.3).
    if (isDown() || underMouse())
        p.fillPath(TnPaint::capsule(r), Look::alpha(t.raised, isDown() ? 0.55 : 0.3));
    if (hasFocus())
        tnFocusRing(&p, TnPaint::capsule(r), t);

    const QFont iconFont = tnFont(13, TnWeight::bold);
    const qreal iconSize = tnLen(13) * 1.2;
    qreal x = tnLen(12);
    const QRectF iconRect(x, 0, iconSize, height());
    TnIcon::paint(&p, iconRect, icon_, tnLen(15), t.accent2);
    x += iconSize + tnLen(8);

    const qreal chevron = tnLen(9) * 1.2;
    // Text stops before the chevron, its gap of 8 and the right margin of 12, matching the spaces
    // counted in naturalWidth.
    const qreal right = width() - tnLen(12) - chevron - tnLen(8);
    const QFont capF = tnFont(8.5, TnWeight::heavy);
    QFont capLS = capF;
    capLS.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    const QFont ttlF = tnFont(12.5, TnWeight::bold);
    const QFontMetricsF cfm(capLS), tfm(ttlF);
    // Both lines are centred together as one block.
    const qreal top = (height() - cfm.height() - tfm.height()) / 2;
    p.setFont(capLS);
    p.setPen(t.dim);
    // Text that does not fit is elided at the right; the full title is still reachable through the
    // tooltip.
    p.drawText(QRectF(x, top, right - x, cfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               cfm.elidedText(caption_, Qt::ElideRight, right - x));
    p.setFont(ttlF);
    p.setPen(t.text);
    p.drawText(QRectF(x, top + cfm.height(), right - x, tfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tfm.elidedText(title_, Qt::ElideRight, right - x));
    TnIcon::paint(&p, QRectF(width() - tnLen(12) - chevron, 0, chevron, height()), "chevron.down", tnLen(11), t.dim);
    Q_UNUSED(iconFont);
}

// ---------------------------------------------------------------------------------------------
// Finish swatches

namespace {
// One swatch: a checkable button the row paints (circle, ring, glow and focus ring); it only takes
// the clicks and the keyboard and tells a screen reader which finish it is.
class SwatchButton : public QAbstractButton {
public:
    SwatchButton(const TnTheme& t, QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        // One finish of the row is lit: the one chosen.
        TnAccess::readAsOneOfRow(this);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        // One string, "Theme: " plus the finish's name, serves as the text, the tooltip and the
        // accessible name.
        setText(QStringLiteral("Theme: ") + t.name);
        setToolTip(text());
        setAccessibleName(text());
    }

protected:
    // An empty paint keeps the button invisible, so the circles the row draws beneath it show
    // through.
    void paintEvent(QPaintEvent*) override {}
    // The row repaints the ring of the swatch that takes or leaves the keyboard.
    void focusInEvent(QFocusEvent* e) override {
        QAbstractButton::focusInEvent(e);
        parentWidget()->update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QAbstractButton::focusOutEvent(e);
        parentWidget()->update();
    }
    // A press never unchecks the current finish: the row picks, and the check follows the finish.
    void nextCheckState() override {}
};
}  // namespace

ThemeSwatches::ThemeSwatches(QWidget* parent) : QWidget(parent)
{
    // Buttons follow the order of TnTheme::all(), and each click captures its index i for pick;
    // follow then checks the current finish and runs again on every theme change.
    const QList<TnTheme>& all = TnTheme::all();
    for (int i = 0; i < all.size(); ++i) {
        auto* b = new SwatchButton(all[i], this);
        connect(b, &QAbstractButton::clicked, this, [this, i] { pick(i); });
        buttons_ << b;
    }
    follow();
    connect(&TnUI::shared(), &TnUI::themeChanged, this, &ThemeSwatches::follow);
}

void ThemeSwatches::follow()
{
    const TnTheme& cur = tnTheme();
    // Only a button whose theme equals the current one is checked; if none matches, every button
    // is left unchecked.
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setChecked(TnTheme::all()[i] == cur);
}

QSize ThemeSwatches::sizeHint() const
{
    const int n = int(TnTheme::all().size());
    // Margins of 8 on each side, 17 per circle and 5 between circles: four finishes need 16 + 68 +
    // 15 = 99 units.
    const qreal w = tnLen(8) * 2 + n * tnLen(17) + std::max(0, n - 1) * tnLen(5);
    return {int(std::ceil(w)), int(std::ceil(tnLen(5) * 2 + tnLen(17)))};
}

QRectF ThemeSwatches::swatchRect(int index) const
{
    const qreal d = tnLen(17);
    // Circle i starts at 8 + i × 22 and is centred vertically; the third circle (i = 2) starts at
    // 52.
    return {tnLen(8) + index * (d + tnLen(5)), (height() - d) / 2.0, d, d};
}

int ThemeSwatches::swatchAt(const QPointF& pos) const
{
    // Hit-testing uses the button geometry set in resizeEvent, which is wider than the circle; a
    // point outside every button gives -1.
    for (int i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->geometry().contains(pos.toPoint()))
            return i;
    return -1;
}

void ThemeSwatches::resizeEvent(QResizeEvent*)
{
    // Each button takes its circle and half the gap on either side, and the row's whole height.
    for (int i = 0; i < buttons_.size(); ++i) {
        // Widening by 2.5 on each side, half of the gap of 5, makes neighbouring buttons meet. The
        // right edge uses ceil minus one because QRect built from two points includes its
        // bottom-right corner.
        const QRectF r = swatchRect(i).adjusted(-tnLen(2.5), 0, tnLen(2.5), 0);
        buttons_[i]->setGeometry(QRect(QPoint(int(std::floor(r.left())), 0),
                                       QPoint(int(std::ceil(r.right())) - 1, height() - 1)));
    }
}

void ThemeSwatches::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Look::paintWellCapsule(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    const TnTheme& cur = tnTheme();
    const QList<TnTheme>& all = TnTheme::all();
    for (int i = 0; i < all.size(); ++i) {
        const TnTheme& t = all[i];
        const QRectF r = swatchRect(i);
        QPainterPath circle;
        circle.addEllipse(r);
        // The lit swatch gets a glow in its own accent and a white ring 2 wide; the others get a
        // dark border 1 wide at alpha 102.
        const bool on = t == cur;
        if (on)
            TnPaint::shadow(&p, circle, t.accent, tnLen(5));
        p.fillPath(circle, finishFill(t, r));
        if (on)
            TnPaint::innerBorder(&p, circle, 2, Qt::white);
        else
            TnPaint::innerBorder(&p, circle, 1, QColor(0, 0, 0, 102));
        // value(i) gives null when there are fewer buttons than themes, so the focus test never
        // indexes past the list.
        if (buttons_.value(i) && buttons_[i]->hasFocus()) {
            QPainterPath ring;
            ring.addEllipse(r.adjusted(-tnLen(2.5), -tnLen(2.5), tnLen(2.5), tnLen(2.5)));
            tnFocusRing(&p, ring, cur);
        }
    }
}

void ThemeSwatches::pick(int i)
{
    // An index out of range, or the finish already shown, returns at once, with no grab and no
    // fade.
    if (i < 0 || i >= TnTheme::all().size() || TnTheme::all()[i] == tnTheme())
        return;
    // The window's colours change smoothly: the old look fades out over the new one in 0.25 s.
    QWidget* win = window();
    // The grab must come before setTheme so the pixmap still holds the old colours. The cover is a
    // mouse-transparent child raised above the whole window, so input already reaches the new look
    // while the old one fades.
    const QPixmap before = win->grab();
    TnUI::shared().setTheme(TnTheme::all()[i]);
    auto* cover = new QLabel(win);
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    cover->setPixmap(before);
    cover->setGeometry(win->rect());
    auto* fade = new QGraphicsOpacityEffect(cover);
    cover->setGraphicsEffect(fade);
    cover->show();
    cover->raise();
    // The effect and the animation are both children of the cover, so deleteLater on finish frees
    // all three together.
    auto* anim = new QPropertyAnimation(fade, "opacity", cover);
    anim->setDuration(250);
    anim->setStartValue(1.0);
    anim->setEndValue(0.0);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    connect(anim, &QPropertyAnimation::finished, cover, &QObject::deleteLater);
    anim->start();
}

// ---------------------------------------------------------------------------------------------
// Compact finish menu

ThemeMenuButton::ThemeMenuButton(QWidget* parent) : QAbstractButton(parent)
{
    setToolTip("Theme");
    setAccessibleName("Theme");
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        QMenu* m = buildMenu(this);
        m->setAttribute(Qt::WA_DeleteOnClose);
        m->popup(mapToGlobal(QPoint(0, height() + tnPx(4))));
    });
}

QSize ThemeMenuButton::sizeHint() const
{
    const int d = tnPx(20);
    return {d, d};
}

QMenu* ThemeMenuButton::buildMenu(QWidget* parent) const
{
    auto* m = new QMenu(parent);
    // Each entry sets the finish by its id when chosen; the current finish is marked with a check
    // after its name.
    const TnTheme cur = tnTheme();
    for (const TnTheme& t : TnTheme::all()) {
        const QString id = t.id;
        m->addAction(tnMenuText(t == cur ? t.name + QStringLiteral("  ✓") : t.name),
                     [id] { TnUI::shared().setTheme(id); });
    }
    return m;
}

void ThemeMenuButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal d = std::min(width(), height());
    const QRectF r((width() - d) / 2, (height() - d) / 2, d, d);
    QPainterPath circle;
    circle.addEllipse(r);
    p.fillPath(circle, finishFill(tnTheme(), r));
    // The white ring is always drawn here, because this button only ever shows the current finish.
    TnPaint::innerBorder(&p, circle, 2, Qt::white);
}

// ---------------------------------------------------------------------------------------------
// Header bar

HeaderBar::HeaderBar(DB& db, Nav& nav, QWidget* parent) : HeaderBar(parent) { open(db, nav); }

HeaderBar::HeaderBar(QWidget* parent) : QWidget(parent)
{
    setObjectName("headerBar");
    TnHalo::attach(this);
    logo_ = new HardHatLogo(40, this);
    title_ = new TnChromeTitle("Quarrow", "Zuz", this);
    credit_ = new KOVACredit(this);
    divider_ = new QWidget(this);
    divider_->setObjectName("headerDivider");

    company_ = new ChromeMenu("building.columns.fill", this);
    project_ = new ChromeMenu("hammer.fill", this);
    person_ = new ChromeMenu("person.crop.circle.fill", this);
    company_->setObjectName("companyMenu");
    project_->setObjectName("projectMenu");
    person_->setObjectName("personMenu");
    // The menus are disabled until open installs their fill functions and the store they read
    // from.
    for (ChromeMenu* m : {company_, project_, person_})
        m->setEnabled(false);

    swatches_ = new ThemeSwatches(this);
    themeMenu_ = new ThemeMenuButton(this);
    zoomOut_ = new TnOrbButton("minus.magnifyingglass", 26, false, QStringLiteral("Zoom out (Ctrl+−)"), this);
    zoomLabel_ = new QLabel(this);
    zoomLabel_->setAlignment(Qt::AlignCenter);
    zoomLabel_->setObjectName("zoomLabel");
    zoomIn_ = new TnOrbButton("plus.magnifyingglass", 26, false, QStringLiteral("Zoom in (Ctrl+=)"), this);
    help_ = new TnOrbButton("questionmark", 30, false, "KOVA Quarrow Zuz Help", this);
    // Zoom out steps to previousZoom of the current zoom; zoom in is left to TnUI::zoomIn.
    connect(zoomOut_, &QAbstractButton::clicked, this,
            [] { TnUI::shared().setZoom(TnUI::previousZoom(TnUI::shared().zoom())); });
    connect(zoomIn_, &QAbstractButton::clicked, this, [] { TnUI::shared().zoomIn(); });
    // Help opens on the current module, or with an empty module name before open.
    connect(help_, &QAbstractButton::clicked, this, [this] { TnHelpWindow::show(nav_ ? nav_->module() : QString()); });

    // An appearance change can alter fonts, colours and every tnPx measure, so the look is applied
    // again and refresh re-measures and lays out.
    connect(&TnUI::shared(), &TnUI::appearanceChanged, this, [this] {
        applyLook();
        swatches_->update();
        themeMenu_->update();
        refresh();
    });
    applyLook();
    refresh();
}

void HeaderBar::open(DB& db, Nav& nav)
{
    // Only the first call binds anything; later calls are ignored, so a bar stays tied to its
    // first store and navigation.
    if (db_)
        return;
    db_ = &db;
    nav_ = &nav;
    // A choice takes effect before the menu closes, the chip's name with it: the chip is then
    // announced as it takes the keyboard back under the name of what was chosen.
    company_->setFill([this](QMenu* m) {
        // The companies are read each time the menu opens, because the menu is rebuilt on every
        // open.
        for (const Rec& c : db_->list("company")) {
            const QString id = c.id;
            tnAddReplacingEntry(m, tnMenuText(c.s("name")), [this, id] {
                chooseCompany(*db_, *nav_, id);
                refresh_.flush();
            });
        }
        m->addSeparator();
        // This only raises a flag on Nav; no record is made here.
        m->addAction(QStringLiteral("New Company…"), this, [this] { nav_->setNewCompany(true); });
    });
    project_->setFill([this](QMenu* m) {
        const auto choose = [this](const QString& id) {
            return [this, id] {
                chooseProject(*nav_, id);
                refresh_.flush();
            };
        };
        // "All projects" passes an empty project id to chooseProject.
        tnAddReplacingEntry(m, QStringLiteral("All projects"), choose(QString()));
        m->addSeparator();
        for (const Rec& pr : db_->list("project"))
            tnAddReplacingEntry(m, tnMenuText(pr.s("number") + " " + pr.s("name")), choose(pr.id));
        m->addSeparator();
        m->addAction(QStringLiteral("New Project…"), this, [this] { nav_->setNewProject(true); });
    });
    person_->setFill([this](QMenu* m) {
        for (const Rec& u : db_->list("user")) {
            const QString id = u.id;
            tnAddReplacingEntry(m, tnMenuText(u.s("name") + QStringLiteral(" — ") + u.s("role")), [this, id] {
                choosePerson(*db_, id);
                refresh_.flush();
            });
        }
    });

    // The bar shows the company's, the filtered project's and the current user's names and the
    // user's role: a write of any other record (every keystroke in an editor) leaves it alone.
    connect(db_, &DB::changed, this, [this](const RecChange& c) {
        if (c.touches({QLatin1String("company"), QLatin1String("project"), QLatin1String("user")}))
            refresh_.schedule();
    });
    connect(db_, &DB::companyIDChanged, this, [this] { refresh_.schedule(); });
    connect(db_, &DB::userIDChanged, this, [this] { refresh_.schedule(); });
    connect(nav_, &Nav::projectIDChanged, this, [this] { refresh_.schedule(); });
    // Enabled only now that every fill function and the store it reads from exist.
    for (ChromeMenu* m : {company_, project_, person_})
        m->setEnabled(true);
    refresh();
}

void HeaderBar::chooseCompany(DB& db, Nav& nav, const QString& companyID)
{
    // The company is set before the users are listed, so the first user of that list becomes the
    // user, or the user id is cleared when the list is empty. The project filter is reset to an
    // empty id.
    db.setCompanyID(companyID);
    const QList<Rec> users = db.list("user");
    db.setUserID(users.isEmpty() ? QString() : users.first().id);
    nav.setProjectID(QString());
}

void HeaderBar::chooseProject(Nav& nav, const QString& projectID) { nav.setProjectID(projectID); }

void HeaderBar::choosePerson(DB& db, const QString& userID) { db.setUserID(userID); }

QString HeaderBar::zoomText() const { return QString::number(TnUI::shared().zoomPercent()) + "%"; }

void HeaderBar::refresh()
{
    // Any pending scheduled refresh is cancelled, since this call does the work now.
    refresh_.cancel();
    if (db_) {
        const std::optional<Rec> company = db_->company();
        // Fallbacks apply when nothing is chosen: "No company", "All projects" and "—", with the
        // user's role in upper case as the person caption.
        company_->setTexts(company ? company->s("name") : QStringLiteral("No company"), "COMPANY");
        const std::optional<Rec> project = nav_->project();
        project_->setTexts(project ? project->s("name") : QStringLiteral("All projects"), "PROJECT");
        const std::optional<Rec> user = db_->user();
        person_->setTexts(user ? user->s("name") : QStringLiteral("—"), db_->role().toUpper());
    } else {
        company_->setTexts(QStringLiteral("—"), "COMPANY");
        project_->setTexts(QStringLiteral("—"), "PROJECT");
        person_->setTexts(QStringLiteral("—"), "USER");
    }
    zoomLabel_->setText(zoomText());
    const int before = arrangement_;
    // place(width(), true) lays out the children again. Since text widths feed arrangementFor,
    // geometry is requested only when the needed height or the arrangement has changed.
    if (place(width(), true) != height() || before != arrangement_)
        updateGeometry();
}

void HeaderBar::applyLook()
{
    const TnTheme& t = tnTheme();
    zoomLabel_->setFont(tnMono(10.5, TnWeight::bold));
    QPalette pal = zoomLabel_->palette();
    pal.setColor(QPalette::WindowText, t.accent2);
    zoomLabel_->setPalette(pal);
    // These children's size hints come from tnPx and fonts that the appearance may have changed.
    for (QWidget* w : {static_cast<QWidget*>(company_), static_cast<QWidget*>(project_),
                       static_cast<QWidget*>(person_), static_cast<QWidget*>(swatches_),
                       static_cast<QWidget*>(themeMenu_), static_cast<QWidget*>(logo_)})
        w->updateGeometry();
    update();
}

int HeaderBar::brandWidth() const
{
    // The brand is the logo, a gap of 14, then the wider of the title and the credit.
    const int col = std::max(title_->sizeHint().width(), credit_->sizeHint().width());
    return logo_->sizeHint().width() + tnPx(14) + col;
}

int HeaderBar::controlsWidth(bool compact) const
{
    // The compact controls use gaps of 8 rather than 14 and the small theme button instead of the
    // swatch row.
    const int sp = compact ? tnPx(8) : tnPx(14);
    const int finish = compact ? themeMenu_->sizeHint().width() : swatches_->sizeHint().width();
    // The label is kept at least 38 wide so a changing percentage does not shift the buttons
    // beside it.
    const int label = std::max(tnPx(38), zoomLabel_->sizeHint().width());
    const int zoomGroup = zoomOut_->sizeHint().width() + tnPx(4) + label + tnPx(4) + zoomIn_->sizeHint().width();
    return finish + sp + zoomGroup + sp + help_->sizeHint().width();
}

int HeaderBar::menusNatural() const
{
    return company_->naturalWidth() + project_->naturalWidth() + person_->naturalWidth();
}

int HeaderBar::arrangementFor(int width) const
{
    // Arrangement 1 puts everything in one row. Arrangement 2 puts the brand and full controls on
    // the first row and the menus at natural width on a second. Arrangement 3 uses two rows with
    // compact controls and lets the menus shrink.
    const int avail = width - 2 * tnPx(16);
    // One row needs the brand, gap, divider of 1, gap, the three menus with their gaps, and the
    // full controls, all inside the padding of 16 on each side.
    const int one = brandWidth() + tnPx(14) + 1 + tnPx(14) + menusNatural() + 2 * tnPx(14) + tnPx(14) + tnPx(8) +
                    tnPx(14) + controlsWidth(false);
    if (one <= avail)
        return 1;
    const int two =
        std::max(brandWidth() + tnPx(14) + tnPx(8) + tnPx(14) + controlsWidth(false), menusNatural() + 3 * tnPx(10));
    if (two <= avail)
        return 2;
    return 3;
}

int HeaderBar::place(int width, bool apply)
{
    const int arr = arrangementFor(width);
    const bool compact = arr == 3;
    const int padX = tnPx(16), padY = tnPx(9);
    const int brandColH = title_->sizeHint().height() + tnPx(1) + credit_->sizeHint().height();
    const int brandH = std::max(logo_->sizeHint().height(), brandColH);
    const int menuH = company_->sizeHint().height();
    int controlsH = std::max(help_->sizeHint().height(), zoomIn_->sizeHint().height());
    controlsH = std::max(controlsH, compact ? themeMenu_->sizeHint().height() : swatches_->sizeHint().height());

    int height = 0;
    int row1H = 0, row2H = 0;
    if (arr == 1) {
        // One row is at least tnPx(34) tall, the height of the divider.
        row1H = std::max({brandH, tnPx(34), menuH, controlsH});
        height = padY * 2 + row1H;
    } else {
        row1H = std::max(brandH, controlsH);
        row2H = menuH;
        // Two rows are separated by tnPx(8), inside vertical padding of 9 at the top and bottom.
        height = padY * 2 + row1H + tnPx(8) + row2H;
    }
    // When only measuring, as heightForWidth does, arrangement_ and every geometry are left
    // untouched.
    if (!apply)
        return height;

    arrangement_ = arr;
    // Places a widget at its hinted size, centred vertically in its row; wd overrides the hinted
    // width.
    auto centre = [](QWidget* w, int x, int top, int rowH, int wd = -1) {
        const QSize s = w->sizeHint();
        const int ww = wd >= 0 ? wd : s.width();
        w->setGeometry(x, top + (rowH - s.height()) / 2, ww, s.height());
    };

    // Brand.
    int x = padX;
    const int top1 = padY;
    centre(logo_, x, top1, row1H);
    x += logo_->sizeHint().width() + tnPx(14);
    // The title and the credit are centred as one block against the row.
    const int colTop = top1 + (row1H - brandColH) / 2;
    title_->setGeometry(x, colTop, title_->sizeHint().width(), title_->sizeHint().height());
    credit_->setGeometry(x, colTop + title_->sizeHint().height() + tnPx(1), credit_->sizeHint().width(),
                         credit_->sizeHint().height());
    // x resumes after the brand, where the divider and the one-row menus follow.
    x = padX + brandWidth();

    // Controls at the right end of the first row.
    const int sp = compact ? tnPx(8) : tnPx(14);
    // The controls are right-aligned: they start at the width minus the padding minus the same sum
    // that controlsWidth gives.
    int cx = width - padX - controlsWidth(compact);
    // Only one finish control is shown: the swatch row, or the compact button in arrangement 3.
    swatches_->setVisible(!compact);
    themeMenu_->setVisible(compact);
    QWidget* finish = compact ? static_cast<QWidget*>(themeMenu_) : static_cast<QWidget*>(swatches_);
    centre(finish, cx, top1, row1H);
    cx += finish->sizeHint().width() + sp;
    centre(zoomOut_, cx, top1, row1H);
    cx += zoomOut_->sizeHint().width() + tnPx(4);
    const int labelW = std::max(tnPx(38), zoomLabel_->sizeHint().width());
    centre(zoomLabel_, cx, top1, row1H, labelW);
    cx += labelW + tnPx(4);
    centre(zoomIn_, cx, top1, row1H);
    cx += zoomIn_->sizeHint().width() + sp;
    centre(help_, cx, top1, row1H);

    // Divider and menus.
    ChromeMenu* menus[3] = {company_, project_, person_};
    divider_->setVisible(arr == 1);
    if (arr == 1) {
        x += tnPx(14);
        divider_->setGeometry(x, top1 + (row1H - tnPx(34)) / 2, 1, tnPx(34));
        x += 1 + tnPx(14);
        for (ChromeMenu* m : menus) {
            centre(m, x, top1, row1H, m->naturalWidth());
            x += m->naturalWidth() + tnPx(14);
        }
    } else {
        const int gap = arr == 2 ? tnPx(10) : tnPx(8);
        const int avail = width - 2 * padX - 2 * gap;
        int widths[3];
        int total = 0;
        for (int i = 0; i < 3; ++i)
            total += (widths[i] = menus[i]->naturalWidth());
        if (total > avail) {
            // Give way evenly, down to each menu's minimum.
            int over = total - avail;
            for (int pass = 0; pass < 3 && over > 0; ++pass)
                for (int i = 0; i < 3 && over > 0; ++i) {
                    // Each cut is the remaining excess shared over the menus not yet visited, plus
                    // one, and is limited to the menu's room above minWidth. With an excess of 10
                    // the cuts are 4, 4 and 3. Up to three passes let menus with room take up what
                    // menus already at their minimum cannot.
                    const int cut = std::min(over / (3 - i) + 1, widths[i] - menus[i]->minWidth());
                    if (cut > 0) {
                        widths[i] -= cut;
                        over -= cut;
                    }
                }
        }
        int mx = padX;
        const int top2 = padY + row1H + tnPx(8);
        for (int i = 0; i < 3; ++i) {
            centre(menus[i], mx, top2, row2H, widths[i]);
            mx += widths[i] + gap;
        }
    }
    return height;
}

// place changes nothing when apply is false, so casting away const here only measures.
int HeaderBar::heightForWidth(int w) const { return const_cast<HeaderBar*>(this)->place(w, false); }

QSize HeaderBar::sizeHint() const
{
    // The preferred width is at least 600, and the height is whatever place measures for that
    // width.
    const int w = std::max(width(), 600);
    return {w, heightForWidth(w)};
}

// A minimum width of 0 never forces the window wider; the bar answers with the height it needs at
// its current width.
QSize HeaderBar::minimumSizeHint() const { return {0, heightForWidth(std::max(width(), 1))}; }

void HeaderBar::resizeEvent(QResizeEvent*)
{
    const int before = arrangement_;
    const int h = place(width(), true);
    // Same test as in refresh: the layout is told only when the height or the arrangement changed.
    if (h != height() || before != arrangement_)
        updateGeometry();
}

// The reach covers twice the blur of 10 plus the downward offset of 3 used in paintHalo.
qreal HeaderBar::haloReach() const { return tnLen(10) * 2 + tnLen(3); }

void HeaderBar::paintHalo(QPainter* p) const
{
    QPainterPath r;
    r.addRect(QRectF(rect()));
    TnPaint::shadow(p, r, Look::alpha(tnTheme().accent, 0.25), tnLen(10), 0, tnLen(3));
}

void HeaderBar::paintEvent(QPaintEvent*)
{
    const TnTheme& t = tnTheme();
    QPainter p(this);
    const QRectF r(rect());
    // A vertical fill runs raised, then panel, then panel at 96%, then base, at thirds of the
    // height.
    QLinearGradient bg(r.topLeft(), r.bottomLeft());
    bg.setColorAt(0, t.raised);
    bg.setColorAt(1.0 / 3, t.panel);
    bg.setColorAt(2.0 / 3, Look::alpha(t.panel, 0.96));
    bg.setColorAt(1, t.base);
    p.fillRect(r, bg);
    TnPaint::brushedLines(&p, r, 0.06);
    QLinearGradient sheen(r.topLeft(), QPointF(r.left(), r.center().y()));
    sheen.setColorAt(0, QColor(255, 255, 255, 26));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    // The white sheen covers only the top half, fading to nothing at the middle.
    p.fillRect(QRectF(r.left(), r.top(), r.width(), r.height() / 2), sheen);
    // The divider of the one-row arrangement.
    if (divider_->isVisible())
        p.fillRect(divider_->geometry(), Look::alpha(t.metalMid, 0.45));
    // The chrome line along the bottom edge: 2 high at every zoom.
    p.fillRect(QRectF(0, r.height() - 2, r.width(), 2), t.chrome(r.height() - 2, r.height()));
}
