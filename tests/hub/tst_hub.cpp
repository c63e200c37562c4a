// The Command Hub screen: the money gate, alert and field-pulse rows, the chart panel, the cards, clicks
// through the navigation state and the coalesced refresh.
#include "hub/hubchart.h"
#include "hub/hubscreen.h"
#include "hub/hubwidgets.h"
#include "hub_widgetfixture.h"
#include "../kit/drawn_text.h"
#include "kit/tnsystem.h"
#include "money/kpitile.h"
#include "shell/nav.h"
#include "shell/screentitle.h"
#include "store/modules.h"
#include <QLabel>
#include <QPainter>
#include <QChartView>
#include <QBarSet>
#include <QScrollArea>
#include <QScrollBar>
#include "kit/tnui.h"
#include <QtTest>

using HubFixture::add;

// Test class for the Command Hub screen. init gives every test a fixed clock, so the dates written
// into subtitles stay fixed. cleanup clears the window and the shared navigation state, so each
// test starts with no screen and no project filter.
class HubTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    // Raw pointer to the screen that open() builds; it is reset to null in cleanup together with
    // the window that holds it.
    HubScreen* hub = nullptr;
    // Scoped system answers, replaced for each test; pages tests also use them to catch save
    // dialogs.
    std::unique_ptr<TnSystem::ScopedAnswers> answers;

    // Builds the hub from the "hub" module and hosts it in a 1400×1000 window; call it only after
    // the company and records are set up.
    void open()
    {
        hub = new HubScreen(*Modules::get("hub"));
        window = HubFixture::host(hub, QSize(1400, 1000));
    }
    // Counts rows that are not hidden relative to the hub, adding each bool as 0 or 1; this works
    // even when the window itself is never shown.
    int visibleRows(const QList<HubRow*>& rows)
    {
        int n = 0;
        for (HubRow* r : rows)
            n += r->isVisibleTo(hub);
        return n;
    }

private slots:
    // The clock lambda reads HubFixture::now(), which fixes "today" for day(-5), the overdue
    // checks and the subtitle date.
    void init()
    {
        answers = std::make_unique<TnSystem::ScopedAnswers>();
        (*answers)->now = [] { return HubFixture::now(); };
    }
    // The window goes first, then settle() drains events left behind. The answers come after that,
    // and the project ID is cleared last, because Nav::shared() outlives each test and would
    // otherwise filter the next one.
    void cleanup()
    {
        window.reset();
        hub = nullptr;
        HubFixture::settle();
        answers.reset();
        Nav::shared().setProjectID(QString());
    }

    // Five roles. An empty role counts as a money role, just like Owner and Accounting.
    void moneyGatePerRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("money");
        QTest::newRow("Owner") << "Owner" << true;
        QTest::newRow("Accounting") << "Accounting" << true;
        QTest::newRow("no role") << "" << true;
        QTest::newRow("Field") << "Field" << false;
        QTest::newRow("Subcontractor") << "Subcontractor" << false;
    }
    // For money roles the key figures, chart panel and BILLED gauge are checked; for field roles
    // the TIME gauge is checked and its percent is traced from the project's dates.
    void moneyGatePerRole()
    {
        QFETCH(QString, role);
        QFETCH(bool, money);
        HubFixture::freshCompany(role, "Gate & Co");
        HubFixture::project("Harbor", {{"contract", "100000"}, {"start", HubFixture::day(-5)}, {"end", HubFixture::day(5)}});
        open();
        QCOMPARE(hub->keyFigures()->isVisibleTo(hub), money);
        QCOMPARE(hub->chartPanel()->isVisibleTo(hub), money);
        if (money) {
            // One project: the chart stands in view under its card, made at once.
            HubFixture::settle();
            QVERIFY(hub->chart()->plotMade());
            QVERIFY(hub->chart()->findChild<QChartView*>()->isVisible());
        }
        // The one project gives exactly one card, whatever the role.
        QCOMPARE(hub->grid()->cards().size(), 1);
        ProjectCard* card = hub->grid()->cards().first();
        QCOMPARE(card->money(), money);
        QCOMPARE(card->gauge()->label(), money ? QString("BILLED") : QString("TIME"));
        if (!money)
            QCOMPARE(card->gauge()->percentText(), QString("54%"));  // 5 days and 9 hours of 10 days
        // The subtitle joins the company name, the scope and the fixed clock date with " · ".
        QCOMPARE(hub->title()->subtitleText(), QString("Gate & Co · all active projects · Mar 10, 2026"));
    }

    // An empty company still shows the key figures with every tile at $0.00, but no chart panel,
    // no cards and no alert rows.
    void keyFiguresAndNoProjects()
    {
        HubFixture::freshCompany();
        open();
        QVERIFY(hub->keyFigures()->isVisibleTo(hub));
        // The key figures strip must be at least as tall as a tile asks to be, so no tile is
        // clipped.
        QVERIFY(hub->keyFigures()->height() >= hub->tiles()[0]->sizeHint().height());
        for (KPITile* t : hub->tiles())
            QCOMPARE(t->value(), QString("$0.00"));
        QVERIFY(!hub->chartPanel()->isVisibleTo(hub));
        QVERIFY(hub->grid()->cards().isEmpty());
        QCOMPARE(hub->alertCount()->text(), QString("0"));
        QCOMPARE(visibleRows(hub->alertRowWidgets()), 0);

        // Two projects with pending owner change orders of +50000 and -50000. Their sum is zero,
        // so tile 4 reads $0.00, yet the test expects its warning to stay on while tile 0 has
        // none.
        for (const char* amount : {"50000", "-50000"}) {
            const Rec p = HubFixture::project(amount);
            const Rec co = add("co", p.id, {{"kind", "owner"}, {"status", "pending"}});
            add("co_line", p.id, {{"amount", amount}}, co.id);
        }
        HubFixture::settle();
        QCOMPARE(hub->tiles()[4]->value(), QString("$0.00"));
        QVERIFY(hub->tiles()[4]->warn());
        QVERIFY(!hub->tiles()[0]->warn());
    }

    // Twenty pending change orders. The count label shows all 20, while only HubScreen::alertRows
    // rows are visible.
    void twentyAlertsShowFourteenRows()
    {
        HubFixture::freshCompany();
        const Rec p = HubFixture::project("P");
        for (int i = 0; i < 20; ++i)
            add("co", p.id, {{"number", QString::number(i + 1)}, {"status", "pending"}});
        open();
        QCOMPARE(hub->alertCount()->text(), QString("20"));
        // The rows are filled in order, so the first shows CO #1 and the last visible one shows CO
        // #14; the amount reads ($0.00) because these COs have no lines.
        QCOMPARE(visibleRows(hub->alertRowWidgets()), HubScreen::alertRows);
        QCOMPARE(hub->alertRowWidgets().first()->text(), QString("CO #1 pending:  ($0.00)"));
        QCOMPARE(hub->alertRowWidgets().last()->text(), QString("CO #14 pending:  ($0.00)"));
    }

    // Three daily logs, one of them undated, plus one open punch item, one open RFI and one safety
    // incident.
    void fieldPulseAndCounters()
    {
        HubFixture::freshCompany();
        const Rec p = HubFixture::project("Harbor");
        add("daily_log", p.id, {{"date", "2026-03-02"}, {"weather", "Sun"}, {"crew", "4"}, {"work", "Forms"}});
        add("daily_log", p.id, {{"work", "No date"}});
        add("daily_log", p.id, {{"date", "2026-03-05"}, {"weather", "Rain"}, {"crew", "6"}, {"work", "Pour"}});
        add("punch", p.id, {{"status", "Open"}});
        add("rfi", p.id, {{"status", "Open"}});
        add("safety", p.id, {{"type", "Incident"}});
        open();
        const QList<HubRow*> rows = hub->pulseRowWidgets();
        // Pulse rows run newest date first (Mar 5, then Mar 2), and the undated log comes last.
        QCOMPARE(visibleRows(rows), 3);
        QCOMPARE(rows[0]->text(), QString("Rain · 6 crew · Pour"));
        QCOMPARE(rows[1]->text(), QString("Sun · 4 crew · Forms"));
        QCOMPARE(rows[2]->text(), QString("No date"));  // no separator stands for a field left empty
        // Each of the three counters sees exactly the one record added for it.
        QCOMPARE(hub->counters()[0]->value(), 1);
        QCOMPARE(hub->counters()[1]->value(), 1);
        QCOMPARE(hub->counters()[2]->value(), 1);
    }

    // About 60 × 24 characters of work text, with & and quotes in it, must shrink to two elided
    // lines while the full text stays reachable.
    void longSummaryShowsTwoLinesEndingInAnEllipsis()
    {
        HubFixture::freshCompany();
        const Rec p = HubFixture::project("Harbor");
        QString work;
        for (int i = 0; i < 60; ++i)
            work += QStringLiteral("Concrete & \"curb\" pour ");
        add("daily_log", p.id, {{"date", "2026-03-02"}, {"weather", "Sun"}, {"crew", "4"}, {"work", work}});
        open();
        HubRow* row = hub->pulseRowWidgets().first();
        // Waits for the layout to give the row a width; the elision depends on that width.
        QTRY_VERIFY(row->width() > 0);
        const QString full = QStringLiteral("Sun · 4 crew · ") + work;
        QCOMPARE(row->text(), full);
        QLabel* body = nullptr;
        // The body label is the one that carries a tooltip; if several did, the last one found
        // would win.
        for (QLabel* l : row->findChildren<QLabel*>())
            if (!l->toolTip().isEmpty())
                body = l;
        QVERIFY(body);
        QCOMPARE(body->toolTip(), full);
        // The body text holds exactly one line break, so it splits into two lines, and the second
        // ends in the ellipsis character U+2026.
        const QStringList lines = body->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith(QStringLiteral("Sun · 4 crew · Concrete")));
        QVERIFY(lines[1].endsWith(QChar(0x2026)));
        const QFontMetrics fm(body->font());
        // Each line must fit inside the label's contents width as measured in the label's own
        // font.
        for (const QString& line : lines)
            QVERIFY(fm.horizontalAdvance(line) <= body->contentsRect().width());
        // The label is as tall as its two lines: nothing above or below is cut.
        QVERIFY(body->height() >= 2 * fm.lineSpacing());
    }

    // A "work" field of megabytes: the field pulse's summary line and its tooltip are made from a
    // leading part; the stored value stays whole.
    void hugeTextsAreCutBeforeTheyAreShown()
    {
        // 2 MiB of 'w' followed by "\nend" is used both as the project name and as the log's work
        // text.
        HubFixture::freshCompany();
        const QString huge = QString(2 * 1024 * 1024, QLatin1Char('w')) + QStringLiteral("\nend");
        const Rec p = HubFixture::project(huge);
        const Rec log = add("daily_log", p.id, {{"date", "2026-03-02"}, {"weather", "Sun"}, {"crew", "4"}, {"work", huge}});
        open();
        HubRow* row = hub->pulseRowWidgets().first();
        QTRY_VERIFY(row->width() > 0);
        // Every label in the row, and every tooltip, stays under 5000 characters however large the
        // source is.
        for (QLabel* l : row->findChildren<QLabel*>()) {
            QVERIFY(l->text().size() < 5000);
            QVERIFY(l->toolTip().size() < 5000);
        }
        // The database record still returns the whole string, so the cutting happens only on
        // display.
        QCOMPARE(DB::shared().find(log.id)->s("work"), huge);
    }

    // One active project and one with status Complete; by default the grid shows only the active
    // one.
    void filterAndCardsFollowTheNavigation()
    {
        HubFixture::freshCompany();
        const Rec a = HubFixture::project("Active");
        const Rec done = HubFixture::project("Done", {{"status", "Complete"}});
        open();
        QCOMPARE(hub->grid()->cards().size(), 1);
        // Picking the completed project in navigation makes its card the only one, and its name
        // appears between " · " marks in the subtitle.
        Nav::shared().setProjectID(done.id);
        HubFixture::settle();
        QCOMPARE(hub->grid()->cards().size(), 1);
        QCOMPARE(hub->grid()->cards().first()->project().id, done.id);
        QVERIFY(hub->title()->subtitleText().contains(" · Done · "));
        // Clearing the filter brings back the default list, whose only card is the Active project.
        Nav::shared().setProjectID(QString());
        HubFixture::settle();

        // A click on a card opens the project.
        QTest::mouseClick(hub->grid()->cards().first(), Qt::LeftButton);
        // The click switches the module to projects, sets the project filter and selects the
        // project there.
        QCOMPARE(Nav::shared().module(), QString("projects"));
        QCOMPARE(Nav::shared().projectID(), a.id);
        QCOMPARE(Nav::shared().selectedIn("projects"), a.id);
    }

    // Alert order is expected to put the certificate that expired yesterday before the RFI that
    // was due two days ago.
    void alertAndPulseClicks()
    {
        HubFixture::freshCompany();
        const Rec p = HubFixture::project("P");
        // The compliance record has an empty project ID, so clicking it must leave the navigation
        // project filter empty.
        const Rec cert = add("compliance", "", {{"docType", "GL"}, {"expires", HubFixture::day(-1)}});
        const Rec rfi = add("rfi", p.id, {{"status", "Open"}, {"due", HubFixture::day(-2)}});
        const Rec log = add("daily_log", p.id, {{"date", "2026-03-01"}});
        open();
        // Starting in "hub" makes each module switch after a click visible.
        Nav::shared().setModule("hub");
        QTest::mouseClick(hub->alertRowWidgets()[0], Qt::LeftButton);
        QCOMPARE(Nav::shared().module(), QString("compliance"));
        QCOMPARE(Nav::shared().selectedIn("compliance"), cert.id);
        QCOMPARE(Nav::shared().projectID(), QString());
        // Clicking a field-pulse row opens daily logs with that log selected and, as expected
        // here, no project filter.
        QTest::mouseClick(hub->pulseRowWidgets()[0], Qt::LeftButton);
        QCOMPARE(Nav::shared().module(), QString("dailylogs"));
        QCOMPARE(Nav::shared().selectedIn("dailylogs"), log.id);
        QCOMPARE(Nav::shared().projectID(), QString());
        // The RFI alert, unlike the first two clicks, sets the project filter to its project.
        QTest::mouseClick(hub->alertRowWidgets()[1], Qt::LeftButton);
        QCOMPARE(Nav::shared().module(), QString("rfis"));
        QCOMPARE(Nav::shared().selectedIn("rfis"), rfi.id);
        QCOMPARE(Nav::shared().projectID(), p.id);
    }

    // Refreshes are counted through hub->refreshes(). Several writes before one settle should give
    // a single refresh.
    void refreshIsCoalescedAndNarrowed()
    {
        HubFixture::freshCompany();
        const Rec p = HubFixture::project("P");
        open();
        // The count is taken after open() so the first fill is not included.
        const int before = hub->refreshes();
        for (int i = 0; i < 5; ++i)
            add("expense", p.id, {{"amount", "100"}});
        HubFixture::settle();
        // Five expenses of 100 give one refresh, and the cost field sums to 500 in stored units.
        QCOMPARE(hub->refreshes(), before + 1);
        QCOMPARE(hub->data().rows.first().f.cost, 500);
        add("photo", p.id, {{"caption", "x"}});  // a kind the hub does not read
        HubFixture::settle();
        // The count stays at before + 1, so the photo record started no refresh.
        QCOMPARE(hub->refreshes(), before + 1);
    }

    // A company of many projects: only the cards in view are made, each showing its own project,
    // the grid is as tall as every row, scrolling brings the others, a change of figures refills
    // the cards in place, Tab walks every project in order; the chart below them is made once it
    // comes into view, with the figures of that moment, and leaves out names that would not fit
    // under their bars.
    void manyProjectsMakeOnlyTheCardsInView()
    {
        // Ninety projects named P00 to P89. The two-digit zero padding keeps their name order the
        // same as their creation order, which checkCards relies on.
        HubFixture::freshCompany();
        QList<Rec> projects;
        for (int i = 0; i < 90; ++i)
            projects.append(HubFixture::project(QString("P%1").arg(i, 2, 10, QChar('0'))));
        open();
        CardGrid* grid = hub->grid();
        // Each made card must show the project found at its own grid index, so reused cards must
        // be refilled for their new slot.
        auto checkCards = [&] {
            for (ProjectCard* c : grid->cards())
                if (c->project().id != projects[grid->indexOf(c)].id)
                    return false;
            return true;
        };
        const qsizetype made = grid->cards().size();
        // Fewer than 40 of the 90 cards exist at first, which shows the grid builds lazily.
        QVERIFY2(made > 0 && made < 40, qPrintable(QString::number(made)));
        QVERIFY(checkCards());
        QCOMPARE(grid->cards().first()->project().id, projects.first().id);
        // Ceiling division gives the row count; with 3 columns that is 30 rows, so the height is
        // 30 card heights plus 29 gaps of tnPx(12).
        const int rows = (90 + grid->columns() - 1) / grid->columns();
        QCOMPARE(grid->height(), rows * ProjectCard::heightFor(true) + (rows - 1) * tnPx(12));

        auto* page = hub->findChild<QScrollArea*>();
        QVERIFY(page);
        // The chart sits below the cards and is not built until it scrolls into view.
        QVERIFY(!hub->chart()->plotMade());
        add("expense", projects.first().id, {{"amount", "900"}});
        HubFixture::settle();
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        HubFixture::settle();
        QVERIFY(hub->chart()->plotMade());
        QVERIFY(hub->chart()->findChild<QChartView*>()->isVisible());
        // The 900 expense was added before the scroll, and the chart's third set reads 9.0 for the
        // first project; in this file the stored value 100000 reads as $1,000.00.
        QCOMPARE(hub->chart()->sets()[2]->at(0), 9.0);
        QVERIFY(checkCards());
        QVERIFY(grid->cards().size() < 40);
        QCOMPARE(grid->cards().last()->project().id, projects.last().id);
        QCOMPARE(grid->cards().last()->visibleRegion().isEmpty(), false);

        // A figure of a project in view changes: its card shows it, the same card.
        ProjectCard* last = grid->cards().last();
        add("expense", projects.last().id, {{"amount", "700"}});
        HubFixture::settle();
        // The pointer comparison shows that the card was refilled in place rather than rebuilt.
        QCOMPARE(grid->cards().last(), last);
        QCOMPARE(hub->data().rows.last().f.cost, 700);

        // Tab from the first card walks every project, bringing each into view.
        page->verticalScrollBar()->setValue(0);
        HubFixture::settle();
        // The window must be active for Tab key clicks to move focus between cards.
        QApplication::setActiveWindow(window.get());
        grid->cards().first()->setFocus(Qt::TabFocusReason);
        // Each Tab must land on the next project's card, even one that is not built yet, and its
        // accessible name must list the project name among its ", "-separated parts.
        for (int i = 1; i < projects.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            auto* card = qobject_cast<ProjectCard*>(QApplication::focusWidget());
            QVERIFY2(card, qPrintable(QString::number(i)));
            QCOMPARE(card->project().id, projects[i].id);
            QVERIFY(card->accessibleName().split(", ").contains(projects[i].s("name")));
        }
        // With 90 bars the chart leaves out the project names.
        QVERIFY(!hub->chart()->namesShown());
    }

    // A card's amounts show whole at 100 % and 200 %: each shrinks to 60 % of its size in its
    // column, and beyond that every card of the grid widens (fewer columns), none cut or run together.
    void cardsShowEveryAmountWhole()
    {
        // One project per amount from figureAmounts(), with the amount also used as the project
        // name.
        HubFixture::freshCompany();
        for (qint64 v : figureAmounts())
            HubFixture::project(QString::number(v), {{"contract", QString::number(v)}});
        // Runs at zoom 1 and zoom 2. The window is rebuilt and resized by the zoom each time, so
        // the card sizes scale with it.
        for (double z : {1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            open();
            window->resize(int(1400 * z), int(1000 * z));
            HubFixture::settle();
            int checked = 0;
            for (ProjectCard* card : hub->grid()->cards()) {
                // TextRecorder captures each text drawn by paintFace, with its font and its left
                // and right edges.
                TextRecorder face(card->size());
                {
                    QPainter p(&face);
                    card->paintFace(p);
                }
                // The three amounts, drawn in this order after the texts above them.
                const QStringList texts = ProjectCard::miniTexts(hub->data().rows[hub->grid()->indexOf(card)].f);
                QList<DrawnText> minis;
                // Draws are matched to the expected texts in order, so an earlier draw of the same
                // string cannot take a later slot.
                for (const DrawnText& d : face.drawn())
                    if (minis.size() < texts.size() && d.text == texts[minis.size()])
                        minis << d;
                QVERIFY2(minis.size() == 3, qPrintable(texts.join(", ")));
                // The three stand together: one size, and the full one while the row has room.
                qreal needed = 2 * 10 * z;
                for (const QString& t : texts)
                    needed += QFontMetricsF(tnMono(10.5, TnWeight::bold)).horizontalAdvance(t);
                // The column is the card width minus the fixed part of the card's minimum width,
                // less 60×zoom.
                const qreal column = card->width() - (ProjectCard::minimumWidth() - 60 * z);
                for (const DrawnText& d : minis) {
                    QCOMPARE(d.font.pointSizeF(), minis[0].font.pointSizeF());
                    // The full font size is required only when the row has at least 2 units of
                    // room to spare; otherwise only the equal sizes are checked.
                    if (needed < column - 2)
                        QCOMPARE(d.font.pointSizeF(), tnMono(10.5, TnWeight::bold).pointSizeF());
                }
                for (qsizetype i = 0; i < minis.size(); ++i) {
                    const QString where = QString("%1 at %2 in %3").arg(minis[i].text).arg(z).arg(card->width());
                    // Each amount must end before the next one starts, and the last must end
                    // within 12×zoom of the card edge, with 0.5 allowed for rounding.
                    QVERIFY2(minis[i].right <= (i + 1 < minis.size() ? minis[i + 1].left : card->width() - 12 * z + 0.5),
                             qPrintable(where));
                }
                ++checked;
            }
            QVERIFY(checked > 0);
            window.reset();
        }
        // The zoom is shared state, so it is put back to 1.0 for the tests that follow.
        TnUI::shared().setZoom(1.0);
    }

    void gridColumns()
    {
        // At zoom 1, 611 wide gives one column and 612 gives two, and 924 gives three; at zoom
        // 1.5, 924 drops to two.
        QCOMPARE(CardGrid::columnsFor(611, 1.0), 1);
        QCOMPARE(CardGrid::columnsFor(612, 1.0), 2);
        QCOMPARE(CardGrid::columnsFor(924, 1.0), 3);
        QCOMPARE(CardGrid::columnsFor(924, 1.5), 2);
        // A zero width still gives one column, never zero.
        QCOMPARE(CardGrid::columnsFor(0, 1.0), 1);
    }
};

QTEST_MAIN(HubTest)
#include "tst_hub.moc"
