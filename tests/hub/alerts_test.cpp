// The alert rules: thresholds, exact statuses, texts, order and scopes, at a fixed instant.
#include "hub/alerts.h"
#include "hub_fixture.h"
#include <gtest/gtest.h>

using HubFixture::add;
using HubFixture::day;
using T = HubAlert::Tint;

namespace {

// The alerts of the current company (or of one project) at the tests' fixed instant.
QList<HubAlert> alertsAt(const std::optional<QString>& project = std::nullopt)
{
    // HubFixture::now() pins the instant, so day(n) offsets always give the same alerts.
    return Alerts::all(project, DB::shared(), HubFixture::now());
}

// The comparable part of an alert; ids and records are left out because they change between calls.
struct Expected {
    QString text;
    T tint;
    QString module;
    bool project;  // carries the record's project
};

// Also checks that any alert carrying a project carries projectId, which lets the table use a
// flag.
QList<Expected> expectedOf(const QList<HubAlert>& alerts, const QString& projectId)
{
    QList<Expected> out;
    for (const HubAlert& a : alerts) {
        EXPECT_TRUE(!a.project || *a.project == projectId) << a.text.toStdString();
        out.append({a.text, a.tint, a.module, a.project.has_value()});
    }
    return out;
}

void expectSame(const QList<Expected>& got, const QList<Expected>& want)
{
    // ASSERT stops on a size mismatch before the loop indexes past either list.
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        // Labels every failure below with the expected text.
        SCOPED_TRACE(want[i].text.toStdString());
        EXPECT_EQ(got[i].text, want[i].text);
        EXPECT_EQ(got[i].tint, want[i].tint);
        EXPECT_EQ(got[i].module, want[i].module);
        EXPECT_EQ(got[i].project, want[i].project);
    }
}

}  // namespace

// Every threshold of the rules as one table: each record either alerts with the text given or, with
// an empty text, does not alert. The instant is 2026-03-10 09:00.
TEST(Alerts, ThresholdsStatusesAndTexts)
{
    // A fresh company holds only the records added here, so no other alert can appear.
    HubFixture::freshCompany();
    const Rec p = HubFixture::project("Harbor");
    // The & in the name checks that texts keep it as written.
    const Rec acme = add("contact", "", {{"name", "Acme & Sons"}});

    struct Row {
        QString kind;
        QMap<QString, QString> f;
        QString text;  // "" = no alert
    };
    // Certificates alert at 30 days but not 31; past expiry reads EXPIRED; an unknown contact
    // leaves the name empty; a missing or unreadable date never alerts. An RFI alerts from the day
    // after its due date, even with a late time, and only with status exactly "Open". A submittal
    // alerts from its due day, equipment at 13 days but not 15, bids at 6 but not 8, and a change
    // order only with status exactly "pending".
    const QList<Row> rows{
        {"compliance", {{"contact", acme.id}, {"docType", "GL"}, {"expires", day(31)}}, ""},
        {"compliance", {{"contact", acme.id}, {"docType", "GL"}, {"expires", day(30)}}, "Acme & Sons: GL expires in 30d"},
        {"compliance", {{"contact", acme.id}, {"docType", "WC"}, {"expires", day(0)}}, "Acme & Sons: WC expires in 0d"},
        {"compliance", {{"contact", acme.id}, {"docType", "Auto"}, {"expires", day(-1)}}, "Acme & Sons: Auto EXPIRED 1d ago"},
        {"compliance", {{"contact", "NO-SUCH-ID"}, {"docType", "GL"}, {"expires", day(-40)}}, ": GL EXPIRED 40d ago"},
        {"compliance", {{"contact", acme.id}, {"docType", "GL"}}, ""},
        {"compliance", {{"contact", acme.id}, {"docType", "GL"}, {"expires", "soon"}}, ""},
        {"rfi", {{"number", "7"}, {"subject", "Soil"}, {"status", "Open"}, {"due", day(0)}}, ""},
        {"rfi", {{"number", "8"}, {"subject", "Rebar"}, {"status", "Open"}, {"due", day(-1)}}, "RFI #8 overdue: Rebar"},
        {"rfi", {{"number", "9"}, {"subject", "Late time"}, {"status", "Open"}, {"due", day(-1) + "T23:59"}}, "RFI #9 overdue: Late time"},
        {"rfi", {{"subject", "No number"}, {"status", "Open"}, {"due", day(-3)}}, "RFI # overdue: No number"},
        {"rfi", {{"number", "10"}, {"status", "open"}, {"due", day(-5)}}, ""},
        {"rfi", {{"number", "11"}, {"status", "Answered"}, {"due", day(-5)}}, ""},
        {"rfi", {{"number", "12"}, {"status", "Open"}, {"due", "next week"}}, ""},
        {"co", {{"number", "3"}, {"title", "Extra footing"}, {"status", "pending"}, {"kind", "owner"}, {"markup", "10"}},
         "CO #3 pending: Extra footing ($1,234.50)"},
        {"co", {{"number", "4"}, {"title", "Sub work"}, {"status", "pending"}, {"kind", "sub"}}, "CO #4 pending: Sub work ($0.00)"},
        {"co", {{"number", "5"}, {"status", "approved"}}, ""},
        {"co", {{"number", "6"}, {"status", "rejected"}}, ""},
        {"co", {{"number", "7"}, {"status", "void"}}, ""},
        {"co", {{"number", "8"}, {"status", "Pending"}}, ""},
        {"equipment", {{"name", "Loader"}, {"service", day(13)}}, "Loader service due Mar 23, 2026"},
        {"equipment", {{"name", "Roller"}, {"service", day(15)}}, ""},
        {"equipment", {{"name", "Pump"}, {"service", day(-3)}}, "Pump service due Mar 7, 2026"},
        {"equipment", {{"name", "Saw"}}, ""},
        {"submittal", {{"number", "2"}, {"title", "Doors"}, {"status", "Pending"}, {"due", day(0)}}, "Submittal #2 late: Doors"},
        {"submittal", {{"number", "3"}, {"title", "Glass"}, {"status", "Submitted"}, {"due", day(-2)}}, "Submittal #3 late: Glass"},
        {"submittal", {{"number", "4"}, {"status", "Submitted"}, {"due", day(1)}}, ""},
        {"submittal", {{"number", "5"}, {"status", "Approved"}, {"due", day(-5)}}, ""},
        {"bid_package", {{"title", "Framing"}, {"status", "Open"}, {"due", day(6)}}, "Bids due Mar 16, 2026: Framing"},
        {"bid_package", {{"title", "Paving"}, {"status", "Open"}, {"due", day(8)}}, ""},
        {"bid_package", {{"title", "Roofing"}, {"status", "Open"}, {"due", day(-30)}}, "Bids due Feb 8, 2026: Roofing"},
        {"bid_package", {{"title", "Closed one"}, {"status", "Closed"}, {"due", day(-1)}}, ""},
    };
    // Certificates and equipment are company-wide and get no project; every other kind goes on
    // Harbor.
    const QStringList companyKinds{"compliance", "equipment"};
    for (const Row& r : rows) {
        const Rec rec = add(r.kind, companyKinds.contains(r.kind) ? QString() : p.id, r.f);
        // Only CO #3 gets a line, a child of that change order; CO #4 has none and shows $0.00.
        if (r.kind == "co" && r.f.value("number") == "3")  // 1,122.27 + 10 % (112.227 -> 112.23)
            add("co_line", p.id, {{"amount", "112227"}}, rec.id);
    }

    // Built in rule order, keeping table order within a kind, so the rules must list each kind's
    // alerts in the order the records were added.
    QList<Expected> want;
    // Rule order: certificates, RFIs, change orders, equipment, submittals, bids.
    for (const QString kind : {"compliance", "rfi", "co", "equipment", "submittal", "bid_package"})
        for (const Row& r : rows) {
            // Rows with an empty text must not alert, so they are left out.
            if (r.kind != kind || r.text.isEmpty())
                continue;
            // A certificate is red only once expired, and orange while it is still to come.
            if (kind == "compliance")
                want.append({r.text, r.text.contains("EXPIRED") ? T::red : T::orange, "compliance", false});
            else if (kind == "equipment")
                want.append({r.text, T::orange, "equipment", false});
            else if (kind == "rfi")
                want.append({r.text, T::orange, "rfis", true});
            else if (kind == "co")
                want.append({r.text, T::yellow, "cos", true});
            else if (kind == "submittal")
                want.append({r.text, T::orange, "submittals", true});
            else
                want.append({r.text, T::blue, "bids", true});
        }
    // With no project, every alert of the company is returned.
    const QList<HubAlert> got = alertsAt();
    expectSame(expectedOf(got, p.id), want);
    for (const HubAlert& a : got)
        EXPECT_FALSE(a.record.isEmpty());

    // Unchanged records: the same texts, new ids.
    const QList<HubAlert> again = alertsAt();
    // The same records give the same texts, but every call makes fresh ids, so ids cannot match
    // alerts across calls.
    ASSERT_EQ(again.size(), got.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        EXPECT_EQ(again[i].text, got[i].text);
        EXPECT_NE(again[i].id, got[i].id);
    }
}

TEST(Alerts, AProjectNarrowsProjectKindsButNotCertificatesOrEquipment)
{
    HubFixture::freshCompany();
    const Rec p = HubFixture::project("P");
    // Q is Complete but still alerts.
    const Rec q = HubFixture::project("Q", {{"status", "Complete"}});
    for (const Rec& proj : {p, q}) {
        add("rfi", proj.id, {{"number", proj.s("name")}, {"status", "Open"}, {"due", day(-2)}});
        add("co", proj.id, {{"number", proj.s("name")}, {"status", "pending"}});
        add("submittal", proj.id, {{"number", proj.s("name")}, {"status", "Pending"}, {"due", day(-2)}});
        add("bid_package", proj.id, {{"title", proj.s("name")}, {"status", "Open"}, {"due", day(1)}});
    }
    // This certificate has no contact, so its text starts with ": ".
    add("compliance", "", {{"docType", "GL"}, {"expires", day(3)}});
    add("equipment", "", {{"name", "Loader"}, {"service", day(3)}});
    // Another company's records never show.
    const QString mine = DB::shared().companyID();
    // A second company gets its own equipment, then the first company is made current again; its
    // Loader shows and Theirs never does.
    HubFixture::freshCompany();
    add("equipment", "", {{"name", "Theirs"}, {"service", day(3)}});
    DB::shared().setCompanyID(mine);

    auto texts = [](const QList<HubAlert>& as) {
        QStringList t;
        for (const HubAlert& a : as)
            t.append(a.text);
        return t;
    };
    // Dates appear in texts as DateFmt::show formats them.
    const QString dueP = DateFmt::show(day(1));
    // P's four project kinds plus the company-wide certificate and Loader, in rule order; records
    // without a subject or title leave the text after the colon empty.
    EXPECT_EQ(texts(alertsAt(p.id)), QStringList({": GL expires in 3d", "RFI #P overdue: ", "CO #P pending:  ($0.00)",
                                                     "Loader service due " + DateFmt::show(day(3)), "Submittal #P late: ",
                                                     "Bids due " + dueP + ": P"}));
    // Without a project: both projects, the completed one too.
    EXPECT_EQ(alertsAt().size(), 10);
    // Ten without a project is four per project times two plus the certificate and Loader; for Q
    // alone it is four plus those two.
    const QList<HubAlert> forQ = alertsAt(q.id);
    EXPECT_EQ(forQ.size(), 6);
    // Index 1 is Q's RFI, which carries Q's id; index 0 is the certificate, which carries no
    // project.
    EXPECT_EQ(forQ[1].project, std::optional<QString>(q.id));
    EXPECT_FALSE(forQ[0].project.has_value());
}
