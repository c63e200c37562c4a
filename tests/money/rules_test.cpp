// The display rules of the money screens: percent text, lock, numbering and retainage of a new
// application, selection, fill amounts, waiver kind, margin note, spent text, variance.
#include "money/moneyrules.h"
#include "records/badges.h"

#include <gtest/gtest.h>
#include <limits>

namespace {
Rec app(const QString& id, const QString& number, const QMap<QString, QString>& more = {})
{
    Rec r;
    r.id = id;
    r.kind = "pay_app";
    r.project = "P";
    r.f = more;
    if (!number.isNull())
        r.f.insert("number", number);
    return r;
}
}  // namespace

TEST(MoneyRules, PercentText)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double v;
        const char* text;
    } cases[] = {{0, "0.0%"}, {12.5, "12.5%"}, {-3.25, "-3.2%"}, {123.45, "123.5%"}, {100, "100.0%"},
                 {inf, "0.0%"}, {-inf, "0.0%"}, {std::numeric_limits<double>::quiet_NaN(), "0.0%"}};
    for (const auto& c : cases)
        EXPECT_EQ(MoneyRules::pct(c.v), QString(c.text)) << c.v;
}

TEST(MoneyRules, LockExactlyOnApprovedOrPaid)
{
    for (const char* s : {"approved", "paid"})
        EXPECT_TRUE(MoneyRules::locked(s)) << s;
    for (const char* s : {"draft", "submitted", "", "Approved", "PAID", " paid"})
        EXPECT_FALSE(MoneyRules::locked(s)) << s;
}

TEST(MoneyRules, OrderSelectionAndNextApplication)
{
    // 1, 2, 10 (and junk counting 0) in number order; equal numbers keep list order.
    const QList<Rec> listed = {app("a10", "10"), app("a1", "1"), app("junk", "x"), app("a2", "2", {{"retWork", "5"}}),
                               app("a2b", "2", {{"retWork", "5"}})};
    const QList<Rec> ordered = MoneyRules::ordered(listed);
    QStringList ids;
    for (const Rec& r : ordered)
        ids << r.id;
    EXPECT_EQ(ids, QStringList({"junk", "a1", "a2", "a2b", "a10"}));

    Rec project;
    project.id = "P";
    project.f = {{"retainage", "10"}};
    auto next = MoneyRules::nextApp(project, ordered, "2026-12-14");
    EXPECT_EQ(next.value("number"), "11");
    EXPECT_EQ(next.value("status"), "draft");
    EXPECT_EQ(next.value("periodTo"), "2026-12-14");
    EXPECT_EQ(next.size(), 5);

    // The first application takes the project's retainage for both.
    next = MoneyRules::nextApp(project, {}, "2026-12-14");
    EXPECT_EQ(next.value("number"), "1");
    EXPECT_EQ(next.value("retWork"), "10");
    EXPECT_EQ(next.value("retMat"), "10");
    // Later ones copy the last application's, blanks included; "12.7" counts 12.
    next = MoneyRules::nextApp(project, {app("a", "12.7", {{"retWork", "5"}})}, "2026-12-14");
    EXPECT_EQ(next.value("number"), "13");
    EXPECT_EQ(next.value("retWork"), "5");
    EXPECT_EQ(next.value("retMat"), "");
    EXPECT_TRUE(next.contains("retMat"));
    // The number saturates.
    next = MoneyRules::nextApp(project, {app("a", "9223372036854775807")}, "2026-12-14");
    EXPECT_EQ(next.value("number"), "9223372036854775807");

    // Selection: the selected application of this project, else the last one.
    EXPECT_EQ(MoneyRules::selected(ordered, "a2", "P")->id, "a2");
    EXPECT_EQ(MoneyRules::selected(ordered, "gone", "P")->id, "a10");
    Rec other = app("o1", "1");
    other.project = "Q";
    EXPECT_EQ(MoneyRules::selected(QList<Rec>{other} + ordered, "o1", "P")->id, "a10");
    EXPECT_FALSE(MoneyRules::selected({}, "a1", "P"));
}

TEST(MoneyRules, FillWaiverAndMargin)
{
    Calc::PayApp calc;
    calc.rows = {Calc::payRow({1000000, 400000, 0, 100000}, 10, 0), Calc::payRow({1000, 1500, 7, 0}, 0, 0),
                 Calc::payRow({0, 0, 0, 0}, 0, 0)};
    EXPECT_EQ(MoneyRules::fillAmounts(calc), (QList<qint64>{500000, -500, 0}));

    Calc::G702 g;
    g.l5 = 100;
    g.l9 = 100;
    EXPECT_EQ(MoneyRules::unconditionalKind(g), "unconditional_final");
    g.l9 = 101;
    EXPECT_EQ(MoneyRules::unconditionalKind(g), "unconditional_progress");

    Rec pa = app("A", "3", {{"periodTo", "2026-11-30"}});
    Rec project;
    project.f = {{"state", "TX"}};
    Rec company;
    company.f = {{"name", "Acme & Sons"}};
    const auto w = MoneyRules::waiverFields(pa, project, company, "Owner Co", "conditional_progress", -12345);
    EXPECT_EQ(w, (QMap<QString, QString>{{"kind", "conditional_progress"}, {"payApp", "A"}, {"amount", "-12345"},
                                          {"claimant", "Acme & Sons"}, {"customer", "Owner Co"},
                                          {"through", "2026-11-30"}, {"state", "TX"}, {"status", "draft"}}));
    const auto bare = MoneyRules::waiverFields(app("B", {}), std::nullopt, std::nullopt, "", "unconditional_final", 0);
    EXPECT_EQ(bare.value("claimant"), "");
    EXPECT_EQ(bare.value("state"), "");
    EXPECT_EQ(bare.value("through"), "");
    EXPECT_EQ(bare.value("amount"), "0");
    EXPECT_EQ(bare.size(), 8);

    EXPECT_EQ(MoneyRules::marginNote(125000, 1000000), std::optional<QString>("12.5%"));
    EXPECT_EQ(MoneyRules::marginNote(-50000, 1000000), std::optional<QString>("-5.0%"));
    EXPECT_EQ(MoneyRules::marginNote(1000000, 1000000), std::optional<QString>("100.0%"));
    EXPECT_EQ(MoneyRules::marginNote(5, 0), std::nullopt);
    // A share of an amount that reads "Too large" reads so too, not a percentage of the bound.
    constexpr qint64 top = std::numeric_limits<qint64>::max(), bottom = std::numeric_limits<qint64>::min();
    EXPECT_EQ(MoneyRules::marginNote(top, 1000000), std::optional<QString>("Too large"));
    EXPECT_EQ(MoneyRules::marginNote(bottom, top), std::optional<QString>("Too large"));
    EXPECT_EQ(MoneyRules::marginNote(5, bottom), std::optional<QString>("Too large"));
}

TEST(MoneyRules, SpentAndVariance)
{
    const struct {
        Calc::CostRow r;
        double fraction;
        const char* text;
        qint64 variance;
    } cases[] = {
        {{100000, 0, 123456}, 1.23456, "123.5%", -23456},  // over budget
        {{2000, 0, 1}, 0.0005, "0.1%", 1999},              // half a per mille rounds away from zero
        {{0, 0, 500}, 1, "0.0%", -500},                    // no budget, some cost: full bar
        {{0, 0, 0}, 0, "0.0%", 0},                         // nothing at all
        {{100000, 120000, 30000}, 0.3, "30.0%", -20000},   // committed counts when larger
        {{100000, 90000, 95000}, 0.95, "95.0%", 5000},
        {{0, 0, -5}, 0, "0.0%", 0},                        // a credit on no budget: committed 0 is larger
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(MoneyRules::spentFraction(c.r), c.fraction);
        EXPECT_EQ(MoneyRules::spentText(c.r), QString(c.text));
        EXPECT_EQ(MoneyRules::variance(c.r), c.variance);
    }
    // A cost or budget that reads "Too large" has no share spent to show.
    constexpr qint64 top = std::numeric_limits<qint64>::max(), bottom = std::numeric_limits<qint64>::min();
    EXPECT_EQ(MoneyRules::spentText({100000, 0, top}), QString("Too large"));
    EXPECT_EQ(MoneyRules::spentText({bottom, 0, 500}), QString("Too large"));
    EXPECT_EQ(MoneyRules::varianceTint(-1), SysColor::red());
    EXPECT_EQ(MoneyRules::varianceTint(0), SysColor::green());
    EXPECT_EQ(MoneyRules::varianceTint(1), SysColor::green());
    EXPECT_EQ(MoneyRules::variance({std::numeric_limits<qint64>::min(), 0, std::numeric_limits<qint64>::max()}),
              std::numeric_limits<qint64>::min());
}
