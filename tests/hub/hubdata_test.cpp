// What the hub works out: the money gate, the projects it covers, the key sums, the field pulse
// and the counters.
#include "hub/hubdata.h"
#include "hub/figurecache.h"
#include "hub/hubkept.h"
#include "hub_fixture.h"
#include "store/readprobe.h"
#include <gtest/gtest.h>
#include <functional>
#include <mutex>
#include <random>
#include <span>
#include <tuple>

using HubFixture::add;

namespace {
// What the hub works out at the tests' fixed instant, for all active projects or the one of the
// filter.
HubData reading(const std::optional<Rec>& scope = std::nullopt)
{
    // Uses the fixed test instant, so date-based alerts come out the same on every run.
    return HubData::compute(scope, DB::shared(), HubFixture::now());
}
}  // namespace

// Roles are compared as exact text. Only "Field" and "Subcontractor" hide money; lowercase
// "field", an empty role and no user at all show it.
TEST(HubData, MoneyGateComparesRolesExactly)
{
    const QList<QPair<QString, bool>> roles{{"Owner", true},         {"Project Manager", true}, {"Accounting", true},
                                           {"", true},              {"none", true},            {"Field", false},
                                           {"Subcontractor", false}, {"field", true}};
    for (const auto& [role, money] : roles) {
        SCOPED_TRACE(role.toStdString());
        HubFixture::freshCompany(role);
        EXPECT_EQ(Hub::moneyShown(DB::shared().role()), money);
        // The reading's money flag must agree with the gate for the current role.
        EXPECT_EQ(reading().money, money);
    }
}

TEST(HubData, ActiveProjectsAndTheFilter)
{
    HubFixture::freshCompany();
    const Rec active = HubFixture::project("Active", {{"status", "Active"}, {"contract", "100000"}});
    const Rec done = HubFixture::project("Done", {{"status", "Complete"}, {"contract", "900000"}});
    const Rec plain = HubFixture::project("No status", {{"contract", "50000"}, {"sort", "-1"}});
    // Lowercase "complete" is not equal to "Complete", so this project still counts as active.
    const Rec lower = HubFixture::project("Lower", {{"status", "complete"}});
    add("punch", done.id, {{"status", "Open"}});
    add("daily_log", done.id, {{"date", "2026-03-01"}});

    auto names = [](const HubData& h) {
        QStringList n;
        for (const ProjectRow& r : h.rows)
            n.append(r.p.s("name"));
        return n;
    };
    const HubData all = reading();
    // "No status" comes first through its sort of -1. "Done" is left out, and "Lower" stays in.
    EXPECT_EQ(names(all), QStringList({"No status", "Active", "Lower"}));
    // 100000 + 50000 + 0 for "Lower", which has no contract; the completed project's 900000 is not
    // included.
    EXPECT_EQ(all.sums.revised, 150000);
    // Records of the completed project still count in the counters and the field pulse.
    EXPECT_EQ(all.openPunch, 1);
    EXPECT_EQ(all.pulse.size(), 1);

    // The filter on the completed project: that project alone, every panel limited to it.
    const HubData one = reading(done);
    EXPECT_EQ(names(one), QStringList({"Done"}));
    EXPECT_EQ(one.sums.revised, 900000);
    EXPECT_EQ(one.openPunch, 1);
    // These projects only shape the reading; Q_UNUSED keeps the compiler from warning about unused
    // locals.
    Q_UNUSED(active);
    Q_UNUSED(plain);
    Q_UNUSED(lower);
}

// The pending amounts +50000 and -50000 cancel to a sum of 0. The warning still shows because a
// row has a nonzero pending amount.
TEST(HubData, PendingExposureWarnsWhenAnyRowHasAPendingAmount)
{
    HubFixture::freshCompany();
    for (const char* amount : {"50000", "-50000"}) {
        const Rec p = HubFixture::project(amount);
        const Rec co = add("co", p.id, {{"kind", "owner"}, {"status", "pending"}});
        add("co_line", p.id, {{"amount", amount}}, co.id);
    }
    const HubData h = reading();
    EXPECT_EQ(h.sums.pending, 0);
    EXPECT_TRUE(h.sums.pendingWarn);

    // A company with no projects: no rows, zero sums and no warning.
    HubFixture::freshCompany();
    const HubData none = reading();
    EXPECT_TRUE(none.rows.isEmpty());
    EXPECT_EQ(none.sums.revised, 0);
    EXPECT_FALSE(none.sums.pendingWarn);
}

// Dates are compared as text, newest first, and ties keep creation order. The five are 2 and 4
// (03-05), then 0 and 3 (03-02), then 5 (2026-01-01). With a limit of 10, 6 (2025-12-31) follows,
// and the undated 1 comes last.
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
    // The reading takes five, as with the default limit.
    EXPECT_EQ(reading().pulse.size(), 5);
}

// Punch items count unless their status is exactly "Closed" (Open, Ready for review, none = 3).
// RFIs count only when exactly "Open" (1), and incidents only when exactly "Incident" (1).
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
    const HubData h = reading();
    EXPECT_EQ(h.openPunch, 3);
    EXPECT_EQ(h.openRFIs, 1);
    EXPECT_EQ(h.incidents, 1);
}

namespace {

// The hub's reading as it was made on one thread, project after project: the reference the spread
// reading must match figure for figure.
HubData referenceCompute(const DB& db, const QDateTime& now, const std::optional<Rec>& scope = std::nullopt)
{
    // Builds the expected reading one step at a time, directly from the store and the named
    // helpers.
    HubData h;
    h.money = Hub::moneyShown(db.role());
    const std::optional<QString> project = scope ? std::optional<QString>(scope->id) : std::nullopt;
    // With a scope, its one row is the scope record itself, even when that project is complete.
    if (scope)
        h.rows.append({*scope, ProjectFigures::of(*scope, db)});
    else
        for (const Rec* p : db.listRefs(QStringLiteral("project")))
            if (p->s(QStringLiteral("status")) != QLatin1String("Complete"))
                h.rows.append({*p, ProjectFigures::of(*p, db)});
    h.sums = KeySums::of(h.rows);
    h.alerts = Alerts::all(project, db, now);
    h.pulse = Hub::fieldPulse(project, db);
    for (const Rec* r : db.listRefs(QStringLiteral("punch"), project))
        h.openPunch += r->s(QStringLiteral("status")) != QLatin1String("Closed");
    for (const Rec* r : db.listRefs(QStringLiteral("rfi"), project))
        h.openRFIs += r->s(QStringLiteral("status")) == QLatin1String("Open");
    for (const Rec* r : db.listRefs(QStringLiteral("safety"), project))
        h.incidents += r->s(QStringLiteral("type")) == QLatin1String("Incident");
    return h;
}

// Compares two readings in order: rows by project id and figures, sums field by field, alerts by
// their text and record, then pulse entries and the counters.
void expectSameReading(const HubData& h, const HubData& ref)
{
    // ASSERT stops here on a size mismatch, so the index loop below never reads past either list.
    ASSERT_EQ(h.rows.size(), ref.rows.size());
    for (qsizetype i = 0; i < ref.rows.size(); ++i) {
        EXPECT_EQ(h.rows[i].p.id, ref.rows[i].p.id);
        EXPECT_TRUE(h.rows[i].f == ref.rows[i].f) << "project " << i;
    }
    EXPECT_EQ(h.sums.revised, ref.sums.revised);
    EXPECT_EQ(h.sums.billed, ref.sums.billed);
    EXPECT_EQ(h.sums.retainage, ref.sums.retainage);
    EXPECT_EQ(h.sums.cost, ref.sums.cost);
    EXPECT_EQ(h.sums.pending, ref.sums.pending);
    QStringList a, b;
    for (const HubAlert& x : h.alerts)
        a.append(x.text + " " + x.record);
    for (const HubAlert& x : ref.alerts)
        b.append(x.text + " " + x.record);
    EXPECT_EQ(a, b);
    ASSERT_EQ(h.pulse.size(), ref.pulse.size());
    for (qsizetype i = 0; i < ref.pulse.size(); ++i)
        EXPECT_TRUE(h.pulse[i] == ref.pulse[i]) << "log " << i;
    EXPECT_EQ(h.openPunch, ref.openPunch);
    EXPECT_EQ(h.openRFIs, ref.openRFIs);
    EXPECT_EQ(h.incidents, ref.incidents);
}

// A company of `projects` projects with every kind of record their figures, alerts, field pulse
// and counters read, drawn at random (the same each run).
void generateCompany(int projects)
{
    // A fixed seed, so every run builds the same company and a failure can be repeated.
    std::mt19937 rng(11);
    // A uniformly drawn integer from lo to hi, both included, as text, the form record fields
    // hold.
    auto n = [&rng](int lo, int hi) { return QString::number(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    auto pick = [&rng](const QStringList& l) { return l[std::uniform_int_distribution<int>(0, int(l.size()) - 1)(rng)]; };
    const QStringList codes{"01-100", "02-200", "03-300"};
    QList<Rec> batch;
    // Builds a record into the batch without saving it, and returns its id so children can name it
    // as parent before anything is stored.
    auto make = [&](const QString& kind, const QString& project, const QString& parent, QMap<QString, QString> f) {
        Rec r = Rec::make(kind);
        // Set by hand because these records skip add, which files records under the current
        // company.
        r.company = DB::shared().companyID();
        r.project = project;
        r.parent = parent;
        r.f = std::move(f);
        batch.append(r);
        return r.id;
    };
    const QString contact = make("contact", "", "", {{"name", "Sub"}});
    // The certificate expires five days after the fixed day, a date the alert reading is checked
    // against.
    make("compliance", "", "", {{"contact", contact}, {"docType", "GL"}, {"expires", HubFixture::day(5)}});
    for (int k = 0; k < projects; ++k) {
        // Names repeat every seven projects. "Active" is listed twice so it is drawn more often
        // than the other statuses.
        const QString p = make("project", "", "", {{"name", "Job " + QString::number(k % 7)}, {"contract", n(0, 90000000)},
                                                   {"status", pick({"Active", "Active", "Complete", ""})}, {"sort", n(-2, 2)}});
        for (int i = 0; i < 3; ++i) {
            const QString co = make("co", p, "", {{"kind", pick({"owner", "owner", "sub"})}, {"status", pick({"approved", "pending", "rejected"})},
                                                   {"markup", n(0, 15)}, {"days", n(0, 9)}, {"number", n(1, 9)}, {"title", "Extra"}});
            make("co_line", p, co, {{"amount", n(-50000, 900000)}, {"costCode", pick(codes)}});
        }
        const QString sov = make("sov_line", p, "", {{"scheduled", n(100000, 9000000)}});
        for (int i = 0; i < 3; ++i) {
            const QString app = make("pay_app", p, "", {{"number", n(1, 4)}, {"retWork", n(0, 10)}, {"retMat", n(0, 5)}});
            make("pay_line", p, app, {{"sov", sov}, {"thisPeriod", n(0, 900000)}, {"stored", n(0, 9000)}});
        }
        for (int i = 0; i < 2; ++i) {
            const QString inv = make("invoice", p, "", {{"status", pick({"Void", "Sent", "Paid", ""})}, {"tax", n(0, 9)}});
            make("inv_line", p, inv, {{"qty", n(1, 40)}, {"unitPrice", n(100, 90000)}});
        }
        make("payment", p, "", {{"direction", pick({"Received", "Paid out"})}, {"amount", n(0, 500000)}});
        make("budget_line", p, "", {{"costCode", pick(codes)}, {"original", n(0, 5000000)}});
        const QString po = make("po", p, "", {{"status", pick({"Issued", "Draft", "Closed"})}, {"costCode", pick(codes)}});
        make("po_line", p, po, {{"qty", n(1, 20)}, {"unitCost", n(100, 50000)}, {"costCode", pick({"", "01-100"})}});
        make("expense", p, "", {{"amount", n(0, 90000)}, {"costCode", pick(codes)}});
        // An equipment record of no project, read by the project's equipment log for its rate.
        const QString rig = make("equipment", "", "", {{"name", "Rig"}, {"rate", n(1000, 9000)}});
        make("equip_log", p, "", {{"equipment", rig}, {"hours", n(1, 9)}, {"costCode", pick(codes)}});
        make("timecard", p, "", {{"in", "07:00"}, {"out", "15:30"}, {"break", n(0, 60)}, {"rate", n(2000, 9000)}, {"costCode", pick(codes)}});
        // Days 01 to 09 of one month, so dates often tie and the creation-order rule of the pulse
        // is exercised.
        make("daily_log", p, "", {{"date", "2026-03-0" + n(1, 9)}, {"work", "Pour"}});
        make("punch", p, "", {{"status", pick({"Open", "Closed", ""})}});
        // Due three days before the fixed day.
        make("rfi", p, "", {{"status", pick({"Open", "Answered"})}, {"due", HubFixture::day(-3)}, {"number", n(1, 9)}});
        make("safety", p, "", {{"type", pick({"Incident", "Near miss"})}});
    }
    // One save of the whole company.
    DB::shared().saveAll(batch);
}

}  // namespace

// The figures, sums, alerts, field pulse and counters of a company large enough to be read on
// several threads are those of the reading on one thread.
TEST(HubData, ReadingOnSeveralThreadsGivesTheFiguresOfOne)
{
    HubFixture::freshCompany();
    generateCompany(60);
    const HubData ref = referenceCompute(DB::shared(), HubFixture::now());
    // These guards keep the comparison meaningful: too few projects, no alerts or zero sums would
    // let both readings match trivially.
    ASSERT_GT(ref.rows.size(), 16);
    ASSERT_FALSE(ref.alerts.isEmpty());
    ASSERT_NE(ref.sums.billed, 0);
    ASSERT_NE(ref.sums.cost, 0);
    // Several passes, so readings after the first, which may reuse what earlier ones kept, are
    // checked against the same reference.
    for (int pass = 0; pass < 3; ++pass)
        expectSameReading(HubData::compute(std::nullopt, DB::shared(), HubFixture::now()), ref);
    // The reports' rows: every project, with the same figures.
    const QList<ProjectRow> all = Hub::withFigures(DB::shared().listRefs("project"), DB::shared(), 7);
    qsizetype k = 0;
    // Complete projects are in these rows but not in the reference. Stepping k only on the others
    // pairs them in order with the reference rows.
    for (const ProjectRow& r : all) {
        if (r.p.s("status") != "Complete") {
            EXPECT_TRUE(r.f == ref.rows[k++].f);
        }
    }
    // Every reference row must have been matched.
    EXPECT_EQ(k, ref.rows.size());
}

namespace {

// Every project's figures as the reading gives them now, against each project worked out afresh.
void expectFreshFigures(const char* step)
{
    SCOPED_TRACE(step);
    const DB& db = DB::shared();
    const QList<const Rec*> projects = db.listRefs("project");
    // Every project, complete or not, must come back with exactly the figures a fresh
    // ProjectFigures::of gives.
    const QList<ProjectRow> rows = Hub::withFigures(projects, db, 3);
    ASSERT_EQ(rows.size(), projects.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(rows[i].f == ProjectFigures::of(*projects[i], db)) << "project " << i;
}

// Without a parent, the first record of the kind in the project. With one, the first child of that
// parent in any project. A default Rec when none is found, so its id is empty.
Rec first(const QString& kind, const QString& project, const QString& parent = {})
{
    const QList<const Rec*> l = parent.isEmpty() ? DB::shared().listRefs(kind, project)
                                                 : DB::shared().listRefs(kind, std::nullopt, parent);
    return l.isEmpty() ? Rec() : *l.first();
}

// The first change-order line under a change order of the project.
Rec lineOf(const QString& project)
{
    // Change orders without lines are skipped; an empty Rec is returned when the project has no
    // line at all.
    for (const Rec* co : DB::shared().listRefs("co", project))
        if (const QList<const Rec*> lines = DB::shared().listRefs("co_line", std::nullopt, co->id); !lines.isEmpty())
            return *lines.first();
    return {};
}

}  // namespace

// Figures kept between readings: a write changes them exactly as a fresh reading would, whatever
// it touches (a field, a removal, a move to another project or parent, another company, a rate
// read through an equipment log), and leaves the figures of the projects it does not touch kept.
TEST(HubData, KeptFiguresFollowEveryWrite)
{
    HubFixture::freshCompany();
    generateCompany(20);
    DB& db = DB::shared();
    const QList<const Rec*> all = db.listRefs("project");
    QStringList ids;
    for (const Rec* p : all)
        ids.append(p->id);
    const QString a = ids[0], b = ids[1];
    // Another company, the target of the timecard write below.
    const QString elsewhere = db.add("company", "", "", {{"name", "Other"}}).id;
    // The record is taken by value, so the change is made on a copy and reaches the store only
    // through save.
    auto set = [&db](Rec r, const QString& key, const QString& value) {
        r.f.insert(key, value);
        db.save(r);
    };
    // A record of another kind under a change order, there when the figures are first read.
    const QString note = db.add("note", b, first("co", b).id, {}).id;
    // The writes run in order, each on the store as the earlier ones left it, and the figures are
    // checked after each one.
    const QList<std::pair<const char*, std::function<void()>>> writes{
        {"a pay line's amount", [&] { set(first("pay_line", a, first("pay_app", a).id), "thisPeriod", "777700"); }},
        {"the latest pay application's number", [&] { set(first("pay_app", a), "number", "99"); }},
        {"pay applications reordered", [&] {
             for (const Rec* app : db.listRefs("pay_app", a))
                 set(*app, "sort", QString::number(-app->i("number")));
         }},
        {"an invoice made void", [&] { set(first("invoice", a), "status", "Void"); }},
        {"an invoice line's price", [&] { set(first("inv_line", a, first("invoice", b).id), "unitPrice", "123456"); }},
        {"a change order approved", [&] { set(first("co", b), "status", "approved"); }},
        {"a change order line's amount", [&] { set(first("co_line", b, first("co", b).id), "amount", "4242"); }},
        {"a cost's amount", [&] { set(first("expense", a), "amount", "31337"); }},
        {"a payment added", [&] { db.add("payment", a, "", {{"direction", "Received"}, {"amount", "5000"}}); }},
        {"the contract of a project", [&] { set(*db.find(b), "contract", "123456789"); }},
        {"a cost removed", [&] { db.remove(first("expense", b).id); }},
        {"an invoice removed with its lines", [&] { db.remove(first("invoice", b).id); }},
        {"a change order line removed", [&] { db.remove(first("co_line", a, first("co", a).id).id); }},
        {"a cost moved to another project", [&] {
             Rec e = first("expense", a);
             e.project = b;
             db.save(e);
         }},
        {"a purchase order moved with its lines", [&] {
             Rec po = first("po", b);
             po.project = a;
             db.save(po);
         }},
        {"a note under a change order removed", [&] { db.remove(note); }},
        {"a change order line moved to another change order", [&] {
             Rec l = lineOf(a);
             ASSERT_FALSE(l.id.isEmpty());
             l.parent = first("co", b).id;
             db.save(l);
         }},
        {"two lines swapped between change orders in one write", [&] {
             Rec x = lineOf(a), y = lineOf(b);
             ASSERT_FALSE(x.id.isEmpty() || y.id.isEmpty());
             std::swap(x.parent, y.parent);
             // Both lines change in one saveAll, so one write moves amounts both ways between the
             // two projects.
             db.saveAll({x, y});
         }},
        {"a pay line moved under a record of no project", [&] {
             Rec l = first("pay_line", a, first("pay_app", a).id);
             // The new parent is a note with no project, so the line leaves project a's figures.
             l.parent = db.add("note", "", "", {}).id;
             db.save(l);
         }},
        {"a timecard given to another company", [&] {
             Rec t = first("timecard", a);
             t.company = elsewhere;
             db.save(t);
         }},
        {"an equipment rate", [&] { set(*db.find(first("equip_log", b).s("equipment")), "rate", "99999"); }},
        {"a budget line and a cost in one batch", [&] {
             Rec l = first("budget_line", a);
             l.f.insert("original", "1");
             Rec e = first("expense", b);
             e.project = a;
             // One batch changes a's budget and moves b's cost into a, touching both projects.
             db.saveAll({l, e});
         }},
        {"a project removed", [&] { db.remove(ids[2]); }},
    };
    // Checks the figures before any write, then after each one.
    expectFreshFigures("first reading");
    for (const auto& [what, write] : writes) {
        write();
        expectFreshFigures(what);
    }

    // A write elsewhere keeps every figure; one cost keeps all but its project's.
    const qsizetype projects = db.listRefs("project").size();
    // Reading all projects first brings every one into the kept count.
    Hub::withFigures(db.listRefs("project"));
    EXPECT_EQ(FigureCache::of(db).kept(), projects);
    // A punch item is not read by the figures, so nothing kept is dropped.
    HubFixture::add("punch", a, {{"status", "Open"}});
    EXPECT_EQ(FigureCache::of(db).kept(), projects);
    set(first("expense", ids[3]), "amount", "1");
    EXPECT_EQ(FigureCache::of(db).kept(), projects - 1);
    expectFreshFigures("after the counts");

    // A copy of a project other than the stored record (one being edited) is worked out as it
    // stands, and does not replace the stored record's figures.
    Rec draft = *db.find(a);
    // The unsaved copy with a contract of 1 must give its own figures, and the stored project must
    // keep its own afterwards.
    draft.f.insert("contract", "1");
    EXPECT_TRUE(Hub::withFigures({&draft}).first().f == ProjectFigures::of(draft));
    expectFreshFigures("after a copy");
}

// The alerts, the field pulse and the counters kept between readings, for all projects and for
// one: each write (or a later day) changes them exactly as a fresh reading would.
TEST(HubData, KeptReadingsFollowEveryWrite)
{
    HubFixture::freshCompany();
    generateCompany(20);
    DB& db = DB::shared();
    const QString a = db.listRefs("project").first()->id;
    // Not const: the last write moves the instant 20 days on.
    QDateTime now = HubFixture::now();
    auto set = [&db](Rec r, const QString& key, const QString& value) {
        r.f.insert(key, value);
        db.save(r);
    };
    // Copied before the writes. Later writes find the stored record again, so they start from its
    // current status.
    const Rec rfi = first("rfi", a);
    const QList<std::pair<const char*, std::function<void()>>> writes{
        {"a certificate expiring", [&] { set(*db.listRefs("compliance").first(), "expires", HubFixture::day(-4)); }},
        {"the contact a certificate names renamed", [&] { set(*db.find(db.listRefs("compliance").first()->s("contact")), "name", "Renamed"); }},
        {"an RFI closed", [&] { set(rfi, "status", "Answered"); }},
        {"an RFI opened again", [&] { set(*db.find(rfi.id), "status", "Open"); }},
        {"a change order made pending", [&] { set(first("co", a), "status", "pending"); }},
        {"a pending change order's line", [&] { set(first("co_line", a, first("co", a).id), "amount", "98765"); }},
        {"equipment due for service", [&] { set(*db.listRefs("equipment").first(), "service", HubFixture::day(3)); }},
        {"a submittal late", [&] { db.add("submittal", a, "", {{"status", "Pending"}, {"due", HubFixture::day(-1)}, {"number", "7"}}); }},
        {"bids due", [&] { db.add("bid_package", a, "", {{"status", "Open"}, {"due", HubFixture::day(2)}, {"title", "Steel"}}); }},
        {"a daily log of a later date", [&] { set(first("daily_log", a), "date", "2026-04-01"); }},
        {"a punch item closed", [&] { set(first("punch", a), "status", "Closed"); }},
        {"an incident", [&] { set(first("safety", a), "type", "Incident"); }},
        {"an RFI removed", [&] { db.remove(rfi.id); }},
        {"a daily log removed", [&] { db.remove(first("daily_log", a).id); }},
        {"a later day", [&] { now = now.addDays(20); }},
    };
    // Each step checks the current state and then writes, so the last write is checked after the
    // loop.
    for (const auto& [what, write] : writes) {
        SCOPED_TRACE(what);
        // Two passes per state: the second may use what the first kept, and must still match.
        for (int pass = 0; pass < 2; ++pass) {
            expectSameReading(HubData::compute(std::nullopt, db, now), referenceCompute(db, now));
            const Rec scope = *db.find(a);
            // The same check scoped to project a, found afresh each pass so its latest fields are
            // used.
            expectSameReading(HubData::compute(scope, db, now), referenceCompute(db, now, scope));
        }
        write();
    }
    expectSameReading(HubData::compute(std::nullopt, db, now), referenceCompute(db, now));
}

// Each kept reading declares the kinds it reads, and a write to one of them drops what is kept.
// Every kind a reading visits through the store's reads (on any of its threads) must be declared,
// or a write to it would leave stale figures on screen.
TEST(HubData, EachKeptReadingDeclaresEveryKindItReads)
{
    HubFixture::freshCompany();
    generateCompany(20);  // enough projects for the figures to be worked out on several threads
    DB& db = DB::shared();
    const Rec p = *db.listRefs("project").first();
    // A note under a change order, so reads under parents meet a kind no figure uses.
    db.add("note", p.id, first("co", p.id).id, {});  // another kind under a record with lines
    db.add("submittal", p.id, "", {{"status", "Pending"}, {"due", HubFixture::day(-1)}, {"number", "1"}});
    db.add("bid_package", p.id, "", {{"status", "Open"}, {"due", HubFixture::day(2)}, {"title", "Steel"}});

    // Records every kind the store reads while read runs. The mutex guards the set because reads
    // may come from several threads, and the probe is cleared afterwards.
    auto visits = [](const std::function<void()>& read) {
        std::mutex m;
        QSet<QString> kinds;
        ReadProbe::set([&](const QString& kind) {
            const std::lock_guard<std::mutex> l(m);
            kinds.insert(kind);
        });
        read();
        ReadProbe::set({});
        return kinds;
    };
    auto declared = [](std::span<const QLatin1String> kinds) {
        QSet<QString> out;
        for (QLatin1String k : kinds)
            out.insert(k);
        return out;
    };
    // Ids the alert texts show labels for. The kinds of those records count as declared, since
    // Alerts::all reads them by id.
    QSet<QString> labelled;
    auto alertKinds = [&] {
        QSet<QString> kinds = declared(Alerts::kinds);
        for (const QString& id : labelled)  // the records whose labels the texts show
            if (const Rec* r = db.find(id))
                kinds.insert(r->kind);
        return kinds;
    };
    const QList<std::tuple<const char*, std::function<void()>, std::function<QSet<QString>()>>> readings{
        {"project figures", [&] { ProjectFigures::of(p, db); }, [&] { return declared(FigureKinds::all); }},
        {"kept figures, on several threads",
         [&] {
             // Dropping what is kept makes the rows be worked out again, so the probe sees their
             // reads.
             Hub::forgetKept(db);
             Hub::projectRows(std::nullopt, db, 3);
         },
         [&] { return declared(FigureKinds::all); }},
        {"alerts of all projects", [&] { Alerts::all(std::nullopt, db, HubFixture::now(), &labelled); }, alertKinds},
        {"alerts of one project", [&] { Alerts::all(p.id, db, HubFixture::now(), &labelled); }, alertKinds},
        {"field pulse", [&] { Hub::fieldPulse(std::nullopt, db); }, [&] { return declared(Hub::pulseKinds); }},
        {"counters", [&] { Hub::counters(std::nullopt, db); }, [&] { return declared(Hub::counterKinds); }},
    };
    for (const auto& [name, read, kinds] : readings) {
        labelled.clear();
        const QSet<QString> visited = visits(read);
        // A reading that visits nothing would pass the check below vacuously.
        EXPECT_FALSE(visited.isEmpty()) << name;
        // Kinds visited but not declared, listed in the failure message.
        const QSet<QString> missing = visited - kinds();
        EXPECT_TRUE(missing.isEmpty()) << name << " reads kinds it does not declare: "
                                       << QStringList(missing.values()).join(", ").toStdString();
    }
}
