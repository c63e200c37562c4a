// The sample company builder: one fixed sequence of record creations. Later records point to
// earlier ones by id, and at fixed points the store's business operations derive the budget, the
// schedule of values and the pay-application figures from what has been made so far, so the order
// of the steps matters.
#include "sample.h"
#include "kit/tnabout.h"
#include "kit/tnsystem.h"

#include "output/doctemplates.h"
#include "store/fmt.h"
#include "store/calc.h"
#include "store/db.h"
#include "store/money.h"

#include <QDate>
#include "store/savefile.h"

namespace Sample {

// Called at the end of create(), after the owner is made the current user and before any alert
// about the drawing. It is empty by default, and then nothing is called.
std::function<void()> onCreated;

// Turns dollars into a stored cents string: the amount times 100 goes through Cents::round and is
// written as plain digits, so c(14.25) passes 1425.0 and c(412) passes 41200.0.
QString c(double dollars) {
    return QString::number(Cents::round(dollars * 100.0));
}

// Gives a stored ISO date the given number of days from today: d(-75) is 75 days ago and d(0) is
// today, so every sample date moves with the day the company is built.
QString d(qint64 days) {
    return DateFmt::iso(TnSystem::today().addDays(days));
}

namespace {

using Fields = QMap<QString, QString>;

// The people of the sample data (fictional).
const QString ownerName = QStringLiteral("Dana Whitfield");
// pmFirst is used on its own in the meeting's action item, so the full name is built from it.
const QString pmFirst = QStringLiteral("Marco");
const QString pmName = pmFirst + QStringLiteral(" Reyes");
const QString fieldName = QStringLiteral("Tyler Brandt");
const QString accountingName = QStringLiteral("Priya Natarajan");

QString num(qint64 v) {
    return QString::number(v);
}

// The builder's record maker: a new record of the current company with exactly the given fields.
class Maker {
public:
    explicit Maker(DB& db) : db(db) {}

    // Builds a record for whichever company is current at the call, holding only these fields.
    // Nothing is stored until save() or DB::saveAll() is called; makeEstimate uses this to collect
    // its lines for a single saveAll.
    Rec make(const QString& kind, const QString& project, const QString& parent, const Fields& f) const {
        Rec r = Rec::make(kind);
        r.company = db.companyID();
        r.project = project;
        r.parent = parent;
        r.f = f;
        return r;
    }

    // Returns the record so that later steps can use its id as a parent or as a reference.
    Rec save(const QString& kind, const QString& project, const QString& parent, const Fields& f) const {
        Rec r = make(kind, project, parent, f);
        db.save(r);
        return r;
    }

    // These overloads leave the parent, or both the project and the parent, empty. They are used
    // for records that belong to the company as a whole, such as users, contacts, leads and
    // projects.
    Rec save(const QString& kind, const QString& project, const Fields& f) const {
        return save(kind, project, QString(), f);
    }

    Rec save(const QString& kind, const Fields& f) const {
        return save(kind, QString(), QString(), f);
    }

    QString code(const QString& text) const { return db.code(text); }

    DB& db;
};

// The first record of the list whose field equals the value exactly (missing counts as "").
std::optional<Rec> firstWith(const QList<Rec>& list, const QString& key, const QString& value) {
    for (const Rec& r : list)
        if (r.s(key) == value) return r;
    return std::nullopt;
}

// Holds the records that later steps refer to by id: u1 to u4 are the added users (the owner is
// not among them), and e1 and e2 are the two pieces of equipment.
struct People {
    Rec u1, u2, u3, u4;
    QList<Rec> contacts;  // C1 .. C10
    Rec e1, e2;
    // One-based: C(1) is the first contact saved, so C(6) is Redlands Concrete and C(8) is Valley
    // Lumber & Supply. QList::at asserts the index in debug builds.
    const Rec& C(int n) const { return contacts.at(n - 1); }
};

// Steps 2 to 6: the company's address, the owner's details, users, contacts and equipment.
People makePeople(const Maker& m, const Rec& company) {
    DB& db = m.db;
    // The company is read back from the store and edited, so the fields createCompany stored are
    // kept; if it is not found, the address and phone are skipped.
    if (auto stored = db.get(company.id)) {
        Rec co = *stored;
        co.f.insert("address", "2500 North Ave, Grand Junction, CO 81501");
        co.f.insert("phone", "(970) 555-0140");
        db.save(co);
    }
    // The owner is whatever DB::user() returns at this point, before the other users are added.
    if (auto owner = db.user()) {
        Rec u = *owner;
        u.f.insert("email", "dana@grandvalleybuilders.example");
        u.f.insert("rate", c(65));
        db.save(u);
    }

    People p;
    p.u1 = m.save("user", {{"name", pmName}, {"role", "Project Manager"}, {"rate", c(55)}});
    p.u2 = m.save("user", {{"name", fieldName}, {"role", "Field"}, {"rate", c(42)}});
    p.u3 = m.save("user", {{"name", accountingName}, {"role", "Accounting"}, {"rate", c(38)}});
    // The subcontractor's portal user is given no rate.
    p.u4 = m.save("user", {{"name", "Mesa Electric (portal)"}, {"role", "Subcontractor"}});

    const QList<Fields> contacts = {
        {{"name", "Monument Ridge HOA"}, {"company", "Monument Ridge HOA"}, {"type", "Client / Owner"},
         {"phone", "(970) 555-0101"}, {"email", "board@monumentridgehoa.example"}},
        {{"name", "Region 3 Resident Engineer"}, {"company", "State DOT"}, {"type", "Client / Owner"}},
        {{"name", "Evan & Lucia Marsh"}, {"type", "Client / Owner"}, {"address", "Glade Park, CO"}},
        {{"name", "Mesa Electric"}, {"company", "Mesa Electric LLC"}, {"type", "Subcontractor"},
         {"trade", "Electrical"}, {"phone", "(970) 555-0177"}},
        {{"name", "Bookcliff Plumbing"}, {"type", "Subcontractor"}, {"trade", "Plumbing"}},
        {{"name", "Redlands Concrete"}, {"type", "Subcontractor"}, {"trade", "Concrete"}},
        {{"name", "Western Slope Asphalt"}, {"type", "Subcontractor"}, {"trade", "Paving"}},
        {{"name", "Valley Lumber & Supply"}, {"type", "Vendor / Supplier"}, {"trade", "Lumber"}},
        {{"name", "Colorado River Hauling"}, {"type", "Vendor / Supplier"}, {"trade", "Trucking"}},
        {{"name", "Studio 81 Architects"}, {"type", "Architect"}, {"email", "office@studio81.example"}},
    };
    // The contacts are saved in list order, which fixes the C(n) numbers that every later step
    // relies on; reordering this list changes which contact each reference points to.
    for (const Fields& f : contacts) p.contacts.append(m.save("contact", f));

    // The equipment service dates lie 9 and 60 days after today.
    p.e1 = m.save("equipment", {{"name", "Torvald TX-240 Excavator"}, {"unitNo", "EX-04"}, {"type", "Excavator"},
                                {"rate", c(95)}, {"meter", "4210"}, {"service", d(9)}});
    p.e2 = m.save("equipment", {{"name", "Bantam S-70 Skid Steer"}, {"unitNo", "SK-02"}, {"type", "Skid steer"},
                                {"rate", c(45)}, {"meter", "1888"}, {"service", d(60)}});
    return p;
}

// Step 8: the estimate, its ten lines (one transaction) and the budget made from it.
void makeEstimate(const Maker& m, const QString& project) {
    // The estimate is saved first so that its id can be the parent of each line.
    const Rec est = m.save("estimate", project,
                           {{"number", "1"}, {"title", QString::fromUtf8("Clubhouse \u2014 base bid")},
                            {"status", "Accepted"}, {"date", d(-75)}, {"markup", "12"}, {"tax", "0"},
                            {"terms", "Price valid 30 days. Excludes permits, utility fees and rock excavation."}});
    struct Line { const char* description; const char* code; double qty; const char* unit; double unitCost; };
    const Line lines[] = {
        {"Site prep & earthwork", "31-000", 1, "LS", 48500},
        {"Footings & slab on grade", "03-000", 4200, "SF", 14.25},
        {"Wood framing", "06-000", 4200, "SF", 32},
        {"Roofing & insulation", "07-000", 4600, "SF", 11.5},
        {"Doors & windows", "08-000", 1, "LS", 61800},
        {"Drywall, paint & flooring", "09-000", 4200, "SF", 28.75},
        {"Plumbing", "22-000", 1, "LS", 84000},
        {"HVAC", "23-000", 1, "LS", 96500},
        {"Electrical", "26-000", 1, "LS", 112000},
        {"General conditions", "01-000", 6, "MO", 18500},
    };
    QList<Rec> recs;
    int k = 0;
    // sort runs from 1 to 10 in table order. Quantities go through Fmt::num and unit costs through
    // c(), so 14.25 per square foot is stored as cents.
    for (const Line& l : lines) {
        ++k;
        recs.append(m.make("est_line", project, est.id,
                           {{"sort", num(k)}, {"description", l.description}, {"costCode", m.code(l.code)},
                            {"qty", Fmt::num(l.qty)}, {"unit", l.unit}, {"unitCost", c(l.unitCost)}}));
    }
    // saveAll has to come before useEstimateAsBudget, because the budget is derived from the lines
    // the store holds.
    m.db.saveAll(recs);
    m.db.useEstimateAsBudget(est);
}

// Step 9: three change orders; the first approved through the approval operation.
void makeChangeOrders(const Maker& m, const QString& project, const People& p) {
    // Saved as pending and given its two lines, and only then approved through DB::setCOStatus, so
    // the approval operation runs with the lines already in place.
    const Rec co1 = m.save("co", project,
                           {{"number", "1"}, {"title", "Add covered patio"}, {"kind", "owner"}, {"status", "pending"},
                            {"markup", "10"}, {"days", "6"}, {"date", d(-20)}, {"reason", "Owner request at OAC #4."}});
    m.save("co_line", project, co1.id,
           {{"description", "Patio slab & footings"}, {"costCode", m.code("03-000")}, {"amount", c(14800)}});
    m.save("co_line", project, co1.id,
           {{"description", "Timber framing & roofing"}, {"costCode", m.code("06-000")}, {"amount", c(22300)}});
    // The change order is read back from the store before its status changes; if it cannot be
    // found, it stays pending.
    if (auto stored = m.db.get(co1.id)) m.db.setCOStatus(*stored, QStringLiteral("approved"));

    const Rec co2 = m.save("co", project,
                           {{"number", "2"}, {"title", "Upgrade lighting package"}, {"kind", "owner"},
                            {"status", "pending"}, {"markup", "10"}, {"days", "0"}, {"date", d(-5)}});
    m.save("co_line", project, co2.id,
           {{"description", "LED fixtures & controls"}, {"costCode", m.code("26-000")}, {"amount", c(9450)}});

    // Saved as approved directly, so no approval operation runs for it. It is a sub change order
    // against C(6), Redlands Concrete.
    const Rec co3 = m.save("co", project,
                           {{"number", "3"}, {"title", "Rock excavation (unforeseen)"}, {"kind", "sub"},
                            {"status", "approved"}, {"sub", p.C(6).id}, {"markup", "0"}, {"days", "2"},
                            {"date", d(-30)}});
    m.save("co_line", project, co3.id,
           {{"description", "Hammer rock at footings"}, {"costCode", m.code("31-000")}, {"amount", c(6200)}});
}

// Steps 10 and 11: two pay applications with their lines, then the lien waiver and the payment
// worth the first application's current payment due.
void makePayApps(const Maker& m, const QString& project, const People& p, const Rec& company) {
    DB& db = m.db;
    // The schedule-of-values lines left by the estimate, budget and change-order steps; the pay
    // lines refer to them by id.
    const QList<Rec> sov = db.list(QStringLiteral("sov_line"), project);
    const Rec pa1 = m.save("pay_app", project,
                           {{"number", "1"}, {"status", "approved"}, {"periodTo", d(-31)}, {"retWork", "10"},
                            {"retMat", "10"}});
    const Rec pa2 = m.save("pay_app", project,
                           {{"number", "2"}, {"status", "draft"}, {"periodTo", d(-1)}, {"retWork", "10"},
                            {"retMat", "5"}});
    // i counts every line, change-order lines included, so a skipped line still uses up an index.
    // On the first application, index 0 gets 90% and indexes 1 and 2 get 40%. On the second, index
    // 0 gets 10% and indexes 1 to 4 get 25%, and index 4 is also given a fifth of its value as
    // stored. Because cents are integers, a 12345 line at 40% gives 493800 / 100 = 4938.
    for (qsizetype i = 0; i < sov.size(); ++i) {
        const Rec& line = sov.at(i);
        if (!line.s("co").isEmpty()) continue;
        const qint64 v = line.i("scheduled");
        if (i <= 2) {
            const qint64 pct = i == 0 ? 90 : 40;
            // The application is read back for each line, so every setPayLine call starts from the
            // stored record.
            if (auto app = db.get(pa1.id)) db.setPayLine(*app, line.id, v * pct / 100, std::nullopt);
        }
        if (i <= 4) {
            const qint64 pct = i == 0 ? 10 : 25;
            const qint64 stored = i == 4 ? v / 5 : 0;
            if (auto app = db.get(pa2.id)) db.setPayLine(*app, line.id, v * pct / 100, stored);
        }
    }

    // Stays zero when the first application cannot be read back, and the waiver and the payment
    // then carry 0.
    qint64 due = 0;
    if (auto app = db.get(pa1.id)) due = db.payAppData(*app, 0).calc.g702.l8;
    const Rec& client = p.C(1);
    // The claimant is the company name taken from the record that create() passes in.
    m.save("waiver", project,
           {{"kind", "unconditional_progress"}, {"payApp", pa1.id}, {"amount", num(due)},
            {"claimant", company.s("name")}, {"customer", client.s("name")}, {"through", d(-31)},
            {"state", "CO"}, {"status", "signed"}, {"signedBy", ownerName}});
    m.save("payment", project,
           {{"date", d(-12)}, {"direction", "Received"}, {"party", client.id}, {"payApp", pa1.id},
            {"amount", num(due)}, {"method", "ACH"}, {"ref", "HOA-2231"}});
}

// Steps 12 to 15: purchase order, costs, timecards and equipment hours of project 1.
void makeCosts(const Maker& m, const QString& project, const People& p) {
    // The purchase order goes to C(8), Valley Lumber & Supply, against the framing code.
    const Rec po = m.save("po", project,
                          {{"number", "1"}, {"vendor", p.C(8).id}, {"status", "Issued"}, {"date", d(-40)},
                           {"costCode", m.code("06-000")}, {"deliver", d(-33)}});
    m.save("po_line", project, po.id,
           {{"description", "Framing lumber package"}, {"costCode", m.code("06-000")}, {"qty", "1"}, {"unit", "LS"},
            {"unitCost", c(58900)}});
    m.save("po_line", project, po.id,
           {{"description", "Engineered trusses"}, {"costCode", m.code("06-000")}, {"qty", "38"}, {"unit", "EA"},
            {"unitCost", c(412)}});

    struct Cost { int offset; int vendor; const char* code; double amount; };
    // Vendors 6 and 8 are Redlands Concrete and Valley Lumber. Each ref is "INV-" followed by 1000
    // minus the offset, so the cost from 45 days back gets INV-1045 and the one from 8 days back
    // gets INV-1008.
    for (const Cost& e : {Cost{-45, 6, "03-000", 31250}, Cost{-38, 8, "06-000", 41800},
                          Cost{-25, 6, "31-000", 52400}, Cost{-8, 8, "06-000", 19650}}) {
        m.save("expense", project,
               {{"date", d(e.offset)}, {"vendor", p.C(e.vendor).id}, {"costCode", m.code(e.code)},
                {"amount", c(e.amount)}, {"type", "Material"}, {"ref", "INV-" + num(1000 - e.offset)}});
    }

    // Six timecards for the field user, from yesterday back to six days ago. Each one copies that
    // user's saved rate, the 4200 that c(42) gives.
    for (int offset = -1; offset >= -6; --offset) {
        m.save("timecard", project,
               {{"date", d(offset)}, {"worker", p.u2.id}, {"in", "07:00"}, {"out", "15:30"}, {"break", "30"},
                {"costCode", m.code("06-000")}, {"rate", p.u2.s("rate")}, {"location", "Job site gate"}});
    }

    m.save("equip_log", project,
           {{"date", d(-50)}, {"equipment", p.e1.id}, {"hours", "7.5"}, {"operator", p.u2.id},
            {"costCode", m.code("31-000")}});
    m.save("equip_log", project,
           {{"date", d(-49)}, {"equipment", p.e2.id}, {"hours", "6"}, {"operator", p.u2.id},
            {"costCode", m.code("31-000")}});
}

// Steps 16 and 17: daily logs, punch items, safety records and the schedule of project 1.
void makeField(const Maker& m, const QString& project, const People& p) {
    struct Log { int offset; const char* weather; const char* temp; const char* crew; const char* work; };
    const Log logs[] = {
        {-1, "Clear", "64", "11", "Roof sheathing complete on east wing. Window rough openings verified."},
        {-2, "Wind", "58", "9", "Wall framing north side. Crane lift of trusses postponed for wind (gusts 35 mph)."},
        {-3, "Partly cloudy", "61", "12", "Trusses set on west wing. Electrical rough-in started at mechanical room."},
    };
    // Only the windy day gets a delay entry; the other days store empty text.
    for (const Log& l : logs) {
        const QString weather = QString::fromUtf8(l.weather);
        m.save("daily_log", project,
               {{"date", d(l.offset)}, {"weather", weather}, {"temp", l.temp}, {"crew", l.crew}, {"work", l.work},
                {"equipment", "Telehandler, skid steer"}, {"safety", "Toolbox talk: fall protection"},
                {"delays", weather == "Wind" ? QStringLiteral("Crane standby 3 hrs") : QString()}});
    }

    m.save("punch", project,
           {{"title", "Touch-up paint at lobby corner"}, {"location", "Lobby"}, {"assignee", p.C(8).id},
            {"due", d(10)}, {"status", "Open"}});
    m.save("punch", project,
           {{"title", "Missing cover plate"}, {"location", "Kitchen"}, {"assignee", p.C(4).id}, {"due", d(5)},
            {"status", "Ready for review"}});

    m.save("safety", project,
           {{"date", d(-2)}, {"type", "Toolbox talk"}, {"topic", "Fall protection & ladder use"},
            {"attendees", p.u2.s("name") + ", crew of 9"}, {"severity", QString::fromUtf8("\u2014")}});
    m.save("safety", project,
           {{"date", d(-16)}, {"type", "Incident"}, {"topic", QString::fromUtf8("Laceration \u2014 hand (first aid)")},
            {"severity", "First aid"}, {"actions", "Cut-resistant gloves required for sheet-metal work."}});

    struct Task { const char* name; int duration; int progress; };
    const Task tasks[] = {
        {"Mobilize & layout", 5, 100}, {"Excavation & footings", 12, 100}, {"Slab on grade", 8, 100},
        {"Framing", 20, 70},           {"Roofing", 10, 30},                {"MEP rough-in", 18, 15},
        {"Insulation & drywall", 15, 0}, {"Finishes", 20, 0},              {"Punch & closeout", 8, 0},
    };
    // The tasks form a chain: the first starts 60 days ago, and each later task names the one
    // before it as its predecessor. Because that id is known only after the save, the order of
    // saving is what links them.
    QString previous;
    int k = 0;
    for (const Task& t : tasks) {
        ++k;
        Fields f = {{"name", t.name}, {"duration", num(t.duration)}, {"progress", num(t.progress)}, {"sort", num(k)}};
        if (k == 1)
            f.insert("start", d(-60));
        else
            f.insert("preds", previous);
        previous = m.save("task", project, f).id;
    }
}

// Steps 18 and 19: RFIs, submittals, the meeting, the bid package and its bids.
void makeProjectManagement(const Maker& m, const QString& project, const People& p) {
    // The architect is looked up by type among all contacts rather than taken from People; if
    // there is none, the RFI's "to" is left empty.
    const auto architect = firstWith(m.db.list(QStringLiteral("contact")), QStringLiteral("type"),
                                     QStringLiteral("Architect"));
    m.save("rfi", project,
           {{"number", "1"}, {"subject", "Beam size at great room"}, {"to", architect ? architect->id : QString()},
            {"due", d(-2)}, {"status", "Open"},
            {"question", "Drawing S-2 shows a 5-1/8 x 18 glulam but the span table calls for 5-1/8 x 21. "
                         "Please confirm."},
            {"costImpact", "1"}});
    m.save("rfi", project,
           {{"number", "2"}, {"subject", "Patio finish"}, {"due", d(-12)}, {"status", "Answered"},
            {"question", "Broom or exposed aggregate?"}, {"answer", "Light broom finish."}});

    m.save("submittal", project,
           {{"number", "1"}, {"spec", "08 51 13"}, {"title", "Aluminum windows"}, {"sub", p.C(8).id}, {"due", d(-6)},
            {"status", "Submitted"}});
    m.save("submittal", project,
           {{"number", "2"}, {"spec", "26 51 00"}, {"title", "Interior lighting"}, {"sub", p.C(4).id},
            {"due", d(14)}, {"status", "Approved as noted"}});

    m.save("meeting", project,
           {{"date", d(-7)}, {"title", "OAC meeting #5"},
            {"attendees", "HOA board, Studio 81, " + ownerName + ", " + p.u1.s("name")},
            {"notes", "Schedule on track. Patio CO approved. Lighting upgrade pricing presented."},
            {"actions", pmFirst + QString::fromUtf8(" \u2014 send CO #2 for signature by Friday")},
            {"next", d(7)}});

    const Rec pkg = m.save("bid_package", project,
                           {{"title", "Landscape & irrigation"}, {"trade", "Landscaping"}, {"due", d(4)},
                            {"status", "Open"}, {"scope", "All planting, irrigation and topsoil per L-1 to L-3."}});
    struct Bidder { const char* name; double base; double plugs; };
    // Each bidder becomes a new company contact added after the ten in People, so C(n) cannot
    // reach them. Only a bid with plugs above zero gets a note.
    for (const Bidder& b : {Bidder{"Desert Bloom Landscapes", 48200, 0}, Bidder{"Grand Mesa Grounds", 44900, 4800},
                            Bidder{"Fruita Green Works", 51750, 0}}) {
        const Rec bidder = m.save("contact", {{"name", b.name}, {"type", "Subcontractor"}, {"trade", "Landscaping"}});
        m.save("bid", project, pkg.id,
               {{"bidder", bidder.id}, {"base", c(b.base)}, {"plugs", c(b.plugs)},
                {"notes", b.plugs > 0 ? QStringLiteral("Excludes topsoil import") : QString()}});
    }
}

// Step 20: the plan sheet with its drawing, and a notice to proceed from its template. Returns why
// the drawing could not be saved ("" when it was, or when the store keeps nothing).
QString makeDrawingAndDocument(const Maker& m, const QString& project) {
    // The file name is a new record id followed by .pdf, so each sample company gets a different
    // drawing file name.
    const QByteArray data = samplePlan();
    const QString name = RecText::newId() + QStringLiteral(".pdf");
    // Only a store that keeps its records gets the drawing: otherwise nothing is written to the
    // data folder, and the sheet names a file that is not there, as any missing drawing would.
    QString notSaved;
    // fileURL can set notSaved itself, and an empty URL skips the write altogether.
    const QString url = m.db.writing() ? m.db.fileURL(name, std::nullopt, &notSaved) : QString();
    if (!url.isEmpty()) {
        // If the file cannot be opened, does not take every byte, or fails to commit, notSaved is
        // replaced with the file's error text.
        SaveFile file(url);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
            notSaved = file.errorString();
    }
    // The sheet is saved whether or not the drawing was, and its file field names the file in both
    // cases.
    m.save("plan_sheet", project,
           {{"number", "A-101"}, {"title", "Floor Plan"}, {"discipline", "Architectural"}, {"version", "1"},
            {"status", "Current"}, {"date", d(-70)}, {"file", name}});

    const Rec doc = m.save("document", project,
                           {{"title", QString::fromUtf8("Notice to Proceed \u2014 Mesa Electric")}, {"category", "Notice"}});
    DocStore::applyTemplate(doc, QStringLiteral("ntp"));
    return notSaved;
}

// Step 21: the heavy-civil job with unit-price items, quantities, tickets and field records.
void makeCivil(const Maker& m, const People& p) {
    // The contract amount is written directly in cents, the form c() produces: "248000000" is what
    // c(2480000) gives.
    const Rec project = m.save("project",
                               {{"name", QString::fromUtf8("Hwy 50 Overlay, MP 32\u201336")}, {"number", "002"},
                                {"type", "Heavy Civil"}, {"status", "Active"}, {"client", p.C(2).id}, {"state", "CO"},
                                {"address", "US-50, Mesa County, CO"}, {"retainage", "5"}, {"start", d(-20)},
                                {"end", d(45)}, {"contract", "248000000"}});
    struct Item { const char* item; const char* description; const char* unit; double bidQty; double price; int q[3]; };
    const Item items[] = {
        {"202-00220", "Removal of asphalt mat (planing)", "SY", 42000, 2.85, {6200, 7100, 6900}},
        {"403-33741", "Hot mix asphalt (Grading SX)(75)(PG 64-22)", "TON", 9800, 92.5, {820, 910, 1040}},
        {"627-00011", "Pavement marking paint", "GAL", 1150, 38, {0, 0, 0}},
        {"208-00020", "Silt fence", "LF", 3400, 3.25, {3600, 0, 0}},
    };
    int k = 0;
    for (const Item& it : items) {
        ++k;
        const Rec item = m.save("unit_item", project.id,
                                {{"item", it.item}, {"description", it.description}, {"unit", it.unit},
                                 {"bidQty", Fmt::num(it.bidQty)}, {"unitPrice", c(it.price)}, {"sort", num(k)}});
        // One quantity log is made for each day with a positive quantity. j = 0, 1 and 2 give
        // dates 3, 2 and 1 days ago and stations STA 320+00, 332+00 and 344+00, so the silt fence
        // gets one log and the marking paint none.
        for (int j = 0; j < 3; ++j) {
            if (it.q[j] <= 0) continue;
            m.save("qty_log", project.id,
                   {{"date", d(j - 3)}, {"item", item.id}, {"qty", num(it.q[j])},
                    {"station", "STA " + num(320 + 12 * j) + "+00"}, {"crew", "Paving crew A"}});
        }
        // Tickets are made only for items measured in TON, here the hot mix asphalt: four material
        // tickets, PL-55120 to PL-55123, on trucks T-11 to T-14, each for 22.4 tons.
        if (QString::fromUtf8(it.unit) != QStringLiteral("TON")) continue;
        for (int t = 0; t < 4; ++t) {
            m.save("ticket", project.id,
                   {{"ticketType", "Material"}, {"number", "PL-" + num(55120 + t)}, {"date", d(-1)},
                    {"vendor", p.C(7).id}, {"material", "HMA SX 64-22"}, {"qty", "22.4"}, {"unit", "TON"},
                    {"truck", "T-" + num(11 + t)}, {"unitCost", "6800"}, {"item", item.id}});
        }
        // This trucking ticket sits inside the loop after the TON check, so it is made once for
        // each TON item (here once) and carries no item id.
        m.save("ticket", project.id,
               {{"ticketType", "Truck"}, {"number", "H-9081"}, {"date", d(-1)}, {"vendor", p.C(9).id},
                {"material", "Millings haul-off"}, {"qty", "9"}, {"unit", "HR"}, {"truck", "B-7"},
                {"unitCost", "11500"}});
    }
    m.save("daily_log", project.id,
           {{"date", d(-1)}, {"weather", "Clear"}, {"temp", "71"}, {"crew", "18"},
            {"work", QString::fromUtf8("Paved NB lane STA 332\u2013344. Mat temps 290\u2013305\u00b0F. "
                                       "Density tests passing.")},
            {"equipment", "Paver, 2 rollers, MTV, 8 trucks"}});
    // This excavator log names no cost code.
    m.save("equip_log", project.id, {{"date", d(-1)}, {"equipment", p.e1.id}, {"hours", "4"}, {"operator", p.u2.id}});
}

// Steps 22 to 24: the residential job with its invoice, leads, an assembly, compliance and a warranty.
void makeRest(const Maker& m, const People& p, const QString& project1) {
    const Rec project = m.save("project",
                               {{"name", "Glade Park Residence"}, {"number", "003"}, {"type", "Residential"},
                                {"status", "Pre-construction"}, {"client", p.C(3).id}, {"state", "CO"},
                                {"address", "18 Mesa Top Rd, Glade Park, CO"}, {"retainage", "0"}, {"start", d(14)},
                                {"end", d(220)}, {"contract", "68500000"}});
    // The invoice lines' unit prices are written directly in cents: "450000" is what c(4500)
    // gives.
    const Rec inv = m.save("invoice", project.id,
                           {{"number", "1"}, {"date", d(-3)}, {"due", d(27)}, {"client", p.C(3).id},
                            {"status", "Sent"}, {"tax", "0"}, {"ret", "0"}});
    m.save("inv_line", project.id, inv.id,
           {{"description", "Design-build preconstruction services"}, {"qty", "1"}, {"unitPrice", "450000"}});
    m.save("inv_line", project.id, inv.id,
           {{"description", "Site survey & soils report (pass-through)"}, {"qty", "1"}, {"unitPrice", "235000"}});

    // Leads are saved as company records with no project.
    m.save("lead", {{"name", "Fruita brewery tenant finish"}, {"contact", p.C(8).id}, {"value", "32000000"},
                    {"stage", "Proposal sent"}, {"follow", d(3)}});
    m.save("lead", {{"name", "Palisade winery tasting room"}, {"value", "54000000"}, {"stage", "Site visit"},
                    {"follow", d(9)}});

    const Rec asm_ = m.save("assembly", {{"name", "4\" slab on grade"}, {"unit", "SF"}});
    struct AsmLine { const char* description; const char* qtyPer; const char* unit; const char* unitCost; };
    for (const AsmLine& l : {AsmLine{"Concrete 4000 psi", "0.0124", "CY", "18500"},
                             AsmLine{"Vapor barrier & base", "1", "SF", "110"},
                             AsmLine{"Place & finish labor", "1", "SF", "240"}}) {
        m.save("asm_line", QString(), asm_.id,
               {{"description", l.description}, {"costCode", m.code("03-000")}, {"qtyPer", l.qtyPer},
                {"unit", l.unit}, {"unitCost", l.unitCost}});
    }

    m.save("compliance", {{"contact", p.C(4).id}, {"docType", "General liability COI"}, {"number", "GL-4471"},
                          {"carrier", "Summit Mutual Insurance"}, {"expires", d(18)}});
    DB& db = m.db;
    db.add("compliance", QString(), QString(),
           {{"contact", p.C(5).id}, {"docType", "Workers' comp COI"}, {"number", "WC-118"},
            {"carrier", "Front Range Casualty"}, {"expires", d(-4)}});
    db.add("compliance", QString(), QString(),
           {{"contact", p.C(6).id}, {"docType", "General liability COI"}, {"number", "GL-9902"},
            {"carrier", "Plateau Indemnity Co."}, {"expires", d(210)}});
    db.add("compliance", QString(), QString(),
           {{"contact", p.C(4).id}, {"docType", "Contractor license"}, {"number", "EC-22031"},
            {"carrier", "State electrical board"}, {"expires", d(400)}});
    // The warranty belongs to project 1, whose id is passed in, and not to the residential project
    // made in this step.
    db.add("warranty", project1, QString(),
           {{"item", "Roofing system"}, {"type", "Warranty"}, {"from", p.C(8).id}, {"expires", d(7300)},
            {"status", "Needed"}});
}

}  // namespace

// Builds the whole sample company in the store that DB::shared() returns, and returns the company
// record as createCompany gave it.
Rec create() {
    DB& db = DB::shared();
    const Maker m(db);

    // Maker stamps each record with db.companyID() at the moment the record is made, so everything
    // after this call lands in whichever company is current then.
    const Rec company = db.createCompany(QStringLiteral("Grand Valley Builders (Sample)"), ownerName,
                                         QStringLiteral("CO"));
    const People p = makePeople(m, company);

    // Project 1 is saved before its steps because every one of them takes its id; it is given no
    // contract field here.
    const Rec project1 = m.save("project",
                                {{"name", "Monument Ridge Clubhouse"}, {"number", "001"}, {"type", "Commercial"},
                                 {"status", "Active"}, {"client", p.C(1).id},
                                 {"address", "100 Ridge Dr, Grand Junction, CO"}, {"state", "CO"},
                                 {"retainage", "10"}, {"start", d(-60)}, {"end", d(120)}});
    // The order matters: the change orders and pay applications work from the budget and the
    // schedule of values that the estimate step produces.
    makeEstimate(m, project1.id);
    makeChangeOrders(m, project1.id, p);
    // Passes the stored company as makePeople left it, falling back to the record createCompany
    // returned if it cannot be read.
    makePayApps(m, project1.id, p, db.get(company.id).value_or(company));
    makeCosts(m, project1.id, p);
    makeField(m, project1.id, p);
    makeProjectManagement(m, project1.id, p);
    const QString notSaved = makeDrawingAndDocument(m, project1.id);
    makeCivil(m, p);
    makeRest(m, p, project1.id);

    // The end: the owner is the current user and every project is shown.
    if (const auto owner = firstWith(db.list(QStringLiteral("user")), QStringLiteral("role"), QStringLiteral("Owner")))
        db.setUserID(owner->id);
    if (onCreated) onCreated();
    // The company is whole without its drawing (the sheet shows it missing), but the user hears why.
    if (!notSaved.isEmpty())
        TnAlert::show(QStringLiteral("The sample drawing was not saved"),
                      QStringLiteral("The sample company is ready, but its floor-plan drawing could not be saved "
                                     "in the data folder (%1).")
                          .arg(notSaved));
    return company;
}

}  // namespace Sample
