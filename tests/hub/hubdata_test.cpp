// What the hub works out: the money gate, the projects it covers, the key sums, the field pulse
// and the counters.
#include "hub/hubdata.h"
#include "hub_fixture.h"
#include "shell/nav.h"
#include <gtest/gtest.h>

using HubFixture::add;

TEST(HubData, MoneyGateComparesRolesExactly)
{
    const QList<QPair<QString, bool>> roles{{"Owner", true},         {"Project Manager", true}, {"Accounting", true},
                                           {"", true},              {"none", true},            {"Field", false},
                                           {"Subcontractor", false}, {"field", true}};
    for (const auto& [role, money] : roles) {
        SCOPED_TRACE(role.toStdString());
        HubFixture::freshCompany(role);
        EXPECT_EQ(Hub::moneyShown(DB::shared().role()), money);
        EXPECT_EQ(HubData::compute(std::nullopt).money, money);
    }
}

TEST(HubData, ActiveProjectsAndTheFilter)
{
    HubFixture::freshCompany();
    const Rec active = HubFixture::project("Active", {{"status", "Active"}, {"contract", "100000"}});
    const Rec done = HubFixture::project("Done", {{"status", "Complete"}, {"contract", "900000"}});
    const Rec plain = HubFixture::project("No status", {{"contract", "50000"}, {"sort", "-1"}});
    const Rec lower = HubFixture::project("Lower", {{"status", "complete"}});
    add("punch", done.id, {{"status", "Open"}});
    add("daily_log", done.id, {{"date", "2026-03-01"}});

    auto names = [](const HubData& h) {
        QStringList n;
        for (const ProjectRow& r : h.rows)
            n.append(r.p.s("name"));
        return n;
    };
    const HubData all = HubData::compute(std::nullopt);
    EXPECT_EQ(names(all), QStringList({"No status", "Active", "Lower"}));
    EXPECT_EQ(all.sums.revised, 150000);
    // Records of the completed project still count in the counters and the field pulse.
    EXPECT_EQ(all.openPunch, 1);
    EXPECT_EQ(all.pulse.size(), 1);

    // The filter on the completed project: that project alone, every panel limited to it.
    Nav::shared().setProjectID(done.id);
    const HubData one = HubData::compute(Nav::shared().project());
    EXPECT_EQ(names(one), QStringList({"Done"}));
    EXPECT_EQ(one.sums.revised, 900000);
    EXPECT_EQ(one.openPunch, 1);

    // A filter naming a deleted project, or another company's: as without filter.
    Nav::shared().setProjectID(lower.id);
    DB::shared().remove(lower.id);
    EXPECT_FALSE(Nav::shared().project().has_value());
    const QString mine = DB::shared().companyID();
    HubFixture::freshCompany();
    const Rec theirs = HubFixture::project("Theirs");
    DB::shared().setCompanyID(mine);
    Nav::shared().setProjectID(theirs.id);
    EXPECT_FALSE(Nav::shared().project().has_value());
    EXPECT_EQ(names(HubData::compute(Nav::shared().project())), QStringList({"No status", "Active"}));
    Nav::shared().setProjectID(QString());
    Q_UNUSED(active);
    Q_UNUSED(plain);
}

TEST(HubData, PendingExposureWarnsWhenAnyRowHasAPendingAmount)
{
    HubFixture::freshCompany();
    for (const char* amount : {"50000", "-50000"}) {
        const Rec p = HubFixture::project(amount);
        const Rec co = add("co", p.id, {{"kind", "owner"}, {"status", "pending"}});
        add("co_line", p.id, {{"amount", amount}}, co.id);
    }
    const HubData h = HubData::compute(std::nullopt);
    EXPECT_EQ(h.sums.pending, 0);
    EXPECT_TRUE(h.sums.pendingWarn);

    HubFixture::freshCompany();
    const HubData none = HubData::compute(std::nullopt);
    EXPECT_TRUE(none.rows.isEmpty());
    EXPECT_EQ(none.sums.revised, 0);
    EXPECT_FALSE(none.sums.pendingWarn);
}

TEST(HubData, FieldPulseIsTheFiveLatestByDateTextStable)
{
    HubFixture::freshCompany();
    const Rec p = HubFixture::project("P");
    // Created in this order; equal dates must keep it.
    const QStringList dates{"2026-03-02", "", "2026-03-05", "2026-03-02", "2026-03-05", "2026-01-01", "2025-12-31"};
    QList<Rec> logs;
    for (qsizetype i = 0; i < dates.size(); ++i) {
        QMap<QString, QString> f{{"work", QString::number(i)}};
        if (!dates[i].isEmpty())
            f.insert("date", dates[i]);
        logs.append(add("daily_log", p.id, f));
    }
    auto works = [](const QList<Rec>& rs) {
        QStringList w;
        for (const Rec& r : rs)
            w.append(r.s("work"));
        return w;
    };
    EXPECT_EQ(works(Hub::fieldPulse(std::nullopt)), QStringList({"2", "4", "0", "3", "5"}));
    EXPECT_EQ(works(Hub::fieldPulse(std::nullopt, DB::shared(), 10)), QStringList({"2", "4", "0", "3", "5", "6", "1"}));
    EXPECT_EQ(HubData::compute(std::nullopt).pulse.size(), 5);
}

TEST(HubData, CountersCompareExactly)
{
    HubFixture::freshCompany();
    const Rec p = HubFixture::project("P");
    for (const char* s : {"Open", "Ready for review", "Closed", ""})
        add("punch", p.id, *s ? QMap<QString, QString>{{"status", s}} : QMap<QString, QString>{});
    for (const char* s : {"Open", "open", "Answered"})
        add("rfi", p.id, {{"status", s}});
    for (const char* t : {"Incident", "Near miss", "incident"})
        add("safety", p.id, {{"type", t}});
    const HubData h = HubData::compute(std::nullopt);
    EXPECT_EQ(h.openPunch, 3);
    EXPECT_EQ(h.openRFIs, 1);
    EXPECT_EQ(h.incidents, 1);
}
