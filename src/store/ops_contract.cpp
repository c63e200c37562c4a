// A project's money position: contract summary, budget by cost code and job cost.
#include "db.h"
#include "money.h"

// Only change orders whose kind is "owner" reach the contract summary, each as its status, its
// marked-up total from coTotals and its day count; the starting amount is the project's "contract"
// field, and Calc::contractSummary decides which statuses count.
Calc::ContractSummary DB::contract(const Rec& project) const
{
    QList<Calc::ContractCO> cos;
    for (const Rec* co : listRefs(QStringLiteral("co"), project.id)) {
        if (co->s(QStringLiteral("kind")) != QLatin1String("owner"))
            continue;
        cos.append({co->s(QStringLiteral("status")), coTotals(*co).total, co->i(QStringLiteral("days"))});
    }
    return Calc::contractSummary(project.i(QStringLiteral("contract")), cos);
}

// Unlike contract(), every change order on the project contributes here, whatever its kind; each
// of its lines is passed with the change order's status so Calc::budgetSummary can choose which to
// apply per cost code.
Calc::BudgetSummary DB::budget(const QString& projectId) const
{
    QList<QPair<QString, qint64>> lines;
    for (const Rec* b : listRefs(QStringLiteral("budget_line"), projectId))
        lines.append({b->s(QStringLiteral("costCode")), b->i(QStringLiteral("original"))});
    QList<Calc::BudgetCOLine> coLines;
    for (const Rec* co : listRefs(QStringLiteral("co"), projectId)) {
        const QString status = co->s(QStringLiteral("status"));
        for (const Rec* l : listRefs(QStringLiteral("co_line"), std::nullopt, co->id))
            coLines.append({l->s(QStringLiteral("costCode")), l->i(QStringLiteral("amount")), status});
    }
    return Calc::budgetSummary(lines, coLines);
}

// Rows start from the budget's cost-code order with revised amounts as budget. Purchase orders,
// expenses, timecards and equipment logs then add committed or actual cost, and a code met only
// there gets a row appended after the budget codes, in the order first seen.
Calc::JobCost DB::jobCost(const QString& projectId) const
{
    const Calc::BudgetSummary b = budget(projectId);
    Calc::JobCost jc;
    jc.order = b.order;
    struct Sums {
        Cents::Sum committed, actual;
    };
    QHash<QString, Sums> sums;
    // Hands back the running sums for a code, creating them and, if needed, a zero row on first
    // use; an empty code is a key like any other.
    auto open = [&jc, &sums](const QString& code) -> Sums& {
        auto it = sums.find(code);
        if (it == sums.end()) {
            if (!jc.rows.contains(code)) {
                jc.order.append(code);  // budget codes all have rows already, so only new codes land here
                jc.rows.insert(code, Calc::CostRow{});
            }
            it = sums.insert(code, Sums{});
        }
        return it.value();
    };
    // Seeded before any cost is read, so open() finds budget codes already present and keeps their
    // budget figure.
    for (const QString& code : b.order)
        jc.rows.insert(code, Calc::CostRow{b.rows.value(code).revised, 0, 0});

    const QString kCode = QStringLiteral("costCode");
    // Only issued, received or closed purchase orders commit cost; any other status is skipped
    // whole.
    for (const Rec* po : listRefs(QStringLiteral("po"), projectId)) {
        const QString st = po->s(QStringLiteral("status"));
        if (st != QLatin1String("Issued") && st != QLatin1String("Received") && st != QLatin1String("Closed"))
            continue;
        const QString poCode = po->s(kCode);
        for (const Rec* l : listRefs(QStringLiteral("po_line"), std::nullopt, po->id)) {
            const QString lineCode = l->s(kCode);
            // A line without its own cost code is charged to the purchase order's code.
            open(lineCode.isEmpty() ? poCode : lineCode).committed +=
                Calc::lineAmount(l->d(QStringLiteral("qty")), l->i(QStringLiteral("unitCost")));
        }
    }
    for (const Rec* e : listRefs(QStringLiteral("expense"), projectId)) {
        open(e->s(kCode)).actual += e->i(QStringLiteral("amount"));
    }
    for (const Rec* t : listRefs(QStringLiteral("timecard"), projectId)) {
        // Labor cost is paid hours from the in and out times less the break, priced at the card's
        // rate.
        const double hours = Calc::shiftHours(t->s(QStringLiteral("in")), t->s(QStringLiteral("out")), t->i(QStringLiteral("break")));
        open(t->s(kCode)).actual += Calc::lineAmount(hours, t->i(QStringLiteral("rate")));
    }
    for (const Rec* g : listRefs(QStringLiteral("equip_log"), projectId)) {
        const QString eqId = g->s(QStringLiteral("equipment"));
        // The rate comes from the equipment record; a log with no equipment, or one not found,
        // uses rate 0 and adds nothing.
        const Rec* eq = eqId.isEmpty() ? nullptr : find(eqId);
        const qint64 rate = eq ? eq->i(QStringLiteral("rate")) : 0;
        open(g->s(kCode)).actual += Calc::lineAmount(g->d(QStringLiteral("hours")), rate);
    }
    // Codes never opened keep committed and actual at 0 as seeded, and still add their budget to
    // the totals.
    Cents::Sum budget, committed, actual;
    for (const QString& code : std::as_const(jc.order)) {
        Calc::CostRow& r = jc.rows[code];
        if (const auto it = sums.constFind(code); it != sums.constEnd()) {
            r.committed = it->committed.value();
            r.actual = it->actual.value();
        }
        budget += r.budget;
        committed += r.committed;
        actual += r.actual;
    }
    jc.total.budget = budget.value();
    jc.total.committed = committed.value();
    jc.total.actual = actual.value();
    return jc;
}
