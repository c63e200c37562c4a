// List scope, search and columns; new-record defaults per module; moving a record between projects.
#include "shell/nav.h"
#include "records/listlogic.h"
#include "records_fixture.h"
#include "store/modules.h"
#include <gtest/gtest.h>

namespace {
// Looks up a module definition by id. The expectation names any id that is not registered.
const ModuleDef& mod(const char* id) {
    const ModuleDef* m = Modules::get(QString::fromUtf8(id));
    EXPECT_NE(m, nullptr) << id;
    return *m;
}
// Reduces rows to their ids so that list order can be compared directly.
QStringList idsOf(const QList<const Rec*>& rs) {
    QStringList out;
    for (const Rec* r : rs) out.append(r->id);
    return out;
}
}  // namespace

TEST(RecordListScope, PerProjectFilterAndSearch) {
    RecFixture::freshCompany();
    DB& db = DB::shared();
    const Rec a = RecFixture::project("Alpha");
    const Rec b = RecFixture::project("Beta");
    const ModuleDef& punch = mod("punch");
    // The double space in "Hall  B" is what lets the two-space search below match this record
    // alone.
    const Rec p1 = db.add("punch", a.id, {}, {{"title", "Fix DOOR"}, {"location", "Hall  B"}, {"sort", "2"}});
    const Rec p2 = db.add("punch", b.id, {}, {{"title", "Paint"}, {"location", "Lobby"}, {"sort", "1"}});
    const Rec p3 = db.add("punch", a.id, {}, {{"title", "Caulk"}, {"location", "Kitchen"}, {"sort", "2"}});

    // There is a scope only for a module kept per project and a non-empty project id. Contacts get
    // none whatever id is passed.
    EXPECT_FALSE(RecordList::scope(punch, QString()));
    EXPECT_EQ(RecordList::scope(punch, a.id), std::optional<QString>(a.id));
    EXPECT_FALSE(RecordList::scope(mod("contacts"), a.id));  // not per project

    // List order: sort, then creation.
    EXPECT_EQ(idsOf(RecordList::rows(punch, std::nullopt, {})), (QStringList{p2.id, p1.id, p3.id}));
    EXPECT_EQ(idsOf(RecordList::rows(punch, a.id, {})), (QStringList{p1.id, p3.id}));
    // Search: field values only, lower-cased query, not trimmed.
    EXPECT_EQ(idsOf(RecordList::rows(punch, std::nullopt, "door")), QStringList{p1.id});
    EXPECT_EQ(idsOf(RecordList::rows(punch, std::nullopt, "DOOR")), QStringList{p1.id});
    // The query is not trimmed, so two spaces match only the location "Hall  B".
    EXPECT_EQ(idsOf(RecordList::rows(punch, std::nullopt, "  ")), QStringList{p1.id});
    EXPECT_TRUE(RecordList::rows(punch, std::nullopt, "title").isEmpty());          // a key
    EXPECT_TRUE(RecordList::rows(punch, std::nullopt, p1.id.toLower()).isEmpty());  // the id
    // The project filter applies before the search, so the door item in Alpha is not found under
    // Beta.
    EXPECT_EQ(idsOf(RecordList::rows(punch, b.id, "door")), QStringList{});
}

TEST(RecordListScope, MoneySearchUsesStoredCents) {
    RecFixture::freshCompany();
    const Rec p = RecFixture::project("Alpha");
    // The amount is stored as the cent text "123456", shown as $1,234.56.
    const Rec e = DB::shared().add("expense", p.id, {}, {{"amount", "123456"}});
    // Search runs over the stored text, so "1234" is a substring and matches, while the displayed
    // "1,234" matches nothing.
    EXPECT_EQ(RecordList::rows(mod("expenses"), std::nullopt, "1234").size(), 1);
    EXPECT_TRUE(RecordList::rows(mod("expenses"), std::nullopt, "1,234").isEmpty());
    Q_UNUSED(e);
}

// An empty list tells a search that matches nothing from a module with nothing in it yet.
TEST(RecordListEmpty, SearchThatMatchesNothingIsToldAsSuch) {
    // The emoji is one character but two UTF-16 units. A cut at 40 units would fall between the
    // two halves, so only the 39 letters before it are kept before the ellipsis.
    const QString cut = QString(39, u'a') + QString::fromUtf8("\U0001F600") + "tail";
    struct Case {
        const char* module;
        QString search;
        bool anyRecords, anyProject;
        QString title, text;
    };
    const QString none = "Try other words, or clear the search to see every record.";
    // With no records at all, the module's emptiness wins over any search. A per-project module
    // with no project asks for a project first. Searches over 40 units are cut and end with an
    // ellipsis inside the quotes.
    const QList<Case> cases{
        {"contacts", "", false, true, "No contacts yet", "Click New to add the first one."},
        {"punch", "", false, false, "No punch list yet", "Create a project first, then add punch list."},
        {"punch", "", false, true, "No punch list yet", "Click New to add the first one."},
        {"contacts", "abc", true, true, "Nothing matches \u201Cabc\u201D", none},
        {"contacts", "  ", true, true, "Nothing matches \u201C  \u201D", none},
        // Nothing to find in: the module is empty, whatever was typed.
        {"contacts", "abc", false, true, "No contacts yet", "Click New to add the first one."},
        {"punch", "abc", false, false, "No punch list yet", "Create a project first, then add punch list."},
        // A long search is cut, never inside a character.
        {"rfis", QString(50, u'x'), true, true, "Nothing matches \u201C" + QString(40, u'x') + "\u2026\u201D", none},
        {"rfis", cut, true, true, "Nothing matches \u201C" + QString(39, u'a') + "\u2026\u201D", none},
    };
    for (const Case& c : cases) {
        // anyRecords says whether the module holds anything. anyProject says whether any project
        // exists to add into.
        const RecordList::EmptyText e = RecordList::emptyText(mod(c.module), c.search, c.anyRecords, c.anyProject);
        EXPECT_EQ(e.title, c.title) << c.module << " " << c.search.toStdString();
        EXPECT_EQ(e.text, c.text) << c.module << " " << c.search.toStdString();
    }
}

TEST(RecordListColumns, ProjectColumnNumberAndUnknownKeys) {
    // Joins each column's key and label so both are checked in one comparison.
    auto keys = [](const QList<FD>& cols) {
        QStringList k;
        for (const FD& f : cols) k.append(f.key + "=" + f.label);
        return k;
    };
    const ModuleDef& cos = mod("cos");
    // With no project filter, a "__project" column leads, then the number column labelled "#",
    // then the module's own columns with their field labels.
    EXPECT_EQ(keys(RecordList::columns(cos, std::nullopt)),
              (QStringList{"__project=Project", "number=#", "title=" + cos.field("title")->label,
                           "kind=" + cos.field("kind")->label, "status=" + cos.field("status")->label}));
    // Under a project filter the project column is left out and the number column comes first.
    EXPECT_EQ(RecordList::columns(cos, QStringLiteral("P1")).first().key, QStringLiteral("number"));
    EXPECT_EQ(RecordList::columns(mod("contacts"), std::nullopt).first().key, QStringLiteral("name"));
    // A copy is changed, so the registered contacts definition is untouched. The key "nosuch" has
    // no field and is dropped, leaving two columns.
    ModuleDef odd = mod("contacts");
    odd.columns = {"name", "nosuch", "phone"};
    EXPECT_EQ(RecordList::columns(odd, std::nullopt).size(), 2);
}

TEST(NewRecord, SingularNoun) {
    // One trailing "s" is cut with no plural rules, so "assemblies" gives "assemblie". Names that
    // do not end in "s", such as "leads (crm)", are kept lower-cased but otherwise whole.
    const QList<QPair<const char*, const char*>> cases = {
        {"cos", "change order"}, {"rfis", "rfi"}, {"punch", "punch list"}, {"assemblies", "assemblie"},
        {"leads", "leads (crm)"}, {"projects", "project"}, {"costcodes", "cost code"},
    };
    for (const auto& c : cases) EXPECT_EQ(RecordList::singularNoun(mod(c.first)), QString::fromUtf8(c.second)) << c.first;
}

TEST(NewRecord, DefaultsPerModule) {
    // The company name given here is what the waiver's claimant is expected to take.
    RecFixture::freshCompany("Acme Builders");
    DB& db = DB::shared();
    const QString today = DateFmt::today();
    const Rec client = db.add("contact", {}, {}, {{"name", "Dana Owner"}});
    const Rec a = RecFixture::project("Alpha", {{"state", "CA"}, {"client", client.id}});
    const Rec b = RecFixture::project("Beta");

    // Project: number from the count, start today, defaults, provisional name.
    auto pf = RecordList::newFields(mod("projects"), {});
    // Two projects exist, so the next number is 3, padded to three digits.
    EXPECT_EQ(pf.value("number"), "003");
    EXPECT_EQ(pf.value("start"), today);
    EXPECT_EQ(pf.value("type"), "Commercial");
    EXPECT_EQ(pf.value("status"), "Active");
    EXPECT_EQ(pf.value("retainage"), "10");
    EXPECT_EQ(pf.value("name"), "New project");

    // Estimates: numbered per project; text that is no number counts as 0.
    EXPECT_EQ(RecordList::newFields(mod("estimates"), a.id).value("number"), "1");
    // Numbers 7, "x" and 12 give 13: one more than the highest, with "x" counting as 0, not one
    // more than the count of 3.
    for (const char* n : {"7", "x", "12"}) db.add("estimate", a.id, {}, {{"number", n}});
    EXPECT_EQ(RecordList::newFields(mod("estimates"), a.id).value("number"), "13");
    // Numbering is per project, so Beta, with no estimates, starts at 1.
    EXPECT_EQ(RecordList::newFields(mod("estimates"), b.id).value("number"), "1");
    EXPECT_EQ(RecordList::newFields(mod("estimates"), a.id).value("title"), "New estimate");

    // Lien waiver: defaults, claimant, through, project state and client label; no provisional name.
    auto wf = RecordList::newFields(mod("waivers"), a.id);
    EXPECT_EQ(wf.value("kind"), "conditional_progress");
    EXPECT_EQ(wf.value("status"), "draft");
    EXPECT_EQ(wf.value("claimant"), "Acme Builders");
    EXPECT_EQ(wf.value("through"), today);
    EXPECT_EQ(wf.value("state"), "CA");
    // The customer is the name of the contact linked as Alpha's client. Beta has no client, so its
    // customer is blank.
    EXPECT_EQ(wf.value("customer"), "Dana Owner");
    EXPECT_EQ(RecordList::newFields(mod("waivers"), b.id).value("customer"), "");

    // Timecard: defaults, date today, the current user and rate.
    auto tf = RecordList::newFields(mod("timecards"), a.id);
    EXPECT_EQ(tf.value("in"), "07:00");
    EXPECT_EQ(tf.value("out"), "15:30");
    EXPECT_EQ(tf.value("break"), "30");
    EXPECT_EQ(tf.value("date"), today);
    EXPECT_EQ(tf.value("worker"), db.userID());
    // The worker is the current user's id, and the rate is filled in as cents text.
    EXPECT_EQ(tf.value("rate"), "4500");

    // Dates: only the key "date" is filled.
    for (const char* m : {"expenses", "invoices", "payments", "dailylogs", "safety", "equiplogs", "meetings",
                          "qtylogs", "tickets"})
        EXPECT_EQ(RecordList::newFields(mod(m), a.id).value("date"), today) << m;
    for (const char* m : {"punch", "rfis", "submittals"})
        EXPECT_FALSE(RecordList::newFields(mod(m), a.id).contains("due")) << m;

    // First field not text: no provisional name.
    for (const char* m : {"pos", "waivers", "compliance", "tickets", "expenses"}) {
        const ModuleDef& md = mod(m);
        const auto f = RecordList::newFields(md, a.id);
        for (auto it = f.cbegin(); it != f.cend(); ++it) EXPECT_FALSE(it.value().startsWith("New ")) << m;
    }
    // For modules whose first field is text, that field gets "New " plus the singular noun, e.g.
    // "New cost code" for costcodes.
    for (const QPair<const char*, const char*>& c :
         QList<QPair<const char*, const char*>>{{"costcodes", "code"}, {"rfis", "subject"}, {"assemblies", "name"}})
        EXPECT_EQ(RecordList::newFields(mod(c.first), a.id).value(c.second),
                  "New " + RecordList::singularNoun(mod(c.first)))
            << c.first;
}

TEST(NewRecord, TimecardWithoutUser) {
    RecFixture::freshCompany();
    // With the user id cleared there is no one to fill in, so both worker and rate are left out
    // rather than stored blank.
    DB::shared().setUserID(QString());
    const auto f = RecordList::newFields(mod("timecards"), {});
    EXPECT_FALSE(f.contains("worker"));
    EXPECT_FALSE(f.contains("rate"));
}

TEST(NewRecord, CreateChoosesProjectAndSelects) {
    RecFixture::freshCompany();
    Nav& nav = Nav::shared();
    // Nav is shared across tests, so its new-project flag is cleared first to make the check below
    // meaningful.
    nav.setNewProject(false);
    // No project: the New Project sheet instead of a record.
    EXPECT_FALSE(RecordList::create(mod("punch"), nav));
    EXPECT_TRUE(nav.newProject());
    nav.setNewProject(false);
    EXPECT_TRUE(DB::shared().list("punch").isEmpty());

    const Rec a = RecFixture::project("Alpha", {{"sort", "1"}});
    // Beta has sort 0, so it is first in list order and receives the record when no filter is set.
    const Rec b = RecFixture::project("Beta", {{"sort", "0"}});
    // All projects: the first project in list order.
    auto id = RecordList::create(mod("punch"), nav);
    ASSERT_TRUE(id);
    EXPECT_EQ(DB::shared().get(*id)->project, b.id);
    // The new record's id becomes the selection in the punch list.
    EXPECT_EQ(nav.selectedIn("punch"), *id);
    // A filter: that project.
    nav.setProjectID(a.id);
    id = RecordList::create(mod("punch"), nav);
    EXPECT_EQ(DB::shared().get(*id)->project, a.id);
    // Not per project: no project whatever the filter.
    id = RecordList::create(mod("contacts"), nav);
    // A contact gets no project even with Alpha as the filter, but it is stamped with the current
    // company.
    EXPECT_EQ(DB::shared().get(*id)->project, QString());
    EXPECT_EQ(DB::shared().get(*id)->company, DB::shared().companyID());
    // The filter lives in the shared Nav, so it is cleared for the tests that follow.
    nav.setProjectID(QString());
}

// Moving a record to another project takes its lines, bids and photos along, in one write, so a
// later delete of the old project cannot take them.
TEST(MoveToProject, ChildrenGoAlong) {
    RecFixture::freshCompany();
    DB& db = DB::shared();
    const Rec a = RecFixture::project("Alpha");
    const Rec b = RecFixture::project("Beta");
    const Rec est = db.add("estimate", a.id, {}, {{"title", "Roof"}});
    const Rec l1 = db.add("est_line", a.id, est.id, {{"qty", "2"}});
    const Rec l2 = db.add("est_line", a.id, est.id, {{"qty", "3"}});
    const Rec log = db.add("dailylog", a.id, {}, {});
    const Rec photo = db.add("photo", a.id, log.id, {{"caption", "x"}});
    // guard is the context object of the connection, so the lambda is disconnected when guard goes
    // out of scope at the end of the test.
    int changes = 0;
    QObject guard;
    QObject::connect(&db, &DB::recsChanged, &guard, [&] { ++changes; });
    RecordList::moveToProject(est.id, b.id);
    // The estimate and its two lines move under a single change signal.
    EXPECT_EQ(changes, 1);
    RecordList::moveToProject(log.id, b.id);
    // The photo whose parent is the daily log moved along with the log.
    for (const QString& id : {est.id, l1.id, l2.id, log.id, photo.id}) EXPECT_EQ(db.get(id)->project, b.id);
    db.remove(a.id);
    // Deleting Alpha afterwards leaves every moved record in place, so none is still tied to
    // Alpha.
    for (const QString& id : {est.id, l1.id, l2.id, log.id, photo.id}) EXPECT_TRUE(db.get(id)) << id.toStdString();
}
