// The amounts a record makes, held to what a line can hold: checked before a typed quantity or
// price is stored, so no line, earned amount or cost reads "Too large" because of what was typed.
#include "amountbounds.h"
#include "db.h"
#include "money.h"

namespace {

const QString kQty = QStringLiteral("qty");

std::optional<QString> refusedUnless(bool held)
{
    if (held)
        return std::nullopt;
    return Calc::lineTooLarge();
}

}  // namespace

std::optional<QString> DB::amountRefusal(const Rec& r) const
{
    const QString& kind = r.kind;
    if (kind == QLatin1String("est_line") || kind == QLatin1String("po_line"))
        return refusedUnless(Calc::lineHeld(r.d(kQty), r.i(QStringLiteral("unitCost"))));
    if (kind == QLatin1String("inv_line"))
        return refusedUnless(Calc::lineHeld(r.d(kQty), r.i(QStringLiteral("unitPrice"))));
    if (kind == QLatin1String("asm_line"))
        return refusedUnless(Calc::lineHeld(r.d(QStringLiteral("qtyPer")), r.i(QStringLiteral("unitCost"))));
    if (kind == QLatin1String("bid"))
        // An award orders the bid's total as one line.
        return refusedUnless(Calc::lineHeld(1, Cents::add(r.i(QStringLiteral("base")), r.i(QStringLiteral("plugs")))));
    if (kind == QLatin1String("unit_item")) {
        // The bid amount, and what the quantities installed so far have earned.
        const qint64 price = r.i(QStringLiteral("unitPrice"));
        return refusedUnless(Calc::lineHeld(r.d(QStringLiteral("bidQty")), price) && Calc::lineHeld(installed(r), price));
    }
    if (kind == QLatin1String("qty_log")) {
        // What its item has earned with this quantity in place of the one stored.
        const Rec* item = find(r.s(QStringLiteral("item")));
        if (!item || item->kind != QLatin1String("unit_item"))
            return std::nullopt;
        double sum = r.project == item->project ? r.d(kQty) : 0;
        for (const Rec* q : listRefs(QStringLiteral("qty_log"), item->project))
            if (q->id != r.id && q->s(QStringLiteral("item")) == item->id)
                sum += q->d(kQty);
        return refusedUnless(Calc::lineHeld(sum, item->i(QStringLiteral("unitPrice"))));
    }
    if (kind == QLatin1String("equip_log")) {
        const Rec* eq = find(r.s(QStringLiteral("equipment")));
        return refusedUnless(Calc::lineHeld(r.d(QStringLiteral("hours")), eq ? eq->i(QStringLiteral("rate")) : 0));
    }
    if (kind == QLatin1String("equipment")) {
        // The cost of every hour-meter entry logged against it at the new rate.
        const qint64 rate = r.i(QStringLiteral("rate"));
        for (const Rec* g : listRefs(QStringLiteral("equip_log")))
            if (g->s(QStringLiteral("equipment")) == r.id && !Calc::lineHeld(g->d(QStringLiteral("hours")), rate))
                return Calc::lineTooLarge();
    }
    return std::nullopt;
}
