// The pay applications of a whole project at once (equal to the one-application figures), the
// batch write of this-period amounts, and an estimate turned into the budget of a billed project.
#include "store_fixture.h"

#include "store/db.h"

#include <gtest/gtest.h>

namespace {

using Fields = QMap<QString, QString>;

class PayApps : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        db->createCompany("Acme Builders", "Pat Owner", "CO");
        project = db->add("project", "", "", {{"name", "Tower"}, {"contract", "1500000"}});
    }
    Rec add(const QString& kind, const QString& parent, const Fields& f) { return db->add(kind, project.id, parent, f); }
    Rec reread(const Rec& r) { return *db->get(r.id); }

    // Every application's batch figures equal its own payAppData.
    void expectBatchEqualsSingle()
    {
        const DB::ProjectPayApps all = db->payAppsData(project.id);
        const QList<Rec> apps = db->list("pay_app", project.id);
        ASSERT_EQ(all.byApp.size(), apps.size());
        for (const Rec& a : apps) {
            SCOPED_TRACE(a.s("number").toStdString());
            const DB::PayAppData one = db->payAppData(a, 0);
            ASSERT_TRUE(all.byApp.contains(a.id));
            const Calc::PayApp& b = all.byApp[a.id];
            EXPECT_EQ(b.g702, one.calc.g702);
            ASSERT_EQ(b.rows.size(), one.calc.rows.size());
            for (qsizetype i = 0; i < b.rows.size(); ++i) {
                EXPECT_EQ(b.rows[i].line.scheduled, one.calc.rows[i].line.scheduled);
                EXPECT_EQ(b.rows[i].line.previous, one.calc.rows[i].line.previous);
                EXPECT_EQ(b.rows[i].line.thisPeriod, one.calc.rows[i].line.thisPeriod);
                EXPECT_EQ(b.rows[i].line.stored, one.calc.rows[i].line.stored);
                EXPECT_EQ(b.rows[i].completed, one.calc.rows[i].completed);
                EXPECT_EQ(b.rows[i].pct, one.calc.rows[i].pct);
                EXPECT_EQ(b.rows[i].retWork, one.calc.rows[i].retWork);
                EXPECT_EQ(b.rows[i].retMat, one.calc.rows[i].retMat);
            }
            EXPECT_EQ(b.totals.completed, one.calc.totals.completed);
            EXPECT_EQ(b.totals.retWork, one.calc.totals.retWork);
            EXPECT_EQ(all.sov, one.sov);
        }
    }

    Rec project;
};

}  // namespace

// Numbers out of order, repeated, junk and negative; duplicate and stale pay lines; retainage on
// work and stored material; a change order.
TEST_F(PayApps, BatchEqualsOneApplicationAtATime)
{
    expectBatchEqualsSingle();  // no application at all
    const Rec s1 = add("sov_line", "", {{"scheduled", "1000000"}, {"sort", "1"}});
    const Rec s2 = add("sov_line", "", {{"scheduled", "0"}, {"sort", "2"}});
    const Rec s3 = add("sov_line", "", {{"scheduled", "250000"}, {"sort", "3"}});
    const Rec a10 = add("pay_app", "", {{"number", "10"}, {"retWork", "10"}, {"retMat", "5"}});
    const Rec a1 = add("pay_app", "", {{"number", "1"}, {"retWork", "10"}});
    const Rec a1b = add("pay_app", "", {{"number", "1"}, {"retWork", "7.5"}, {"retMat", "2"}});
    const Rec a2 = add("pay_app", "", {{"number", "2"}, {"retWork", "5"}});
    const Rec junk = add("pay_app", "", {{"number", "abc"}});
    const Rec neg = add("pay_app", "", {{"number", "-1"}});
    db->setPayLine(a1, s1.id, 100000, 5000);
    db->setPayLine(a1, s3.id, 33333, std::nullopt);
    add("pay_line", a1.id, {{"sov", s1.id}, {"thisPeriod", "77"}});  // a duplicate: counts only as earlier work
    db->setPayLine(a1b, s1.id, 1, 2);
    db->setPayLine(a2, s1.id, 200000, 0);
    db->setPayLine(a2, s2.id, 5, 0);
    add("pay_line", a2.id, {{"sov", "gone-line"}, {"thisPeriod", "999"}});
    db->setPayLine(a10, s3.id, -1000, 1500);
    db->setPayLine(junk, s1.id, 10, 0);
    db->setPayLine(neg, s3.id, 20, 3);
    const Rec co = add("co", "", {{"kind", "owner"}, {"status", "pending"}, {"markup", "10"}});
    add("co_line", co.id, {{"amount", "10000"}});
    db->setCOStatus(co, "approved");
    expectBatchEqualsSingle();

    db->remove(s2.id);
    expectBatchEqualsSingle();
}

TEST_F(PayApps, OtherProjectsAndMissingProject)
{
    const Rec other = db->add("project", "", "", {{"name", "Other"}});
    const Rec mine = add("pay_app", "", {{"number", "1"}});
    db->add("pay_app", other.id, "", {{"number", "1"}});
    const DB::ProjectPayApps all = db->payAppsData(project.id);
    EXPECT_EQ(all.byApp.size(), 1);
    EXPECT_TRUE(all.byApp.contains(mine.id));
    EXPECT_TRUE(db->payAppsData("no-such-project").byApp.isEmpty());
    EXPECT_TRUE(db->payAppsData("").byApp.isEmpty());
}

// One saveAll: existing lines keep their stored amount, missing lines are made, negatives written.
TEST_F(PayApps, FillWritesEveryLineAtOnce)
{
    const Rec s1 = add("sov_line", "", {{"scheduled", "1000000"}, {"sort", "1"}});
    const Rec s2 = add("sov_line", "", {{"scheduled", "100"}, {"sort", "2"}});
    const Rec app = add("pay_app", "", {{"number", "1"}});
    db->setPayLine(app, s1.id, 1, 100000);
    int notices = 0;
    QObject::connect(db.get(), &DB::changed, [&notices](const RecChange&) { ++notices; });
    db->setPayLines(reread(app), {{s1.id, 900000}, {s2.id, -50}});
    EXPECT_EQ(notices, 1);
    const QList<Rec> lines = db->list("pay_line", std::nullopt, app.id);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].s("thisPeriod"), "900000");
    EXPECT_EQ(lines[0].s("stored"), "100000");
    EXPECT_EQ(lines[1].s("sov"), s2.id);
    EXPECT_EQ(lines[1].s("thisPeriod"), "-50");
    EXPECT_EQ(lines[1].parent, app.id);
    EXPECT_EQ(lines[1].project, project.id);
    EXPECT_FALSE(lines[1].f.contains("stored"));
}

// An estimate made the budget of a project whose schedule of values is billed keeps the schedule
// (and so every application's billing), still replaces the budget and sets the contract.
TEST_F(PayApps, EstimateAsBudgetKeepsABilledSchedule)
{
    const Rec est = add("estimate", "", {{"markup", "0"}, {"tax", "0"}});
    add("est_line", est.id, {{"qty", "1"}, {"unitCost", "70000"}});
    const Rec old = add("sov_line", "", {{"scheduled", "50000"}, {"sort", "1"}});
    add("budget_line", "", {{"original", "1"}});
    const Rec app = add("pay_app", "", {{"number", "1"}, {"status", "paid"}});

    // An application with only zero amounts bills nothing: the schedule is replaced.
    db->setPayLine(app, old.id, 0, 0);
    EXPECT_EQ(db->useEstimateAsBudget(est), DB::EstimateBudget::replaced);
    EXPECT_FALSE(db->get(old.id));

    const Rec line = db->list("sov_line", project.id).value(0);
    db->setPayLine(reread(app), line.id, 20000, 0);
    const Calc::G702 before = db->payAppData(reread(app)).calc.g702;
    add("est_line", est.id, {{"qty", "1"}, {"unitCost", "5000"}});
    EXPECT_EQ(db->useEstimateAsBudget(reread(est)), DB::EstimateBudget::scheduleKept);
    EXPECT_TRUE(db->get(line.id));
    EXPECT_EQ(db->list("sov_line", project.id).size(), 1);
    EXPECT_EQ(db->payAppData(reread(app)).calc.g702.l4, before.l4);
    const QList<Rec> budget = db->list("budget_line", project.id);
    ASSERT_EQ(budget.size(), 1);
    EXPECT_EQ(budget[0].s("original"), "75000");
    EXPECT_EQ(reread(project).s("contract"), "75000");

    const Rec lost = db->add("estimate", "gone", "", {});
    EXPECT_EQ(db->useEstimateAsBudget(lost), DB::EstimateBudget::noProject);
}

namespace {

// Every figure of one application as text: G702 lines 1 to 9, then each G703 row under the id of
// its schedule-of-values line.
std::string figuresOf(const DB::PayAppData& d)
{
    const Calc::G702& g = d.calc.g702;
    QStringList out{QStringLiteral("G702 %1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11")
                        .arg(g.l1).arg(g.l2).arg(g.l3).arg(g.l4).arg(g.l5a).arg(g.l5b).arg(g.l5).arg(g.l6)
                        .arg(g.l7).arg(g.l8).arg(g.l9)};
    for (qsizetype i = 0; i < d.calc.rows.size(); ++i) {
        const Calc::PayRow& r = d.calc.rows[i];
        out << QStringLiteral("%1: %2 %3 %4 %5 %6 %7 %8 %9 %10")
                   .arg(d.sov.value(i).id).arg(r.line.scheduled).arg(r.line.previous).arg(r.line.thisPeriod)
                   .arg(r.line.stored).arg(r.completed).arg(r.pct).arg(r.balance).arg(r.retWork).arg(r.retMat);
    }
    return out.join(QLatin1Char('\n')).toStdString();
}

}  // namespace

// An owner change order billed on by an approved and a draft application, taken out of Approved and
// approved again, every way the store is asked to: its own line comes back under the same id, so
// both applications show every figure as before, in the one-application and the batch figures.
TEST_F(PayApps, ChangeOrderApprovedAgainBringsBackWhatWasBilledOnItsLine)
{
    const Rec base = add("sov_line", "", {{"scheduled", "1000000"}, {"sort", "1"}});
    const Rec first = add("co", "", {{"kind", "owner"}, {"status", "pending"}, {"number", "1"}, {"markup", "10"}});
    add("co_line", first.id, {{"amount", "500000"}});
    db->setCOStatus(first, "approved");
    const Rec co = reread(first);
    const QList<Rec> sov = db->list("sov_line", project.id);
    ASSERT_EQ(sov.size(), 2);
    const QString line = sov[1].id;

    const Rec app1 = add("pay_app", "", {{"number", "1"}, {"status", "approved"}, {"retWork", "10"}, {"retMat", "5"}});
    db->setPayLine(app1, base.id, 400000, 0);
    db->setPayLine(app1, line, 47531, 1000);
    const Rec app2 = add("pay_app", "", {{"number", "2"}, {"status", "draft"}, {"retWork", "10"}, {"retMat", "5"}});
    db->setPayLine(app2, line, 20000, std::nullopt);
    db->setPayLine(app2, base.id, 100000, 2500);
    const Rec app3 = add("pay_app", "", {{"number", "3"}});
    db->setPayLine(app3, line, 0, 0);  // nothing billed: not named

    const DB::LineBilling billed = db->billedOn(project.id, line);
    EXPECT_EQ(billed.amount, 47531 + 1000 + 20000);
    ASSERT_EQ(billed.apps.size(), 2);
    EXPECT_EQ(billed.apps[0].id, app1.id);
    EXPECT_EQ(billed.apps[1].id, app2.id);
    EXPECT_EQ(db->billedOn(project.id, "no-such-line").apps.size(), 0);

    const std::string before1 = figuresOf(db->payAppData(reread(app1))), before2 = figuresOf(db->payAppData(reread(app2)));
    ASSERT_NE(before1.find(line.toStdString()), std::string::npos);
    const auto expectAsBefore = [&](const char* how) {
        SCOPED_TRACE(how);
        const QList<Rec> mine = db->list("sov_line", project.id);
        ASSERT_EQ(mine.size(), 2);
        EXPECT_EQ(mine[1].id.toStdString(), line.toStdString());
        EXPECT_EQ(figuresOf(db->payAppData(reread(app1))), before1);
        EXPECT_EQ(figuresOf(db->payAppData(reread(app2))), before2);
        expectBatchEqualsSingle();
    };
    const auto expectLineGone = [&](const char* how) {
        SCOPED_TRACE(how);
        EXPECT_FALSE(db->get(line));
        EXPECT_EQ(db->payAppData(reread(app1)).calc.rows.size(), 1);
        EXPECT_EQ(db->payAppData(reread(app1)).calc.g702.l2, 0);
    };

    db->setCOStatus(reread(co), "pending");
    expectLineGone("pending");
    db->setCOStatus(reread(co), "approved");
    expectAsBefore("pending, then approved");

    // A caller's copy from before the first approval, and a new launch between the two.
    db->setCOStatus(first, "rejected");
    expectLineGone("rejected");
    reopen();
    db->setCOStatus(first, "approved");
    expectAsBefore("rejected, then approved after a new launch");

    // Its kind made "sub" and back, each saved and followed by a refresh, as the editor does.
    for (const char* kind : {"sub", "owner"}) {
        Rec c = reread(co);
        c.f["kind"] = kind;
        db->save(c);
        db->refreshCOLine(c.id);
        if (QLatin1String(kind) == QLatin1String("sub"))
            expectLineGone("a sub change order");
    }
    expectAsBefore("a sub change order, then an owner one");

    // An id some other record holds meanwhile is never taken: the order gets a line of its own.
    db->setCOStatus(reread(co), "void");
    Rec other = Rec::make("note");
    other.id = line;
    other.company = db->companyID();
    db->save(other);
    db->setCOStatus(reread(co), "approved");
    const QList<Rec> now = db->list("sov_line", project.id);
    ASSERT_EQ(now.size(), 2);
    EXPECT_NE(now[1].id, line);
    EXPECT_EQ(now[1].s("co"), co.id);
    EXPECT_EQ(db->get(line)->kind, "note");
}

// A deleted owner change order that applications billed on takes its schedule-of-values line with
// it: G702's contract sum to date (line 3) is the sum of the G703 rows' scheduled values, on the
// approved and the draft application alike, and no line is left naming the gone order.
TEST_F(PayApps, DeletedChangeOrderTakesItsLineOffTheSchedule)
{
    const Rec base = add("sov_line", "", {{"scheduled", "1500000"}, {"sort", "1"}});
    const Rec co = add("co", "", {{"kind", "owner"}, {"status", "pending"}, {"number", "1"}, {"markup", "10"}});
    add("co_line", co.id, {{"amount", "500000"}});
    db->setCOStatus(co, "approved");
    const QList<Rec> sov = db->list("sov_line", project.id);
    ASSERT_EQ(sov.size(), 2);
    const Rec app1 = add("pay_app", "", {{"number", "1"}, {"status", "approved"}, {"retWork", "10"}, {"retMat", "5"}});
    db->setPayLine(app1, base.id, 400000, 0);
    db->setPayLine(app1, sov[1].id, 47531, 1000);
    const Rec app2 = add("pay_app", "", {{"number", "2"}, {"status", "draft"}, {"retWork", "10"}, {"retMat", "5"}});
    db->setPayLine(app2, sov[1].id, 20000, std::nullopt);

    db->remove(co.id);

    EXPECT_FALSE(db->get(co.id));
    EXPECT_FALSE(db->get(sov[1].id));
    for (const Rec& l : db->list("sov_line", project.id))
        EXPECT_TRUE(l.s("co").isEmpty() || db->get(l.s("co"))) << l.id.toStdString();
    for (const Rec& app : {app1, app2}) {
        SCOPED_TRACE(app.s("number").toStdString());
        const DB::PayAppData d = db->payAppData(reread(app));
        qint64 scheduled = 0;
        for (const Calc::PayRow& r : d.calc.rows)
            scheduled += r.line.scheduled;
        EXPECT_EQ(d.calc.g702.l2, 0);
        EXPECT_EQ(d.calc.g702.l3, scheduled);
        EXPECT_EQ(d.calc.rows.size(), 1);
    }
    expectBatchEqualsSingle();
}

// A billed owner change order as an older version of the program left it (approved, its line's id
// not kept on the order), moved to another project the way a move saves it (the order and its
// lines with the new project, then its line brought in step) and back: its line goes along under
// the same id, off the first project's applications while away, and back on them after, with every
// figure of the approved and the draft application as before.
TEST_F(PayApps, ChangeOrderMovedAndBackKeepsItsLineAndWhatWasBilledOnIt)
{
    const Rec base = add("sov_line", "", {{"scheduled", "1000000"}, {"sort", "1"}});
    const Rec first = add("co", "", {{"kind", "owner"}, {"status", "pending"}, {"number", "1"}, {"markup", "10"}});
    const Rec coLine = add("co_line", first.id, {{"amount", "500000"}});
    db->setCOStatus(first, "approved");
    Rec older = reread(first);
    ASSERT_FALSE(older.s("sov").isEmpty());
    older.f.remove("sov");
    db->save(older);
    const QList<Rec> sov = db->list("sov_line", project.id);
    ASSERT_EQ(sov.size(), 2);
    const QString line = sov[1].id;

    const Rec app1 = add("pay_app", "", {{"number", "1"}, {"status", "approved"}, {"retWork", "10"}, {"retMat", "5"}});
    db->setPayLine(app1, base.id, 400000, 0);
    db->setPayLine(app1, line, 42778, 1000);
    const Rec app2 = add("pay_app", "", {{"number", "2"}, {"status", "draft"}, {"retWork", "10"}, {"retMat", "5"}});
    db->setPayLine(app2, line, 20000, std::nullopt);
    db->setPayLine(app2, base.id, 100000, 2500);
    const std::string before1 = figuresOf(db->payAppData(reread(app1))), before2 = figuresOf(db->payAppData(reread(app2)));

    const Rec away = db->add("project", "", "", {{"name", "Annex"}, {"contract", "900000"}});
    const auto moveTo = [&](const QString& to) {
        Rec c = reread(first), l = reread(coLine);
        c.project = l.project = to;
        db->saveAll({c, l});
        db->refreshCOLine(c.id);
    };

    moveTo(away.id);
    const QList<Rec> there = db->list("sov_line", away.id);
    ASSERT_EQ(there.size(), 1);
    EXPECT_EQ(there[0].id, line);
    EXPECT_EQ(db->list("sov_line", project.id).size(), 1);
    EXPECT_EQ(db->payAppData(reread(app1)).calc.g702.l2, 0);

    moveTo(project.id);
    EXPECT_TRUE(db->list("sov_line", away.id).isEmpty());
    const QList<Rec> back = db->list("sov_line", project.id);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[1].id, line);
    EXPECT_EQ(figuresOf(db->payAppData(reread(app1))), before1);
    EXPECT_EQ(figuresOf(db->payAppData(reread(app2))), before2);
    expectBatchEqualsSingle();
}
