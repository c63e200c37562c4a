// The module table: the 37 modules in rail order, with every field of every record kind.
#include "store/modules.h"

namespace {

// Every table text goes through QString::fromUtf8 because labels and options hold non-ASCII
// characters such as "°", "…" and "—". FT is filled in member order kind, options, refKind; the
// defaults leave options and refKind empty for the types that take neither.
FD fd(const char* key, const char* label, FT::Kind kind, const QStringList& options = {},
      const QString& refKind = {})
{
    return FD{QString::fromUtf8(key), QString::fromUtf8(label), FT{kind, options, refKind}};
}

// One builder per field type, so a row of the table reads like the record format it defines.
FD tx(const char* k, const char* l) { return fd(k, l, FT::text); }
FD lg(const char* k, const char* l) { return fd(k, l, FT::longText); }
FD mo(const char* k, const char* l) { return fd(k, l, FT::money); }
FD nu(const char* k, const char* l) { return fd(k, l, FT::number); }
FD pc(const char* k, const char* l) { return fd(k, l, FT::percent); }
FD dt(const char* k, const char* l) { return fd(k, l, FT::date); }
FD tm(const char* k, const char* l) { return fd(k, l, FT::time); }
FD bo(const char* k, const char* l) { return fd(k, l, FT::boolean); }
// The options are stored in the order given, which is the order the choice lists them; refKind
// stays empty.
FD ch(const char* k, const char* l, const QStringList& options) { return fd(k, l, FT::choice, options); }
// The third argument becomes refKind; the table passes record kind texts of other modules, such as
// "contact", "cost_code" and "user". A ref keeps no options.
FD rf(const char* k, const char* l, const char* kind) { return fd(k, l, FT::ref, {}, kind); }
// Built like rf but with FT::refIn; Fmt::value shows both kinds the same way, as
// DB::shared().label of the stored value.
FD ri(const char* k, const char* l, const char* kind) { return fd(k, l, FT::refIn, {}, kind); }

// Collects the codes of Calc::waiverKinds in their order, so the waivers kind choice offers them
// in that order; the labels are not stored, and Fmt::waiverKindLabel looks them up again when a
// value is shown.
QStringList waiverCodes()
{
    QStringList codes;
    for (const auto& [code, label] : Calc::waiverKinds())
        codes << code;
    return codes;
}

// Holds the ModuleDef that mod() fills from its arguments. Each setter replaces one member and
// returns *this, so the calls chain on the temporary that mod() returns; that temporary lives
// until the end of the full expression, after add has copied m out of it.
struct Build {
    ModuleDef m;
    // Moves the list in; a second call replaces the fields rather than adding to them.
    Build& fields(QList<FD> v) { m.fields = std::move(v); return *this; }
    Build& columns(QStringList v) { m.columns = std::move(v); return *this; }
    // Line kind and line fields are set in the same call, so a module has both or neither; modules
    // that never call this keep lineKind "" and an empty lineFields.
    Build& lines(const char* kind, QList<FD> v)
    {
        m.lineKind = QString::fromUtf8(kind);
        m.lineFields = std::move(v);
        return *this;
    }
    // Keys are field keys and values are stored texts, not display texts: a percent default of
    // "10" is shown as "10%" by Fmt::percent, and a number default of "30" as "30" by Fmt::qty.
    Build& defaults(QMap<QString, QString> v) { m.defaults = std::move(v); return *this; }
};

// flags: P per project, N numbered, $ money, O owner only, S visible to subcontractors.
Build mod(const char* id, const char* title, const QString& group, const char* symbol, const char* kind,
          const char* flags, const char* screen, const char* blurb)
{
    // Every text argument is converted here; group arrives as a QString because buildTable passes
    // entries of Modules::groups().
    Build b;
    ModuleDef& m = b.m;
    m.id = QString::fromUtf8(id);
    m.title = QString::fromUtf8(title);
    m.group = group;
    m.symbol = QString::fromUtf8(symbol);
    m.kind = QString::fromUtf8(kind);
    m.screen = QString::fromUtf8(screen);
    m.blurb = QString::fromUtf8(blurb);
    // Each flag is the presence of one letter anywhere in the string, so their order does not
    // matter and other characters are ignored: "PN$" sets perProject, numbered and money and
    // leaves ownerOnly and subVisible false; "" leaves all five false.
    const QString f = QString::fromUtf8(flags);
    m.perProject = f.contains('P');
    m.numbered = f.contains('N');
    m.money = f.contains('$');
    m.ownerOnly = f.contains('O');
    m.subVisible = f.contains('S');
    return b;
}

// Modules are appended in the order of the add calls, which is the order all() returns and
// Modules::get searches; get returns the first module with an id, so each id must appear once to
// be reachable.
QList<ModuleDef> buildTable()
{
    // Group names are taken by position, so index 2 is "Sales & Money" and index 5 "Bidding, Civil
    // & Reports". These references point into the static list in groups(), which lives for the
    // whole program.
    const QStringList& g = Modules::groups();
    const QString& command = g[0];
    const QString& core = g[1];
    const QString& sales = g[2];
    const QString& field = g[3];
    const QString& pm = g[4];
    const QString& civil = g[5];

    QList<ModuleDef> v;
    // Appends a copy of the builder's ModuleDef to v.
    auto add = [&v](const Build& b) { v.append(b.m); };

    // ---- Command
    add(mod("hub", "Command Hub", command, "gauge.with.dots.needle.67percent", "", "S", "hub",
            "Every job at a glance: money, field, alerts."));

    // ---- Core
    add(mod("projects", "Projects", core, "building.2.fill", "project", "S", "",
            "Residential, commercial and heavy civil jobs.")
            .fields({
                tx("name", "Project name"),
                tx("number", "Job number"),
                ch("type", "Type", Modules::projectTypes()),
                ch("status", "Status", {"Bidding", "Pre-construction", "Active", "On hold", "Closeout", "Complete"}),
                rf("client", "Client / owner", "contact"),
                tx("address", "Job address"),
                tx("state", "State (2 letters)"),
                mo("contract", "Original contract"),
                pc("retainage", "Retainage %"),
                dt("start", "Start date"),
                dt("end", "Finish date"),
                lg("notes", "Notes"),
            })
            .columns({"number", "name", "type", "status", "contract"})
            .defaults({{"type", "Commercial"}, {"status", "Active"}, {"retainage", "10"}}));

    // Empty flags: company-wide, no money, not numbered. Roles::offered therefore gives it to
    // every role except "Subcontractor". The type default "Subcontractor" is one of
    // Modules::contactTypes(), which is copied in as the options.
    add(mod("contacts", "Contacts", core, "person.crop.rectangle.stack.fill", "contact", "", "",
            "Clients, subs, vendors, architects, inspectors.")
            .fields({
                tx("name", "Name"),
                tx("company", "Company"),
                ch("type", "Type", Modules::contactTypes()),
                tx("trade", "Trade"),
                tx("phone", "Phone"),
                tx("email", "Email"),
                tx("address", "Address"),
                lg("notes", "Notes"),
            })
            .columns({"name", "company", "type", "trade", "phone"})
            .defaults({{"type", "Subcontractor"}}));

    // "O" alone, so Roles::offered returns true only for "Owner". The role choice takes
    // Roles::all() as its options, and the default "Field" is one of them.
    add(mod("team", "Team & Roles", core, "person.3.fill", "user", "O", "", "Users and what each role may open.")
            .fields({
                tx("name", "Name"),
                tx("email", "Email"),
                ch("role", "Role", Roles::all()),
                mo("rate", "Labor cost per hour"),
                tx("phone", "Phone"),
            })
            .columns({"name", "role", "email", "rate"})
            .defaults({{"role", "Field"}}));

    // "$" alone: money but not per project, so "Field" is not offered it. Its kind "cost_code" is
    // the refKind of every costCode field and line field below.
    add(mod("costcodes", "Cost Codes", core, "number.square.fill", "cost_code", "$", "",
            "CSI-style codes used by budgets and costs.")
            .fields({
                tx("code", "Code"),
                tx("name", "Name"),
            })
            .columns({"code", "name"}));

    // "PS": per project and visible to subcontractors, with no money, so Roles::offered gives it
    // to every role.
    add(mod("documents", "Documents", core, "doc.richtext.fill", "document", "PS", "",
            "Rich-text editor with templates, PDF export, and stored files.")
            .fields({
                tx("title", "Title"),
                ch("category", "Category", {"Letter", "Contract", "Scope", "Notice", "Form", "Report", "Other"}),
                lg("notes", "Notes"),
            })
            .columns({"title", "category"})
            .defaults({{"category", "Letter"}}));

    // ---- Sales & Money
    add(mod("leads", "Leads (CRM)", sales, "person.crop.circle.badge.plus", "lead", "$", "",
            "Opportunities before they become projects.")
            .fields({
                tx("name", "Opportunity"),
                rf("contact", "Contact", "contact"),
                mo("value", "Est. value"),
                ch("stage", "Stage", {"New", "Contacted", "Site visit", "Proposal sent", "Won", "Lost"}),
                dt("follow", "Follow up"),
                tx("source", "Source"),
                lg("notes", "Notes"),
            })
            .columns({"name", "stage", "value", "follow"})
            .defaults({{"stage", "New"}}));

    // "PN$": per project, numbered and money. "number" in columns is not one of the fields listed
    // here. Each estimate's lines are est_line records with the five line fields, and the markup
    // default "15" is shown as "15%".
    add(mod("estimates", "Estimates", sales, "function", "estimate", "PN$", "",
            "Line items, assemblies, markup, tax and a proposal PDF.")
            .fields({
                tx("title", "Title"),
                ch("status", "Status", {"Draft", "Sent", "Accepted", "Declined"}),
                dt("date", "Date"),
                pc("markup", "Markup %"),
                pc("tax", "Tax %"),
                lg("terms", "Proposal terms / exclusions"),
            })
            .columns({"number", "title", "status", "date"})
            .lines("est_line",
                   {
                       tx("description", "Description"),
                       rf("costCode", "Cost code", "cost_code"),
                       nu("qty", "Qty"),
                       tx("unit", "Unit"),
                       mo("unitCost", "Unit cost"),
                   })
            .defaults({{"status", "Draft"},
                       {"markup", "15"},
                       {"tax", "0"},
                       {"terms", "Price valid 30 days. Excludes permits, testing and unforeseen conditions "
                                 "unless noted."}}));

    // No "P": assemblies are kept company-wide. The escaped quote in the blurb puts a literal "
    // into the text after the 4. Lines are asm_line records priced per unit through qtyPer.
    add(mod("assemblies", "Assemblies", sales, "square.stack.3d.up.fill", "assembly", "$", "",
            "Reusable cost recipes (e.g. 4\" slab per SF) for fast estimating.")
            .fields({
                tx("name", "Assembly name"),
                tx("unit", "Per unit of (SF, LF, EA …)"),
                lg("notes", "Notes"),
            })
            .columns({"name", "unit"})
            .lines("asm_line", {
                                   tx("description", "Item"),
                                   rf("costCode", "Cost code", "cost_code"),
                                   nu("qtyPer", "Qty per unit"),
                                   tx("unit", "Unit"),
                                   mo("unitCost", "Unit cost"),
                               }));

    // No fields or columns are given, and screen is "budget", so the module is not served by the
    // generic record screen; its records are of kind budget_line.
    add(mod("budget", "Budget", sales, "chart.bar.doc.horizontal.fill", "budget_line", "P$", "budget",
            "Original, approved changes, revised, pending exposure, projected."));

    // Choice values are lower case, so Fmt::value shows "pending" as "Pending" through
    // capitalizedIfLower. For the key "kind" it first tries waiverKindLabel, which knows no
    // "owner" or "sub", so those fall through to the same capitalising: "owner" shows as "Owner".
    add(mod("cos", "Change Orders", sales, "arrow.triangle.branch", "co", "PN$", "",
            "Owner and sub change orders; approval updates contract, budget and SOV.")
            .fields({
                tx("title", "Title"),
                ch("kind", "Type", {"owner", "sub"}),
                ch("status", "Status", {"pending", "approved", "rejected", "void"}),
                rf("sub", "Subcontractor (sub COs)", "contact"),
                dt("date", "Date"),
                pc("markup", "Markup %"),
                nu("days", "Schedule days added"),
                lg("reason", "Reason / description"),
            })
            .columns({"number", "title", "kind", "status"})
            .lines("co_line",
                   {
                       tx("description", "Description"),
                       rf("costCode", "Cost code", "cost_code"),
                       mo("amount", "Amount (negative = credit)"),
                   })
            .defaults({{"kind", "owner"}, {"status", "pending"}, {"markup", "10"}, {"days", "0"}}));

    // No title field: the list columns are number, vendor, status and date, and the vendor column,
    // being a ref, shows the referred record's label rather than its stored value.
    add(mod("pos", "Purchase Orders", sales, "cart.fill", "po", "PN$", "",
            "Commitments to vendors; issued POs count as committed cost.")
            .fields({
                rf("vendor", "Vendor / sub", "contact"),
                ch("status", "Status", {"Draft", "Issued", "Received", "Closed", "Void"}),
                dt("date", "Date"),
                rf("costCode", "Default cost code", "cost_code"),
                dt("deliver", "Deliver by"),
                lg("notes", "Notes"),
            })
            .columns({"number", "vendor", "status", "date"})
            .lines("po_line",
                   {
                       tx("description", "Item"),
                       rf("costCode", "Cost code", "cost_code"),
                       nu("qty", "Qty"),
                       tx("unit", "Unit"),
                       mo("unitCost", "Unit cost"),
                   })
            .defaults({{"status", "Draft"}}));

    // "P$" without "N": per project and money, not numbered. Two of the four columns, vendor and
    // costCode, are refs and so display labels.
    add(mod("expenses", "Costs & Bills", sales, "creditcard.fill", "expense", "P$", "", "Actual costs for job costing.")
            .fields({
                dt("date", "Date"),
                rf("vendor", "Vendor", "contact"),
                rf("costCode", "Cost code", "cost_code"),
                mo("amount", "Amount"),
                ch("type", "Type", {"Material", "Subcontract", "Equipment rental", "Labor", "Other"}),
                tx("ref", "Bill / receipt #"),
                lg("memo", "Memo"),
            })
            .columns({"date", "vendor", "costCode", "amount"})
            .defaults({{"type", "Material"}}));

    // Kind "" means the module keeps no records of its own, and screen "jobcost" serves it; with
    // "$" it is withheld from "Field".
    add(mod("jobcost", "Job Costing", sales, "chart.line.uptrend.xyaxis", "", "P$", "jobcost",
            "Budget vs committed vs actual by cost code."));

    // "P$S": money and visible to subcontractors, so Roles::offered gives it to "Subcontractor"
    // but not to "Field". Its kind "pay_app" is the refKind of the payApp fields in waivers and
    // payments.
    add(mod("payapps", "Pay Apps (AIA)", sales, "doc.text.magnifyingglass", "pay_app", "P$S", "payapps",
            "G702/G703-style progress billing with retainage."));

    // The tax and ret defaults of "0" are stored percent texts that Fmt::percent shows as "0%".
    // Lines are inv_line records with a description, quantity and unit price.
    add(mod("invoices", "Invoices", sales, "doc.plaintext.fill", "invoice", "PN$", "",
            "Time & material and small-job invoices.")
            .fields({
                dt("date", "Date"),
                dt("due", "Due"),
                rf("client", "Bill to", "contact"),
                ch("status", "Status", {"Draft", "Sent", "Paid", "Void"}),
                pc("tax", "Tax %"),
                pc("ret", "Retainage %"),
                lg("notes", "Notes"),
            })
            .columns({"number", "date", "client", "status"})
            .lines("inv_line",
                   {
                       tx("description", "Description"),
                       nu("qty", "Qty"),
                       mo("unitPrice", "Unit price"),
                   })
            .defaults({{"status", "Draft"}, {"tax", "0"}, {"ret", "0"}}));

    // The kind options are the codes from waiverCodes. Fmt::value looks each one up in
    // Calc::waiverKinds, so the default "conditional_progress" shows as "Conditional Waiver and
    // Release on Progress Payment". The lower-case status values show capitalised, "draft" as
    // "Draft". The flags match payapps: offered to subcontractors, not to "Field".
    add(mod("waivers", "Lien Waivers", sales, "signature", "waiver", "P$S", "",
            "Conditional / unconditional, progress / final, with state-form warning.")
            .fields({
                ch("kind", "Type", waiverCodes()),
                ri("payApp", "Pay app", "pay_app"),
                mo("amount", "Amount"),
                tx("claimant", "Claimant (gives the waiver)"),
                tx("customer", "Customer (pays)"),
                dt("through", "Work through"),
                tx("state", "State (2 letters)"),
                ch("status", "Status", {"draft", "sent", "signed", "received"}),
                tx("signedBy", "Signed by"),
            })
            .columns({"kind", "claimant", "amount", "status"})
            .defaults({{"kind", "conditional_progress"}, {"status", "draft"}}));

    // Two refIn fields point at the invoice and pay_app kinds, next to the plain ref party of kind
    // contact; the direction default "Received" is the first option.
    add(mod("payments", "Payments", sales, "dollarsign.circle.fill", "payment", "P$", "", "Money in and out.")
            .fields({
                dt("date", "Date"),
                ch("direction", "Direction", {"Received", "Paid out"}),
                rf("party", "From / to", "contact"),
                ri("invoice", "Invoice", "invoice"),
                ri("payApp", "Pay app", "pay_app"),
                mo("amount", "Amount"),
                ch("method", "Method", {"Check", "ACH", "Wire", "Card", "Cash"}),
                tx("ref", "Check / ref #"),
            })
            .columns({"date", "direction", "party", "amount"})
            .defaults({{"direction", "Received"}, {"method", "Check"}}));

    // Kind "" and the "qb" screen: no records of its own, company-wide, money, so not offered to
    // "Field".
    add(mod("qb", "QuickBooks Export", sales, "square.and.arrow.up.on.square.fill", "", "$", "qb",
            "CSV and IIF files QuickBooks can import."));

    // ---- Field
    add(mod("dailylogs", "Daily Logs", field, "sun.max.fill", "daily_log", "PS", "",
            "Weather, crew, work, delays and photos.")
            .fields({
                dt("date", "Date"),
                ch("weather", "Weather",
                   {"Clear", "Partly cloudy", "Overcast", "Rain", "Snow", "Wind", "Extreme heat"}),
                nu("temp", "Temp °F"),
                nu("crew", "Crew on site"),
                tx("equipment", "Equipment on site"),
                lg("work", "Work performed"),
                lg("delays", "Delays / issues"),
                lg("visitors", "Visitors / inspections"),
                lg("safety", "Safety notes"),
            })
            .columns({"date", "weather", "crew", "work"})
            .defaults({{"weather", "Clear"}}));

    // "P" alone: no money flag, so "Field" is offered it even though it has a money field, rate;
    // "Subcontractor" is not. The in and out defaults are time texts that Fmt::value shows as
    // stored, "07:00" and "15:30".
    add(mod("timecards", "Timecards", field, "clock.fill", "timecard", "P", "",
            "Hours by worker and cost code (labor feeds job costing).")
            .fields({
                dt("date", "Date"),
                rf("worker", "Worker", "user"),
                tm("in", "Clock in (HH:MM)"),
                tm("out", "Clock out (HH:MM)"),
                nu("break", "Unpaid break (min)"),
                rf("costCode", "Cost code", "cost_code"),
                mo("rate", "Cost per hour"),
                tx("location", "Clock-in location"),
                lg("notes", "Notes"),
            })
            .columns({"date", "worker", "in", "out"})
            .defaults({{"in", "07:00"}, {"out", "15:30"}, {"break", "30"}}));

    // "PS": per project, no money, visible to subcontractors, so every role is offered it.
    add(mod("punch", "Punch List", field, "checklist", "punch", "PS", "", "Items to finish, with photos.")
            .fields({
                tx("title", "Item"),
                tx("location", "Location / room"),
                rf("assignee", "Assigned to", "contact"),
                dt("due", "Due"),
                ch("status", "Status", {"Open", "Ready for review", "Closed"}),
                lg("notes", "Notes"),
            })
            .columns({"title", "location", "assignee", "status"})
            .defaults({{"status", "Open"}}));

    // The severity default "—" is shown unchanged because capitalizedIfLower alters only a first
    // character that is lower case, and a dash has no case.
    add(mod("safety", "Safety", field, "cross.case.fill", "safety", "PS", "", "Toolbox talks, inspections, incidents.")
            .fields({
                dt("date", "Date"),
                ch("type", "Type", {"Toolbox talk", "Inspection", "Incident", "Near miss"}),
                tx("topic", "Topic"),
                lg("attendees", "Attendees"),
                ch("severity", "Severity", {"—", "First aid", "Recordable", "Lost time"}),
                lg("actions", "Corrective actions"),
            })
            .columns({"date", "type", "topic", "severity"})
            .defaults({{"type", "Toolbox talk"}, {"severity", "—"}}));

    // Empty flags: company-wide and offered to every role but "Subcontractor". Its kind
    // "equipment" is the refKind of the equipment field in equiplogs.
    add(mod("equipment", "Equipment", field, "wrench.and.screwdriver.fill", "equipment", "", "",
            "Fleet, rates and maintenance.")
            .fields({
                tx("name", "Name"),
                tx("unitNo", "Unit #"),
                tx("type", "Type"),
                mo("rate", "Cost per hour"),
                nu("meter", "Hour meter"),
                dt("service", "Next service due"),
                lg("notes", "Maintenance notes"),
            })
            .columns({"unitNo", "name", "type", "service"}));

    // Three refs, to the equipment, user and cost_code kinds, each shown by its label in the list
    // columns equipment and operator.
    add(mod("equiplogs", "Equipment Hours", field, "gauge.open.with.lines.needle.33percent", "equip_log", "P", "",
            "Hours by machine (feeds job costing).")
            .fields({
                dt("date", "Date"),
                rf("equipment", "Equipment", "equipment"),
                nu("hours", "Hours"),
                rf("operator", "Operator", "user"),
                rf("costCode", "Cost code", "cost_code"),
                tx("notes", "Notes"),
            })
            .columns({"date", "equipment", "hours", "operator"}));

    // ---- Project Management
    add(mod("schedule", "Schedule (Gantt)", pm, "calendar.day.timeline.left", "task", "PS", "schedule",
            "Tasks, durations and finish-to-start dependencies."));

    // "PNS": per project, numbered, visible to subcontractors. The two boolean fields show "Yes"
    // only for a stored "1" and "No" for anything else, an empty value included.
    add(mod("rfis", "RFIs", pm, "questionmark.bubble.fill", "rfi", "PNS", "",
            "Questions to the design team, tracked to answer.")
            .fields({
                tx("subject", "Subject"),
                rf("to", "To", "contact"),
                dt("due", "Response due"),
                ch("status", "Status", {"Open", "Answered", "Closed"}),
                lg("question", "Question"),
                lg("answer", "Answer"),
                bo("costImpact", "Cost impact?"),
                bo("schedImpact", "Schedule impact?"),
            })
            .columns({"number", "subject", "due", "status"})
            .defaults({{"status", "Open"}}));

    // Also "PNS"; the status default "Pending" is the first of the six options.
    add(mod("submittals", "Submittals", pm, "tray.full.fill", "submittal", "PNS", "",
            "Shop drawings, product data, samples.")
            .fields({
                tx("title", "Title"),
                tx("spec", "Spec section"),
                rf("sub", "From", "contact"),
                dt("due", "Due"),
                ch("status", "Status",
                   {"Pending", "Submitted", "Approved", "Approved as noted", "Revise & resubmit", "Rejected"}),
                lg("notes", "Notes"),
            })
            .columns({"number", "spec", "title", "status"})
            .defaults({{"status", "Pending"}}));

    // No fields; the "plans" screen serves records of kind plan_sheet. Per project and offered to
    // every role.
    add(mod("plans", "Plan Sheets", pm, "map.fill", "plan_sheet", "PS", "plans",
            "PDF drawings with versions and markups."));

    // No defaults call, so the defaults map stays empty and a new meeting starts with every field
    // blank.
    add(mod("meetings", "Meeting Minutes", pm, "person.2.wave.2.fill", "meeting", "PS", "",
            "Agenda, discussion and action items.")
            .fields({
                dt("date", "Date"),
                tx("title", "Meeting"),
                lg("attendees", "Attendees"),
                lg("notes", "Discussion"),
                lg("actions", "Action items (who / what / when)"),
                dt("next", "Next meeting"),
            })
            .columns({"date", "title", "next"}));

    // "P" alone: per project, no money, not visible to subcontractors; its records are of kind
    // "warranty".
    add(mod("closeout", "Closeout & Warranty", pm, "checkmark.seal.fill", "warranty", "P", "",
            "Turnover documents and warranty tracking.")
            .fields({
                tx("item", "Item / system"),
                ch("type", "Type",
                   {"O&M manual", "As-built", "Warranty", "Attic stock", "Training", "Warranty claim"}),
                rf("from", "From", "contact"),
                dt("expires", "Warranty expires"),
                ch("status", "Status", {"Needed", "Received", "Turned over"}),
                lg("notes", "Notes"),
            })
            .columns({"item", "type", "expires", "status"})
            .defaults({{"status", "Needed"}}));

    // ---- Bidding, Civil & Reports
    add(mod("bids", "Bid Packages", civil, "envelope.badge.fill", "bid_package", "P$", "",
            "Invite subs, record bids, level and compare.")
            .fields({
                tx("title", "Package"),
                tx("trade", "Trade"),
                dt("due", "Bids due"),
                ch("status", "Status", {"Open", "Leveling", "Awarded", "Cancelled"}),
                lg("scope", "Scope / inclusions"),
            })
            .columns({"title", "trade", "due", "status"})
            .lines("bid",
                   {
                       rf("bidder", "Bidder", "contact"),
                       mo("base", "Base bid"),
                       mo("plugs", "Plugs for exclusions"),
                       tx("notes", "Exclusions / notes"),
                   })
            .defaults({{"status", "Open"}}));

    // "S" without "P": kept company-wide yet visible to subcontractors, and with no money it is
    // offered to every role. The docType default is the first option.
    add(mod("compliance", "Sub Compliance", civil, "shield.lefthalf.filled", "compliance", "S", "",
            "Insurance certificates and licenses with expiry alerts.")
            .fields({
                rf("contact", "Subcontractor", "contact"),
                ch("docType", "Document",
                   {"General liability COI", "Auto COI", "Workers' comp COI", "Umbrella COI", "Contractor license",
                    "Business license", "W-9", "Bond"}),
                tx("number", "Policy / license #"),
                tx("carrier", "Carrier / issuer"),
                dt("expires", "Expires"),
                lg("notes", "Notes"),
            })
            .columns({"contact", "docType", "expires"})
            .defaults({{"docType", "General liability COI"}}));

    // Its kind "unit_item" is the refKind of the refIn item fields in qtylogs and tickets.
    add(mod("unititems", "Unit-Price Items", civil, "ruler.fill", "unit_item", "P$", "",
            "Heavy-civil bid items with quantities installed.")
            .fields({
                tx("item", "Bid item #"),
                tx("description", "Description"),
                tx("unit", "Unit (TON, CY, LF, SY, EA)"),
                nu("bidQty", "Bid quantity"),
                mo("unitPrice", "Unit price"),
            })
            .columns({"item", "description", "unit", "bidQty"}));

    // "P" alone, no money, so "Field" is offered it; qty is a number shown by Fmt::qty with at
    // most two fraction digits.
    add(mod("qtylogs", "Quantities Installed", civil, "chart.bar.fill", "qty_log", "P", "",
            "Daily production (tons, CY, LF …).")
            .fields({
                dt("date", "Date"),
                ri("item", "Bid item", "unit_item"),
                nu("qty", "Quantity"),
                tx("station", "Station / location"),
                tx("crew", "Crew / foreman"),
                tx("notes", "Notes"),
            })
            .columns({"date", "item", "qty", "station"}));

    // The defaults fill two texts of different types: ticketType, a choice, with "Material", and
    // unit, a plain text field, with "TON".
    add(mod("tickets", "Truck & Material Tickets", civil, "truck.box.fill", "ticket", "P", "",
            "Haul and delivery tickets.")
            .fields({
                ch("ticketType", "Type", {"Truck", "Material"}),
                tx("number", "Ticket #"),
                dt("date", "Date"),
                rf("vendor", "Vendor / hauler", "contact"),
                tx("material", "Material"),
                nu("qty", "Quantity"),
                tx("unit", "Unit"),
                tx("truck", "Truck #"),
                mo("unitCost", "Unit cost"),
                ri("item", "Bid item", "unit_item"),
            })
            .columns({"date", "ticketType", "number", "material", "qty"})
            .defaults({{"ticketType", "Material"}, {"unit", "TON"}}));

    // Kind "" and the "reports" screen; money and company-wide, so not offered to "Field".
    add(mod("reports", "Reports", civil, "chart.pie.fill", "", "$", "reports",
            "Company dashboards and printable reports."));

    // v now holds 37 modules, one per add call.
    return v;
}

}  // namespace

namespace Modules {

// The table is built on the first call and kept for the program's life; initialising a
// function-local static happens once even when several threads call at the same time. Modules::get
// and ModuleDef::field hand out pointers into it, which stay valid because it is never changed.
const QList<ModuleDef>& all()
{
    static const QList<ModuleDef> table = buildTable();
    return table;
}

}  // namespace Modules
