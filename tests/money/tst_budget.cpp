// The budget and job-cost screens: tiles, rows by cost code, the editable single line, adding a
// line, the TOTAL row, spent bars and variance.
#include "money_fixture.h"
#include "../kit/drawn_text.h"
#include "kit/tncontrols.h"
#include "kit/tnui.h"
#include "money/budgetscreen.h"
#include "money/glowbar.h"
#include "money/jobcostscreen.h"
#include "money/kpitile.h"
#include "money/gridhead.h"
#include "money/moneycell.h"
#include "output/printcenter.h"
#include "records/badges.h"
#include "records/binding.h"
#include "records/inputs.h"
#include "shell/nav.h"
#include <QtTest>

using RecFixture::settle;

class TestBudget : public QObject {
    Q_OBJECT

    DB& db() { return DB::shared(); }
    QString code(const QString& text)
    {
        return db().add("cost_code", "", "", {{"code", text}, {"name", "Name " + text}}).id;
    }

    // The screen shown at zoom `z` in a window of 1500 x 900 points, laid out and settled.
    void showAtZoom(BudgetScreen& screen, double z)
    {
        TnUI::shared().setZoom(z);
        screen.resize(int(1500 * z), int(900 * z));
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.flush();
        settle();
    }

private slots:
    void budgetRows()
    {
        RecFixture::freshCompany();
        const QString A = code("03-000"), B = code("09-000"), C = code("01-000");
        const Rec p = RecFixture::project("Tower", {{"contract", "1000000"}});
        Nav::shared().setProjectID(p.id);
        const Rec la = db().add("budget_line", p.id, "", {{"costCode", A}, {"original", "300000"}});
        db().add("budget_line", p.id, "", {{"costCode", B}, {"original", "100000"}});
        db().add("budget_line", p.id, "", {{"costCode", B}, {"original", "50000"}});
        db().add("budget_line", p.id, "", {{"original", "7000"}});
        const Rec co = db().add("co", p.id, "", {{"kind", "owner"}, {"status", "pending"}, {"markup", "0"}});
        db().add("co_line", p.id, co.id, {{"costCode", C}, {"amount", "-2500"}});
        const Rec rejected = db().add("co", p.id, "", {{"status", "rejected"}});
        db().add("co_line", p.id, rejected.id, {{"costCode", code("05-000")}, {"amount", "1"}});

        BudgetScreen screen;
        screen.resize(1400, 800);
        screen.show();
        screen.flush();
        QCOMPARE(screen.rowOrder().size(), 5);
        // One line: editable and deletable; two lines: their sum, read-only.
        QCOMPARE(screen.row(A)->editableLine(), la.id);
        QVERIFY(screen.row(A)->deleteButton());
        QVERIFY(screen.row(B)->editableLine().isEmpty());
        QVERIFY(!screen.row(B)->deleteButton());
        QCOMPARE(screen.row(B)->texts()[1], QString("$1,500.00"));
        QCOMPARE(screen.row("")->texts()[0], QString("Uncoded"));
        QCOMPARE(screen.row(A)->texts()[0], QString("03-000 Name 03-000"));
        // A code known only from change orders: zeros, read-only; a pending amount in orange.
        QVERIFY(screen.row(C)->editableLine().isEmpty());
        QCOMPARE(screen.row(C)->texts()[4], QString("-$25.00"));
        QCOMPARE(screen.totalTexts(), (QStringList{"$4,570.00", "$0.00", "$4,570.00", "-$25.00", "$4,545.00"}));
        // The TOTAL row's revised amount is in the finish's accent2, also after the finish changes.
        for (const TnTheme& theme : {TnTheme::all().value(3), TnTheme::all().value(0)}) {
            TnUI::shared().setTheme(theme);
            QCOMPARE(screen.totalCells()[2]->color(), theme.accent2);
        }

        const QList<KPITile*> t = screen.tiles();
        QCOMPARE(t[0]->value(), QString("$10,000.00"));
        QCOMPARE(t[3]->value(), QString("$5,430.00"));
        QCOMPARE(t[3]->note(), std::optional<QString>("54.3%"));
        QVERIFY(t[4]->warn());  // a negative pending amount warns too
        QCOMPARE(t[4]->symbol(), QString("exclamationmark.triangle"));

        // Typing an original keeps the field; the totals follow.
        auto* field = static_cast<NumberField*>(screen.row(A)->originalEditor());
        field->box()->setFocus();
        field->box()->selectAll();
        QTest::keyClicks(field->box(), "3500");
        settle();
        screen.flush();
        QCOMPARE(screen.row(A)->originalEditor(), field);
        QVERIFY(field->box()->hasFocus());
        QCOMPARE(db().get(la.id)->s("original"), QString("350000"));
        QCOMPARE(screen.totalTexts()[0], QString("$5,070.00"));

        // Adding: disabled until a code is chosen, then a line of "0" and disabled again.
        QVERIFY(!screen.addButton()->isEnabled());
        screen.codePicker()->choose(A);
        QVERIFY(screen.addButton()->isEnabled());
        QTest::mouseClick(screen.addButton(), Qt::LeftButton);
        screen.flush();
        QVERIFY(!screen.addButton()->isEnabled());
        QCOMPARE(screen.addCode(), QString());
        QVERIFY(screen.row(A)->editableLine().isEmpty());  // two lines now
        const Rec added = db().list("budget_line", p.id).last();
        QCOMPARE(added.f, (QMap<QString, QString>{{"costCode", A}, {"original", "0"}, {"description", "03-000 Name 03-000"}}));

        // Deleting the single line of a code only known otherwise leaves the row at $0.00.
        db().remove(added.id);
        screen.flush();
        QTest::mouseClick(static_cast<QAbstractButton*>(screen.row(A)->deleteButton()), Qt::LeftButton);
        screen.flush();
        QVERIFY(!screen.row(A));
        QCOMPARE(screen.rowOrder().size(), 4);

        // The print job is the screen's, at level 1, while the content is shown.
        bool found = false;
        for (const auto& e : PrintCenter::shared().jobs())
            if (e.job.title == "Budget Tower" && e.level == 1)
                found = true;
        QVERIFY(found);
    }

    // Every amount of the budget grid shows whole at 100 % and 200 %: a column whose amounts need
    // more room grows in every row, in the TOTAL row and under its head at once.
    void budgetFiguresShowWhole()
    {
        RecFixture::freshCompany();
        const Rec p = RecFixture::project("Tower", {{"contract", "1000000"}});
        Nav::shared().setProjectID(p.id);
        const Rec co = db().add("co", p.id, "", {{"kind", "owner"}, {"status", "approved"}, {"markup", "0"}});
        for (qint64 v : figureAmounts()) {
            const QString c = code(QString::number(v));
            db().add("budget_line", p.id, "", {{"costCode", c}, {"original", QString::number(v)}});
            db().add("co_line", p.id, co.id, {{"costCode", c}, {"amount", QString::number(v)}});
        }
        BudgetScreen screen;
        for (double z : {1.0, 2.0}) {
            showAtZoom(screen, z);
            if (QTest::currentTestFailed()) return;
            const QList<QRectF> heads = screen.head()->frames();
            QList<QList<TnFitCell*>> rows;
            for (const QString& c : screen.rowOrder())
                rows << screen.row(c)->figures();
            const QList<MoneyCell*>& totals = screen.totalCells();
            rows << QList<TnFitCell*>{nullptr, nullptr, totals[1], totals[2], totals[3], totals[4]};
            for (const QList<TnFitCell*>& row : rows)
                for (int c = 2; c < 6; ++c) {
                    auto* cell = static_cast<MoneyCell*>(row[c]);
                    const QString where = QString("%1 in column %2 at %3").arg(cell->text()).arg(c).arg(z);
                    QVERIFY2(qAbs(cell->width() - heads[c].width()) <= 1, qPrintable(where));
                    const auto run = TextRecorder::find(TextRecorder::of(cell), cell->text());
                    QVERIFY2(run && run->left >= -0.5 && run->right <= cell->width() + 0.5, qPrintable(where));
                }
        }
        TnUI::shared().setZoom(1.0);
    }

    // A row with room to spare gives it to its figures: none of them shrinks while the grid is
    // wide enough for all in full type ("$6,200.00" beside "$1,000,006,199.99", the original in
    // its box and the totals), at 100 % and 200 %.
    void spareWidthGoesToTheFigures()
    {
        RecFixture::freshCompany();
        const Rec p = RecFixture::project("Tower", {{"contract", "1000000"}});
        Nav::shared().setProjectID(p.id);
        const Rec co = db().add("co", p.id, "", {{"kind", "owner"}, {"status", "approved"}, {"markup", "0"}});
        const QString c = code("31-000");
        db().add("budget_line", p.id, "", {{"costCode", c}, {"original", "99999999999"}});
        db().add("co_line", p.id, co.id, {{"costCode", c}, {"amount", "620000"}});
        BudgetScreen screen;
        for (double z : {1.0, 2.0}) {
            showAtZoom(screen, z);
            if (QTest::currentTestFailed()) return;
            const qreal full = tnMono(11.5, TnWeight::medium).pointSizeF();
            QList<TnFitCell*> cells = screen.row(c)->figures().mid(2);
            for (MoneyCell* t : screen.totalCells())
                cells << t;
            for (TnFitCell* cell : cells) {
                auto* m = static_cast<MoneyCell*>(cell);
                const auto run = TextRecorder::find(TextRecorder::of(m), m->text());
                QVERIFY2(run && run->font.pointSizeF() == full, qPrintable(QString("%1 at %2").arg(m->text()).arg(z)));
            }
            auto* box = qobject_cast<NumberField*>(screen.row(c)->originalEditor())->box();
            QVERIFY2(QFontMetricsF(box->font()).horizontalAdvance(box->text()) <= box->width() - 8 * z,
                     qPrintable(QString("%1 in %2 px at %3").arg(box->text()).arg(box->width()).arg(z)));
        }
        TnUI::shared().setZoom(1.0);
    }

    // The row whose amount box takes the focus scrolls into view. "Add Budget Line" pressed from
    // the keyboard gives the new row's amount the focus, in view, and what is typed next is its amount.
    void focusedRowScrollsIntoView()
    {
        RecFixture::freshCompany();
        const Rec p = RecFixture::project("Tower");
        Nav::shared().setProjectID(p.id);
        for (int i = 10; i < 40; ++i)
            db().add("budget_line", p.id, "", {{"costCode", code(QString::number(i) + "-000")}, {"original", "100"}});
        const QString fresh = code("99-000");
        BudgetScreen screen;
        screen.resize(1400, 700);
        screen.show();
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        screen.flush();
        auto amount = [&screen](const QString& code) {
            return qobject_cast<NumberField*>(screen.row(code)->originalEditor())->box();
        };
        const QString fault = RecFixture::focusScrollFault(amount(screen.rowOrder().first()), amount(screen.rowOrder().last()));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        QVERIFY(!RecFixture::shownWhole(amount(screen.rowOrder().last())));
        screen.codePicker()->choose(fresh);
        screen.addButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(screen.addButton(), Qt::Key_Space);
        settle();
        QVERIFY(screen.row(fresh));
        QVERIFY(amount(fresh)->hasFocus());
        QVERIFY(RecFixture::shownWhole(amount(fresh)));
        QTest::keyClicks(amount(fresh), "250");
        settle();
        QCOMPARE(db().get(screen.row(fresh)->editableLine())->s("original"), QString("25000"));
    }

    void jobCostRows()
    {
        RecFixture::freshCompany();
        const QString A = code("03-000"), B = code("09-000");
        const Rec p = RecFixture::project("Tower");
        Nav::shared().setProjectID(p.id);
        db().add("budget_line", p.id, "", {{"costCode", A}, {"original", "100000"}});
        db().add("budget_line", p.id, "", {{"costCode", B}, {"original", "100000"}});
        const Rec po = db().add("po", p.id, "", {{"status", "Issued"}});
        db().add("po_line", p.id, po.id, {{"costCode", B}, {"qty", "1"}, {"unitCost", "120000"}});
        db().add("expense", p.id, "", {{"costCode", A}, {"amount", "123456"}});
        db().add("expense", p.id, "", {{"amount", "500"}});

        JobCostScreen screen;
        screen.resize(1400, 800);
        screen.show();
        screen.flush();
        QCOMPARE(screen.rowOrder(), (QStringList{A, B, ""}));
        QCOMPARE(screen.row(A)->texts()[1], QString("123.5%"));
        QVERIFY(GlowBar::over(screen.row(A)->bar()->fraction()));
        QCOMPARE(screen.row(B)->texts()[5], QString("-$200.00"));
        QCOMPARE(screen.row(B)->varianceCell()->color(), SysColor::red());
        QCOMPARE(screen.row("")->texts()[0], QString("Uncoded"));
        QCOMPARE(screen.row("")->bar()->fraction(), 1.0);  // cost on no budget: a full bar
        QCOMPARE(screen.row("")->texts()[1], QString("0.0%"));
        QCOMPARE(screen.tiles()[3]->value(), QString("$760.44"));  // 2,000.00 - 1,239.56
        QVERIFY(!screen.tiles()[3]->warn());

        // A new cost refreshes in place.
        JobCostRowView* rowA = screen.row(A);
        db().add("expense", p.id, "", {{"costCode", A}, {"amount", "-123456"}});
        settle();
        screen.flush();
        QCOMPARE(screen.row(A), rowA);
        QCOMPARE(rowA->texts()[1], QString("0.0%"));
        QCOMPARE(rowA->varianceCell()->color(), SysColor::green());

        // Over the whole budget: the Variance tile warns.
        db().add("expense", p.id, "", {{"costCode", B}, {"amount", "300000"}});
        settle();
        screen.flush();
        QCOMPARE(screen.tiles()[3]->value(), QString("-$1,005.00"));  // 2,000.00 - 3,005.00
        QVERIFY(screen.tiles()[3]->warn());
    }
};

QTEST_MAIN(TestBudget)
#include "tst_budget.moc"
