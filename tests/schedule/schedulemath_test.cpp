// The schedule screen's arithmetic: new tasks, predecessor lists, labels, range and geometry.
#include "schedule/schedulemath.h"
#include <QWidget>
#include <gtest/gtest.h>

using namespace ScheduleMath;

namespace {
// A null name leaves the "name" field out entirely, which afterLabel's nameless case needs.
Rec task(const QString& id, const QString& name)
{
    Rec r;
    r.id = id;
    r.kind = QStringLiteral("task");
    if (!name.isNull())
        r.f.insert(QStringLiteral("name"), name);
    return r;
}
// The end is s + days; for example span(monday, 5) ends on 2025-03-08.
Calc::DaySpan span(const QDate& s, int days) { return {s, s.addDays(days)}; }
const QDate monday(2025, 3, 3);
}  // namespace

TEST(ScheduleMath, NewTaskFields)
{
    Rec project;
    project.f.insert("start", "2025-03-03junk");
    // today differs from every project start, so each case shows which source gave the start.
    const QDate today(2026, 12, 14);
    struct Case {
        const char* what;
        QList<const Rec*> tasks;
        QString projectStart;
        QMap<QString, QString> want;
    };
    const Rec first = task("T1", "Dig");
    const Rec second = task("T2", "Pour");
    const QList<Case> cases = {
        {"first, project start kept as stored", {}, "2025-03-03junk",
         {{"name", "New task"}, {"duration", "5"}, {"progress", "0"}, {"sort", "1"}, {"start", "2025-03-03junk"}}},
        {"first, no project start: today", {}, "",
         {{"name", "New task"}, {"duration", "5"}, {"progress", "0"}, {"sort", "1"}, {"start", "2026-12-14"}}},
        {"third: after the last", {&first, &second}, "2025-03-03",
         {{"name", "New task"}, {"duration", "5"}, {"progress", "0"}, {"sort", "3"}, {"preds", "T2"}}},
    };
    for (const Case& c : cases) {
        // Each case sets the project start, so the value stored above is always replaced.
        project.f.insert("start", c.projectStart);
        EXPECT_EQ(newTaskFields(c.tasks, project, today), c.want) << c.what;
    }
}

TEST(ScheduleMath, TogglePred)
{
    struct Case {
        QString preds, id, want;
    };
    const QList<Case> cases = {
        {"a,,b,a", "a", "b,a"},  // empty pieces dropped, first occurrence removed
        {"", "a", "a"},
        {",a,b,", "c", "a,b,c"},
        {"a", "a", ""},  // the last one removed
        {"a b,c", "a", "a b,c,a"},  // no trimming: "a b" is not "a"
    };
    for (const Case& c : cases)
        EXPECT_EQ(togglePred(c.preds, c.id), c.want) << c.preds.toStdString() << " / " << c.id.toStdString();
}

TEST(ScheduleMath, AfterLabel)
{
    // pour's name checks that names are joined without escaping, and noName yields an empty piece
    // in the label.
    const Rec dig = task("D", "Dig"), pour = task("P", "Pour & <cure>"), noName = task("N", QString());
    const auto find = [&](const QString& id) -> const Rec* {
        for (const Rec* r : {&dig, &pour, &noName})
            if (r->id == id)
                return r;
        return nullptr;
    };
    // An empty list, or one made only of commas, gives the dash.
    EXPECT_EQ(afterLabel("", find), QString("—"));
    EXPECT_EQ(afterLabel(",,", find), QString("—"));
    EXPECT_EQ(afterLabel("D,P", find), QString("Dig, Pour & <cure>"));
    EXPECT_EQ(afterLabel(",D,,GONE,", find), QString("Dig, ?"));
    EXPECT_EQ(afterLabel("N,D", find), QString(", Dig"));
}

TEST(ScheduleMath, DateRange)
{
    const QDate today(2026, 12, 14);
    struct Case {
        const char* what;
        QHash<QString, Calc::DaySpan> dates;
        QString projectStart;
        Range want;
    };
    // With no tasks the range starts at the project start, or at today when that is not a date,
    // and shows 40 days. With tasks it runs from the earliest start, and its length is the span
    // plus 10 but at least 30. For example, B spans 0 to 100, so the range shows 110 days.
    const QList<Case> cases = {
        {"no tasks: project start", {}, "2025-03-03", {monday, 40}},
        {"no tasks: start read from its first 10 characters", {}, "2025-03-03T08:00", {monday, 40}},
        {"no tasks, no start: today", {}, "", {today, 40}},
        {"no tasks, start not a date: today", {}, "soon", {today, 40}},
        {"5-day plan shows 30", {{"A", span(monday, 5)}}, "", {monday, 30}},
        {"100-day plan shows 110", {{"A", span(monday.addDays(20), 60)}, {"B", span(monday, 100)}}, "", {monday, 110}},
        {"invalid days count as undated", {{"A", {QDate(), QDate()}}, {"B", span(monday, 5)}}, "", {monday, 30}},
        // Calendar days: a summer-time change inside the range changes nothing.
        {"across the autumn change", {{"A", span(QDate(2025, 10, 1), 60)}}, "", {QDate(2025, 10, 1), 70}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dateRange(c.dates, c.projectStart, today), c.want) << c.what;
    }
    // datedOnly drops entries whose days are invalid.
    const auto kept = datedOnly({{"A", {QDate(), QDate()}}, {"B", span(monday, 5)}});
    EXPECT_EQ(kept.keys(), QList<QString>{"B"});
}

TEST(ScheduleMath, ProgressAndBars)
{
    struct Case {
        QString stored;
        double pct;
    };
    // Values are clamped to 0 to 100; unparsable text, "nan" and negatives give 0, and fractions
    // are kept.
    for (const Case& c : QList<Case>{{"", 0}, {"-5", 0}, {"abc", 0}, {"nan", 0}, {"50", 50}, {"150", 100}, {"12.5", 12.5}})
        EXPECT_DOUBLE_EQ(progress(c.stored), c.pct) << c.stored.toStdString();

    // At scale 1 the day width is 16 px, as 48 / 3 below shows.
    const Metrics m = Metrics::at(1.0);
    EXPECT_EQ(m.headerH, 30);
    EXPECT_EQ(m.rowH, 34);
    EXPECT_EQ(Metrics::at(1.15).rowH, 39);  // 39.1 rounded: list and chart share it
    EXPECT_EQ(Metrics::at(1.15).headerH, 35);  // 34.5 rounded half away

    // Row 2, days 3 to 8: left 48, top 2 x 34 + 30 + 7.48, five days wide, 19.04 high.
    const QRectF bar = barRect(m, 2, 3, 8);
    EXPECT_DOUBLE_EQ(bar.left(), 48);
    EXPECT_DOUBLE_EQ(bar.width(), 80);
    EXPECT_DOUBLE_EQ(bar.top(), 68 + 30 + 0.22 * 34);
    EXPECT_DOUBLE_EQ(bar.height(), 0.56 * 34);
    EXPECT_DOUBLE_EQ(bar.center().y(), 2 * 34 + 30 + 17);
    // At least one day wide.
    EXPECT_DOUBLE_EQ(barRect(m, 0, 4, 4).width(), 16);
    EXPECT_DOUBLE_EQ(barRect(m, 0, 4, 2).width(), 16);
    // The width is pct / 100 of the bar with pct clamped to 0 to 100; for example 50 gives 40 of
    // 80.
    EXPECT_DOUBLE_EQ(progressRect(bar, 50).width(), 40);
    EXPECT_DOUBLE_EQ(progressRect(bar, 150).width(), 80);
    EXPECT_DOUBLE_EQ(progressRect(bar, -5).width(), 0);
}

TEST(ScheduleMath, LinkPoints)
{
    const Metrics m = Metrics::at(1.0);
    struct Case {
        const char* what;
        qsizetype predRow;
        qint64 predFinish;
        qsizetype row;
        qint64 start;
        QPolygonF want;
    };
    // The line leaves the predecessor's finish at its row centre, goes 6 px right, runs vertically
    // to the bar's centre and ends 2 px left of the bar. In the downward case the finish 5 gives x
    // 80 and row 0 gives y 47 (30 + 17). The bar's centre at row 1 is y 81, and the line stops at
    // 78.
    const QList<Case> cases = {
        {"downward", 0, 5, 1, 5, QPolygonF({{80, 47}, {86, 47}, {86, 81}, {78, 81}})},
        {"upward: after a task listed below", 3, 10, 1, 12, QPolygonF({{160, 149}, {166, 149}, {166, 81}, {190, 81}})},
        {"finish right of the bar's start", 0, 10, 2, 4, QPolygonF({{160, 47}, {166, 47}, {166, 115}, {62, 115}})},
    };
    for (const Case& c : cases) {
        // Each bar is three days long, starting at c.start.
        const QRectF bar = barRect(m, c.row, c.start, c.start + 3);
        EXPECT_EQ(linkLine(m, c.predRow, c.predFinish, bar), c.want) << c.what;
        const QPolygonF head = arrowHead(bar);
        // The arrow's tip is at the bar's left centre, and its next point lies 6 px left of and 4
        // px above the tip.
        EXPECT_EQ(head.first(), QPointF(bar.left(), bar.center().y())) << c.what;
        EXPECT_EQ(head[1], QPointF(bar.left() - 6, bar.center().y() - 4)) << c.what;
    }
}

TEST(ScheduleMath, PrintoutCells)
{
    struct Case {
        qint64 start, finish, span;
        Cells want;
    };
    // Positions are mapped onto 40 cells: the start is rounded down, the finish is rounded up, and
    // the result covers at least one cell. For example, 1..3 of 100 maps to 0.4..1.2, which gives
    // cells 0 to 2.
    const QList<Case> cases = {
        {10, 15, 40, {10, 15}},
        {10, 10, 40, {10, 11}},   // no length: one cell
        {40, 40, 40, {40, 41}},   // starts at the end: fills nothing
        {0, 1, 100, {0, 1}},      // 0.4 up to 1
        {1, 3, 100, {0, 2}},      // 0.4 down, 1.2 up
        {0, 2, 2, {0, 40}},
        {0, 1, 0, {0, 0}},        // no span: no cells
        {0, qint64(1) << 40, qint64(1) << 40, {0, 40}},  // a huge plan does not overflow
    };
    for (const Case& c : cases) {
        const Cells got = cells(c.start, c.finish, c.span);
        EXPECT_EQ(got, c.want) << c.start << ".." << c.finish << " of " << c.span;
    }
}

TEST(ScheduleMath, HugeChartStaysAWidget)
{
    // At scale 2.0 a day is 32 px, so 40 days give 1280. Rows are 68 px and the header 60 px.
    // Widths beyond the maximum are capped at QWIDGETSIZE_MAX.
    const Metrics m = Metrics::at(2.0);
    EXPECT_EQ(m.width(40), 1280);
    EXPECT_EQ(m.width(1000000000), QWIDGETSIZE_MAX);
    EXPECT_EQ(m.height(5000), 60 + 68 * 5000);
}
