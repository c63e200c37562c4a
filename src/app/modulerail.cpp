/*
 * Lists the catalogue's modules that the current role may open, group by group under captions,
 * with one capsule button per module in a scroll area on the panel. The constructor builds only
 * the empty panel; open() stores the store and nav and connects their signals to a coalesced
 * refresh(). refresh() reads db_ and nav_, so it is only reached once open() has run. It calls
 * rebuild() only when the list of offered ids differs from the one shown, and then lights the
 * button of nav's module. applyLook() reapplies the sizes that follow the appearance.
 */
#include "app/modulerail.h"
#include "kit/tnfocus.h"
#include "shell/focusorder.h"
#include "shell/look.h"
#include "shell/nav.h"
#include "kit/tncontrols.h"
#include "kit/tnicon.h"
#include "kit/tnui.h"
#include "store/db.h"
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace {
}

// ---------------------------------------------------------------------------------------------

RailButton::RailButton(const ModuleDef& m, QWidget* parent)
    : QAbstractButton(parent), id_(m.id), title_(m.title), symbol_(m.symbol)
{
    setToolTip(m.blurb);
    setAccessibleName(m.title);
    setCursor(Qt::PointingHandCursor);
    // Tab focus only: a mouse click opens the module without moving the keyboard into the rail.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    TnHalo::attach(this);
}

void RailButton::setOn(bool on)
{
    // An unchanged state costs neither a repaint nor a halo refresh.
    if (on_ == on)
        return;
    on_ = on;
    update();
    // The halo's reach and painting depend on on_, so it is refreshed with it.
    TnHalo::refresh(this);
}

QSize RailButton::sizeHint() const
{
    const QFontMetricsF fm(tnFont(12.5, TnWeight::bold));
    // The taller of the 24-length icon and the text line, plus 4 above and 4 below: a font line
    // shorter than 24 gives 24 + 8 = 32.
    const qreal h = std::max(tnLen(24), fm.height()) + tnLen(4) * 2;
    // Left pad 8, icon 24, gap 9, title, right pad 8: the same spans paintEvent uses for the icon
    // and the title.
    const qreal w = tnLen(8) + tnLen(24) + tnLen(9) + fm.horizontalAdvance(title_) + tnLen(8);
    return {int(std::ceil(w)), int(std::ceil(h))};
}

// Without the title: the rail may narrow to the icon, and paintEvent elides the title to the room
// left.
QSize RailButton::minimumSizeHint() const { return {tnPx(8 + 24 + 9 + 8), sizeHint().height()}; }

// Zero when off, so no room is kept for a glow that is not drawn.
qreal RailButton::haloReach() const { return on_ ? tnLen(6) * 2 : 0; }

void RailButton::paintHalo(QPainter* p) const
{
    if (!on_)
        return;
    p->setRenderHint(QPainter::Antialiasing);
    TnPaint::shadow(p, TnPaint::capsule(QRectF(rect())), Look::alpha(tnTheme().accent, 0.5), tnLen(6));
}

QColor RailButton::litTitleColor(const TnTheme& t)
{
    // The lit capsule fades from accent at 0.55 to 0.18 left to right over its own glow (accent
    // at 0.5, painted under the whole capsule) over the rail's panel; the title covers roughly its
    // right four fifths.
    const QColor glow = TnPaint::over(Look::alpha(t.accent, 0.5), t.panel);
    QList<QColor> under;
    // Samples the fill at 20%, 40%, 60% and 80% across, with alphas of 0.476, 0.402, 0.328 and
    // 0.254; at x = 1 the formula gives 0.18, the gradient's end.
    for (qreal x : {0.2, 0.4, 0.6, 0.8})
        under << TnPaint::over(Look::alpha(t.accent, 0.55 - 0.37 * x), glow);
    // labelOn picks the label colour for the average of the four samples.
    return TnPaint::labelOn({TnPaint::mean(under)});
}

// Presses in the rectangle's corners, outside the rounded capsule, do not count.
bool RailButton::hitButton(const QPoint& pos) const { return TnPaint::capsule(QRectF(rect())).contains(pos); }

void RailButton::keyPressEvent(QKeyEvent* e)
{
    // Return opens the module as Space does, the way a link or a list's row opens.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & ~Qt::KeypadModifier)) {
        // A held Return clicks once; its repeats are still accepted so that they go no further.
        if (!e->isAutoRepeat())
            click();
        e->accept();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

void RailButton::enterEvent(QEnterEvent* e)
{
    // The hover flag drives the raised fill in paintEvent.
    hover_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void RailButton::leaveEvent(QEvent* e)
{
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void RailButton::paintEvent(QPaintEvent*)
{
    const TnTheme& t = tnTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const QPainterPath cap = TnPaint::capsule(r);
    // A lit button shows only its gradient; the hover or pressed fill is for buttons that are not
    // lit.
    if (on_) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, Look::alpha(t.accent, 0.55));
        g.setColorAt(1, Look::alpha(t.accent, 0.18));
        p.fillPath(cap, g);
        TnPaint::rim(&p, cap, r, t, 1.0);
    } else if (hover_ || isDown()) {
        p.fillPath(cap, Look::alpha(t.raised, 0.7));
    }
    // The focus ring goes over whichever fill was drawn.
    if (hasFocus())
        tnFocusRing(&p, cap, t);

    // The icon circle.
    const qreal d = tnLen(24);
    // The circle is 8 from the left edge and centred vertically.
    const QRectF ic(tnLen(8), (r.height() - d) / 2, d, d);
    QPainterPath circle;
    circle.addEllipse(ic);
    if (on_) {
        QRadialGradient g(ic.center(), tnLen(12));
        g.setColorAt(0, t.accent2);
        g.setColorAt(1, t.accent);
        p.fillPath(circle, g);
    } else {
        p.fillPath(circle, t.well);
    }
    TnPaint::rim(&p, circle, ic, t, 0.8);
    TnIcon::paint(&p, ic, symbol_, tnLen(13), on_ ? accentLabel(t) : t.accent2);

    // The title.
    const qreal x = ic.right() + tnLen(9);
    // From 9 past the icon to 8 before the right edge, as in sizeHint.
    const QRectF tr(x, 0, r.width() - x - tnLen(8), r.height());
    const QFont f = tnFont(12.5, on_ ? TnWeight::bold : TnWeight::medium);
    p.setFont(f);
    p.setPen(on_ ? litTitleColor(t) : t.text);
    p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(f).elidedText(title_, Qt::ElideRight, tr.width()));
}

// ---------------------------------------------------------------------------------------------

ModuleRail::ModuleRail(DB& db, Nav& nav, QWidget* parent) : ModuleRail(parent) { open(db, nav); }

ModuleRail::ModuleRail(QWidget* parent) : TnPanel(22, 8, parent)
{
    setObjectName("moduleRail");
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);  // its controls are the Tab stops, each scrolled into view
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    // Made without a parent: setWidget gives it to the scroll area.
    list_ = new QWidget();
    list_->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    scroll_->setWidget(list_);
    list_->setAutoFillBackground(false);  // setWidget turns it on; the panel shows through
    Look::styleScrollBars(scroll_);
    // A button that takes the keyboard (Tab, Shift+Tab from the screen) comes into view.
    tnScrollToFocus(list_);
    body()->addWidget(scroll_);
    connect(&TnUI::shared(), &TnUI::appearanceChanged, this, &ModuleRail::applyLook);
    applyLook();
}

void ModuleRail::open(DB& db, Nav& nav)
{
    // A second open() is ignored, so the signals are never connected twice.
    if (db_)
        return;
    db_ = &db;
    nav_ = &nav;
    // The modules offered follow the current user's role: only a write of a user can change it.
    connect(db_, &DB::changed, this, [this](const RecChange& c) {
        if (c.touches(QStringLiteral("user")))
            refresh_.schedule();
    });
    connect(db_, &DB::companyIDChanged, this, [this] { refresh_.schedule(); });
    connect(db_, &DB::userIDChanged, this, [this] { refresh_.schedule(); });
    connect(nav_, &Nav::moduleChanged, this, [this] { refresh_.schedule(); });
    // The buttons exist as soon as open() returns, before any scheduled refresh.
    refresh();
}

QStringList ModuleRail::modulesFor(const QString& group, const QString& role)
{
    QStringList ids;
    // Catalogue order is kept within the group.
    for (const ModuleDef& m : Modules::all())
        if (m.group == group && Roles::offered(m, role))
            ids << m.id;
    return ids;
}

QStringList ModuleRail::shownGroups() const
{
    QStringList g;
    for (TnCaption* c : captions_)
        g << c->caption();
    return g;
}

void ModuleRail::refresh()
{
    // A refresh already scheduled would only repeat this one.
    refresh_.cancel();
    const QString role = db_->role();
    QStringList ids;
    for (const QString& g : Modules::groups())
        ids << modulesFor(g, role);
    // The buttons are made again only when the set of shown modules changes.
    if (ids != shown_)
        rebuild(ids);
    // Which button is lit is set on every refresh, whether or not the buttons were rebuilt.
    for (RailButton* b : std::as_const(buttons_))
        b->setOn(b->moduleID() == nav_->module());
}

void ModuleRail::rebuild(const QStringList& ids)
{
    shown_ = ids;
    // Another role: a button that had the keyboard hands it to its module's new one, else the first.
    FocusOrder::Handover keyboard;
    // The id of the module whose old button held the keyboard, if any.
    QString had;
    for (RailButton* b : std::as_const(buttons_))
        if (keyboard.drop(b))
            had = b->moduleID();
    for (TnCaption* c : std::as_const(captions_))
        c->deleteLater();
    buttons_.clear();
    captions_.clear();
    while (QLayoutItem* it = listLayout_->takeAt(0))
        delete it;
    const QString role = db_->role();
    for (const QString& g : Modules::groups()) {
        const QStringList inGroup = modulesFor(g, role);
        // A group with no module offered to the role gets no caption.
        if (inGroup.isEmpty())
            continue;
        auto* cap = new TnCaption(g, list_);
        captions_ << cap;
        listLayout_->addWidget(cap);
        for (const QString& id : inGroup) {
            auto* b = new RailButton(*Modules::get(id), list_);
            // Each button captures its own id by value.
            connect(b, &QAbstractButton::clicked, this, [this, id] { nav_->setModule(id); });
            buttons_.insert(id, b);
            listLayout_->addWidget(b);
        }
    }
    // The stretch keeps the buttons at the top when the list is shorter than the rail.
    listLayout_->addStretch(1);
    applyLook();
    // If the new role has no button for that module, value() returns null and the keyboard goes to
    // the list.
    keyboard.to({buttons_.value(had), list_});
}

void ModuleRail::applyLook()
{
    // tnPx is read again on each appearance change, so the spacing follows the current scale.
    listLayout_->setSpacing(tnPx(2));
    // Room for the lit button's glow inside the scroll area.
    listLayout_->setContentsMargins(tnPx(2), tnPx(2), tnPx(2), tnPx(2));
    for (TnCaption* c : std::as_const(captions_)) {
        c->setContentsMargins(tnPx(8), tnPx(8), 0, tnPx(2) - tnPx(2));
        c->updateGeometry();
    }
    for (RailButton* b : std::as_const(buttons_))
        b->updateGeometry();
    list_->update();
}
