// Bid leveling and award: the bids of a package ranked by base + plugs, with an Award button per row.
#include "kit/tnabout.h"
#include "kit/tncontrols.h"
#include "kit/tnplain.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "records/badges.h"
#include "records/panels_widgets.h"
#include "shell/focusorder.h"
#include "store/db.h"
#include "store/money.h"
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace Panels {

namespace {

// Font and colour are set only when they differ from what the label already has, so a refresh that
// changes nothing makes no font or palette change.
void paintText(QLabel* l, const QFont& f, const QColor& c)
{
    if (l->font() != f)
        l->setFont(f);
    QPalette p = l->palette();
    if (p.color(QPalette::WindowText) != c) {
        p.setColor(QPalette::WindowText, c);
        l->setPalette(p);
    }
}

// Like paintText, this leaves a label whose text is unchanged untouched.
void setTextIfChanged(QLabel* l, const QString& t)
{
    if (l->text() != t)
        l->setText(t);
}

}  // namespace

// No rows are built here: refresh, run through start(), adds them to match the package's bids, and
// applyLook runs again on each appearance change.
BidLeveling::BidLeveling(const QString& pkgId, QWidget* parent)
    : PanelWidget(pkgId, parent),
      caption_(new TnCaption(QStringLiteral("Bid leveling (base + plugs for exclusions)"), this)),
      rowsBox_(new QVBoxLayout),
      spread_(tnPlain(new QLabel(this)))
{
    rowsBox_->setContentsMargins(0, 0, 0, 0);
    column()->addWidget(caption_);
    column()->addLayout(rowsBox_);
    column()->addWidget(spread_);
    tnOnAppearance(this, [this] { applyLook(); });
    start();
}

void BidLeveling::applyLook()
{
    const int m = int(tnLen(10));
    column()->setContentsMargins(m, m, m, m);
    rowsBox_->setSpacing(int(tnLen(5)));
    paintText(spread_, tnFont(11, TnWeight::regular), tnTheme().dim);
    update();
}

// Only a rounded well of radius tnLen(12), in the theme's well colour, is painted; the rows and
// labels are drawn over it.
void BidLeveling::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const qreal r = tnLen(12);
    path.addRoundedRect(QRectF(rect()), r, r);
    p.fillPath(path, tnTheme().well);
}

// The row's widgets go into rowsBox_ here, but the caller appends the Row to rows_, so the size of
// rows_ taken below is the index this row will have.
BidLeveling::Row BidLeveling::makeRow()
{
    Row row;
    row.w = new QWidget(this);
    auto* h = new QHBoxLayout(row.w);
    h->setContentsMargins(0, 0, 0, 0);
    row.rank = new QLabel(row.w);
    row.bidder = tnPlain(new QLabel(row.w));
    row.pill = new StatusPill(QStringLiteral("awarded"), row.w);
    row.total = new QLabel(row.w);
    row.diff = new QLabel(row.w);
    row.award = new TnChromeButton(QStringLiteral("Award"), false, true, row.w);
    h->addWidget(row.rank);
    h->addWidget(row.bidder);
    h->addWidget(row.pill);
    h->addStretch(1);
    h->addWidget(row.total);
    h->addWidget(row.diff);
    h->addWidget(row.award);
    rowsBox_->addWidget(row.w);
    // The row's bid is looked up when the button is pressed: the row knows only its bid's id.
    const int index = int(rows_.size());
    // The index check catches a row dropped since; an empty bidId is a row whose bid record is
    // gone.
    connect(row.award, &QPushButton::clicked, this, [this, index] {
        if (index >= rows_.size() || rows_[index].bidId.isEmpty())
            return;
        // award leaves `refused` empty both on success and when it declines without a message, so
        // only a refusal with a reason raises the alert.
        QString refused;
        award(DB::shared(), recId(), rows_[index].bidId, &refused);
        if (!refused.isEmpty())
            TnAlert::show(QStringLiteral("Bid not awarded"), refused, TnAlert::Holds::onlyNow);
    });
    return row;
}

void BidLeveling::refresh()
{
    const bool present = DB::shared().find(recId()) != nullptr;
    setVisible(present);
    if (!present)
        return;
    const Leveling lv = leveling(DB::shared(), recId());
    while (rows_.size() < lv.rows.size())
        rows_.append(makeRow());
    // Each dropped row's widget is handed to the Handover; only when it reports due does the
    // keyboard move to the award buttons still shown, placed by FocusOrder::around at the end of
    // that list.
    FocusOrder::Handover keyboard;
    while (rows_.size() > lv.rows.size())
        keyboard.drop(rows_.takeLast().w);
    if (keyboard.due()) {
        // An award button of a bid deleted: the last bid's takes the keyboard.
        QList<QWidget*> left;
        for (const Row& r : std::as_const(rows_))
            left.append(r.award);
        keyboard.to(FocusOrder::around(left, left.size()));
    }
    const TnTheme& t = tnTheme();
    for (int i = 0; i < lv.rows.size(); ++i) {
        const BidRow& b = lv.rows[i];
        Row& row = rows_[i];
        // Rank 1 is the lowest total, drawn green and bold.
        const bool first = i == 0;
        // A row whose bid record is missing gets an empty bidId, so its Award button does nothing.
        row.bidId = b.found ? b.bidId : QString();
        setTextIfChanged(row.rank, QString::number(b.rank) + QLatin1Char('.'));
        paintText(row.rank, tnMono(12, TnWeight::bold), first ? SysColor::green() : t.dim);
        // A label is as wide as its text: a bidder's name is cut to what a row can hold.
        setTextIfChanged(row.bidder, tnShortened(b.bidder, 200));
        paintText(row.bidder, tnFont(12.5, first ? TnWeight::bold : TnWeight::regular), t.text);
        row.pill->setVisible(b.awarded);
        setTextIfChanged(row.total, Money::fmt(b.total, true));
        paintText(row.total, tnMono(12, TnWeight::bold), first ? SysColor::green() : t.text);
        // The first row has no diff, so its diff label is hidden.
        row.diff->setVisible(b.diff.has_value());
        if (b.diff)
            setTextIfChanged(row.diff, diffText(*b.diff));
        paintText(row.diff, tnMono(10.5, TnWeight::medium), t.dim);
    }
    spread_->setVisible(lv.spread.has_value());
    if (lv.spread)
        setTextIfChanged(spread_, spreadText(*lv.spread));
}

}  // namespace Panels
