// The record-field binding: unchanged writes, change-order status and schedule-of-values line,
// the lien-waiver and timecard hooks, and RecWatch.
#include "records/binding.h"
#include "records_fixture.h"
#include <gtest/gtest.h>

namespace {
QList<Rec> sovOf(const QString& project, const QString& co) {
    QList<Rec> out;
    for (const Rec& l : DB::shared().list("sov_line", project))
        if (l.s("co") == co) out.append(l);
    return out;
}
}  // namespace

TEST(RecBinding, ReadsAndSkipsUnchangedWrites) {
    RecFixture::freshCompany();
    DB& db = DB::shared();
    const Rec c = db.add("contact", {}, {}, {{"name", "Dana"}});
    const TextBinding b = recBinding(c.id, "name");
    EXPECT_EQ(b.read(), "Dana");
    EXPECT_EQ(recBinding(c.id, "phone").read(), "");
    EXPECT_EQ(recBinding("", "name").read(), "");
    EXPECT_EQ(recBinding("NO-SUCH", "name").read(), "");

    int changes = 0;
    QObject guard;
    QObject::connect(&db, &DB::recsChanged, &guard, [&] { ++changes; });
    const double stamp = db.get(c.id)->updated;
    b.write("Dana");                         // unchanged
    recBinding(c.id, "phone").write("");     // empty into a missing field
    recBinding("NO-SUCH", "name").write("x");  // no record
    recBinding("", "name").write("x");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(db.get(c.id)->updated, stamp);

    b.write("Dana Lee");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(db.get(c.id)->s("name"), "Dana Lee");
    EXPECT_GT(db.get(c.id)->updated, stamp);

    // A key differing only in case is another field and runs no hook.
    recBinding(c.id, "Name").write("x");
    EXPECT_EQ(db.get(c.id)->s("name"), "Dana Lee");
    EXPECT_EQ(db.get(c.id)->s("Name"), "x");

    // A deleted record: nothing.
    db.remove(c.id);
    b.write("again");
    EXPECT_FALSE(db.get(c.id));
}

TEST(RecBinding, ChangeOrderStatusGoesThroughApproval) {
    RecFixture::freshCompany();
    DB& db = DB::shared();
    const Rec p = RecFixture::project("Alpha");
    const Rec co = db.add("co", p.id, {}, {{"number", "4"}, {"title", "Extra"}, {"kind", "owner"},
                                            {"status", "pending"}, {"markup", "10"}});
    db.add("co_line", p.id, co.id, {{"amount", "10000"}});

    recBinding(co.id, "status").write("approved");
    Rec now = *db.get(co.id);
    EXPECT_EQ(now.s("status"), "approved");
    EXPECT_EQ(now.s("decided"), DateFmt::today());
    EXPECT_EQ(now.s("decidedBy"), "Pat Lee");
    auto sov = sovOf(p.id, co.id);
    ASSERT_EQ(sov.size(), 1);
    EXPECT_EQ(sov.first().s("scheduled"), "11000");

    recBinding(co.id, "status").write("void");
    now = *db.get(co.id);
    EXPECT_EQ(now.s("decided"), "");
    EXPECT_TRUE(sovOf(p.id, co.id).isEmpty());

    // A pending order: an edit saves the edit only.
    recBinding(co.id, "title").write("Extra work");
    EXPECT_EQ(db.get(co.id)->s("title"), "Extra work");
    EXPECT_TRUE(sovOf(p.id, co.id).isEmpty());

    // A sub change order approved: no line.
    const Rec sub = db.add("co", p.id, {}, {{"number", "5"}, {"kind", "sub"}, {"status", "pending"}});
    recBinding(sub.id, "status").write("approved");
    EXPECT_EQ(db.get(sub.id)->s("decided"), DateFmt::today());
    EXPECT_TRUE(sovOf(p.id, sub.id).isEmpty());
}

// Editing an approved owner change order, or one of its lines, keeps its schedule-of-values line
// in step in place: the same line record, never a new one per keystroke.
TEST(RecBinding, ApprovedChangeOrderLineFollowsInPlace) {
    RecFixture::freshCompany();
    DB& db = DB::shared();
    const Rec p = RecFixture::project("Alpha");
    const Rec co = db.add("co", p.id, {}, {{"number", "7"}, {"title", "Roof"}, {"kind", "owner"},
                                            {"status", "pending"}, {"markup", "10"}});
    const Rec line = db.add("co_line", p.id, co.id, {{"amount", "10000"}});
    recBinding(co.id, "status").write("approved");
    const auto first = sovOf(p.id, co.id);
    ASSERT_EQ(first.size(), 1);
    const QString sovId = first.first().id;

    // Keystrokes into the title and the markup.
    for (const char* t : {"R", "Ro", "Roof r", "Roof repair"}) recBinding(co.id, "title").write(t);
    recBinding(co.id, "markup").write("20");
    auto sov = sovOf(p.id, co.id);
    ASSERT_EQ(sov.size(), 1);
    EXPECT_EQ(sov.first().id, sovId);
    EXPECT_EQ(sov.first().s("description"), "Change Order #7: Roof repair");
    EXPECT_EQ(sov.first().s("scheduled"), "12000");

    // Keystrokes into a line's amount.
    for (const char* a : {"2", "20", "200", "2000", "20000"}) recBinding(line.id, "amount").write(a);
    sov = sovOf(p.id, co.id);
    ASSERT_EQ(sov.size(), 1);
    EXPECT_EQ(sov.first().id, sovId);
    EXPECT_EQ(sov.first().s("scheduled"), "24000");
}

TEST(Hooks, WaiverPayAppFillsAmountThroughStateCustomer) {
    RecFixture::freshCompany();
    DB& db = DB::shared();
    const Rec client = db.add("contact", {}, {}, {{"name", "Dana Owner"}});
    const Rec p = RecFixture::project("Alpha", {{"state", "TX"}, {"client", client.id}, {"contract", "1000000"}});
    const Rec pa = db.add("pay_app", p.id, {}, {{"number", "1"}, {"periodTo", "2024-06-30"}});
    const qint64 due = db.payAppData(pa, 0).calc.g702.l8;

    const Rec w = db.add("waiver", p.id, {}, {{"amount", "999"}, {"through", "2020-01-01"}});
    recBinding(w.id, "payApp").write(pa.id);
    Rec now = *db.get(w.id);
    EXPECT_EQ(now.s("amount"), QString::number(due));
    EXPECT_EQ(now.s("through"), "2024-06-30");
    EXPECT_EQ(now.s("state"), "TX");
    EXPECT_EQ(now.s("customer"), "Dana Owner");

    // A filled state and customer are kept; the empty option changes nothing else.
    const Rec w2 = db.add("waiver", p.id, {}, {{"state", "CA"}, {"customer", "Someone"}});
    recBinding(w2.id, "payApp").write(pa.id);
    EXPECT_EQ(db.get(w2.id)->s("state"), "CA");
    EXPECT_EQ(db.get(w2.id)->s("customer"), "Someone");
    recBinding(w2.id, "amount").write("5");
    recBinding(w2.id, "payApp").write("");
    EXPECT_EQ(db.get(w2.id)->s("amount"), "5");
}

TEST(Hooks, TimecardWorkerFillsMissingRate) {
    RecFixture::freshCompany();
    DB& db = DB::shared();
    const Rec p = RecFixture::project("Alpha");
    const Rec worker = db.add("user", {}, {}, {{"name", "Sam"}, {"rate", "3800"}});
    const Rec noRate = db.add("user", {}, {}, {{"name", "Kim"}});
    struct Case {
        const char* rate;
        QString worker;
        const char* expect;
    } cases[] = {
        {"", worker.id, "3800"}, {"0", worker.id, "3800"}, {"abc", worker.id, "3800"},
        {"4500", worker.id, "4500"}, {"0", noRate.id, ""}, {"", "NO-SUCH", ""},
    };
    for (const auto& c : cases) {
        const Rec t = db.add("timecard", p.id, {}, {{"rate", c.rate}});
        recBinding(t.id, "worker").write(c.worker);
        EXPECT_EQ(db.get(t.id)->s("rate"), c.expect) << c.rate;
    }
}

// Inputs refresh only when their own record was written (every keystroke writes one record); the
// "any change" watchers run after every write.
TEST(RecWatch, CallsTheWatchersOfTheWrittenRecordsOnly) {
    RecFixture::freshCompany();
    DB& db = DB::shared();
    const Rec a = db.add("contact", {}, {}, {{"name", "A"}});
    const Rec b = db.add("contact", {}, {}, {{"name", "B"}});
    RecWatch& watch = RecWatch::shared();
    watch.flush();
    int ofA = 0, ofB = 0, any = 0, contacts = 0;
    {
        QObject owner;
        watch.watch(&owner, a.id, [&] { ++ofA; });
        watch.watch(&owner, b.id, [&] { ++ofB; });
        watch.watchAll(&owner, [&] { ++any; });
        watch.watchKinds(&owner, {"contact", "user"}, [&] { ++contacts; });
        recBinding(a.id, "name").write("A2");
        watch.flush();
        EXPECT_EQ(ofA, 1);
        EXPECT_EQ(ofB, 0);
        EXPECT_EQ(any, 1);
        EXPECT_EQ(contacts, 1);
        db.add("punch", {}, {}, {{"title", "Other"}});
        recBinding(a.id, "name").write("A2");  // unchanged: no write
        watch.flush();
        EXPECT_EQ(ofA, 1);
        EXPECT_EQ(ofB, 0);
        EXPECT_EQ(any, 2);
        EXPECT_EQ(contacts, 1);
        db.saveAll({*db.get(a.id), *db.get(b.id)});
        watch.flush();
        EXPECT_EQ(ofA, 2);
        EXPECT_EQ(ofB, 1);
        EXPECT_EQ(contacts, 2);  // once per turn, however many records
        db.remove(b.id);
        watch.flush();
        EXPECT_EQ(ofB, 2);
        EXPECT_EQ(any, 4);
        EXPECT_EQ(contacts, 3);
        // A record that becomes another kind leaves its old kind.
        Rec moved = *db.get(a.id);
        moved.kind = "vendor_note";
        db.save(moved);
        watch.flush();
        EXPECT_EQ(contacts, 4);
        moved.kind = "contact";
        db.save(moved);
        watch.flush();
        EXPECT_EQ(contacts, 5);
    }
    // Dropped with their owner.
    recBinding(a.id, "name").write("A3");
    watch.flush();
    EXPECT_EQ(ofA, 4);
    EXPECT_EQ(any, 6);
    EXPECT_EQ(contacts, 5);
}
