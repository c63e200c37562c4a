/*
 * Builds the detail panel of one pay application and keeps it current: a header of record-bound
 * fields, a lock notice, the G703 grid, the G702 summary and the action buttons. The constructor
 * lays these out once for a fixed id. update() then takes the stored record and the figures of
 * each refresh into pa_ and data_, which the button handlers read later. Grid amounts go through
 * lineBinding; its reads come from a cache of pay lines that is rebuilt after any pay_line change,
 * and its writes reload the record before DB::setPayLine. Print jobs capture only the id and build
 * the HTML afresh through freshHTML when run.
 */
#include "payappdetail.h"
#include "kit/tnwidgets.h"
#include "money/g702panel.h"
#include "money/g703grid.h"
#include "money/moneyrules.h"
#include "kit/tncontrols.h"
#include "kit/tnui.h"
#include "output/pdfout.h"
#include "output/printbutton.h"
#include "output/printcenter.h"
#include "records/badges.h"
#include "records/inputs.h"
#include "shell/nav.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Field keys of a pay line; lineBinding compares the grid's key against kThis, so any other key
// means stored.
const QString kThis = QStringLiteral("thisPeriod");
const QString kStored = QStringLiteral("stored");

QList<ChoiceOption> statusOptions()
{
    return {{QStringLiteral("draft"), QStringLiteral("Draft")},
            {QStringLiteral("submitted"), QStringLiteral("Submitted")},
            {QStringLiteral("approved"), QStringLiteral("Approved")},
            {QStringLiteral("paid"), QStringLiteral("Paid")}};
}
}  // namespace

PayAppDetail::PayAppDetail(const QString& payAppId, QWidget* parent) : TnPanel(18, 12, parent), id_(payAppId)
{
    // Header: number, status, period, the two retainage percentages.
    auto* header = new QHBoxLayout;
    heading_ = new QLabel(this);
    heading_->setTextFormat(Qt::PlainText);
    header->addWidget(heading_);
    auto* status = new ThemedChoice(recBinding(id_, QStringLiteral("status")), statusOptions(), this);
    status_ = status;
    header->addWidget(status_);
    header->addWidget(new TnCaption(QStringLiteral("Period to"), this));
    period_ = new ThemedDate(recBinding(id_, QStringLiteral("periodTo")), this);
    header->addWidget(period_);
    header->addWidget(new TnCaption(QStringLiteral("Ret. work %"), this));
    // Header fields bind straight to the record's fields and refresh themselves; the pointers are
    // kept as QWidget for applyLook, update() and the tests.
    auto* retWork = new NumberField(recBinding(id_, QStringLiteral("retWork")), false, QString(), this);
    retWork->setPercent(true);
    retWork_ = retWork;
    header->addWidget(retWork_);
    header->addWidget(new TnCaption(QStringLiteral("Ret. stored %"), this));
    auto* retMat = new NumberField(recBinding(id_, QStringLiteral("retMat")), false, QString(), this);
    retMat->setPercent(true);
    retMat_ = retMat;
    header->addWidget(retMat_);
    tnNameInput(status_, QStringLiteral("Status"));
    tnNameInput(period_, QStringLiteral("Period to"));
    tnNameInput(retWork_, QStringLiteral("Ret. work %"));
    tnNameInput(retMat_, QStringLiteral("Ret. stored %"));
    retWork->setLeastWidth(56);
    retMat->setLeastWidth(56);
    header->addStretch(1);
    body()->addLayout(header);

    // The notice starts hidden; update() shows it only while the application is locked.
    notice_ = new Notice(QString(), tnTheme().accent, QStringLiteral("lock.fill"), this);
    notice_->hide();
    body()->addWidget(notice_);

    // The grid reaches each amount through lineBinding, so reading and writing pay lines stays in
    // this class.
    grid_ = new G703Grid([this](const QString& sov, const QString& key) { return lineBinding(sov, key); }, this);
    body()->addWidget(grid_, 1);

    // Footer: the G702 summary and the actions.
    auto* footer = new QHBoxLayout;
    g702_ = new G702Panel(this);
    footer->addWidget(g702_, 0, Qt::AlignTop);
    auto* actions = new QVBoxLayout;
    pdf_ = new TnChromeButton(QStringLiteral("doc.richtext.fill"), QStringLiteral("G702 / G703 PDF"), true, false, this);
    // The PDF is built from pa_ and data_ of the last update(), so it matches what is drawn.
    connect(pdf_, &QPushButton::clicked, this, [this] { PDFOut::saveHTML(payHTML(pa_, data_), pdfName(pa_)); });
    actions->addWidget(pdf_, 0, Qt::AlignLeft);
    // The print callbacks capture a copy of the id, not this, and build the HTML from the stored
    // record when invoked.
    const QString id = id_;
    auto* print = new PrintButton(QString(), false, false, [id]() -> std::optional<PrintSource> {
        if (auto html = freshHTML(id))
            return PrintSource::fromHtml(*html);
        return std::nullopt;
    }, this);
    print_ = print;
    actions->addWidget(print_, 0, Qt::AlignLeft);
    fill_ = new TnChromeButton(QStringLiteral("wand.and.stars"), QStringLiteral("Fill This Period to 100%"), false,
                               false, this);
    fill_->setToolTip(QStringLiteral("Bills every line's remaining balance this period (final application)"));
    // Fill and the waivers act on data_, the figures of the refresh shown when the button was
    // pressed.
    connect(fill_, &QPushButton::clicked, this, [this] { billBalanceOfThisPeriod(data_); });
    actions->addWidget(fill_, 0, Qt::AlignLeft);
    conditional_ = new TnChromeButton(QStringLiteral("signature"), QStringLiteral("Conditional Lien Waiver"), false,
                                      false, this);
    connect(conditional_, &QPushButton::clicked, this,
            [this] { waiver(data_.calc.g702.l8, QStringLiteral("conditional_progress")); });
    actions->addWidget(conditional_, 0, Qt::AlignLeft);
    unconditional_ = new TnChromeButton(QStringLiteral("signature"), QStringLiteral("Unconditional (after paid)"),
                                        false, false, this);
    connect(unconditional_, &QPushButton::clicked, this,
            [this] { waiver(data_.calc.g702.l8, MoneyRules::unconditionalKind(data_.calc.g702)); });
    actions->addWidget(unconditional_, 0, Qt::AlignLeft);
    note_ = new QLabel(QStringLiteral("Previous = work billed on earlier applications. Retainage on work uses "
                                      "previous + this period; on stored materials uses stored."),
                       this);
    note_->setWordWrap(true);
    actions->addWidget(note_, 0, Qt::AlignLeft);
    actions->addStretch(1);
    footer->addLayout(actions);
    footer->addStretch(1);
    body()->addLayout(footer);

    // Printable starts with an empty title; the first update() gives it the real one once the
    // record is known.
    printable_ = new Printable(this, 2, PrintJob{QString(), [id]() -> std::optional<PrintSource> {
                                   if (auto html = freshHTML(id))
                                       return PrintSource::fromHtml(*html);
                                   return std::nullopt;
                               }});

    // The pay lines this application's fields read are looked up again after any pay-line write.
    connect(&DB::shared(), &DB::changed, this, [this](const RecChange& c) {
        // Only a flag is set here; the cache is rebuilt on the next read, so a run of writes costs
        // one lookup.
        if (c.touches(QStringLiteral("pay_line")))
            linesStale_ = true;
    });
    tnOnAppearance(this, [this] { applyLook(); });
}

void PayAppDetail::applyLook()
{
    const TnTheme& t = tnTheme();
    body()->setSpacing(tnPx(8));
    heading_->setFont(tnFont(17, TnWeight::heavy));
    QPalette pal = heading_->palette();
    pal.setColor(QPalette::WindowText, t.text);
    heading_->setPalette(pal);
    // applyLook depends on the constructor's layout order: body item 0 is the header row, the last
    // body item is the footer, and footer item 1 is the action column; reordering the layout
    // breaks these casts.
    static_cast<QHBoxLayout*>(body()->itemAt(0)->layout())->setSpacing(tnPx(10));
    status_->setFixedWidth(tnPx(130));
    period_->setFixedWidth(tnPx(170));
    notice_->setColor(t.accent);
    auto* footer = static_cast<QHBoxLayout*>(body()->itemAt(body()->count() - 1)->layout());
    footer->setSpacing(tnPx(12));
    footer->itemAt(1)->layout()->setSpacing(tnPx(8));
    note_->setFont(tnFont(10.5, TnWeight::regular));
    note_->setFixedWidth(tnPx(240));
    QPalette dim = note_->palette();
    dim.setColor(QPalette::WindowText, t.dim);
    note_->setPalette(dim);
}

QString PayAppDetail::pdfName(const Rec& pa)
{
    return QStringLiteral("Pay App ") + pa.s(QStringLiteral("number")) + QLatin1Char(' ') + DB::shared().label(pa.project);
}

QString PayAppDetail::printTitle(const Rec& pa) { return pdfName(pa) + QStringLiteral(" — G702 / G703"); }

std::optional<QString> PayAppDetail::freshHTML(const QString& payAppId)
{
    DB& db = DB::shared();
    const std::optional<Rec> pa = db.get(payAppId);
    // An id that is gone, or that now names another kind of record, gives no source, so the print
    // job has nothing to print.
    if (!pa || pa->kind != QLatin1String("pay_app"))
        return std::nullopt;
    // The figures are computed afresh from the database, not taken from any panel's data_.
    return payHTML(*pa, db.payAppData(*pa, 0));
}

void PayAppDetail::update(const Rec& pa, const DB::PayAppData& data)
{
    // An empty pa_.id means the first update, which must set the print title too; after that only
    // a new number or project renames the jobs.
    const bool titleChanged = pa.s(QStringLiteral("number")) != pa_.s(QStringLiteral("number")) ||
                              pa.project != pa_.project || pa_.id.isEmpty();
    pa_ = pa;
    data_ = data;
    const QString status = pa.s(QStringLiteral("status"));
    locked_ = MoneyRules::locked(status);

    const QString heading = QStringLiteral("Application #") + pa.s(QStringLiteral("number"));
    // Text is set only when it differs, so a refresh that changes nothing leaves the heading
    // untouched.
    if (heading_->text() != heading)
        heading_->setText(heading);
    retWork_->setEnabled(!locked_);
    retMat_->setEnabled(!locked_);
    fill_->setEnabled(!locked_);
    // Only the percentages and the fill action are disabled; status and period stay enabled, so
    // the status can be set back to Draft as the notice says.
    if (locked_) {
        const QString text = QStringLiteral("This application is ") + status +
                             QStringLiteral(" and locked. Set it back to Draft to change amounts.");
        if (notice_->text() != text)
            notice_->setText(text);
    }
    notice_->setVisible(locked_);

    // The lock flag is passed on so the grid's amounts follow it.
    grid_->update(data.sov, data.calc, locked_);
    g702_->set(data.calc.g702);

    if (titleChanged) {
        const QString title = printTitle(pa);
        static_cast<PrintButton*>(print_)->setTitle(title);
        const QString id = id_;
        printable_->setJob(title, [id]() -> std::optional<PrintSource> {
            if (auto html = freshHTML(id))
                return PrintSource::fromHtml(*html);
            return std::nullopt;
        });
    }
}

const QHash<QString, QPair<QString, QString>>& PayAppDetail::lines()
{
    if (linesStale_) {
        lines_.clear();
        // The first pay line for each sov id wins and later duplicates are ignored, so reads match
        // one line per schedule entry.
        for (const Rec* l : DB::shared().listRefs(QStringLiteral("pay_line"), std::nullopt, id_)) {
            const QString sov = l->s(QStringLiteral("sov"));
            if (!lines_.contains(sov))
                lines_.insert(sov, {l->s(kThis), l->s(kStored)});
        }
        linesStale_ = false;
    }
    return lines_;
}

qint64 PayAppDetail::wholeCents(const QString& text)
{
    qsizetype i = 0;
    // Example: "+12" gives 12, "-5" gives -5, "0012" gives 12; "", "-", "1.5" and " 3" all give 0.
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-')))
        i = 1;
    if (i == text.size())
        return 0;
    for (qsizetype k = i; k < text.size(); ++k)
        if (text[k] < QLatin1Char('0') || text[k] > QLatin1Char('9'))
            return 0;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);  // takes the sign, refuses what is beyond 64 bits
    return ok ? v : 0;
}

TextBinding PayAppDetail::lineBinding(const QString& sovId, const QString& key)
{
    return TextBinding::of(
        [this, sovId, key] {
            const auto it = lines().constFind(sovId);
            if (it == lines().constEnd())
                return QString();
            return key == kThis ? it->first : it->second;
        },
        [this, sovId, key](const QString& text) {
            DB& db = DB::shared();
            const std::optional<Rec> pa = db.get(id_);  // the application as stored now
            if (!pa)
                return;
            // Text that is not whole cents becomes 0, and that 0 is written like any other amount.
            const qint64 v = wholeCents(text);
            // Only the edited field carries a value; the other goes as nullopt, so DB::setPayLine
            // writes that one field.
            if (key == kThis)
                db.setPayLine(*pa, sovId, v, std::nullopt);
            else
                db.setPayLine(*pa, sovId, std::nullopt, v);
        });
}

void PayAppDetail::billBalanceOfThisPeriod(const DB::PayAppData& data)
{
    DB& db = DB::shared();
    const std::optional<Rec> pa = db.get(id_);
    if (!pa)
        return;
    // Amounts are paired with sov lines by index, up to the shorter of the two lists, and written
    // in a single setPayLines call.
    const QList<qint64> amounts = MoneyRules::fillAmounts(data.calc);
    QList<QPair<QString, qint64>> writes;
    for (qsizetype i = 0; i < data.sov.size() && i < amounts.size(); ++i)
        writes.append({data.sov[i].id, amounts[i]});
    db.setPayLines(*pa, writes);
}

void PayAppDetail::waiver(qint64 amount, const QString& kind)
{
    DB& db = DB::shared();
    // The record is reloaded, so the waiver carries the stored number and period rather than those
    // of the last refresh.
    const std::optional<Rec> pa = db.get(id_);
    if (!pa)
        return;
    const std::optional<Rec> project = db.get(pa->project);
    // Without a project the customer stays empty; otherwise the project's client field is turned
    // into a label.
    const QString customer = project ? db.label(project->s(QStringLiteral("client"))) : QString();
    Rec w = Rec::make(QStringLiteral("waiver"));
    w.company = db.companyID();
    w.project = pa->project;
    w.f = MoneyRules::waiverFields(*pa, project, db.company(), customer, kind, amount);
    // The waiver is saved as a draft, then selected and opened in the waivers module.
    db.save(w);
    Nav::shared().setSelected(QStringLiteral("waivers"), w.id);
    Nav::shared().setModule(QStringLiteral("waivers"));
}
