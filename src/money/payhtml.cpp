// The printout of one pay application: header, period and owner, the G702 summary table, the G703
// continuation sheet with its TOTAL row, the signature line and the closing note.
#include "money/moneyrules.h"
#include "money/payappdetail.h"
#include "output/pdfout.h"
#include "store/money.h"
#include "store/fmt.h"

namespace {
// Every amount on the printout goes through the same call with the flag set.
QString payMoney(qint64 v) { return Money::fmt(v, true); }
}  // namespace

// Only lays the figures out: every amount comes from the already-computed data, and nothing is
// calculated here.
QString PayAppDetail::payHTML(const Rec& pa, const DB::PayAppData& data)
{
    DB& db = DB::shared();
    const std::optional<Rec> project = db.get(pa.project);
    // With the project missing from the store, the owner prints as empty text.
    const QString owner = project ? db.label(project->s(QStringLiteral("client"))) : QString();
    const Calc::G702& g = data.calc.g702;

    QString html = PDFOut::header(QStringLiteral("Application for Payment #") + pa.s(QStringLiteral("number")), project);
    html += QStringLiteral("<p>Period to: ") + DateFmt::show(pa.s(QStringLiteral("periodTo"))) +
            QStringLiteral(" &nbsp; · &nbsp; Owner: ") + PDFOut::esc(owner) +
            QStringLiteral("</p><h3>G702 — Summary</h3>");

    // The eleven summary lines in form order. The 5a and 5b labels show the retainage percents
    // stored on the application itself.
    const QList<QStringList> summary = {
        {QStringLiteral("1. Original contract sum"), payMoney(g.l1)},
        {QStringLiteral("2. Net change by change orders"), payMoney(g.l2)},
        {QStringLiteral("3. Contract sum to date"), payMoney(g.l3)},
        {QStringLiteral("4. Total completed & stored to date"), payMoney(g.l4)},
        {QStringLiteral("5a. Retainage — ") + Fmt::percentLabel(pa.s(QStringLiteral("retWork"))) + QStringLiteral(" of completed work"),
         payMoney(g.l5a)},
        {QStringLiteral("5b. Retainage — ") + Fmt::percentLabel(pa.s(QStringLiteral("retMat"))) + QStringLiteral(" of stored material"),
         payMoney(g.l5b)},
        {QStringLiteral("5. Total retainage"), payMoney(g.l5)},
        {QStringLiteral("6. Total earned less retainage"), payMoney(g.l6)},
        {QStringLiteral("7. Less previous certificates for payment"), payMoney(g.l7)},
        {QStringLiteral("8. CURRENT PAYMENT DUE"), payMoney(g.l8)},
        {QStringLiteral("9. Balance to finish, including retainage"), payMoney(g.l9)}};
    html += PDFOut::table({QStringLiteral("Line"), QStringLiteral("Amount")}, summary, {1});

    html += QStringLiteral("<h3>G703 — Continuation sheet</h3>");
    QList<QStringList> rows;
    rows.reserve(data.sov.size() + 1);
    // Calc row i belongs to schedule line i. The loop stops at the shorter of the two lists, so a
    // length mismatch never reads past either one.
    for (qsizetype i = 0; i < data.sov.size() && i < data.calc.rows.size(); ++i) {
        const Rec& s = data.sov[i];
        const Calc::PayRow& r = data.calc.rows[i];
        rows.append({s.s(QStringLiteral("item")), s.s(QStringLiteral("description")), payMoney(r.line.scheduled),
                     payMoney(r.line.previous), payMoney(r.line.thisPeriod), payMoney(r.line.stored), payMoney(r.completed),
                     MoneyRules::pct(r.pct), payMoney(r.balance), payMoney(Cents::add(r.retWork, r.retMat))});
    }
    const Calc::PayTotals& t = data.calc.totals;
    // The TOTAL row leaves the item and the percent cells empty and takes its figures from the
    // calc totals.
    rows.append({QString(), QStringLiteral("TOTAL"), payMoney(t.scheduled), payMoney(t.previous), payMoney(t.thisPeriod),
                 payMoney(t.stored), payMoney(t.completed), QString(), payMoney(t.balance),
                 payMoney(Cents::add(t.retWork, t.retMat))});
    // Ten headings for the ten cells built in each row above; the two must stay in the same order.
    html += PDFOut::table({QStringLiteral("Item"), QStringLiteral("Description"), QStringLiteral("Scheduled"),
                           QStringLiteral("Previous"), QStringLiteral("This period"), QStringLiteral("Stored"),
                           QStringLiteral("Completed"), QStringLiteral("%"), QStringLiteral("Balance"),
                           QStringLiteral("Retain.")},
                          rows, {2, 3, 4, 5, 6, 7, 8, 9}, 6.5);

    // Blank rules for hand signatures and dates.
    html += QStringLiteral("<p><br>Contractor: ____________________ &nbsp; Date: ________ &nbsp;&nbsp;&nbsp; "
                           "Architect / Owner certification: ____________________ &nbsp; Date: ________</p>");
    // A fixed closing note in small grey type, the same on every printout.
    html += QStringLiteral("<p style='font-size:8pt;color:#666'>AIA-style form produced by ") +
            QStringLiteral("KOVA Quarrow Zuz") +
            QStringLiteral(". Not an official AIA document; AIA, G702 and G703 are trademarks of The American "
                           "Institute of Architects.</p>");
    return html;
}
