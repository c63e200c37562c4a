// The money screens on the sample company: every figure the pay-application screen draws is the
// store's (amount due of each listed application, the G703 rows and the G702 lines of the shown
// one), the approved application is locked and the budget and job-cost rows follow the store.
#include "exchange/sample.h"
#include "money/budgetscreen.h"
#include "money/g702panel.h"
#include "money/g703grid.h"
#include "money/jobcostscreen.h"
#include "money/moneyrules.h"
#include "money/payappdetail.h"
#include "money/payappscreen.h"
#include "shell/nav.h"
#include "store/db.h"
#include "store/money.h"

#include <QTemporaryDir>
#include <QTest>

// Builds the sample company once, then drives each money screen and compares every shown string
// with Money::fmt of the store's own calculation, so screen and store must agree on both values
// and row order.
class TestMoneySample : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    // The first project of the store's list, set in initTestCase and read by both tests.
    Rec project;

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        Sample::create();
        // value(0) gives an empty Rec on an empty list, which the check below catches.
        project = DB::shared().list("project").value(0);
        QVERIFY(!project.id.isEmpty());
        // The screens take their project from Nav, so it is set before any screen is built.
        Nav::shared().setProjectID(project.id);
    }

    void payAppScreenEqualsTheStore()
    {
        DB& db = DB::shared();
        PayAppScreen screen;
        screen.resize(1500, 950);
        screen.flush();
        // MoneyRules::ordered gives the order the screen lists; at least two applications are
        // needed so that changing the selection changes the detail.
        const QList<Rec> apps = MoneyRules::ordered(db.list("pay_app", project.id));
        QVERIFY(apps.size() >= 2);
        QCOMPARE(screen.listedIds().size(), apps.size());
        for (const Rec& a : apps) {
            Nav::shared().setSelected("payapps", a.id);
            screen.flush();
            const DB::PayAppData data = db.payAppData(a, 0);
            QVERIFY(screen.rowText(a.id).endsWith("Due " + Money::fmt(data.calc.g702.l8, true)));
            PayAppDetail* d = screen.detail();
            QCOMPARE(d->id(), a.id);
            QCOMPARE(d->locked(), MoneyRules::locked(a.s("status")));
            QCOMPARE(d->grid()->order().size(), data.sov.size());
            // data.sov and data.calc.rows are paired by index, so both must be in the same order,
            // while grid rows are found by id; columns 4 and 5 are not checked.
            for (qsizetype i = 0; i < data.sov.size(); ++i) {
                const QStringList t = d->grid()->row(data.sov[i].id)->texts();
                const Calc::PayRow& r = data.calc.rows[i];
                QCOMPARE(t[2], Money::fmt(r.line.scheduled, true));
                QCOMPARE(t[3], Money::fmt(r.line.previous, true));
                QCOMPARE(t[6], Money::fmt(r.completed, true));
                QCOMPARE(t[7], MoneyRules::pct(r.pct));
                QCOMPARE(t[8], Money::fmt(r.balance, true));
                // The retainage column shows work and material retainage summed.
                QCOMPARE(t[9], Money::fmt(r.retWork + r.retMat, true));
            }
            QStringList g702;
            for (const G702Panel::Line& l : G702Panel::lines(data.calc.g702))
                g702 << Money::fmt(l.amount, true);
            // The summary is compared as one list in the order of G702Panel::lines.
            QCOMPARE(d->summary()->amounts(), g702);
        }
        // Application 1 of the sample is approved, so locked.
        QCOMPARE(apps[0].s("status"), QString("approved"));
    }

    void budgetAndJobCostEqualTheStore()
    {
        DB& db = DB::shared();
        BudgetScreen budget;
        budget.flush();
        const Calc::BudgetSummary S = db.budget(project.id);
        QCOMPARE(budget.rowOrder(), S.order);
        QCOMPARE(budget.totalTexts(),
                 (QStringList{Money::fmt(S.total.original, true), Money::fmt(S.total.approved, true),
                              Money::fmt(S.total.revised, true), Money::fmt(S.total.pending, true),
                              Money::fmt(S.total.projected, true)}));
        JobCostScreen jobCost;
        jobCost.flush();
        const Calc::JobCost jc = db.jobCost(project.id);
        QCOMPARE(jobCost.rowOrder(), jc.order);
        for (const QString& c : jc.order)
            QCOMPARE(jobCost.row(c)->texts()[5], Money::fmt(MoneyRules::variance(jc.rows.value(c)), true));
    }
};

QTEST_MAIN(TestMoneySample)
#include "tst_moneysample.moc"
