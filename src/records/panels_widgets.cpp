// The panel base, shared pieces and the panels above the line items that only show figures:
// project summary, lien-waiver wording, compliance notice, timecard hours and unit-price progress.
#include "records/panels_widgets.h"
#include "kit/tnsystem.h"
#include "shell/nav.h"
#include "kit/tncontrols.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "records/badges.h"
#include "records/binding.h"
#include "store/db.h"
#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace Panels {

// The symbol name shared by the warning callouts of the waiver, compliance and unit-item panels,
// so all three draw the same icon.
QString warnSymbol()
{
    return QStringLiteral("exclamationmark.triangle.fill");
}

namespace {

// Puts the colour in both the WindowText and Text roles of the label's palette, along with the
// font.
void setLook(QLabel* l, const QFont& f, const QColor& c)
{
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    l->setPalette(p);
}

}  // namespace

// ------------------------------------------------------------------ base

PanelWidget::PanelWidget(const QString& recId, QWidget* parent)
    : QWidget(parent), recId_(recId), column_(new QVBoxLayout(this))
{
    // No margins of its own, so the panel lines up with the editor column; the spacing between its
    // pieces is set in start() and follows the zoom.
    column_->setContentsMargins(0, 0, 0, 0);
    // A panel is as tall as its content; extra height in the editor's column is not its own.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

// Runs from the end of each subclass constructor, because refresh() is virtual and reads the
// subclass's widgets, which must exist by then.
void PanelWidget::start()
{
    // Refresh once per turn of the event loop after the store changed, and on every change of
    // finish or zoom (which also sets the column's spacing).
    RecWatch::shared().watchAll(this, [this] { refresh(); });
    tnOnAppearance(this, [this] {
        column_->setSpacing(int(tnLen(9)));
        refresh();
    });
}

// A row that carries text shows that text; any other row shows its cents as a figure. For example,
// a row with no text and 12345 cents becomes a cents figure.
void showRows(TotalsBox* box, const TotalRows& rows)
{
    QList<TotalsBox::Row> out;
    for (const TotalRow& r : rows)
        out.append({r.label, r.text ? TotalsBox::Figure(*r.text) : TotalsBox::Figure(r.cents)});
    box->setRows(out);
}

// With no spec the notice is hidden and keeps its last text. Otherwise it is recoloured on every
// call: Stop gives red and any other tone gives orange. The text is set only when it differs.
void showNotice(Notice* n, const std::optional<NoticeSpec>& spec)
{
    if (!spec) {
        n->hide();
        return;
    }
    if (n->text() != spec->text)
        n->setText(spec->text);
    n->setColor(spec->tone == NoticeSpec::Stop ? SysColor::red() : SysColor::orange());
    n->show();
}

// ------------------------------------------------------------------ wording box

WordingBox::WordingBox(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);
    // Plain text, so a record's wording is never read as markup. Selectable, so the wording can be
    // copied.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tnOnAppearance(this, [this] { applyLook(); });
}

void WordingBox::applyLook()
{
    setLook(this, tnFont(11.5, TnWeight::regular), tnTheme().text);
    const int m = int(tnLen(10));
    setContentsMargins(m, m, m, m);
    update();
}

// The rounded well is filled first and this painter is ended before QLabel paints the text over
// it, since two painters must not be active on one widget at once.
void WordingBox::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const qreal r = tnLen(10);
    path.addRoundedRect(QRectF(rect()), r, r);
    p.fillPath(path, tnTheme().well);
    p.end();
    QLabel::paintEvent(e);
}

// ------------------------------------------------------------------ project summary

ProjectSummary::ProjectSummary(const QString& projectId, QWidget* parent)
    : PanelWidget(projectId, parent),
      box_(new TotalsBox({}, this)),
      days_(new QLabel(this)),
      hub_(new TnChromeButton(QStringLiteral("gauge.with.dots.needle.67percent"), QStringLiteral("Open in Command Hub"),
                              false, true, this))
{
    // The caption style of the platform, at its own size (it does not follow the zoom).
    days_->setFont(TnUI::baseFont(10, TnWeight::regular, TnDesign::Default));
    days_->setWordWrap(true);
    column()->addWidget(box_);
    column()->addWidget(days_);
    column()->addWidget(hub_, 0, Qt::AlignLeft);
    connect(hub_, &QPushButton::clicked, this, &ProjectSummary::openHub);
    start();
}

// Hidden while the project is missing. The days caption is shown only when projectDaysText returns
// a value.
void ProjectSummary::refresh()
{
    const auto p = DB::shared().get(recId());
    setVisible(p.has_value());
    if (!p)
        return;
    const Calc::ContractSummary c = DB::shared().contract(*p);
    showRows(box_, projectRows(c));
    const auto days = projectDaysText(c.daysAdded);
    days_->setText(days.value_or(QString()));
    days_->setVisible(days.has_value());
}

// The project is set before the module, so the hub opens already filtered to it.
void ProjectSummary::openHub()
{
    Nav::shared().setProjectID(recId());
    Nav::shared().setModule(QStringLiteral("hub"));
}

// ------------------------------------------------------------------ lien waiver

WaiverPanel::WaiverPanel(const QString& waiverId, QWidget* parent)
    : PanelWidget(waiverId, parent), notice_(new Notice(QString(), SysColor::red(), warnSymbol(), this)),
      wording_(new WordingBox(this))
{
    column()->addWidget(notice_);
    column()->addWidget(wording_);
    start();
}

void WaiverPanel::refresh()
{
    const auto w = DB::shared().get(recId());
    setVisible(w.has_value());
    if (!w)
        return;
    // The notice follows the waiver's state field. The wording box is given new text only when it
    // changed, so an unchanged refresh leaves its layout alone.
    showNotice(notice_, statutoryNotice(w->s("state")));
    const QString text = waiverWording(DB::shared(), *w, 1000);
    if (wording_->text() != text)
        wording_->setText(text);
}

// ------------------------------------------------------------------ compliance

ComplianceNotice::ComplianceNotice(const QString& recId, QWidget* parent)
    : PanelWidget(recId, parent), notice_(new Notice(QString(), SysColor::orange(), warnSymbol(), this))
{
    column()->addWidget(notice_);
    start();
}

void ComplianceNotice::refresh()
{
    const auto r = DB::shared().get(recId());
    setVisible(r.has_value());
    if (!r)
        return;
    // Milliseconds since the epoch become fractional seconds, e.g. 1500 ms gives 1.5.
    showNotice(notice_, complianceNotice(r->s("expires"), double(TnSystem::now().toMSecsSinceEpoch()) / 1000.0));
}

// ------------------------------------------------------------------ timecard

TimecardPanel::TimecardPanel(const QString& recId, QWidget* parent)
    : PanelWidget(recId, parent), box_(new TotalsBox({}, this))
{
    column()->addWidget(box_);
    start();
}

void TimecardPanel::refresh()
{
    const auto r = DB::shared().get(recId());
    setVisible(r.has_value());
    // A missing record only hides the panel; the rows are filled only when the record exists.
    if (r)
        showRows(box_, timecardRows(*r));
}

// ------------------------------------------------------------------ unit-price item

UnitItemPanel::UnitItemPanel(const QString& recId, QWidget* parent)
    : PanelWidget(recId, parent), box_(new TotalsBox({}, this)),
      notice_(new Notice(QString(), SysColor::orange(), warnSymbol(), this))
{
    column()->addWidget(box_);
    column()->addWidget(notice_);
    start();
}

void UnitItemPanel::refresh()
{
    const auto r = DB::shared().get(recId());
    setVisible(r.has_value());
    if (!r)
        return;
    // Progress comes from the bid quantity, the unit price, the installed amount the store
    // computes for this record, and the unit. Its overrun spec, when there is one, drives the
    // notice below the figures.
    const UnitProgress u = unitProgress(r->d("bidQty"), r->i("unitPrice"), DB::shared().installed(*r), r->s("unit"));
    showRows(box_, u.rows);
    showNotice(notice_, u.overrun);
}

}  // namespace Panels
