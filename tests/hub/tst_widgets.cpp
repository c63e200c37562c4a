// The painted pieces of the Command Hub: the gauge's percentage, the schedule fraction of a card,
// the chart's values, categories and value marks, updated in place.
#include "hub/hubchart.h"
#include "hub/hubwidgets.h"
#include "hub_widgetfixture.h"
#include "../kit/drawn_text.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QtTest>
#include <cmath>

class WidgetsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a fraction, the text the gauge prints for it and the share of the ring it
    // fills. The ring share is clamped to 0..1, but the text is not capped, so 1.3 fills the whole
    // ring yet reads "130%".
    void gaugePercentage_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("ring");
        QTest::newRow("130 %") << 1.3 << "130%" << 1.0;
        QTest::newRow("negative") << -0.05 << "-5%" << 0.0;
        // Halves round away from zero for the text (12.5 becomes "13%"), while the ring keeps the
        // exact 0.125 unrounded.
        QTest::newRow("half up") << 0.125 << "13%" << 0.125;
        // The negative half rounds to "-13%", and the ring is clamped to nothing rather than drawn
        // backwards.
        QTest::newRow("half down") << -0.125 << "-13%" << 0.0;
        QTest::newRow("37.5") << 0.375 << "38%" << 0.375;
        QTest::newRow("zero") << 0.0 << "0%" << 0.0;
        // A fraction far past any whole count saturates at the largest qint64, printed with group
        // separators.
        QTest::newRow("beyond range") << 1e300 << "9,223,372,036,854,775,807%" << 1.0;
        // NaN is read as zero for both the text and the ring.
        QTest::newRow("not a number") << std::nan("") << "0%" << 0.0;
    }
    // Both static helpers are checked against the same row, so text and ring can never disagree
    // about clamping.
    void gaugePercentage()
    {
        QFETCH(double, fraction);
        QFETCH(QString, text);
        QFETCH(double, ring);
        QCOMPARE(RingGauge::percentText(fraction), text);
        QCOMPARE(RingGauge::ringShare(fraction), ring);
    }

    // The percentage and its label stay on the disc, inside the coloured band, at 100 % and 200 %:
    // each line within the disc's chord at its edge farther from the centre.
    void gaugeTextStaysOnItsDisc()
    {
        for (double z : {1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            // These range from an ordinary share to ones whose text saturates, so the widest
            // percentage text is placed too.
            for (double fraction : {0.24, 1.3, 1847.88, 1e300}) {
                RingGauge gauge(fraction, "BILLED");
                // render() draws at the widget's current size, and the recorder is sized from it,
                // so the gauge first takes its hint.
                gauge.resize(gauge.sizeHint());
                const QList<DrawnText> runs = TextRecorder::of(&gauge);
                // The allowed half-width scales with zoom: at 100 % s is 74 and radius is 37 -
                // 13.69 = 23.31, and at 200 % it is 46.62.
                const qreal s = 74 * z, radius = s / 2 - 0.185 * s;
                const QPointF centre(gauge.width() / 2.0, gauge.height() / 2.0);
                for (const QString& text : {gauge.percentText(), QString("BILLED")}) {
                    const auto run = TextRecorder::find(runs, text);
                    QVERIFY2(run, qPrintable(text));
                    // The farther end of the run from the centre decides. A run from 20 to 50 with
                    // the centre at 37 gives max(17, 13) = 17, which is within 23.31.
                    const qreal half = std::max(std::abs(run->left - centre.x()), std::abs(run->right - centre.x()));
                    QVERIFY2(half <= radius, qPrintable(QString("%1 at %2: %3 from the centre, radius %4").arg(text).arg(z).arg(half).arg(radius)));
                }
            }
        }
        TnUI::shared().setZoom(1.0);
    }

    void scheduleFraction()
    {
        // The fixture clock is in milliseconds, and scheduleFraction takes seconds.
        const double now = double(HubFixture::now().toMSecsSinceEpoch()) / 1000.0;
        Rec p;
        QCOMPARE(ProjectCard::scheduleFraction(p, now), 0.0);  // no dates
        // A span of zero length reads 0 instead of any share.
        p.f = {{"start", "2026-03-10"}, {"end", "2026-03-10"}};
        QCOMPARE(ProjectCard::scheduleFraction(p, now), 0.0);  // end not after start
        // Day offsets are relative to the fixture clock, so these dates are always in the past.
        p.f = {{"start", HubFixture::day(-10)}, {"end", HubFixture::day(-5)}};
        QVERIFY(ProjectCard::scheduleFraction(p, now) > 1.0);  // finished: beyond 100 %
        // Both dates lie ahead of now, so the fraction comes out below zero.
        p.f = {{"start", HubFixture::day(3)}, {"end", HubFixture::day(13)}};
        QVERIFY(ProjectCard::scheduleFraction(p, now) < 0.0);  // not started
    }

    // A separator stands only between two parts that are there.
    void cardSublineLeavesNoDanglingDot_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("line");
        // The separator is " · ", with one space on each side.
        QTest::newRow("both") << "Commercial" << "100 Ridge Dr" << "Commercial · 100 Ridge Dr";
        QTest::newRow("no address") << "Commercial" << "" << "Commercial";
        QTest::newRow("no type") << "" << "100 Ridge Dr" << "100 Ridge Dr";
        QTest::newRow("neither") << "" << "" << "";
        // Line breaks in an address become single spaces, so "US-50\nMile 32" reads "US-50 Mile
        // 32".
        QTest::newRow("address in lines") << "Civil" << "US-50\nMile 32" << "Civil · US-50 Mile 32";
    }
    void cardSublineLeavesNoDanglingDot()
    {
        QFETCH(QString, type);
        QFETCH(QString, address);
        QFETCH(QString, line);
        Rec p;
        p.f = {{"type", type}, {"address", address}};
        QCOMPARE(ProjectCard::subline(p), line);
    }

    // For each maximum, the top tick must cover it, the step's leading digit must be 1, 2 or 5,
    // and no label may repeat.
    void ticksAreUniqueOneTwoFive()
    {
        // Zero checks an empty range, and 1999 and 2000 sit on either side of a round boundary.
        for (double max : {0.0, 3.0, 1999.0, 2000.0, 12345.0, 987654.0, 1.2e6, 3.3e7}) {
            const HubChart::Ticks t = HubChart::ticksFor(0, max);
            QVERIFY(t.top >= max);
            // The step is divided by its power of ten. For a step of 2000, log10 is about 3.30 and
            // its floor is 3, so m = 2000 / 1000 = 2.
            const double m = t.step / std::pow(10.0, std::floor(std::log10(t.step)));
            QVERIFY2(std::fabs(m - 1) < 1e-9 || std::fabs(m - 2) < 1e-9 || std::fabs(m - 5) < 1e-9, qPrintable(QString::number(t.step)));
            // A set as large as the list proves that every label is distinct.
            QCOMPARE(QSet<QString>(t.labels.begin(), t.labels.end()).size(), t.labels.size());
        }
        // With a negative low value, the bottom tick must reach down to it.
        const HubChart::Ticks neg = HubChart::ticksFor(-500, 2000);
        QVERIFY(neg.bottom <= -500);
    }

    void chartSetsValuesAndSameNames()
    {
        HubFixture::freshCompany();
        HubFixture::project("Same", {{"contract", "100000"}});
        HubFixture::project("Other", {{"contract", "250000"}});
        // Two projects share a name. They become one category, and their amounts are added
        // together.
        HubFixture::project("Same", {{"contract", "50000"}});
        HubChart chart;
        chart.setRows(Hub::projectRows(std::nullopt));
        QCOMPARE(chart.series()->count(), 3);
        QCOMPARE(chart.sets()[0]->label(), QString("Contract"));
        QCOMPARE(chart.sets()[1]->label(), QString("Billed"));
        QCOMPARE(chart.sets()[2]->label(), QString("Cost"));
        QCOMPARE(chart.categoryAxis()->categories(), QStringList({"Same", "Other"}));
        // The chart shows the stored amounts divided by 100. The two "Same" projects give (100000
        // + 50000) / 100 = 1500, and "Other" gives 250000 / 100 = 2500.
        QCOMPARE(chart.sets()[0]->at(0), 1500.0);
        QCOMPARE(chart.sets()[0]->at(1), 2500.0);
        // Bars are 0.8 wide with two categories. With a single project they narrow to 0.35, as
        // checked below.
        QCOMPARE(chart.series()->barWidth(), 0.8);
        chart.resize(600, 260);
        QVERIFY(chart.namesShown());
        const QStringList labels = chart.valueAxis()->categoriesLabels();
        // The value axis starts at "$0", and its labels must not repeat.
        QVERIFY(labels.contains("$0"));
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());

        // Updated in place: the same set objects; one project: narrow bars.
        QBarSet* contract = chart.sets()[0];
        // The list is taken once before removing, so both "Same" records go.
        for (const Rec& p : DB::shared().list("project"))
            if (p.s("name") == "Same")
                DB::shared().remove(p.id);
        chart.setRows(Hub::projectRows(std::nullopt));
        // Pointer equality shows the set was reused rather than replaced.
        QCOMPARE(chart.sets()[0], contract);
        QCOMPARE(chart.categoryAxis()->categories(), QStringList({"Other"}));
        QCOMPARE(chart.series()->barWidth(), 0.35);
    }

    // A project with an amount that reads "Too large" has no bar an axis could hold: it is left out
    // and the chart says which and why (ten invoice lines at a line's bound once drew a bar under
    // marks such as "$100000000000.0M").
    void chartLeavesOutAmountsTooLarge()
    {
        HubFixture::freshCompany();
        HubFixture::project("Plain", {{"contract", "250000"}});
        const Rec tower = HubFixture::project("Tower", {{"contract", "100000"}});
        const Rec inv = DB::shared().add("invoice", tower.id, "", {{"status", "Sent"}});
        // Ten lines of 999999999999999999 add up to about 1e19, which is past qint64's 9.22e18, so
        // the billed amount saturates.
        for (int i = 0; i < 10; ++i)
            DB::shared().add("inv_line", tower.id, inv.id, {{"qty", "1"}, {"unitPrice", "999999999999999999"}});
        HubChart chart;
        chart.resize(600, 300);
        chart.setRows(Hub::projectRows(std::nullopt));
        QCOMPARE(chart.categoryAxis()->categories(), QStringList({"Plain"}));
        // The Billed set holds a value only for "Plain".
        QCOMPARE(chart.sets()[1]->count(), 1);
        QCOMPARE(chart.series()->barWidth(), 0.35);
        // Only Plain's 250000 / 100 = 2500 is drawn, so the axis is sized for it and not for the
        // saturated total.
        QVERIFY(chart.valueAxis()->max() <= 5000.0);  // the marks of the bars drawn
        const QString why = "\"Tower\" is not drawn: an amount of it reads \"Too large\", more than a bar can show.";
        QCOMPARE(chart.note(), why);
        QCOMPARE(chart.accessibleDescription(), why);

        // The largest and smallest qint64 contracts both read "Too large". Names are joined with
        // ", " and a final " and ".
        HubFixture::project("Tower", {{"contract", "9223372036854775807"}});
        HubFixture::project("Annex", {{"contract", "-9223372036854775808"}});
        QCOMPARE(HubChart::leftOutNote(Hub::projectRows(std::nullopt)),
                 QString("\"Tower\", \"Tower\" and \"Annex\" are not drawn: an amount of each reads \"Too large\", "
                         "more than a bar can show."));
        // Past five names, the rest are counted.
        for (const char* name : {"A", "B", "C", "D"})
            HubFixture::project(name, {{"contract", "9223372036854775807"}});
        // Seven projects are left out: the first five are named and the other two are counted.
        QCOMPARE(HubChart::leftOutNote(Hub::projectRows(std::nullopt)),
                 QString("\"Tower\", \"Tower\", \"Annex\", \"A\", \"B\" and 2 more projects are not drawn: an amount "
                         "of each reads \"Too large\", more than a bar can show."));

        // Mended, every project is drawn again and the note goes.
        for (const Rec& p : DB::shared().list("project"))
            if (p.id != tower.id && p.s("name") != "Plain")
                DB::shared().remove(p.id);
        // Without the invoice, Tower's amounts stop reading "Too large", so it is drawn again.
        DB::shared().remove(inv.id);
        chart.setRows(Hub::projectRows(std::nullopt));
        QCOMPARE(chart.categoryAxis()->categories(), QStringList({"Plain", "Tower"}));
        QCOMPARE(chart.note(), QString());
        QCOMPARE(chart.accessibleDescription(), QString());
    }

    // A card's face is kept by what it shows: a second card showing the same looks the same, and
    // each thing a card shows (the record as saved, a figure, the money row) gives another face.
    void cardFacesFollowWhatTheyShow()
    {
        HubFixture::freshCompany();
        const Rec p = HubFixture::project("Face", {{"contract", "100000"}, {"number", "7"}});
        ProjectFigures f;
        f.contract.revised = 100000;
        f.billed = 25000;
        f.budget = 40000;
        // Builds a fresh card, sizes it to the height for the chosen money row, and captures its
        // pixels.
        auto face = [](const Rec& r, const ProjectFigures& figures, bool money) {
            ProjectCard card;
            card.set(r, figures, money);
            card.resize(380, ProjectCard::heightFor(money));
            return card.grab().toImage();
        };
        const QImage first = face(p, f, true);
        // The same inputs must give the same pixels, or the comparisons below would prove nothing.
        QCOMPARE(face(p, f, true), first);

        Rec renamed = p;
        renamed.f.insert("name", "Another face");
        // The renamed record is saved and read back, so the card shows the record as stored.
        DB::shared().save(renamed);
        ProjectFigures billed = f, budget = f;
        billed.billed = 50000;
        budget.budget = 90000;
        const QList<std::pair<const char*, QImage>> others{{"renamed", face(*DB::shared().find(p.id), f, true)},
                                                          {"billed", face(p, billed, true)},
                                                          {"budget", face(p, budget, true)},
                                                          {"no money", face(p, f, false)}};
        // Each change alone (name, billed, budget, money row) must produce a different image.
        for (const auto& [what, image] : others)
            QVERIFY2(image != first, what);
    }

    // The axis reads its labels as mark-up: a name with angle brackets still shows whole.
    void chartNamesShowAsTyped()
    {
        HubFixture::freshCompany();
        // The name mixes &, quotes and angle brackets, which mark-up would otherwise treat as
        // entities or tags.
        const QString name = "Smith & \"Sons\" <Barn>, Phase 2";
        HubFixture::project(name, {{"contract", "100000"}});
        HubChart chart;
        chart.resize(700, 300);
        chart.setRows(Hub::projectRows(std::nullopt));
        // The scene's text items are only inspected after the window is exposed and pending events
        // are processed.
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        QCoreApplication::processEvents();
        QStringList shown;
        // toPlainText gives what remains after mark-up is read, so a name whose brackets became a
        // tag would not match.
        for (QGraphicsItem* item : chart.findChild<QChartView*>()->scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item))
                shown << text->toPlainText();
        QVERIFY2(shown.contains(name), qPrintable(shown.join(" | ")));
    }
};

// QTEST_MAIN builds the application and runs every private slot in order. The moc include is
// needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(WidgetsTest)
#include "tst_widgets.moc"
