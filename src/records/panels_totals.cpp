// The totals and actions below the line items: estimates (proposal and budget), assemblies,
// change orders (status buttons), invoices and purchase orders.
#include "shell/nav.h"
#include "kit/tnaccess.h"
#include "kit/tnplain.h"
#include "kit/tnabout.h"
#include "kit/tncontrols.h"
#include "kit/tnui.h"
#include "records/badges.h"
#include "records/costatus.h"
#include "store/fmt.h"
#include "records/panels_widgets.h"
#include "store/db.h"
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace Panels {

TotalsPanel::TotalsPanel(const QString& moduleId, const QString& recId, QWidget* parent)
    : PanelWidget(recId, parent), moduleId_(moduleId), box_(new TotalsBox({}, this))
{
    column()->addWidget(box_);
    if (moduleId_ == QLatin1String("estimates")) {
        auto* row = new QWidget(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        // Made in the order they stand, which is the order Tab takes them in.
        proposal_ = new TnChromeButton(QStringLiteral("doc.richtext.fill"), QStringLiteral("Proposal PDF"), true, false, row);
        h->addWidget(proposal_);
        print_ = proposalPrintButton(recId, row);
        if (print_)
            h->addWidget(print_);
        budget_ = new TnChromeButton(QStringLiteral("arrow.right.doc.on.clipboard"),
                                     QStringLiteral("Use as Project Budget"), false, false, row);
        budget_->setToolTip(QStringLiteral("Replaces the project budget and schedule of values with this estimate and "
                                           "sets the contract amount"));
        h->addWidget(budget_);
        h->addStretch(1);
        column()->addWidget(row);
        connect(proposal_, &QPushButton::clicked, this, [this] { saveProposal(this->recId()); });
        connect(budget_, &QPushButton::clicked, this, &TotalsPanel::useAsBudget);
    } else if (moduleId_ == QLatin1String("cos")) {
        auto* row = new QWidget(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        for (const QString& word : coStates()) {
            auto* b = new TnChromeButton(capitalizedIfLower(word), false, true, row);
            // Checked is the order's status (lit as the prominent one), for a screen reader too:
            // the one chosen of the row.
            b->setCheckable(true);
            TnAccess::readAsOneOfRow(b);
            h->addWidget(b);
            statusButtons_.append(b);
            connect(b, &QPushButton::clicked, this, [this, word] {
                // Out of Approved with billed amounts on its line asks first, in a loop of its own
                // in which this panel can go.
                const QPointer<TotalsPanel> self(this);
                const QString id = this->recId();
                if (COStatus::mayChange(this, id, word))
                    setCOStatus(DB::shared(), id, word);
                // A click on the status it has already, or a refused one, must not leave the
                // buttons showing another.
                if (self)
                    refresh();
            });
        }
        h->addStretch(1);
        column()->addWidget(row);
        caption_ = tnPlain(new QLabel(this));
        caption_->setWordWrap(true);
        column()->addWidget(caption_);
        tnOnAppearance(caption_, [this] {
            caption_->setFont(tnFont(11, TnWeight::regular));
            QPalette p = caption_->palette();
            p.setColor(QPalette::WindowText, tnTheme().dim);
            caption_->setPalette(p);
        });
    }
    start();
}

void TotalsPanel::refresh()
{
    const auto r = DB::shared().get(recId());
    setVisible(r.has_value());
    if (!r)
        return;
    showRows(box_, totalsRows(DB::shared(), moduleId_, *r));
    if (print_)
        retitlePrintButton(print_, proposalTitle(*r));
    if (moduleId_ == QLatin1String("cos")) {
        const QString status = r->s("status");
        for (int i = 0; i < statusButtons_.size(); ++i)
        {
            statusButtons_[i]->setProminent(coStates()[i] == status);
            statusButtons_[i]->setChecked(coStates()[i] == status);
        }
        const QString text = coCaption(r->s("kind"));
        if (caption_->text() != text)
            caption_->setText(text);
    }
}

void TotalsPanel::useAsBudget()
{
    bool kept = false;
    QString refused;
    const auto project = Panels::useAsBudget(DB::shared(), recId(), &kept, &refused);
    if (!refused.isEmpty())
        TnAlert::show(QStringLiteral("Budget not replaced"), refused, TnAlert::Holds::onlyNow);
    if (!project)
        return;
    if (kept)
        TnAlert::show(QStringLiteral("Schedule of values kept"), scheduleKeptText());
    Nav::shared().setProjectID(*project);
    Nav::shared().setModule(QStringLiteral("budget"));
}

}  // namespace Panels
