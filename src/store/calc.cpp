/*
 * Works out the money and schedule figures of construction documents from plain values, with no
 * store access. A priced line's amount comes from lineAmount, which multiplies the quantity's
 * shortest decimal digits by the price in 128-bit integers and saturates at the 64-bit bounds. The
 * totals for estimates, invoices, change orders, contracts, budgets and pay applications build on
 * those amounts, and every sum goes through Cents::Sum or the other saturating Cents helpers. Bid
 * levelling, compliance dates, shift hours, the two ways of sharing a total out and the schedule
 * forward pass are separate functions that share no state.
 */
#include "calc.h"

#include "amountbounds.h"
#include "money.h"
#include "rec.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Calc {

namespace {

// The two bounds stand for saturated results: an amount beyond the range, not the bound's own
// digits.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// A magnitude with its sign, held at the bounds of the 64-bit range.
qint64 signedHeld(unsigned __int128 magnitude, bool negative)
{
    // A magnitude of exactly 2^63 maps to kMin, which is its true negative value; any larger
    // magnitude saturates there too.
    if (negative)
        return magnitude > static_cast<unsigned __int128>(kMax) ? kMin : -static_cast<qint64>(magnitude);
    return magnitude > static_cast<unsigned __int128>(kMax) ? kMax : static_cast<qint64>(magnitude);
}

}  // namespace

// Zero or NaN quantities and zero prices return 0 here, before the sign is worked out or the
// decimal digits are taken.
qint64 lineAmount(double qty, qint64 unit)
{
    if (std::isnan(qty) || qty == 0 || unit == 0)
        return 0;
    // The result is negative when exactly one of quantity and price is negative.
    const bool negative = (qty < 0) != (unit < 0);
    // Unsigned subtraction takes the price's magnitude, so a price of kMin gives 2^63 rather than
    // overflowing a signed negation.
    const unsigned __int128 price = unit < 0 ? 0ull - static_cast<unsigned long long>(unit)
                                             : static_cast<unsigned long long>(unit);
    // An infinite quantity saturates at once, because it has no decimal digits to multiply.
    if (std::isinf(qty))
        return negative ? kMin : kMax;
    // The quantity as the decimal it was written as: the shortest digits that read back as this
    // double ("0.1", "99999999"), so the amount is that decimal times the price, exact in
    // integers, and not the double's product (which drops the last cents of large amounts).
    const auto [digits, exponent] = RecText::shortestDecimal(qty);  // |qty| = digits x 10^exponent

    unsigned __int128 amount = static_cast<unsigned __int128>(digits) * price;  // below 10^17 x 2^63
    if (exponent >= 0) {
        for (int i = 0; i < exponent; ++i) {
            // The check comes before each ×10, so the amount is at most kMax before it grows and
            // stays within 128 bits. For example, a quantity of 2.5e20 (digits 25, exponent 19) at
            // 100 cents reaches kMax within the loop and returns the bound.
            if (amount > static_cast<unsigned __int128>(kMax))
                return negative ? kMin : kMax;
            amount *= 10;
        }
        return signedHeld(amount, negative);
    }
    // Divided by 10^-exponent, halves away from zero; beyond 10^38 the amount rounds to 0.
    if (-exponent > 38)
        return 0;
    // A scale of 10^38 still fits in unsigned 128 bits, which is why larger exponents were cut off
    // just above.
    unsigned __int128 scale = 1;
    for (int i = 0; i < -exponent; ++i)
        scale *= 10;
    // Rounding works on the magnitude, so the sign applied afterwards makes halves round away from
    // zero. For example, qty 0.15 at 10 cents gives 150/100: whole 1, rest 50, and 2×50 ≥ 100, so
    // the result is 2.
    const unsigned __int128 whole = amount / scale, rest = amount % scale;
    return signedHeld(whole + (2 * rest >= scale ? 1 : 0), negative);
}

// Saturated amounts lie outside the limit, so an overflowing line is refused. A line of exactly
// lineLimit cents is refused as well, because both bounds are exclusive.
bool lineHeld(double qty, qint64 unit)
{
    if (std::isnan(qty))
        return true;  // counts as no amount
    // NaN returns true just above because lineAmount would give 0 for it anyway.
    const qint64 a = lineAmount(qty, unit);
    return a > -lineLimit && a < lineLimit;
}

QString lineTooLarge()
{
    // The message shows lineLimit - 1, the largest magnitude that lineHeld accepts.
    return QStringLiteral("Too large. The most a line's amount can be is ") + Money::fmt(lineLimit - 1, true)
        + QLatin1Char('.');
}

// Each line is rounded on its own before it is added, so the total can differ from rounding the
// exact sum of the products.
qint64 linesTotal(const QList<Line>& lines)
{
    Cents::Sum sum;
    for (const Line& l : lines)
        sum += lineAmount(l.qty, l.unit);
    return sum.value();
}

EstimateTotals estimateTotals(const QList<Line>& lines, double markupPct, double taxPct)
{
    EstimateTotals t;
    t.subtotal = linesTotal(lines);
    // The markup is taken on the subtotal, and the tax on subtotal plus markup, so the tax also
    // covers the markup.
    t.markup = Cents::pct(t.subtotal, markupPct);
    t.tax = Cents::pct(Cents::add(t.subtotal, t.markup), taxPct);
    // The total adds up the three rounded figures, so it matches what is shown line by line.
    Cents::Sum total;
    total += t.subtotal;
    total += t.markup;
    total += t.tax;
    t.total = total.value();
    return t;
}

InvoiceTotals invoiceTotals(const QList<Line>& lines, double taxPct, double retPct)
{
    InvoiceTotals t;
    t.subtotal = linesTotal(lines);
    // Tax and retainage are both taken on the bare subtotal; the retainage is then subtracted from
    // the amount due.
    t.tax = Cents::pct(t.subtotal, taxPct);
    t.retainage = Cents::pct(t.subtotal, retPct);
    Cents::Sum due;
    due += t.subtotal;
    due += t.tax;
    due -= t.retainage;
    t.amountDue = due.value();
    return t;
}

COTotals coTotals(const QList<qint64>& amounts, double markupPct)
{
    COTotals t;
    Cents::Sum subtotal;
    for (qint64 a : amounts)
        subtotal += a;
    t.subtotal = subtotal.value();
    t.markup = Cents::pct(t.subtotal, markupPct);
    // The total is the rounded subtotal plus its rounded markup.
    t.total = Cents::add(t.subtotal, t.markup);
    return t;
}

ContractSummary contractSummary(qint64 original, const QList<ContractCO>& cos)
{
    ContractSummary s;
    s.original = original;
    Cents::Sum approved, pending, days;
    for (const ContractCO& co : cos) {
        // Statuses are compared exactly and case-sensitively; any other status adds to no column.
        // Days added count only from approved change orders.
        if (co.status == QLatin1String("approved")) {
            approved += co.total;
            days += co.days;
        } else if (co.status == QLatin1String("pending")) {
            pending += co.total;
        }
    }
    s.approved = approved.value();
    s.pending = pending.value();
    s.daysAdded = days.value();
    // Revised adds the approved orders to the original, and projected adds the pending ones on top
    // of that.
    s.revised = Cents::add(s.original, s.approved);
    s.projected = Cents::add(s.revised, s.pending);
    return s;
}

BudgetSummary budgetSummary(const QList<QPair<QString, qint64>>& lines, const QList<BudgetCOLine>& coLines)
{
    BudgetSummary b;
    struct Sums {
        Cents::Sum original, approved, pending;
    };
    QHash<QString, Sums> sums;
    // The code is recorded in order on its first sight, whether it comes from a budget line or a
    // change-order line. A change-order code with no budget line, "" included, still gets a row.
    auto take = [&b, &sums](const QString& code) -> Sums& {
        auto it = sums.find(code);
        if (it == sums.end()) {
            b.order.append(code);
            it = sums.insert(code, Sums{});
        }
        return it.value();
    };
    for (const auto& [code, amount] : lines)
        take(code).original += amount;
    for (const BudgetCOLine& l : coLines) {
        // The row is created before the status is checked, so a change order of any other status
        // adds an all-zero row.
        Sums& r = take(l.code);
        if (l.status == QLatin1String("approved"))
            r.approved += l.amount;
        else if (l.status == QLatin1String("pending"))
            r.pending += l.amount;
    }
    b.rows.reserve(b.order.size());
    Cents::Sum original, approved, pending, revised, projected;
    // Each total column adds up the rows' own figures, the revised and projected ones included.
    for (const QString& code : std::as_const(b.order)) {
        const Sums& s = sums[code];
        BudgetRow r;
        r.original = s.original.value();
        r.approved = s.approved.value();
        r.pending = s.pending.value();
        r.revised = Cents::add(r.original, r.approved);
        r.projected = Cents::add(r.revised, r.pending);
        b.rows.insert(code, r);
        original += r.original;
        approved += r.approved;
        pending += r.pending;
        revised += r.revised;
        projected += r.projected;
    }
    b.total = {original.value(), approved.value(), pending.value(), revised.value(), projected.value()};
    return b;
}

qint64 Bid::total() const
{
    // Base and plugs are added with saturation, so a huge bid stays at the bound instead of
    // wrapping.
    return Cents::add(base, plugs);
}

BidLevel levelBids(const QList<Bid>& bids)
{
    // Bidder texts compare by Unicode scalar values of their canonical (NFC) form.
    QList<QPair<Bid, QList<uint>>> keyed;
    keyed.reserve(bids.size());
    for (const Bid& b : bids)
        keyed.append({b, b.bidder.normalized(QString::NormalizationForm_C).toUcs4()});
    // The sort is stable, so bids with equal totals and equal bidder texts keep their input order.
    // Comparing code-point lists makes the order independent of locale.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const qint64 ta = a.first.total(), tb = b.first.total();
        if (ta != tb)
            return ta < tb;
        return std::lexicographical_compare(a.second.begin(), a.second.end(), b.second.begin(), b.second.end());
    });
    BidLevel r;
    for (const auto& k : keyed)
        r.ranked.append(k.first);
    // With no bids, low stays empty and spread stays 0.
    if (!r.ranked.isEmpty()) {
        r.low = r.ranked.first();
        // The spread is the highest total minus the lowest.
        r.spread = Cents::sub(r.ranked.last().total(), r.ranked.first().total());
    }
    return r;
}

Compliance complianceStatus(std::optional<double> expires, double now, qint64 warnDays)
{
    if (!expires)
        return {QStringLiteral("missing"), 0};
    const QDate from = DateFmt::dayOf(now);
    const QDate to = DateFmt::dayOf(*expires);
    // An invalid day on either side counts as 0 days, which reads as "expiring" whenever warnDays
    // is at least 0.
    const qint64 days = (from.isValid() && to.isValid()) ? from.daysTo(to) : 0;
    if (days < 0)
        return {QStringLiteral("expired"), days};
    // A document expiring today (0 days) or exactly warnDays away is "expiring"; only more days
    // than warnDays is "ok".
    if (days > warnDays)
        return {QStringLiteral("ok"), days};
    return {QStringLiteral("expiring"), days};
}

namespace {

bool isBlank(QChar c)
{
    // Besides space and tab, any Unicode space separator, such as a no-break space, counts as
    // blank.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// A whole number with an optional sign; anything else, and a number beyond 64 bits, counts as 0.
qint64 clockNumber(QStringView piece)
{
    // Blanks are trimmed from both ends before the sign is looked at, so " -5 " reads as -5.
    qsizetype a = 0, b = piece.size();
    while (a < b && isBlank(piece[a]))
        ++a;
    while (b > a && isBlank(piece[b - 1]))
        --b;
    piece = piece.mid(a, b - a);
    bool neg = false;
    // Only one sign is taken; "+-5" then fails the digit check and reads as 0.
    if (!piece.isEmpty() && (piece[0] == QLatin1Char('+') || piece[0] == QLatin1Char('-'))) {
        neg = piece[0] == QLatin1Char('-');
        piece = piece.mid(1);
    }
    if (piece.isEmpty())
        return 0;
    qint64 v = 0;
    for (QChar c : piece) {
        // A single stray character makes the whole piece 0, so "30am" gives 0 rather than 30.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        const int digit = c.unicode() - '0';
        // Accumulate negatively so that the most negative value is reachable.
        if (__builtin_mul_overflow(v, 10, &v) || __builtin_sub_overflow(v, digit, &v))
            return 0;
    }
    if (neg)
        return v;
    qint64 pos = 0;
    // Negating kMin overflows, so "9223372036854775808" gives 0 while the same digits with "-"
    // give kMin.
    return __builtin_sub_overflow(qint64(0), v, &pos) ? 0 : pos;
}

// The result is hours × 60 + minutes with saturating steps; minutes are not kept below 60. For
// example, "7:90" gives 510 and "7" gives 420.
qint64 clockMinutes(const QString& text)
{
    // The first two non-empty pieces between ":" (read without making a list of pieces).
    qint64 nums[2] = {0, 0};
    int found = 0;
    qsizetype from = 0;
    const QStringView v(text);
    // Allowing from == size lets the piece after the last ":" be read. Empty pieces are skipped,
    // so "::7:30" still reads as 7 and 30.
    while (from <= v.size() && found < 2) {
        qsizetype to = v.indexOf(QLatin1Char(':'), from);
        if (to < 0)
            to = v.size();
        if (to > from)
            nums[found++] = clockNumber(v.mid(from, to - from));
        from = to + 1;
    }
    return Cents::add(Cents::mul(nums[0], 60), nums[1]);
}

}  // namespace

// An overnight shift wraps: in "22:00", out "6:30" and a break of 30 give 390 - 1320 = -930, plus
// 1440 = 510, and 480 minutes worked, so 8.00. A break longer than the span gives 0.
double shiftHours(const QString& in, const QString& out, qint64 breakMin)
{
    qint64 span = Cents::sub(clockMinutes(out), clockMinutes(in));
    if (span < 0)
        span = Cents::add(span, 1440);
    qint64 worked = Cents::sub(span, breakMin);
    if (worked < 0)
        worked = 0;
    // The minutes become hours rounded to hundredths: 500 minutes gives 8.333…, then 833.33,
    // rounded to 833, so 8.33.
    return static_cast<double>(Cents::round(static_cast<double>(worked) / 60.0 * 100.0)) / 100.0;
}

const QSet<QString>& statutoryWaiverStates()
{
    // The set is built once on first use; its codes are upper case, so lookups must be upper case
    // too.
    static const QSet<QString> states{
        QStringLiteral("AZ"), QStringLiteral("CA"), QStringLiteral("FL"), QStringLiteral("GA"),
        QStringLiteral("MI"), QStringLiteral("MS"), QStringLiteral("MO"), QStringLiteral("NV"),
        QStringLiteral("TX"), QStringLiteral("UT"), QStringLiteral("WY")};
    return states;
}

PayRow payRow(const PayLine& line, double retWorkPct, double retMatPct)
{
    PayRow r;
    r.line = line;
    // Retainage on work excludes stored materials, which carry their own percentage.
    const qint64 work = Cents::add(line.previous, line.thisPeriod);
    Cents::Sum completed;
    completed += line.previous;
    completed += line.thisPeriod;
    completed += line.stored;
    r.completed = completed.value();
    // The percent is kept to one decimal by rounding tenths: 33333 of 100000 gives 333.33, rounded
    // to 333, so 33.3. A line with nothing scheduled shows 0.
    r.pct = line.scheduled == 0
        ? 0.0
        : static_cast<double>(Cents::round(static_cast<double>(r.completed) / static_cast<double>(line.scheduled)
                                           * 100.0 * 10.0))
            / 10.0;
    r.balance = Cents::sub(line.scheduled, r.completed);
    r.retWork = Cents::pct(work, retWorkPct);
    r.retMat = Cents::pct(line.stored, retMatPct);
    return r;
}

PayApp payApp(const QList<PayLine>& lines, double retWorkPct, double retMatPct, qint64 contract,
              qint64 approvedCOs, qint64 previousL6)
{
    PayApp p;
    p.rows.reserve(lines.size());
    // Each column total adds up the rows, through the same payRow each row uses, so the totals
    // always match the rows shown.
    Cents::Sum scheduled, previous, thisPeriod, stored, completed, balance, retWork, retMat;
    for (const PayLine& l : lines) {
        const PayRow r = payRow(l, retWorkPct, retMatPct);
        scheduled += l.scheduled;
        previous += l.previous;
        thisPeriod += l.thisPeriod;
        stored += l.stored;
        completed += r.completed;
        balance += r.balance;
        retWork += r.retWork;
        retMat += r.retMat;
        p.rows.append(r);
    }
    PayTotals& t = p.totals;
    t = {scheduled.value(), previous.value(), thisPeriod.value(), stored.value(),
         completed.value(), balance.value(), retWork.value(), retMat.value()};
    G702& g = p.g702;
    g.l1 = contract;
    g.l2 = approvedCOs;
    // The G702 lines chain: l3 = l1 + l2, l5 = l5a + l5b, l6 = l4 - l5, l8 = l6 - l7 and l9 = l3 -
    // l6, each step saturating.
    g.l3 = Cents::add(g.l1, g.l2);
    g.l4 = t.completed;
    g.l5a = t.retWork;
    g.l5b = t.retMat;
    g.l5 = Cents::add(g.l5a, g.l5b);
    g.l6 = Cents::sub(g.l4, g.l5);
    g.l7 = previousL6;
    g.l8 = Cents::sub(g.l6, g.l7);
    g.l9 = Cents::sub(g.l3, g.l6);
    return p;
}

// With no costs, the result is empty. For costs {1,1,1}, subtotal 3 and total 100, each share
// rounds to 33 and the last takes 100 - 66 = 34.
QList<qint64> shareOut(const QList<qint64>& costs, qint64 subtotal, qint64 total)
{
    QList<qint64> out;
    out.reserve(costs.size());
    Cents::Sum given;
    for (qsizetype i = 0; i < costs.size(); ++i) {
        qint64 amount;
        if (i == costs.size() - 1)
            amount = Cents::sub(total, given.value());
        else if (subtotal == 0)
            amount = 0;
        else
            amount = Cents::round(static_cast<double>(costs[i]) / static_cast<double>(subtotal)
                                  * static_cast<double>(total));
        given += amount;
        out.append(amount);
    }
    return out;
}

QList<qint64> apportion(const QList<qint64>& parts, qint64 total)
{
    // The sum is taken in 128 bits, so many 64-bit parts cannot overflow it.
    __int128 sum = 0;
    for (qint64 part : parts)
        sum += part;
    if (sum == 0)
        return parts;
    // Each exact share is part x total / sum: its floor and the remainder over the sum, in whole
    // numbers (a product of two 64-bit amounts fits in 128 bits).
    const __int128 den = sum < 0 ? -sum : sum;
    // The sign is folded into each numerator, so floors and remainders are taken against a
    // positive denominator.
    const int sign = sum < 0 ? -1 : 1;
    QList<__int128> floors, rests;
    floors.reserve(parts.size());
    rests.reserve(parts.size());
    __int128 given = 0;
    for (qint64 part : parts) {
        // A product of two 64-bit values times ±1 stays below 2^126 and fits in the signed 128-bit
        // type.
        const __int128 num = static_cast<__int128>(part) * total * sign;
        __int128 q = num / den, r = num % den;
        // C++ division truncates toward zero; this step turns it into a floor with the remainder
        // in [0, den). For example, -7 / 3 gives q -2, r -1, which becomes q -3, r 2.
        if (r < 0) {
            --q;
            r += den;
        }
        // A share beyond the 64-bit range (parts of both signs that nearly cancel out) is held
        // just beyond it, so that adding the shares up cannot overflow.
        constexpr __int128 far = static_cast<__int128>(1) << 64;
        q = std::clamp(q, -far, far);
        floors.append(q);
        rests.append(r);
        given += q;
    }
    // The cents the floors leave (fewer than the parts) go to the largest remainders, the first
    // of equal ones first.
    QList<qsizetype> order(parts.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&rests](qsizetype a, qsizetype b) { return rests[a] > rests[b]; });
    // For example, parts {1,1,1} and a total of 100 give floors of 33 and remainders of 1 each;
    // one cent is left, and it goes to the first part: {34,33,33}.
    const __int128 left = static_cast<__int128>(total) - given;
    // If left is 0 or negative, no share is raised.
    for (qsizetype k = 0; k < order.size() && k < left; ++k)
        ++floors[order[k]];
    QList<qint64> out;
    out.reserve(parts.size());
    for (const __int128 share : std::as_const(floors))
        out.append(share > kMax ? kMax : share < kMin ? kMin : static_cast<qint64>(share));
    return out;
}

double round2(double value)
{
    // Rounded as a double, never through a 64-bit whole number: a quantity beyond that range
    // keeps its own digits instead of the range's bound.
    const double hundredths = value * 100.0;
    // NaN, infinities and values whose ×100 overflows come back unchanged; std::round rounds
    // halves away from zero.
    return std::isfinite(hundredths) ? std::round(hundredths) / 100.0 : value;
}

QHash<QString, Span> schedule(const QList<Task>& tasks)
{
    QHash<QString, const Task*> byId;
    byId.reserve(tasks.size());
    // Only the first task of each id is kept; later duplicates are never evaluated.
    for (const Task& t : tasks)
        if (!byId.contains(t.id))
            byId.insert(t.id, &t);

    QHash<QString, Span> solved;
    solved.reserve(byId.size());
    QSet<QString> evaluating;

    // Depth-first with an explicit stack, so long chains of dependencies cannot exhaust the call stack.
    struct Frame {
        const Task* task;
        qsizetype next;  // index of the next predecessor to look at
        // The earliest start found so far, raised by each predecessor; a fixed start is only a
        // floor, never an exact day.
        qint64 start;
    };
    QList<Frame> stack;

    for (const Task& root : tasks) {
        // A duplicate id, or a task already solved as someone's predecessor, is skipped as a root.
        if (solved.contains(root.id))
            continue;
        const Task* first = byId.value(root.id);
        evaluating.insert(first->id);
        stack.append({first, 0, first->fixedStart.value_or(0)});
        while (!stack.isEmpty()) {
            // The frame is looked up afresh on each pass, because appending to the stack can move
            // the frames.
            Frame& f = stack.last();
            if (f.next < f.task->preds.size()) {
                const QString& pid = f.task->preds[f.next++];
                const Task* p = byId.value(pid);
                if (!p)
                    continue;  // names no task: skipped
                auto it = solved.constFind(pid);
                if (it != solved.constEnd()) {
                    // A solved predecessor finishing on day 5, with a lag of 2, makes the start at
                    // least day 7. The lag belongs to the dependent task and applies to each of
                    // its predecessors.
                    f.start = std::max(f.start, Cents::add(it->finish, f.task->lag));
                } else if (evaluating.contains(pid)) {
                    f.start = std::max(f.start, Cents::add(0, f.task->lag));  // closes a cycle: finish 0
                } else {
                    evaluating.insert(pid);
                    // The predecessor is solved first; once it is done, its finish raises this
                    // frame's start when the stack unwinds.
                    stack.append({p, 0, p->fixedStart.value_or(0)});
                }
                continue;
            }
            // A negative duration counts as 0, and finish is exclusive: a start of 0 and a
            // duration of 3 finish at 3.
            const Span s{f.start, Cents::add(f.start, std::max<qint64>(f.task->duration, 0))};
            evaluating.remove(f.task->id);
            solved.insert(f.task->id, s);
            stack.removeLast();
            if (!stack.isEmpty()) {
                Frame& parent = stack.last();
                // The parent's start is raised here, and its next index resumes with its remaining
                // predecessors.
                parent.start = std::max(parent.start, Cents::add(s.finish, parent.task->lag));
            }
        }
    }
    return solved;
}

}  // namespace Calc
