/*
 * Builds two benchmark books in a store and evaluates their money figures a second, index-free
 * way, so that the indexed results can be checked against it. Each book maker collects every
 * record in one list, saves the list once, and makes the largest company current. Each maker
 * returns that company and its projects. Plain takes pointers to the current company's records
 * once, grouped by kind, so it must be built after the book is saved and the company set, and
 * records saved later are not in it. Its list() scans one kind, filters and sorts it. coTotal,
 * contract, budget, jobCost and payApp build on list() and each other and hand the gathered values
 * to Calc. The same() overloads compare two results field by field, in order.
 */
#pragma once
// The books of the money benchmarks and the plain, index-free definitions their results are checked
// against: the shared benchmark book with the records its largest company's projects lack for the
// money figures, and a dense book whose largest company holds half of the 100,000 records.
#include "store/calc.h"
#include "store/db.h"
#include "store/money.h"
#include "store/rec.h"

#include "book.h"

#include <algorithm>
#include <random>

namespace FigBook {

// ------------------------------------------------------------------------------------- the book

struct Scenario {
    // Id of the largest company's record: company 0, with its 50 percent share, in the dense book,
    // and the company with the most records in the shared one.
    QString company;  // the largest company
    // Ids of that company's projects only, in the order they were made or met.
    QStringList projects;
};

// The dense book: four companies, the largest with about half of the records; every
// project with a budget, change orders, purchase orders, costs, timecards, equipment hours, a
// schedule of values and a run of pay applications.
inline Scenario makeDenseBook(DB& db, int target = 100000)
{
    // A fixed seed, so every run draws the same sequence of values.
    std::mt19937 rng(7);
    // uniform_int_distribution includes both bounds, so pick(0, 3) yields one of four values.
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto n = [](qint64 v) { return QString::number(v); };
    // Repeated entries weight the draws: "approved" is 2 of 5, and "Issued" in the next table is 2
    // of 6.
    const char* coStatus[] = {"approved", "approved", "pending", "rejected", "void"};
    const char* poStatus[] = {"Draft", "Issued", "Issued", "Received", "Closed", "Void"};

    QList<Rec> all;
    // Appends the record and returns its id, so that child records can name it as their parent.
    auto make = [&](const QString& kind, const QString& company, const QString& project, const QString& parent,
                    QMap<QString, QString> f) {
        Rec r = Rec::make(kind);
        r.company = company;
        r.project = project;
        r.parent = parent;
        r.f = std::move(f);
        all.append(r);
        return r.id;
    };

    Scenario book;
    // The shares add up to 100, so with the default target of 100,000 the companies get 50,000,
    // 20,000, 20,000 and 10,000 records.
    const int shares[] = {50, 20, 20, 10};  // percent of the records per company
    for (int c = 0; c < 4; ++c) {
        Rec co = Rec::make(QStringLiteral("company"));
        co.company = co.id;
        co.f = {{"name", "Company " + n(c)}};
        all.append(co);
        if (c == 0)
            book.company = co.id;
        QStringList codes;
        for (int k = 0; k < 22; ++k)
            codes.append(make("cost_code", co.id, "", "", {{"code", DB::defaultCostCodes()[k].first}}));
        QStringList rigs;
        for (int k = 0; k < 12; ++k)
            rigs.append(make("equipment", co.id, "", "", {{"rate", n(pick(2000, 20000))}}));
        // Counts only the records made from start on: the company record, its 22 codes and its 12
        // rigs are not included.
        const int budgetRecs = target * shares[c] / 100;
        const int start = all.size();
        int p = 0;
        // The check runs before each project, and each project adds 609 records, so the loop
        // overshoots. For 50,000 records, 82 projects make 49,938, which is still short, so an
        // 83rd is made, for 50,547.
        while (all.size() - start < budgetRecs) {
            // The contract is a multiple of 100,000 between 100,000 and 90,000,000.
            const QString proj = make("project", co.id, "", "", {{"name", "P" + n(p)}, {"contract", n(pick(1, 900) * 100000LL)}});
            if (c == 0)
                book.projects.append(proj);
            auto code = [&] { return codes[pick(0, 21)]; };
            for (int k = 0; k < 20; ++k)
                make("budget_line", co.id, proj, "", {{"costCode", code()}, {"original", n(pick(1000, 5000000))}});
            for (int k = 0; k < 10; ++k) {
                // The kind is "owner" when pick(0, 3) is nonzero, that is in 3 of 4 draws. Only
                // owner change orders reach contract().
                const QString id = make("co", co.id, proj, "", {{"kind", pick(0, 3) ? "owner" : "sub"}, {"status", coStatus[pick(0, 4)]},
                                                                {"markup", n(pick(0, 15))}, {"days", n(pick(0, 9))}, {"number", n(k + 1)}});
                for (int l = 0; l < 3; ++l)
                    make("co_line", co.id, proj, id, {{"costCode", code()}, {"amount", n(pick(-50000, 900000))}});
            }
            for (int k = 0; k < 10; ++k) {
                const QString id = make("po", co.id, proj, "", {{"status", poStatus[pick(0, 5)]}, {"costCode", code()}});
                for (int l = 0; l < 5; ++l)
                    make("po_line", co.id, proj, id, {{"costCode", pick(0, 1) ? code() : QString()}, {"qty", n(pick(1, 400)) + ".25"},
                                                      {"unitCost", n(pick(100, 90000))}});
            }
            for (int k = 0; k < 100; ++k)
                make("expense", co.id, proj, "", {{"costCode", code()}, {"amount", n(pick(100, 500000))}});
            for (int k = 0; k < 150; ++k)
                make("timecard", co.id, proj, "", {{"in", n(pick(5, 9)) + ":" + n(pick(10, 59))}, {"out", n(pick(14, 23)) + ":05"},
                                                   {"break", n(pick(0, 60))}, {"rate", n(pick(2500, 9000))}, {"costCode", code()}});
            for (int k = 0; k < 50; ++k)
                make("equip_log", co.id, proj, "", {{"equipment", rigs[pick(0, 11)]}, {"hours", n(pick(1, 10)) + ".5"}, {"costCode", code()}});
            QStringList sov;
            for (int k = 0; k < 20; ++k)
                sov.append(make("sov_line", co.id, proj, "", {{"item", n(k + 1)}, {"scheduled", n(pick(100000, 9000000))}, {"sort", n(k + 1)}}));
            for (int a = 0; a < 8; ++a) {
                // These percentages are read as doubles by Plain::payApp through d().
                const QString id = make("pay_app", co.id, proj, "", {{"number", n(a + 1)}, {"retWork", "10"}, {"retMat", "5"}});
                for (const QString& s : sov)
                    make("pay_line", co.id, proj, id, {{"sov", s}, {"thisPeriod", n(pick(0, 400000))}, {"stored", n(pick(0, 3) ? 0 : pick(0, 90000))}});
            }
            ++p;
        }
    }
    db.saveAll(all);
    // The company is set after the save; Plain reads only the current company.
    db.setCompanyID(book.company);
    return book;
}

// The shared benchmark book, with the records its projects lack for these figures added to every
// project of its largest company.
inline Scenario makeSharedBook(DB& db)
{
    QList<Rec> all = ::Book::make();
    QHash<QString, int> count;
    for (const Rec& r : all)
        ++count[r.company];
    Scenario book;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (book.company.isEmpty() || it.value() > count.value(book.company))
            book.company = it.key();

    // Seeded differently from the dense book's generator.
    std::mt19937 rng(11);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto n = [](qint64 v) { return QString::number(v); };
    QStringList codes;
    for (const Rec& r : all) {
        if (r.company != book.company)
            continue;
        if (r.kind == QLatin1String("project"))
            book.projects.append(r.id);
        else if (r.kind == QLatin1String("cost_code"))
            codes.append(r.id);
    }
    auto make = [&](const QString& kind, const QString& project, const QString& parent, QMap<QString, QString> f) {
        Rec r = Rec::make(kind);
        r.company = book.company;
        r.project = project;
        r.parent = parent;
        r.f = std::move(f);
        all.append(r);
        return r.id;
    };
    // Gives an empty code when the company has no cost_code records, which avoids pick(0, -1).
    auto code = [&] { return codes.isEmpty() ? QString() : codes[pick(0, int(codes.size()) - 1)]; };
    QStringList rigs;
    for (int k = 0; k < 12; ++k)
        rigs.append(make("equipment", "", "", {{"rate", n(pick(2000, 20000))}}));
    for (const QString& proj : std::as_const(book.projects)) {
        for (int k = 0; k < 20; ++k)
            make("budget_line", proj, "", {{"costCode", code()}, {"original", n(pick(1000, 5000000))}});
        for (int k = 0; k < 3; ++k) {
            // Every one of these change orders is "sub" with no markup, so none of them changes
            // contract(). Their lines still reach budget() through coLines.
            const QString id = make("co", proj, "", {{"kind", "sub"}, {"status", pick(0, 1) ? "approved" : "pending"},
                                                      {"markup", "0"}, {"number", n(100 + k)}});
            for (int l = 0; l < 3; ++l)
                make("co_line", proj, id, {{"costCode", code()}, {"amount", n(pick(-50000, 900000))}});
        }
        for (int k = 0; k < 30; ++k)
            make("equip_log", proj, "", {{"equipment", rigs[pick(0, 11)]}, {"hours", n(pick(1, 10)) + ".5"}, {"costCode", code()}});
        QStringList sov;
        for (int k = 0; k < 20; ++k)
            sov.append(make("sov_line", proj, "", {{"item", n(k + 1)}, {"scheduled", n(pick(100000, 9000000))}, {"sort", n(k + 1)}}));
        for (int a = 0; a < 8; ++a) {
            const QString id = make("pay_app", proj, "", {{"number", n(a + 1)}, {"retWork", "10"}, {"retMat", "5"}});
            for (const QString& sv : std::as_const(sov))
                make("pay_line", proj, id, {{"sov", sv}, {"thisPeriod", n(pick(0, 400000))}, {"stored", n(pick(0, 3) ? 0 : pick(0, 90000))}});
        }
    }
    // Saves the original Book records and the added ones together.
    db.saveAll(all);
    db.setCompanyID(book.company);
    return book;
}

// ------------------------------------------------------------------ plain definitions (no index)

// The current company's records are split by kind once (so the check finishes in seconds); every
// list then scans all records of its kind and filters and sorts them as the definition says.
struct Plain {
    const DB& db;
    QHash<QString, QList<const Rec*>> byKind;

    explicit Plain(const DB& d) : db(d)
    {
        // Keeps only the current company's records, as pointers into db.recs().
        for (const Rec& r : db.recs())
            if (r.company == db.companyID())
                byKind[r.kind].append(&r);
    }

    // A nullopt project or parent means no filter on that field. Results are ordered by the
    // integer "sort" field, then by created, and stable_sort keeps byKind order on a full tie.
    QList<const Rec*> list(const QString& kind, const std::optional<QString>& project,
                           const std::optional<QString>& parent = std::nullopt) const
    {
        QList<const Rec*> out;
        for (const Rec* r : byKind.value(kind))
            if ((!project || r->project == *project) && (!parent || r->parent == *parent))
                out.append(r);
        std::stable_sort(out.begin(), out.end(), [](const Rec* a, const Rec* b) {
            const qint64 sa = a->i("sort"), sb = b->i("sort");
            return sa != sb ? sa < sb : a->created < b->created;
        });
        return out;
    }
    qint64 coTotal(const Rec& co) const
    {
        QList<qint64> amounts;
        for (const Rec* l : list("co_line", std::nullopt, co.id))
            amounts.append(l->i("amount"));
        // Amounts go in list order, with the change order's markup read as a double.
        return Calc::coTotals(amounts, co.d("markup")).total;
    }
    Calc::ContractSummary contract(const Rec& project) const
    {
        QList<Calc::ContractCO> cos;
        // Only owner change orders feed the contract summary, with their status, total and days.
        // Calc decides which statuses count.
        for (const Rec* co : list("co", project.id))
            if (co->s("kind") == "owner")
                cos.append({co->s("status"), coTotal(*co), co->i("days")});
        return Calc::contractSummary(project.i("contract"), cos);
    }
    Calc::BudgetSummary budget(const QString& pid) const
    {
        QList<QPair<QString, qint64>> lines;
        for (const Rec* b : list("budget_line", pid))
            lines.append({b->s("costCode"), b->i("original")});
        QList<Calc::BudgetCOLine> coLines;
        for (const Rec* co : list("co", pid))
            for (const Rec* l : list("co_line", std::nullopt, co->id))
                coLines.append({l->s("costCode"), l->i("amount"), co->s("status")});
        return Calc::budgetSummary(lines, coLines);
    }
    Calc::JobCost jobCost(const QString& pid) const
    {
        const Calc::BudgetSummary b = budget(pid);
        Calc::JobCost jc;
        // Creates a row on first use and appends its code to order once. Budget codes therefore
        // come first, in budget order, and any other code follows in the order commitments and
        // costs first meet it.
        auto open = [&jc](const QString& code) -> Calc::CostRow& {
            if (!jc.rows.contains(code)) {
                jc.rows.insert(code, {});
                if (!jc.order.contains(code))
                    jc.order.append(code);
            }
            return jc.rows[code];
        };
        for (const QString& code : b.order)
            open(code).budget = b.rows.value(code).revised;
        for (const Rec* po : list("po", pid)) {
            const QString st = po->s("status");
            // Draft, Void and any other status commit nothing.
            if (st != "Issued" && st != "Received" && st != "Closed")
                continue;
            for (const Rec* l : list("po_line", std::nullopt, po->id)) {
                Calc::CostRow& r = open(l->s("costCode").isEmpty() ? po->s("costCode") : l->s("costCode"));
                // For example, qty 3.25 times unitCost 100 rounds to 325 cents.
                r.committed = Cents::add(r.committed, Cents::round(l->d("qty") * double(l->i("unitCost"))));
            }
        }
        for (const Rec* e : list("expense", pid)) {
            Calc::CostRow& r = open(e->s("costCode"));
            r.actual = Cents::add(r.actual, e->i("amount"));
        }
        for (const Rec* t : list("timecard", pid)) {
            const double h = Calc::shiftHours(t->s("in"), t->s("out"), t->i("break"));
            Calc::CostRow& r = open(t->s("costCode"));
            r.actual = Cents::add(r.actual, Cents::round(h * double(t->i("rate"))));
        }
        for (const Rec* g : list("equip_log", pid)) {
            // The rig is looked up among all stored records, not only this company's byKind. A
            // missing rig costs rate 0.
            const auto it = db.recs().constFind(g->s("equipment"));
            const qint64 rate = it == db.recs().cend() ? 0 : it->i("rate");
            Calc::CostRow& r = open(g->s("costCode"));
            r.actual = Cents::add(r.actual, Cents::round(double(rate) * g->d("hours")));
        }
        // Totals are summed over order, and so over every row that open() made.
        for (const QString& code : jc.order) {
            jc.total.budget = Cents::add(jc.total.budget, jc.rows[code].budget);
            jc.total.committed = Cents::add(jc.total.committed, jc.rows[code].committed);
            jc.total.actual = Cents::add(jc.total.actual, jc.rows[code].actual);
        }
        return jc;
    }
    // The recursive definition, previous application by previous application.
    Calc::PayApp payApp(const Rec& pa, int depth = 0) const
    {
        const auto proj = db.recs().constFind(pa.project);
        const QList<const Rec*> apps = list("pay_app", pa.project);
        const Rec* prev = nullptr;
        for (const Rec* a : apps)
            if (a->i("number") < pa.i("number") && (!prev || a->i("number") > prev->i("number")))
                prev = a;
        const qint64 l7 = prev && depth < 200 ? payApp(*prev, depth + 1).g702.l6 : 0;
        QList<Calc::PayLine> lines;
        const QList<const Rec*> own = list("pay_line", std::nullopt, pa.id);
        QList<const Rec*> earlier;
        // Collects the pay lines of every lower-numbered application. A line's previous amount is
        // the sum of their thisPeriod values for its SOV line.
        for (const Rec* a : apps)
            if (a->i("number") < pa.i("number"))
                earlier += list("pay_line", std::nullopt, a->id);
        for (const Rec* s : list("sov_line", pa.project)) {
            Calc::PayLine l;
            l.scheduled = s->i("scheduled");
            for (const Rec* x : earlier)
                if (x->s("sov") == s->id)
                    l.previous = Cents::add(l.previous, x->i("thisPeriod"));
            for (const Rec* x : own)
                if (x->s("sov") == s->id) {
                    l.thisPeriod = x->i("thisPeriod");
                    l.stored = x->i("stored");
                    break;
                }
            lines.append(l);
        }
        // A missing project gives 0 for both the contract and the approved change orders.
        const qint64 l1 = proj == db.recs().cend() ? 0 : proj->i("contract");
        const qint64 l2 = proj == db.recs().cend() ? 0 : contract(*proj).approved;
        return Calc::payApp(lines, pa.d("retWork"), pa.d("retMat"), l1, l2, l7);
    }
};

inline bool same(const Calc::BudgetSummary& a, const Calc::BudgetSummary& b)
{
    // Relies on operator== of the row map and the totals, and on the order lists matching element
    // for element.
    return a.order == b.order && a.rows == b.rows && a.total == b.total;
}
inline bool same(const Calc::JobCost& a, const Calc::JobCost& b)
{
    return a.order == b.order && a.rows == b.rows && a.total == b.total;
}
inline bool same(const Calc::PayApp& a, const Calc::PayApp& b)
{
    // Row count and G702 first, then every row field pairwise by position, then the totals.
    if (a.rows.size() != b.rows.size() || !(a.g702 == b.g702))
        return false;
    for (qsizetype i = 0; i < a.rows.size(); ++i) {
        const Calc::PayRow &x = a.rows[i], &y = b.rows[i];
        if (x.line.scheduled != y.line.scheduled || x.line.previous != y.line.previous || x.line.thisPeriod != y.line.thisPeriod
            || x.line.stored != y.line.stored || x.completed != y.completed || x.pct != y.pct || x.balance != y.balance
            || x.retWork != y.retWork || x.retMat != y.retMat)
            return false;
    }
    const Calc::PayTotals &s = a.totals, &t = b.totals;
    return s.scheduled == t.scheduled && s.previous == t.previous && s.thisPeriod == t.thisPeriod && s.stored == t.stored
        && s.completed == t.completed && s.balance == t.balance && s.retWork == t.retWork && s.retMat == t.retMat;
}

}  // namespace FigBook
