// The module catalogue: lookup, rail order, the fixed lists, the role rule and the shape of every module.
#include "store/modules.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Keeps the ids in the order the list gives them, so the rail checks compare the sequence and not
// only which ids are present.
QStringList ids(const QList<ModuleDef>& mods)
{
    QStringList out;
    for (const ModuleDef& m : mods)
        out << m.id;
    return out;
}

// Walks the catalogue in rail order and keeps each id the role rule accepts, so a result is
// compared in rail order too; a role offered nothing yields an empty list.
QStringList offeredTo(const QString& role)
{
    QStringList out;
    for (const ModuleDef& m : Modules::all())
        if (Roles::offered(m, role))
            out << m.id;
    return out;
}

}  // namespace

TEST(Modules, GetMatchesTheExactIdOnly)
{
    const ModuleDef* est = Modules::get("estimates");
    ASSERT_NE(est, nullptr);
    EXPECT_EQ(est->title, "Estimates");
    EXPECT_EQ(est->kind, "estimate");
    // No normalising: a capitalised id, an empty one and one with a trailing space all miss rather
    // than finding a near match.
    EXPECT_EQ(Modules::get("Estimates"), nullptr);
    EXPECT_EQ(Modules::get(""), nullptr);
    EXPECT_EQ(Modules::get("estimates "), nullptr);
    // The catalogue is built once: lookups hand out the same definition every time.
    EXPECT_EQ(Modules::get("estimates"), est);
    EXPECT_EQ(&Modules::all(), &Modules::all());
}

TEST(Modules, RailOrder)
{
    const QStringList all = ids(Modules::all());
    // The count is asserted first so first(), last() and mid() below read a list of known length;
    // 37 is also the Owner count in the role test.
    ASSERT_EQ(all.size(), 37);
    EXPECT_EQ(all.first(), "hub");
    EXPECT_EQ(all.last(), "reports");
    EXPECT_EQ(all.mid(0, 9), (QStringList{"hub", "projects", "contacts", "team", "costcodes", "documents", "leads",
                                          "estimates", "assemblies"}));
    // A set drops repeats, so 37 distinct ids from a list of 37 proves no id is used twice.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 37) << "module ids are unique";
}

TEST(Modules, GroupsAreTheSixAndEachStandsTogether)
{
    const QStringList& groups = Modules::groups();
    // The group names are compared in order because their order is the rail's: a module's group
    // index may only rise along the list.
    EXPECT_EQ(groups, (QStringList{"Command", "Core", "Sales & Money", "Field", "Project Management",
                                   "Bidding, Civil & Reports"}));
    // Walking the rail, the group index never goes back: each group is one run, in the order of groups().
    int last = 0;
    QSet<QString> seen;
    for (const ModuleDef& m : Modules::all()) {
        // indexOf gives -1 for a name outside groups(); the ASSERT stops there before the order
        // check could read -1 as an early group.
        const int gi = groups.indexOf(m.group);
        ASSERT_GE(gi, 0) << qPrintable(m.id) << " has unknown group " << qPrintable(m.group);
        // Example: with Command at 0, Core at 1 and Field at 3, a Core module after a Field module
        // gives 1 < 3 and fails, as does any module that returns to a group already left.
        EXPECT_GE(gi, last) << qPrintable(m.id) << " stands apart from its group";
        last = gi;
        seen << m.group;
    }
    // Seeing six distinct groups means each of the six names has at least one module, not just
    // that no unknown name occurs.
    EXPECT_EQ(seen.size(), 6);
}

TEST(Modules, FixedLists)
{
    // Each list is compared whole, order included; the next test shows these same lists become the
    // options of choice fields.
    EXPECT_EQ(Roles::all(), (QStringList{"Owner", "Project Manager", "Accounting", "Field", "Subcontractor"}));
    EXPECT_EQ(Modules::projectTypes(), (QStringList{"Residential", "Commercial", "Heavy Civil"}));
    EXPECT_EQ(Modules::contactTypes(), (QStringList{"Client / Owner", "Subcontractor", "Vendor / Supplier",
                                                    "Architect", "Engineer", "Inspector", "Other"}));
    // Each waiver kind is a pair of a short code and its full label; asserting four keeps the
    // indexing below in range.
    const auto& w = Calc::waiverKinds();
    ASSERT_EQ(w.size(), 4);
    EXPECT_EQ(w[0], qMakePair(QString("conditional_progress"),
                              QString("Conditional Waiver and Release on Progress Payment")));
    EXPECT_EQ(w[1], qMakePair(QString("unconditional_progress"),
                              QString("Unconditional Waiver and Release on Progress Payment")));
    EXPECT_EQ(w[2], qMakePair(QString("conditional_final"),
                              QString("Conditional Waiver and Release on Final Payment")));
    EXPECT_EQ(w[3], qMakePair(QString("unconditional_final"),
                              QString("Unconditional Waiver and Release on Final Payment")));
}

// The choice options are the fixed lists themselves, in order, so changing a fixed list changes
// these fields with no edit to the module table.
TEST(Modules, ChoiceListsComeFromTheFixedLists)
{
    const FD* kind = Modules::get("waivers")->field("kind");
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->type.kind, FT::choice);
    QStringList codes;
    // Only the codes, not the labels, become the options of the waiver "kind" field.
    for (const auto& [code, label] : Calc::waiverKinds())
        codes << code;
    EXPECT_EQ(kind->type.options, codes);

    EXPECT_EQ(Modules::get("projects")->field("type")->type.options, Modules::projectTypes());
    EXPECT_EQ(Modules::get("contacts")->field("type")->type.options, Modules::contactTypes());
    EXPECT_EQ(Modules::get("team")->field("role")->type.options, Roles::all());
}

TEST(Modules, FieldLookup)
{
    // Dereferenced without a null check, so a "payments" module must exist.
    const ModuleDef& pay = *Modules::get("payments");
    const FD* inv = pay.field("invoice");
    ASSERT_NE(inv, nullptr);
    EXPECT_EQ(inv->label, "Invoice");
    EXPECT_EQ(inv->type, (FT{FT::refIn, {}, "invoice"}));
    // Field keys match exactly as module ids do: the capitalised spelling used as the label finds
    // nothing.
    EXPECT_EQ(pay.field("Invoice"), nullptr);
    EXPECT_EQ(pay.field("nope"), nullptr);
    // A line-item key is not a header field.
    EXPECT_EQ(Modules::get("estimates")->field("unitCost"), nullptr);
    // The hub has a screen of its own and no fields, so any key gives null.
    EXPECT_EQ(Modules::get("hub")->field("name"), nullptr);
}

TEST(Modules, TextsWithSpecialCharacters)
{
    // Expected texts go through fromUtf8 so the inch mark, ellipsis, degree sign and em dash
    // compare as the characters the catalogue holds.
    EXPECT_EQ(Modules::get("assemblies")->blurb,
              QString::fromUtf8("Reusable cost recipes (e.g. 4\" slab per SF) for fast estimating."));
    EXPECT_EQ(Modules::get("assemblies")->field("unit")->label, QString::fromUtf8("Per unit of (SF, LF, EA \u2026)"));
    EXPECT_EQ(Modules::get("qtylogs")->blurb, QString::fromUtf8("Daily production (tons, CY, LF \u2026)."));
    EXPECT_EQ(Modules::get("dailylogs")->field("temp")->label, QString::fromUtf8("Temp \u00b0F"));
    const ModuleDef& safety = *Modules::get("safety");
    // The first severity option and the severity default are the same single em dash character,
    // which keeps that default inside the options as TableIsConsistent requires.
    EXPECT_EQ(safety.field("severity")->type.options.first(), QString(QChar(0x2014)));
    EXPECT_EQ(safety.defaults.value("severity"), QString(QChar(0x2014)));
    EXPECT_EQ(Modules::get("estimates")->defaults.value("terms"),
              "Price valid 30 days. Excludes permits, testing and unforeseen conditions unless noted.");
}

// The role rule, per role: how many modules it is offered and which ones.
TEST(Roles, OfferedPerRole)
{
    // The modules the Field role is offered, in rail order: every module without the money or
    // owner-only flag in ShapeOfEveryModule.
    const QStringList field{"hub",      "projects", "contacts",  "documents", "dailylogs",  "timecards", "punch",
                            "safety",   "equipment", "equiplogs", "schedule", "rfis",       "submittals", "plans",
                            "meetings", "closeout", "compliance", "qtylogs",  "tickets"};
    // The modules a Subcontractor is offered, in rail order: exactly the rows flagged S, money
    // modules such as payapps and waivers included.
    const QStringList sub{"hub",   "projects", "documents", "payapps",    "waivers", "dailylogs", "punch",
                          "safety", "schedule", "rfis",     "submittals", "plans",   "meetings",  "compliance"};
    // Team is the one owner-only row in the table, so every role except Owner sees the whole rail
    // less it.
    QStringList allButTeam = ids(Modules::all());
    allButTeam.removeAll("team");

    struct Case {
        QString role;
        QStringList expected;
    };
    // Roles other than Owner, Field and Subcontractor, empty or unknown ones included, get the
    // same list as Project Manager: only those three are singled out.
    const QList<Case> cases{
        {"Owner", ids(Modules::all())},
        {"Project Manager", allButTeam},
        {"Accounting", allButTeam},
        {"", allButTeam},
        {"field", allButTeam},  // roles compare exactly: lower-case "field" is some other role
        {"Foreman", allButTeam},
        {"Field", field},
        {"Subcontractor", sub},
    };
    for (const Case& c : cases) {
        const QStringList got = offeredTo(c.role);
        EXPECT_EQ(got, c.expected) << "role '" << qPrintable(c.role) << "'";
    }
    // 37 for Owner and 36 for the others is the whole rail, then the rail less team.
    EXPECT_EQ(offeredTo("Owner").size(), 37);
    EXPECT_EQ(offeredTo("Accounting").size(), 36);
    // These pin the literal lists above, so an id added to or dropped from them is caught.
    EXPECT_EQ(field.size(), 19);
    EXPECT_EQ(sub.size(), 14);
}

TEST(Roles, RuleOnFlagsAlone)
{
    // An owner-only module goes to "Owner" alone, whatever its other flags say.
    ModuleDef m;
    m.ownerOnly = true;
    m.subVisible = true;
    // Lower-case "owner" is refused along with every other role: the role name must match exactly.
    for (const char* r : {"Project Manager", "Accounting", "Field", "Subcontractor", "", "owner"})
        EXPECT_FALSE(Roles::offered(m, r)) << r;
    EXPECT_TRUE(Roles::offered(m, "Owner"));

    ModuleDef money;
    // Money keeps a module from Field but not from Subcontractor when it is also flagged
    // subVisible.
    money.money = true;
    money.subVisible = true;
    EXPECT_FALSE(Roles::offered(money, "Field"));
    EXPECT_TRUE(Roles::offered(money, "Subcontractor"));

    ModuleDef plain;
    // With no flag set Field is offered the module and Subcontractor is not: a subcontractor needs
    // subVisible.
    EXPECT_TRUE(Roles::offered(plain, "Field"));
    EXPECT_FALSE(Roles::offered(plain, "Subcontractor"));
}

// One row per module: the shape that screens, the role gate and the numbering depend on.
TEST(Modules, ShapeOfEveryModule)
{
    // One row per module in rail order; rows are matched to Modules::all() by position, so a
    // module that moves fails on its id.
    struct Row {
        const char* id;
        const char* kind;
        const char* flags;  // P per project, N numbered, $ money, O owner only, S visible to subcontractors
        const char* screen;
        const char* lineKind;
        // fields counts the header fields and lineFields the line-item fields; lineFields is
        // nonzero only on rows that name a lineKind.
        int fields;
        int lineFields;
        QStringList columns;
    };
    const QList<Row> rows{
        {"hub", "", "S", "hub", "", 0, 0, {}},
        {"projects", "project", "S", "", "", 12, 0, {"number", "name", "type", "status", "contract"}},
        {"contacts", "contact", "", "", "", 8, 0, {"name", "company", "type", "trade", "phone"}},
        {"team", "user", "O", "", "", 5, 0, {"name", "role", "email", "rate"}},
        {"costcodes", "cost_code", "$", "", "", 2, 0, {"code", "name"}},
        {"documents", "document", "PS", "", "", 3, 0, {"title", "category"}},
        {"leads", "lead", "$", "", "", 7, 0, {"name", "stage", "value", "follow"}},
        {"estimates", "estimate", "PN$", "", "est_line", 6, 5, {"number", "title", "status", "date"}},
        {"assemblies", "assembly", "$", "", "asm_line", 3, 5, {"name", "unit"}},
        {"budget", "budget_line", "P$", "budget", "", 0, 0, {}},
        {"cos", "co", "PN$", "", "co_line", 8, 3, {"number", "title", "kind", "status"}},
        {"pos", "po", "PN$", "", "po_line", 6, 5, {"number", "vendor", "status", "date"}},
        {"expenses", "expense", "P$", "", "", 7, 0, {"date", "vendor", "costCode", "amount"}},
        {"jobcost", "", "P$", "jobcost", "", 0, 0, {}},
        {"payapps", "pay_app", "P$S", "payapps", "", 0, 0, {}},
        {"invoices", "invoice", "PN$", "", "inv_line", 7, 3, {"number", "date", "client", "status"}},
        {"waivers", "waiver", "P$S", "", "", 9, 0, {"kind", "claimant", "amount", "status"}},
        {"payments", "payment", "P$", "", "", 8, 0, {"date", "direction", "party", "amount"}},
        {"qb", "", "$", "qb", "", 0, 0, {}},
        {"dailylogs", "daily_log", "PS", "", "", 9, 0, {"date", "weather", "crew", "work"}},
        {"timecards", "timecard", "P", "", "", 9, 0, {"date", "worker", "in", "out"}},
        {"punch", "punch", "PS", "", "", 6, 0, {"title", "location", "assignee", "status"}},
        {"safety", "safety", "PS", "", "", 6, 0, {"date", "type", "topic", "severity"}},
        {"equipment", "equipment", "", "", "", 7, 0, {"unitNo", "name", "type", "service"}},
        {"equiplogs", "equip_log", "P", "", "", 6, 0, {"date", "equipment", "hours", "operator"}},
        {"schedule", "task", "PS", "schedule", "", 0, 0, {}},
        {"rfis", "rfi", "PNS", "", "", 8, 0, {"number", "subject", "due", "status"}},
        {"submittals", "submittal", "PNS", "", "", 6, 0, {"number", "spec", "title", "status"}},
        {"plans", "plan_sheet", "PS", "plans", "", 0, 0, {}},
        {"meetings", "meeting", "PS", "", "", 6, 0, {"date", "title", "next"}},
        {"closeout", "warranty", "P", "", "", 6, 0, {"item", "type", "expires", "status"}},
        {"bids", "bid_package", "P$", "", "bid", 5, 4, {"title", "trade", "due", "status"}},
        {"compliance", "compliance", "S", "", "", 6, 0, {"contact", "docType", "expires"}},
        {"unititems", "unit_item", "P$", "", "", 5, 0, {"item", "description", "unit", "bidQty"}},
        {"qtylogs", "qty_log", "P", "", "", 6, 0, {"date", "item", "qty", "station"}},
        {"tickets", "ticket", "P", "", "", 10, 0, {"date", "ticketType", "number", "material", "qty"}},
        {"reports", "", "$", "reports", "", 0, 0, {}},
    };
    // Equal sizes are asserted first so the index loop never reads past either list.
    ASSERT_EQ(rows.size(), Modules::all().size());
    for (int i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const ModuleDef& m = Modules::all()[i];
        SCOPED_TRACE(r.id);
        EXPECT_EQ(m.id, r.id);
        EXPECT_EQ(m.kind, r.kind);
        // Each letter is tested on its own and a missing letter means false; "PN$" sets
        // perProject, numbered and money and clears ownerOnly and subVisible.
        const QString flags(r.flags);
        EXPECT_EQ(m.perProject, flags.contains('P'));
        EXPECT_EQ(m.numbered, flags.contains('N'));
        EXPECT_EQ(m.money, flags.contains('$'));
        EXPECT_EQ(m.ownerOnly, flags.contains('O'));
        EXPECT_EQ(m.subVisible, flags.contains('S'));
        EXPECT_EQ(m.screen, r.screen);
        EXPECT_EQ(m.lineKind, r.lineKind);
        EXPECT_EQ(m.fields.size(), r.fields);
        EXPECT_EQ(m.lineFields.size(), r.lineFields);
        EXPECT_EQ(m.columns, r.columns);
    }
}

// Rules every entry of the table keeps, checked over the whole table.
TEST(Modules, TableIsConsistent)
{
    // The only kinds a ref or a refIn field may name; a new referenced kind has to be added to the
    // matching set.
    static const QSet<QString> refKinds{"contact", "cost_code", "user", "equipment"};
    static const QSet<QString> refInKinds{"pay_app", "invoice", "unit_item"};
    for (const ModuleDef& m : Modules::all()) {
        SCOPED_TRACE(qPrintable(m.id));
        EXPECT_FALSE(m.title.isEmpty());
        EXPECT_FALSE(m.symbol.isEmpty());
        EXPECT_FALSE(m.blurb.isEmpty());
        // Modules with a screen of their own define no fields here; every other module keeps records.
        if (!m.screen.isEmpty()) {
            // The screen modules are hub, budget, jobcost, payapps, qb, schedule, plans and
            // reports; their kind is not checked, since hub and jobcost have none while budget has
            // one.
            EXPECT_TRUE(m.fields.isEmpty() && m.columns.isEmpty() && m.defaults.isEmpty());
        } else {
            EXPECT_TRUE(!m.kind.isEmpty() && !m.fields.isEmpty() && !m.columns.isEmpty());
        }
        // A lineKind and line fields come together: estimates has est_line with five line fields,
        // projects has neither.
        EXPECT_EQ(m.lineKind.isEmpty(), m.lineFields.isEmpty());

        // "number" is the one column allowed without a field of its own.
        for (const QString& c : m.columns)
            EXPECT_TRUE(m.field(c) || c == "number") << "column " << qPrintable(c);
        // Projects lists "number" but is not numbered, so it must define a "number" field;
        // estimates is numbered and need not.
        if (m.columns.contains("number") && !m.field("number")) {
            EXPECT_TRUE(m.numbered) << "only numbered modules list a number they do not define";
        }

        // Duplicate keys are checked per list, so a header field and a line field may share a key.
        for (const QList<FD>* list : {&m.fields, &m.lineFields}) {
            QSet<QString> keys;
            for (const FD& f : *list) {
                EXPECT_FALSE(keys.contains(f.key)) << "duplicate key " << qPrintable(f.key);
                keys << f.key;
                EXPECT_FALSE(f.label.isEmpty()) << qPrintable(f.key);
                // A choice needs options; ref and refIn must each name a kind from their own set;
                // every other type carries neither options nor a ref kind.
                switch (f.type.kind) {
                case FT::choice:
                    EXPECT_FALSE(f.type.options.isEmpty()) << qPrintable(f.key);
                    break;
                case FT::ref:
                    EXPECT_TRUE(refKinds.contains(f.type.refKind)) << qPrintable(f.key);
                    break;
                case FT::refIn:
                    EXPECT_TRUE(refInKinds.contains(f.type.refKind)) << qPrintable(f.key);
                    break;
                default:
                    EXPECT_TRUE(f.type.options.isEmpty() && f.type.refKind.isEmpty()) << qPrintable(f.key);
                }
            }
        }

        for (auto it = m.defaults.cbegin(); it != m.defaults.cend(); ++it) {
            // field() looks only at header fields, so a default keyed by a line-item key counts as
            // unknown here.
            const FD* f = m.field(it.key());
            // An ASSERT ends the whole test at the first unknown default key, so modules after it
            // are not checked.
            ASSERT_NE(f, nullptr) << "default for unknown field " << qPrintable(it.key());
            // Only choice defaults are checked against their values; the severity default of
            // safety is one such case.
            if (f->type.kind == FT::choice) {
                EXPECT_TRUE(f->type.options.contains(it.value()))
                    << qPrintable(it.key()) << " = " << qPrintable(it.value());
            }
        }
    }
}
