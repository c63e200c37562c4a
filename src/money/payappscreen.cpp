/*
 * Builds the pay-application screen on top of ProjectScreen. makeContent lays out the title with
 * its two buttons, a hidden slot for the schedule-of-values editor, and a fixed-width well holding
 * the keyboard list beside a slot for the detail. updateContent runs on every coalesced refresh.
 * It orders the project's applications, computes all their figures once with payAppsData, syncs
 * one PayAppRow per id, marks the selected row, and remakes PayAppDetail only when the selected id
 * differs from the one shown. The selection lives in Nav under this module's key: rows, the key
 * list and newApp write it there, and the refresh that follows reads it back.
 */
#include "payappscreen.h"
#include "kit/tnfit.h"
#include "money/moneyrules.h"
#include "money/payappdetail.h"
#include "money/soveditor.h"
#include "kit/tncontrols.h"
#include "kit/tnkeylist.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "records/badges.h"
#include "shell/focusorder.h"
#include "shell/nav.h"
#include "shell/screentitle.h"
#include "store/money.h"
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>
#include <cmath>

namespace {
// The module id does two jobs: it names the module ProjectScreen looks up, and it is the key under
// which Nav keeps this screen's selected application. Rows, the key list and newApp all select
// through it.
const QString kModule = QStringLiteral("payapps");
// Appended to the project's name to make the title's subtitle, both when the content is made and
// on each refresh, so a renamed project shows at once.
const QString kPayAppSubtitle = QStringLiteral(" · schedule of values, retainage on work and stored materials, previous certificates");
}  // namespace

// One application in the list: "Pay App #n" with its status pill, the period and the amount due.
// A plain button: a click selects the application. The keyboard is the list's (TnKeyList).
class PayAppRow : public QWidget {
public:
    // The row's height is fixed from its fonts rather than laid out. It is computed again on each
    // appearance change, because tnLen and the fonts scale with it.
    PayAppRow(const QString& id, QWidget* parent) : QWidget(parent), id_(id)
    {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tnOnAppearance(this, [this] {
            setFixedHeight(int(std::ceil(heightFor())));
            update();
        });
    }
    // Returns early when nothing drawn changed, so a refresh that leaves a row alone costs no
    // repaint. The spoken name is built from the same values: with no status it reads "Pay App #3
    // · $0.00 due", because the empty status is left out rather than joined.
    void set(const Rec& app, qint64 due, bool selected)
    {
        const QString title = QStringLiteral("Pay App #") + app.s(QStringLiteral("number"));
        const QString period = QStringLiteral("Period to ") + DateFmt::show(app.s(QStringLiteral("periodTo")));
        const QString amount = Money::fmt(due, true);
        const QString dueText = QStringLiteral("Due ") + amount;
        const QString status = app.s(QStringLiteral("status"));
        if (title == title_ && period == period_ && dueText == due_ && status == status_ && selected == selected_)
            return;
        QStringList said{title};
        if (!status.isEmpty())
            said << status;
        said << amount + QStringLiteral(" due");
        name_ = said.join(QStringLiteral(" · "));
        title_ = title;
        period_ = period;
        due_ = dueText;
        status_ = status;
        selected_ = selected;
        update();
    }
    // Joins the four drawn texts with "|", e.g. "Pay App #2|submitted|Period to …|Due $…". An
    // empty status leaves two bars side by side.
    QString text() const { return title_ + QLatin1Char('|') + status_ + QLatin1Char('|') + period_ + QLatin1Char('|') + due_; }
    bool selected() const { return selected_; }
    // The title, period and amount due as drawn: the title and the period cut with "…" to the room
    // they have; the amount due whole, its type shrinking down to 60 % (at that size the list's
    // width holds any amount).
    QStringList drawnLines() const
    {
        // The title gets the inner width less the pill and a 6-unit gap, the same room paintEvent
        // gives line1. This keeps what is measured here equal to what is drawn.
        const qreal w = inner().width();
        return {QFontMetricsF(titleFont()).elidedText(title_, Qt::ElideRight, w - pillWidth() - tnLen(6)),
                QFontMetricsF(periodFont()).elidedText(period_, Qt::ElideRight, w), due_};
    }
    // What a screen reader reads: "Pay App #2 · submitted · $95,895.24 due".
    const QString& name() const { return name_; }

protected:
    static QFont titleFont() { return tnFont(13, TnWeight::heavy); }
    static QFont periodFont() { return tnFont(11, TnWeight::regular); }
    static QFont dueFont() { return tnMono(12, TnWeight::bold); }
    QRectF inner() const
    {
        const qreal pad = tnLen(10);
        return QRectF(rect()).adjusted(pad, pad, -pad, -pad);
    }
    // Measures a temporary StatusPill for the current status, so the width follows the status
    // text.
    qreal pillWidth() const { return StatusPill(status_).sizeHint().width(); }
    // Ten units of padding above and below. The first line is at least 20 units tall so the pill
    // fits, followed by the period line and the amount line with 3-unit gaps. paintEvent stacks
    // the lines the same way, so the two must change together.
    qreal heightFor() const
    {
        return 2 * tnLen(10) + std::max(QFontMetricsF(titleFont()).height(), tnLen(20)) + tnLen(3) +
               QFontMetricsF(periodFont()).height() + tnLen(3) + QFontMetricsF(dueFont()).height();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Only a left release inside the row counts, so pressing and dragging off cancels. The
        // click selects through Nav, and the refresh it triggers calls set with selected true.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            Nav::shared().setSelected(kModule, id_);
    }
    void paintEvent(QPaintEvent*) override
    {
        const TnTheme& t = tnTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        const QPainterPath shape = TnPaint::rounded(r, tnLen(12));
        // A selected row is filled with the accent at 35 % opacity and gets an accent inner
        // border; the others get the panel colour at 40 %.
        QColor fill = selected_ ? t.accent : t.panel;
        fill.setAlphaF(selected_ ? 0.35f : 0.4f);
        p.fillPath(shape, fill);
        if (selected_)
            TnPaint::innerBorder(&p, shape, 1.0, t.accent);

        const QRectF in = inner();
        const QStringList lines = drawnLines();
        // The same first-line height as heightFor, so the period and amount lines land where the
        // fixed height left room for them.
        const qreal h1 = std::max(QFontMetricsF(titleFont()).height(), tnLen(20));
        const QRectF line1(in.left(), in.top(), in.width(), h1);
        // The pill at the right end of the first line.
        const qreal pillW = pillWidth();
        const QRectF pillRect(line1.right() - pillW, line1.top(), pillW, h1);
        StatusPill::paint(p, pillRect, status_);
        p.setFont(titleFont());
        p.setPen(t.text);
        p.drawText(line1.adjusted(0, 0, -pillW - tnLen(6), 0), Qt::AlignLeft | Qt::AlignVCenter, lines[0]);
        qreal y = line1.bottom() + tnLen(3);
        p.setFont(periodFont());
        p.setPen(t.dim);
        const qreal h2 = QFontMetricsF(periodFont()).height();
        p.drawText(QRectF(in.left(), y, in.width(), h2), Qt::AlignLeft | Qt::AlignVCenter, lines[1]);
        y += h2 + tnLen(3);
        p.setPen(t.accent2);
        // FitText shrinks the amount down to 0.6 of its size instead of cutting it, so the amount
        // due is always drawn whole.
        FitText::draw(p, QRectF(in.left(), y, in.width(), QFontMetricsF(dueFont()).height()), lines[2], dueFont(), 0.6,
                      Qt::AlignLeft);
    }

private:
    QString id_, title_, period_, due_, status_, name_;
    bool selected_ = false;
};

// The five kinds are applications, their lines, schedule-of-values lines, change orders and their
// lines. A store change to any of them refreshes the screen. start() runs the first refresh from
// this constructor's body, where the overrides of makeContent and updateContent are already in
// place.
PayAppScreen::PayAppScreen(QWidget* parent)
    : ProjectScreen(kModule,
                    {QStringLiteral("pay_app"), QStringLiteral("pay_line"), QStringLiteral("sov_line"),
                     QStringLiteral("co"), QStringLiteral("co_line")},
                    parent)
{
    start();
}

void PayAppScreen::setShowSOV(bool on)
{
    // A repeated call with the same value neither schedules nor flushes.
    if (on == showSOV_)
        return;
    showSOV_ = on;
    scheduleRefresh();
    // Flushing makes the editor exist and its slot show or hide before this returns, so
    // sovEditor() and the button text are current right after the call.
    flush();
}

QWidget* PayAppScreen::makeContent(const Rec& p)
{
    // A new content replaces the old, and the old detail and editor belonged to it. Both pointers
    // are cleared so updateContent makes fresh ones inside this content.
    detail_ = nullptr;
    sov_ = nullptr;

    auto* content = new QWidget(this);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);

    auto* trailing = new QWidget;
    auto* tr = new QHBoxLayout(trailing);
    tr->setContentsMargins(0, 0, 0, 0);
    sovButton_ = new TnChromeButton(QStringLiteral("list.number"), QStringLiteral("Schedule of Values"), false, false,
                                    trailing);
    connect(sovButton_, &QPushButton::clicked, this, [this] { setShowSOV(!showSOV_); });
    newButton_ = new TnChromeButton(QStringLiteral("plus"), QStringLiteral("New Pay App"), true, false, trailing);
    // After newApp, flush runs updateContent now, so detail_ is the new application's detail
    // before its first field takes focus. Without the flush, detail_ would still be the previous
    // one.
    connect(newButton_, &QPushButton::clicked, this, [this] {
        // Does nothing when the shown project is no longer in the store.
        if (const std::optional<Rec> pr = DB::shared().get(projectId())) {
            newApp(*pr, apps_);
            // The user goes on with the new application: its first field takes the keyboard.
            flush();
            if (detail_)
                tnFocusNewRow(FocusOrder::first(detail_));
        }
    });
    tr->addWidget(sovButton_);
    tr->addWidget(newButton_);
    title_ = new ScreenTitle(module(), p.s(QStringLiteral("name")) + kPayAppSubtitle, trailing, content);
    col->addWidget(title_);

    sovSlot_ = new QWidget(content);
    auto* sovLayout = new QVBoxLayout(sovSlot_);
    sovLayout->setContentsMargins(0, 0, 0, 0);
    // Stays hidden until updateContent sees showSOV_ set.
    sovSlot_->hide();
    col->addWidget(sovSlot_);

    main_ = new QHBoxLayout;
    auto* well = new TnWell(16, content);
    keys_ = new TnKeyList(QStringLiteral("Pay applications"));
    // Return or Space on a row selects it the same way a click does, through Nav.
    connect(keys_, &TnKeyList::activated, this, [](const QString& id) { Nav::shared().setSelected(kModule, id); });
    FocusOrder::declare(content, keys_);  // the screen opens with the keyboard on its list
    auto* scroll = rowScroll(well, list_, false, keys_);
    rows_.setList(list_);
    // The empty text shares its parent with the rows and sits first in the same column.
    // updateContent shows it only while the project has no applications.
    empty_ = new QLabel(QStringLiteral("No pay apps yet. Set up the schedule of values, then click New Pay App."),
                        list_->parentWidget());
    empty_->setWordWrap(true);
    empty_->setMargin(6);
    list_->addWidget(empty_);
    well->body()->addWidget(scroll);
    main_->addWidget(well, 0);
    detailSlot_ = new QWidget(content);
    auto* slot = new QVBoxLayout(detailSlot_);
    slot->setContentsMargins(0, 0, 0, 0);
    main_->addWidget(detailSlot_, 1);
    col->addLayout(main_, 1);

    // Spacings, widths and colours are in scaled pixels, so they are set again on every appearance
    // change. The editor may not exist yet, which is why updateContent also gives it the 260-pixel
    // cap when it makes it.
    tnOnAppearance(content, [this, col, well, tr] {
        const TnTheme& t = tnTheme();
        col->setSpacing(tnPx(10));
        main_->setSpacing(tnPx(12));
        tr->setSpacing(tnPx(8));
        well->setFixedWidth(tnPx(230));
        list_->setSpacing(tnPx(4));
        const int m = tnPx(8);
        list_->setContentsMargins(m, m, m, m);
        empty_->setFont(tnFont(12, TnWeight::regular));
        QPalette pal = empty_->palette();
        pal.setColor(QPalette::WindowText, t.dim);
        empty_->setPalette(pal);
        if (sov_)
            sov_->setMaximumHeight(tnPx(260));
    });
    return content;
}

void PayAppScreen::updateContent(const Rec& p)
{
    DB& db = DB::shared();
    title_->setSubtitle(p.s(QStringLiteral("name")) + kPayAppSubtitle);

    // The schedule-of-values editor, shown or hidden; kept while the screen lives.
    sovButton_->setText(showSOV_ ? QStringLiteral("Hide Schedule of Values") : QStringLiteral("Schedule of Values"));
    // The editor is made on its first showing and then kept: hiding it only hides the slot, so its
    // state survives a toggle.
    if (showSOV_ && !sov_) {
        sov_ = new SOVEditor(p.id, sovSlot_);
        sov_->setMaximumHeight(tnPx(260));
        sovSlot_->layout()->addWidget(sov_);
    }
    sovSlot_->setVisible(showSOV_);

    apps_ = MoneyRules::ordered(db.list(QStringLiteral("pay_app"), p.id));
    const DB::ProjectPayApps figures = db.payAppsData(p.id);
    // May come back empty, for example when the project has no applications. Every use below
    // checks for that.
    const std::optional<Rec> sel = MoneyRules::selected(apps_, Nav::shared().selectedIn(kModule), p.id);

    // The list, keyed by application id.
    QStringList ids;
    for (const Rec& a : std::as_const(apps_))
        ids.append(a.id);
    // The factory is called only for ids that have no row yet. The rows that already exist are
    // reused and brought up to date by set in the loop below.
    rows_.sync(ids, [this](const QString& id) { return new PayAppRow(id, list_->parentWidget()); });
    empty_->setVisible(apps_.isEmpty());
    QList<TnKeyList::Row> keyed;
    for (const Rec& a : std::as_const(apps_)) {
        PayAppRow* row = rows_.value(a.id);
        row->set(a, figures.byApp.value(a.id).g702.l8, sel && sel->id == a.id);
        keyed.append({a.id, row, row->name()});
    }
    keys_->setRows(keyed);
    // Marks the selected id in the list, or no row when there is no selection.
    keys_->setOpen(sel ? sel->id : QString());

    // The detail of the selected application, made again when the selection changes.
    FocusOrder::Handover keyboard;
    // The detail is dropped when the selection has gone or moved to another application. The
    // Handover notes whether the keyboard was inside it so the focus can be passed on.
    if (detail_ && (!sel || sel->id != detail_->id())) {
        detailSlot_->layout()->removeWidget(detail_);
        keyboard.drop(detail_);
        detail_ = nullptr;
    }
    if (sel && !detail_) {
        detail_ = new PayAppDetail(sel->id, detailSlot_);
        detailSlot_->layout()->addWidget(detail_);
    }
    // When detail_ is set, sel has a value: the detail was either kept because its id equals
    // sel's, or just made for sel.
    if (detail_)
        detail_->update(*sel, DB::PayAppData{figures.byApp.value(sel->id), figures.sov});
    // The keyboard goes to the detail when there is one, otherwise back to the list.
    keyboard.to({detail_, keys_});
}

// The new record takes its fields from nextApp, given the existing applications and today's date
// in ISO form. Saving it changes a "pay_app" record, which schedules a refresh; the selection set
// here makes that refresh show the new application.
void PayAppScreen::newApp(const Rec& project, const QList<Rec>& apps)
{
    DB& db = DB::shared();
    Rec r = Rec::make(QStringLiteral("pay_app"));
    r.company = db.companyID();
    r.project = project.id;
    r.f = MoneyRules::nextApp(project, apps, DateFmt::iso(TnSystem::today()));
    db.save(r);
    Nav::shared().setSelected(kModule, r.id);
}

// These test accessors answer with an empty text, an empty list, null or false when no row holds
// the id.
QString PayAppScreen::rowText(const QString& appId) const
{
    PayAppRow* r = rows_.value(appId);
    return r ? r->text() : QString();
}

QStringList PayAppScreen::rowLines(const QString& appId) const
{
    PayAppRow* r = rows_.value(appId);
    return r ? r->drawnLines() : QStringList();
}

QWidget* PayAppScreen::rowWidget(const QString& appId) const { return rows_.value(appId); }

bool PayAppScreen::rowSelected(const QString& appId) const
{
    PayAppRow* r = rows_.value(appId);
    return r && r->selected();
}
