// The texts, rows and figures of the module panels, and the store actions of their buttons.
#include "records/panels_logic.h"
#include "output/imagefile.h"
#include "store/fmt.h"
#include "store/amountbounds.h"
#include "store/db.h"
#include "store/money.h"
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace Panels {

namespace {

// Plain decimal text, with no grouping and no sign added.
const QString warnNumber(qint64 n) { return QString::number(n); }

// round(v × 10) / 10, halves away from zero; 0 for what is not finite.
double round1(double v)
{
    // For example 66.6667 becomes 666.667, rounds to 667 and gives 66.7; an overflow to infinity
    // or a NaN gives 0.
    const double r = std::round(v * 10.0) / 10.0;
    return std::isfinite(r) ? r : 0.0;
}

}  // namespace

// ---------------------------------------------------------------- project summary

TotalRows projectRows(const Calc::ContractSummary& c)
{
    return {{"Original contract", c.original, {}},
            {"Approved changes", c.approved, {}},
            {"Pending changes", c.pending, {}},
            {"Revised contract", c.revised, {}}};
}

std::optional<QString> projectDaysText(qint64 daysAdded)
{
    // Only exactly zero hides the line; a negative sum is still shown.
    if (daysAdded == 0)
        return std::nullopt;
    return QStringLiteral("Schedule days added by approved change orders: ") + QString::number(daysAdded);
}

// ---------------------------------------------------------------- lien waiver

std::optional<NoticeSpec> statutoryNotice(const QString& state)
{
    // Upper-cased first, then trimmed of spaces and tabs only, so " ca\t" becomes "CA" while other
    // whitespace stays and the code fails to match.
    QString code = state.toUpper();
    qsizetype a = 0, b = code.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (a < b && blank(code[a]))
        ++a;
    while (b > a && blank(code[b - 1]))
        --b;
    code = code.mid(a, b - a);
    if (!Calc::statutoryWaiverStates().contains(code))
        return std::nullopt;
    return NoticeSpec{code + QStringLiteral(" requires a statutory lien-waiver form. Use the official state wording; "
                                            "this generic form may not be valid there."),
                      NoticeSpec::Stop};
}

// ---------------------------------------------------------------- compliance

std::optional<NoticeSpec> complianceNotice(const QString& expires, double now)
{
    // Only the first ten characters are parsed, so a date followed by a time still reads; an empty
    // or unparseable text leaves `when` empty, and Calc::complianceStatus judges the certificate
    // with no date against a 30-day window.
    std::optional<double> when;
    if (!expires.isEmpty())
        if (const auto day = DateFmt::parseIso(expires.left(10)))
            when = DateFmt::startOf(*day);
    const Calc::Compliance c = Calc::complianceStatus(when, now, 30);
    // The days are negated, so a status with days of -3 reads "Expired 3 day(s) ago".
    if (c.status == QLatin1String("expired"))
        return NoticeSpec{QStringLiteral("Expired ") + warnNumber(-c.days) +
                              QStringLiteral(" day(s) ago. Don't let this sub on site or pay until a current "
                                             "certificate is on file."),
                          NoticeSpec::Stop};
    if (c.status == QLatin1String("expiring"))
        return NoticeSpec{QStringLiteral("Expires in ") + warnNumber(c.days) +
                              QStringLiteral(" day(s). Request a renewed certificate now."),
                          NoticeSpec::Attention};
    // Any status other than "expired" or "expiring" gives no notice.
    return std::nullopt;
}

// ---------------------------------------------------------------- timecard

Shift shift(const QString& in, const QString& out, qint64 breakMin, qint64 rateCents)
{
    Shift s;
    // Non-finite hours from Calc::shiftHours are turned into 0, so the cost and the "0.00 h" text
    // stay numbers.
    s.hours = Calc::shiftHours(in, out, breakMin);
    if (!std::isfinite(s.hours))
        s.hours = 0;
    s.cost = Calc::lineAmount(s.hours, rateCents);
    return s;
}

QString hoursText(double hours)
{
    // Two decimals, so 7.5 reads "7.50 h".
    return QString::asprintf("%.2f h", hours);
}

TotalRows timecardRows(const Rec& card)
{
    const Shift s = shift(card.s("in"), card.s("out"), card.i("break"), card.i("rate"));
    // The hours row carries ready text in place of an amount; its cents of 0 are not shown.
    return {{"Hours", 0, hoursText(s.hours)}, {"Labor cost", s.cost, {}}};
}

// ---------------------------------------------------------------- unit-price item

UnitProgress unitProgress(double bidQty, qint64 unitPrice, double installed, const QString& unit)
{
    UnitProgress u;
    u.bidAmount = Calc::lineAmount(bidQty, unitPrice);
    u.earned = Calc::lineAmount(installed, unitPrice);
    // A bid quantity of 0 gives 0 percent instead of dividing by zero; 200 installed of 300 bid
    // gives 66.666… and rounds to 66.7.
    u.percent = bidQty == 0 ? 0.0 : round1(installed / bidQty * 100.0);
    const QString label = QStringLiteral("Earned to date (") + Fmt::qty(installed) + QLatin1Char(' ') + unit +
                          QStringLiteral(", ") + Fmt::percent(u.percent, 1) + QLatin1Char(')');
    u.rows = {{"Bid amount", u.bidAmount, {}}, {label, u.earned, {}}};
    // Only installed strictly above bid raises the notice: 112.5 installed against 100 bid gives
    // "Quantity overrun: 12.5 …", while equal quantities give none.
    const double over = installed - bidQty;
    if (over > 0)
        u.overrun = NoticeSpec{QStringLiteral("Quantity overrun: ") + Fmt::qty(over) + QLatin1Char(' ') + unit +
                                   QStringLiteral(" over the bid quantity."),
                               NoticeSpec::Attention};
    return u;
}

// ---------------------------------------------------------------- totals below the lines

TotalRows estimateRows(const Rec& est, const Calc::EstimateTotals& t)
{
    // The labels carry the percentages as the record stores them, while the amounts come from the
    // computed totals.
    return {{"Subtotal", t.subtotal, {}},
            {"Markup " + Fmt::percentLabel(est.s("markup")), t.markup, {}},
            {"Tax " + Fmt::percentLabel(est.s("tax")), t.tax, {}},
            {"Proposal total", t.total, {}}};
}

TotalRows coRows(const Rec& co, const Calc::COTotals& t)
{
    return {{"Subtotal", t.subtotal, {}},
            {"Markup " + Fmt::percentLabel(co.s("markup")), t.markup, {}},
            {"Change order total", t.total, {}}};
}

TotalRows invoiceRows(const Rec& inv, const Calc::InvoiceTotals& t)
{
    return {{"Subtotal", t.subtotal, {}},
            {"Tax " + Fmt::percentLabel(inv.s("tax")), t.tax, {}},
            {"Retainage " + Fmt::percentLabel(inv.s("ret")), Cents::sub(0, t.retainage), {}},
            {"Amount due", t.amountDue, {}}};
}

TotalRows poRows(qint64 total)
{
    return {{"PO total", total, {}}};
}

TotalRows assemblyRows(const QString& unit, const QList<Calc::Line>& lines)
{
    // A blank unit reads "Cost per unit".
    return {{"Cost per " + (unit.isEmpty() ? QStringLiteral("unit") : unit), Calc::linesTotal(lines), {}}};
}

TotalRows totalsRows(const DB& db, const QString& moduleId, const Rec& r)
{
    if (moduleId == QLatin1String("estimates"))
        return estimateRows(r, db.estimateTotals(r));
    if (moduleId == QLatin1String("assemblies")) {
        // An assembly has no stored totals; the cost is summed from its "asm_line" children's
        // qtyPer and unitCost.
        QList<Calc::Line> lines;
        for (const Rec& l : db.list(QStringLiteral("asm_line"), std::nullopt, r.id))
            lines.append({l.d("qtyPer"), l.i("unitCost")});
        return assemblyRows(r.s("unit"), lines);
    }
    if (moduleId == QLatin1String("cos"))
        return coRows(r, db.coTotals(r));
    if (moduleId == QLatin1String("invoices"))
        return invoiceRows(r, db.invoiceTotals(r));
    if (moduleId == QLatin1String("pos"))
        return poRows(db.poTotal(r));
    // Any other module id gives an empty list.
    return {};
}

const QStringList& coStates()
{
    // Built once on first call; the button order follows this list.
    static const QStringList states{"approved", "pending", "rejected", "void"};
    return states;
}

QString coCaption(const QString& kind)
{
    // Any kind other than "owner", blank included, gets the sub change-order caption.
    if (kind == QLatin1String("owner"))
        return QStringLiteral("Approving an owner change order revises the contract, adds its cost lines to the "
                              "budget and adds a billable line to the schedule of values.");
    return QStringLiteral("Approved sub change orders change the cost budget of their cost codes.");
}

void setCOStatus(DB& db, const QString& coId, const QString& status)
{
    // A change order gone from the store is silently left alone.
    if (const auto co = db.get(coId))
        db.setCOStatus(*co, status);
}

std::optional<QString> useAsBudget(DB& db, const QString& estId, bool* scheduleKept, QString* refused)
{
    const auto est = db.get(estId);
    if (!est)
        return std::nullopt;
    const DB::EstimateBudget done = db.useEstimateAsBudget(*est);
    // A refusal gives nothing, as a missing estimate does; callers tell the two apart only by
    // `refused` being filled, and `scheduleKept` is not written.
    if (done == DB::EstimateBudget::tooLarge) {
        if (refused)
            *refused = Calc::lineTooLarge() +
                       QStringLiteral(" An amount this estimate would put in the budget or the schedule of values is "
                                      "more, so both were left as they were.");
        return std::nullopt;
    }
    // This is written only once the budget has been made.
    if (scheduleKept)
        *scheduleKept = done == DB::EstimateBudget::scheduleKept;
    return est->project;
}

QString scheduleKeptText()
{
    return QStringLiteral("The schedule of values was kept because pay applications already bill against it. "
                          "Adjust it in Pay Apps > Schedule of Values.");
}

QString proposalTitle(const Rec& est)
{
    return QStringLiteral("Proposal ") + est.s("number") + QLatin1Char(' ') + est.s("title");
}

// ---------------------------------------------------------------- assembly adder

double adderQty(const QString& stored)
{
    return RecText::toDouble(stored);
}

std::optional<QString> adderRefusal(const DB& db, const QString& asmId, const QString& qty)
{
    const Rec* a = db.find(asmId);
    if (!a || a->kind != QLatin1String("assembly"))
        return std::nullopt;
    // A missing id or a record of another kind gives no refusal, so the adder's box accepts the
    // quantity and the add itself then fails in addAssembly.
    return db.assemblyRefusal(*a, adderQty(qty));
}

QString adderLabel(const Rec& assembly)
{
    return assembly.s("name") + QStringLiteral(" (per ") + assembly.s("unit") + QLatin1Char(')');
}

bool addAssembly(DB& db, const QString& estId, const QString& asmId, const QString& qty, QString* refused)
{
    const auto a = db.get(asmId);
    const auto est = db.get(estId);
    if (!a || !est || a->kind != QLatin1String("assembly"))
        return false;
    // The store returns a message only when it refuses; success is the absence of one.
    const std::optional<QString> no = db.addAssembly(*a, *est, adderQty(qty));
    if (no && refused)
        *refused = *no;
    return !no;
}

// ---------------------------------------------------------------- bid leveling

Leveling leveling(const DB& db, const QString& pkgId)
{
    QList<Calc::Bid> bids;
    for (const Rec& b : db.list(QStringLiteral("bid"), std::nullopt, pkgId))
        bids.append({b.id, b.i("base"), b.i("plugs")});
    const Calc::BidLevel lv = Calc::levelBids(bids);
    Leveling out;
    // With no low bid the base is 0, although no row then reaches the diff step.
    const qint64 low = lv.low ? lv.low->total() : 0;
    int rank = 0;
    for (const Calc::Bid& b : lv.ranked) {
        BidRow row;
        row.rank = ++rank;
        row.bidId = b.bidder;
        row.total = b.total();
        // From rank 2 on, the diff is against the low total: a low of 10000 cents and this total
        // of 10300 give 300, shown as "+$3.00".
        if (rank > 1)
            row.diff = Cents::sub(row.total, low);
        if (const Rec* r = db.find(b.bidder)) {
            row.bidder = db.label(r->s("bidder"));
            row.awarded = r->s("status") == QLatin1String("awarded");
        } else {
            // A bid gone from the store keeps its rank and total but has an empty bidder label and
            // is flagged not found.
            row.found = false;
        }
        out.rows.append(row);
    }
    // With a single bid, or none, no spread is given.
    if (lv.ranked.size() >= 2)
        out.spread = lv.spread;
    return out;
}

QString diffText(qint64 diff)
{
    return QStringLiteral("+") + Money::fmt(diff, true);
}

QString spreadText(qint64 spread)
{
    return QStringLiteral("Spread between low and high: ") + Money::fmt(spread, true);
}

AwardOrder awardOrder(const Rec& pkg, const Rec& bid, qint64 number, const QString& today)
{
    AwardOrder o;
    // The PO number is the decimal text of `number`, and its single line is quantity 1 at the
    // bid's base plus plugs.
    o.po = {{"number", QString::number(number)},
            {"vendor", bid.s("bidder")},
            {"status", "Issued"},
            {"date", today},
            {"notes", QStringLiteral("Awarded from bid package: ") + pkg.s("title")}};
    o.line = {{"description", pkg.s("title") + QStringLiteral(" \u2014 per bid")},
              {"qty", "1"},
              {"unitCost", QString::number(Cents::add(bid.i("base"), bid.i("plugs")))}};
    return o;
}

std::optional<QString> award(DB& db, const QString& pkgId, const QString& bidId, QString* refused)
{
    auto pkg = db.get(pkgId);
    const auto given = db.get(bidId);
    // A missing package or bid, a record of another kind, or a bid of another package ends here
    // with no change and no message.
    if (!pkg || !given || given->kind != QLatin1String("bid") || given->parent != pkgId)
        return std::nullopt;
    // The order's one line is the bid's total.
    if (const auto no = db.amountRefusal(*given)) {
        if (refused)
            *refused = *no + QStringLiteral(" This bid's total is more, so it was not awarded.");
        return std::nullopt;
    }
    // Every bid of the package marked awarded, the chosen one included, is cleared and saved, so
    // afterwards only the chosen bid is marked.
    for (Rec b : db.list(QStringLiteral("bid"), std::nullopt, pkgId)) {
        if (b.s("status") != QLatin1String("awarded"))
            continue;
        b.f[QStringLiteral("status")] = QString();
        db.save(b);
    }
    // The bid as it stands now (the loop above may just have cleared it).
    Rec bid = db.get(bidId).value_or(*given);
    bid.f[QStringLiteral("status")] = QStringLiteral("awarded");
    db.save(bid);
    pkg->f[QStringLiteral("status")] = QStringLiteral("Awarded");
    db.save(*pkg);
    // The number is the next "po" number of the package's project, and the order is dated today.
    const AwardOrder o = awardOrder(*pkg, bid, db.nextNumber(QStringLiteral("po"), pkg->project), DateFmt::today());
    // The order is added with no parent, and its line as the order's child.
    const Rec po = db.add(QStringLiteral("po"), pkg->project, QString(), o.po);
    db.add(QStringLiteral("po_line"), pkg->project, po.id, o.line);
    return po.id;
}

// ---------------------------------------------------------------- photos

QString photoCaption(const QString& fileName)
{
    // Requiring dot > 0 keeps a name that starts with its only dot whole: ".png" stays ".png",
    // while "roof.final.png" becomes "roof.final".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

QString photosHeading(qsizetype count)
{
    // A count of 0 reads "none" rather than "0".
    return QStringLiteral("Photos (") + (count == 0 ? QStringLiteral("none") : QString::number(count)) +
           QLatin1Char(')');
}

int addPhotos(DB& db, const QString& ownerId, const QStringList& files, QStringList* refused)
{
    int added = 0;
    for (const QString& file : files) {
        // The owner is re-read for each file; once it is gone the loop stops, and the remaining
        // files are neither added nor named in `refused`.
        const auto owner = db.get(ownerId);
        if (!owner)
            break;
        QString why;
        // A file that does not read as a picture, all of it, is no photo: nothing of it is kept.
        // The copy is made first and is what is read, so that what was found to be a picture is
        // what is stored, whatever stands at the chosen name meanwhile; until then it stands under
        // a name a launch removes.
        const std::optional<DB::ImportFolder> into = db.importFolder(&why);
        // A missing import folder leaves no pending copy, and `why` holds the folder's reason; the
        // copy also refuses files above ImageFile::maxFileBytes.
        const std::optional<QString> pending =
            into ? DB::importPending(*into, file, &why, ImageFile::maxFileBytes) : std::nullopt;
        std::optional<QString> stored;
        // A pending copy that does not read as an image is removed, so nothing of it stays.
        if (pending && ImageFile::readable(into->path + u'/' + *pending, &why))
            stored = DB::keepImported(*into, *pending, &why);
        else if (pending)
            QFile::remove(into->path + u'/' + *pending);
        // Each refused file is listed by its bare file name, with `why` in parentheses.
        if (!stored) {
            if (refused)
                *refused << QFileInfo(file).fileName() + QStringLiteral(" (") + why + QLatin1Char(')');
            continue;
        }
        recordPhoto(db, *owner, *stored, file);
        ++added;
    }
    return added;
}

Rec recordPhoto(DB& db, const Rec& owner, const QString& stored, const QString& file)
{
    // The photo is a child of the owner, in the owner's project, captioned from the original
    // file's name rather than the stored one.
    return db.add(QStringLiteral("photo"), owner.project, owner.id,
                  {{"file", stored}, {"caption", photoCaption(QFileInfo(file).fileName())}});
}

}  // namespace Panels
