// Document totals, numbering, quantities installed and cost-code lookups.
#include "db.h"
#include "money.h"

#include <algorithm>

namespace {

// Collects quantity and a per-unit amount from each child line of one kind under one parent; the
// unit field differs by document, "unitPrice" for invoices and "unitCost" for purchase orders and
// estimates.
QList<Calc::Line> pricedLines(const DB& db, const QString& kind, const QString& parent, const QString& unitKey)
{
    QList<Calc::Line> lines;
    for (const Rec* l : db.listRefs(kind, std::nullopt, parent))
        lines.append({l->d(QStringLiteral("qty")), l->i(unitKey)});
    return lines;
}

}  // namespace

// Passes the raw line amounts and the change order's markup to Calc::coTotals, which works out the
// marked-up total.
Calc::COTotals DB::coTotals(const Rec& co) const
{
    QList<qint64> amounts;
    for (const Rec* l : listRefs(QStringLiteral("co_line"), std::nullopt, co.id))
        amounts.append(l->i(QStringLiteral("amount")));
    return Calc::coTotals(amounts, co.d(QStringLiteral("markup")));
}

Calc::InvoiceTotals DB::invoiceTotals(const Rec& invoice) const
{
    return Calc::invoiceTotals(pricedLines(*this, QStringLiteral("inv_line"), invoice.id, QStringLiteral("unitPrice")),
                               invoice.d(QStringLiteral("tax")), invoice.d(QStringLiteral("ret")));
}

qint64 DB::poTotal(const Rec& po) const
{
    return Calc::linesTotal(pricedLines(*this, QStringLiteral("po_line"), po.id, QStringLiteral("unitCost")));
}

Calc::EstimateTotals DB::estimateTotals(const Rec& estimate) const
{
    return Calc::estimateTotals(pricedLines(*this, QStringLiteral("est_line"), estimate.id, QStringLiteral("unitCost")),
                                estimate.d(QStringLiteral("markup")), estimate.d(QStringLiteral("tax")));
}

// One above the highest number among records of this kind in the project, so gaps are not reused:
// numbers 1, 2 and 5 give 6, and no records give 1.
qint64 DB::nextNumber(const QString& kind, const QString& project) const
{
    qint64 top = 0;
    for (const Rec* r : listRefs(kind, project))
        top = std::max(top, r->i(QStringLiteral("number")));
    return Cents::add(top, 1);
}

// Scans every quantity log of the item's project and adds those naming this item; none gives 0.
double DB::installed(const Rec& unitItem) const
{
    double sum = 0;
    for (const Rec* q : listRefs(QStringLiteral("qty_log"), unitItem.project))
        if (q->s(QStringLiteral("item")) == unitItem.id)
            sum += q->d(QStringLiteral("qty"));
    return sum;
}

// Linear search of the company's cost codes by code text; the id of the first match, or an empty
// string when no code matches.
QString DB::code(const QString& codeText) const
{
    for (const Rec& c : costCodes())
        if (c.s(QStringLiteral("code")) == codeText)
            return c.id;
    return {};
}

// Built once and returned by reference; createCompany makes one cost_code record from each pair,
// code first and name second.
const QList<QPair<QString, QString>>& DB::defaultCostCodes()
{
    static const QList<QPair<QString, QString>> codes{
        {QStringLiteral("01-000"), QStringLiteral("General Requirements")},
        {QStringLiteral("01-500"), QStringLiteral("Temporary Facilities")},
        {QStringLiteral("02-000"), QStringLiteral("Existing Conditions / Demolition")},
        {QStringLiteral("03-000"), QStringLiteral("Concrete")},
        {QStringLiteral("04-000"), QStringLiteral("Masonry")},
        {QStringLiteral("05-000"), QStringLiteral("Metals")},
        {QStringLiteral("06-000"), QStringLiteral("Wood, Plastics & Composites")},
        {QStringLiteral("07-000"), QStringLiteral("Thermal & Moisture Protection")},
        {QStringLiteral("08-000"), QStringLiteral("Openings (Doors & Windows)")},
        {QStringLiteral("09-000"), QStringLiteral("Finishes")},
        {QStringLiteral("10-000"), QStringLiteral("Specialties")},
        {QStringLiteral("11-000"), QStringLiteral("Equipment")},
        {QStringLiteral("12-000"), QStringLiteral("Furnishings")},
        {QStringLiteral("21-000"), QStringLiteral("Fire Suppression")},
        {QStringLiteral("22-000"), QStringLiteral("Plumbing")},
        {QStringLiteral("23-000"), QStringLiteral("HVAC")},
        {QStringLiteral("26-000"), QStringLiteral("Electrical")},
        {QStringLiteral("27-000"), QStringLiteral("Communications")},
        {QStringLiteral("31-000"), QStringLiteral("Earthwork")},
        {QStringLiteral("32-000"), QStringLiteral("Exterior Improvements / Paving")},
        {QStringLiteral("33-000"), QStringLiteral("Utilities")},
        {QStringLiteral("34-000"), QStringLiteral("Transportation / Roadway")},
    };
    return codes;
}
