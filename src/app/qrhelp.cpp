/*
 * Builds the help pages of the application: a fixed set of hand-written pages, then one page per
 * module assembled from the module catalogue. Parts of the fixed text are computed rather than
 * typed, so they follow the catalogue and the store: module titles for the print notes and the
 * subcontractor role, the data folder as a path, and the name of the folder a restore sets aside.
 * Each module page joins the module's blurb, any extra blocks kept for its id, one line per field
 * from `fieldHelp`, and a sentence from `whoCanUse`. Every call to `pages()` builds the whole list
 * afresh.
 */
#include "app/qrhelp.h"
#include "exchange/backup.h"
#include "kit/tnwidgets.h"
#include "store/db.h"
#include "store/fmt.h"
#include <QDir>

namespace QrHelp {
namespace {

// The name is a plain char constant from the header, so it is turned into a QString here, where
// the fixed pages join it into sentences.
QString app() { return QString::fromLatin1(appName); }

// The real data folder, as the user would type it.
QString dataFolder()
{
    // The folder is turned into native separators first, so the result matches what the platform's
    // file dialogs and shells show.
    QString path = QDir::toNativeSeparators(DB::appFolder());
    // Trailing separators are stripped, so a folder given as "/home/u/data/" is shown as
    // "/home/u/data" without the final slash.
    while (path.endsWith(QDir::separator()))
        path.chop(1);
    // The home folder is shortened to "~" only when it is followed by a separator. A folder such
    // as "/home/user2" is then left whole when home is "/home/user". A data folder equal to home
    // itself also stays unchanged. With home "/home/u", the folder "/home/u/data" becomes
    // "~/data".
    const QString home = QDir::homePath();
    if (!home.isEmpty() && path.startsWith(home + QDir::separator()))
        path = QStringLiteral("~") + path.mid(home.size());
    return path;
}

// The data folder's own name, which the folder set aside by a restore begins with.
QString dataFolderName() { return QDir(DB::appFolderPath()).dirName(); }

// Maps module ids to their titles, keeping the order of the ids. An id for which Modules::get
// finds no module is skipped, so the result can be shorter than the input.
QStringList titlesOf(const QStringList& ids)
{
    QStringList titles;
    for (const QString& id : ids)
        if (const ModuleDef* m = Modules::get(id))
            titles << m->title;
    return titles;
}

// The modules a role may open, by title in catalogue order.
QString offeredTo(const QString& role)
{
    // Ids are collected in the order of Modules::all(), so the sentence lists the modules in
    // catalogue order.
    QStringList ids;
    for (const ModuleDef& m : Modules::all())
        if (Roles::offered(m, role))
            ids << m.id;
    // Turns them into titles and lets Fmt::listed join them into one phrase.
    return Fmt::listed(titlesOf(ids));
}

// The modules with a PDF button are written out in the text. The print-only and no-print modules
// come from printOnly() and noPrint(), so changing those lists changes this sentence too.
QString printTip()
{
    return "Records, Budget, Job Costing, Pay Apps, Schedule and Reports have a PDF button next to Print (Ctrl+P), "
           "and every list has Print. " + Fmt::listed(titlesOf(printOnly())) + " have Print but no PDF; " +
           Fmt::listed(titlesOf(noPrint())) + " has neither.";
}

// These pages always come before the module pages in pages(). Each HelpPage is given as id, title,
// symbol name and its list of blocks.
QList<HelpPage> fixedPages()
{
    using B = HelpBlock;
    QList<HelpPage> list;
    // Its closing tip is built from printTip(), so it names the current print-only and no-print
    // modules.
    list << HelpPage{
        "quickstart", "Quick Start", "bolt.fill",
        {B::text(app() + " runs your whole construction business on this computer — estimating, contracts and "
                         "billing, field logs, scheduling, plans, bidding and heavy-civil quantities. Everything is "
                         "stored on this computer and works with no internet."),
         B::steps({"The first time you open the app it loads a sample company (Grand Valley Builders) so you can "
                   "explore. Make your own with File > New Company…",
                   "Pick a company, project and user with the COMPANY, PROJECT and OWNER chips at the top (the third "
                   "chip names the current user's role). \"All projects\" shows every job; choosing one project "
                   "filters every screen to it.",
                   "Use the module rail on the left. Click New on any list to add a record; edit it in the panel on "
                   "the right. Changes save instantly.",
                   "Start a job: Projects > New, then Estimates > New, add lines (or assemblies), and click Use as "
                   "Project Budget. That sets the budget, contract and schedule of values.",
                   "Bill it: Pay Apps (AIA) > New Pay App, enter This period and Stored for each line, then G702 / "
                   "G703 PDF.",
                   "Back up often: File > Back Up Everything…"}),
         B::tip(printTip() + " Theme circles at the top right recolour the whole app; Ctrl+= and Ctrl+− zoom the "
                             "interface.")}};
    list << HelpPage{
        "keys", "Keyboard Shortcuts", "keyboard",
        {B::key("Ctrl+N", "New record in the current list"), B::key("Ctrl+Shift+N", "New project"),
         B::key("Ctrl+1 … Ctrl+9",
                "Jump to the first nine modules (Ctrl+1 is Command Hub). The Go menu lists every module."),
         B::key("Ctrl+P", "Print the current document or report (File > Print…). Greyed out when the screen has "
                          "nothing to print."),
         B::key("Ctrl+Shift+P", "Page Setup — paper size and orientation for printouts"),
         B::key("Ctrl+Shift+B", "Back up everything"),
         B::key("Ctrl+=  /  Ctrl+−  /  Ctrl+0", "Interface zoom in / out / 100%"), B::key("Ctrl+?  /  F1", "This Help")}};
    // The Subcontractor line is computed by offeredTo("Subcontractor"), so it lists whatever the
    // role rules offer that role. The other roles are described in fixed text.
    list << HelpPage{
        "companies", "Companies, Users & Roles", "building.columns.fill",
        {B::text("Each company is a separate set of books: its own projects, contacts, team and cost codes. Switch "
                 "with the COMPANY menu."),
         B::heading("Roles"), B::control("Owner", "Everything, including Team & Roles."),
         B::control("Project Manager", "Everything except Team & Roles."),
         B::control("Accounting", "Everything except Team & Roles."),
         B::control("Field", "No money screens: logs, timecards, punch, safety, schedule, RFIs, plans."),
         B::control("Subcontractor", "Only what a sub needs: " + offeredTo("Subcontractor") +
                                         ", each with all of its records, as for the other roles. The Command Hub "
                                         "shows them no money, as for Field."),
         B::tip("Switch the current user with the person menu at the top to see the app as that role.")}};
    list << HelpPage{
        "printing", "Printing", "printer.fill",
        {B::text("Every PDF button has a Print button (printer icon) next to it, and list and report screens have "
                 "one too. Print opens a preview of the pages; the print dialog comes after it."),
         B::steps({"Open the record or report you want — an estimate, a pay app, an invoice, Job Costing, a plan "
                   "sheet, the RFI log …",
                   "Click Print (or press Ctrl+P, or choose File > Print…).",
                   "The preview shows the pages as they will print: one page, facing pages or all pages, Portrait or "
                   "Landscape, and a zoom to read them by. Page setup there changes the paper.",
                   "Click Print in the preview's toolbar. The print dialog opens (it has no preview of its own): pick "
                   "the printer, the number of copies and which pages (All or From … to …).",
                   "To make a PDF instead of paper, choose Print to File (PDF) as the printer in that dialog."}),
         B::heading("What prints"),
         B::control("Records", "Estimates, proposals, change orders, purchase orders, invoices, lien waivers, daily "
                               "reports, RFIs, submittals, timecards — the same layout as their PDF."),
         B::control("Pay applications", "The G702 summary and the G703 continuation sheet (Pay Apps > select an "
                                        "application > Print)."),
         B::control("Reports", "Budget, Job Costing (budget vs actual), Schedule with a Gantt chart, the WIP report, "
                               "project reports and the Command Hub dashboard summary."),
         B::control("Lists", "The Print button at the top of any list (RFIs, Submittals, Bid Packages, Timecards …) "
                             "prints that list as a log, filtered by the current project and search."),
         B::control("Plan sheets", "Prints the selected sheet with all its markups, scaled to fit the paper "
                                   "(landscape sheets print landscape)."),
         B::heading("How printouts look"),
         B::bullets({"US Letter with 0.6-inch margins. File > Page Setup… (Ctrl+Shift+P) changes the paper size or "
                     "orientation for later printouts.",
                     "Always black on white, whatever theme the app is using.",
                     "Your company name, address and phone at the top, with the project and its address. A company "
                     "made with File > New Company… has no place to enter an address or phone, so its printouts carry "
                     "the name only. Add a logo with File > Set Company Logo for Printouts…",
                     "Table rows are never cut in half — a row that doesn't fit moves to the next page.",
                     "Every page has Page n of N and \"Printed with " + app() + " · " + KOVACredit::website() +
                         "\" at the bottom."}),
         B::tip("File > Print… is greyed out when the screen in front has nothing to print (for example QuickBooks "
                "Export, or a money screen before a project is chosen).")}};
    // The folder name in the restore entry comes from Backup::asideName, applied to the real data
    // folder name with "N" in place of the number. The last line shows the data folder as
    // dataFolder() formats it. Both are worked out each time the page list is built.
    list << HelpPage{
        "backup", "Backup, Restore & Export", "externaldrive.fill",
        {B::control("Back Up Everything…",
                    "Saves one .zip with every company, record, photo, document and plan sheet."),
         B::control("Restore From Backup…", "Replaces all data with a backup; then " + app() + " closes, and opening it "
                                            "again shows the restored data. The data it replaced is kept next to it, in "
                                            "a folder named \"" + Backup::asideName(dataFolderName(), "N") +
                                                "\" (N is a number that tells restores apart)."),
         B::control("Export Company as CSV Folder…", "One spreadsheet per record type for the current company."),
         B::text("Data lives in " + dataFolder() + ".")}};
    return list;
}

}  // namespace

// A function-local static is built once, on first call, and the returned reference stays valid for
// the life of the process. printTip() reads it through titlesOf().
const QStringList& printOnly()
{
    static const QStringList ids{QStringLiteral("hub"), QStringLiteral("plans")};
    return ids;
}

// Same pattern as printOnly(): one static list, built on first use.
const QStringList& noPrint()
{
    static const QStringList ids{QStringLiteral("qb")};
    return ids;
}

// Keyed by module id. page() looks a module up with value(), so a module with no entry here gets
// an empty list and adds no blocks.
const QHash<QString, QList<HelpBlock>>& extra()
{
    using B = HelpBlock;
    // The table is a function-local static, built on the first call and shared by every later
    // call.
    static const QHash<QString, QList<HelpBlock>> table{
        {"hub",
         {B::text("KPI tiles total the selected project (or all active projects): revised contracts, billed to date, "
                  "retainage held, cost to date and pending change-order exposure."),
          B::text("Project cards show a chrome gauge of percent billed. Field users and subcontractors get a view "
                  "without money: no KPI tiles or chart, and the cards show percent of schedule time instead. Alerts list expired or expiring insurance, overdue RFIs and submittals, pending change "
                  "orders, equipment service and bids due. Click an alert to open it.")}},
        {"documents",
         {B::steps({"Click New, then choose Template: Blank document, Business letter, Scope of work, Subcontract "
                    "agreement, Notice to proceed, Change order request, Request for information or Transmittal.",
                    "The template fills in today's date, your company, the project, its address and the owner.",
                    "Format with the toolbar (bold, italic, underline, headings, bullets, alignment, red text, fonts).",
                    "Export PDF or Export Word (.docx). Attach File… stores any file (contract, permit, photo) with "
                    "the document."}),
          B::tip("The subcontract template is a starting point only — have an attorney licensed in your state review "
                 "it.")}},
        {"estimates",
         {B::text("Lines are quantity × unit cost. Markup applies to the subtotal; tax applies to subtotal + markup."),
          B::control("Add assembly", "Pick an assembly and a quantity (e.g. 1,200 SF) to add all its lines at once."),
          B::control("Proposal PDF", "A client-ready proposal with markup built into the line prices, terms and an "
                                     "acceptance line."),
          B::control("Use as Project Budget", "Replaces the project budget with the estimate's costs by cost code, "
                                              "sets the contract to the estimate total and builds the schedule of "
                                              "values.")}},
        {"budget",
         {B::text("Original budget by cost code. Approved change orders change the Revised budget; pending ones show "
                  "as exposure in Projected. Owner change orders change the budget by their cost lines (markup is "
                  "revenue, not cost).")}},
        {"cos",
         {B::text("Owner change orders change the contract; sub change orders change your cost. Credits are negative "
                  "amounts. Markup applies to the line total."),
          B::text("Approving an owner change order revises the contract, adds its cost lines to the budget and adds a "
                  "billable line \"CO-n\" to the schedule of values. Moving it out of Approved removes that line "
                  "again."),
          B::control("Days added", "Only approved change orders add schedule days.")}},
        {"payapps",
         {B::steps({"Click Schedule of Values and check the lines (built from the estimate; approved owner change "
                    "orders are added automatically).",
                    "New Pay App copies the retainage percentages from the last one.",
                    "Type This period (work done this period) and Stored (materials stored on site, not yet "
                    "installed) for each line.",
                    "Check the G702 summary, then G702 / G703 PDF."}),
          B::text("Retainage on work is a percentage of previous + this period; retainage on stored materials has its "
                  "own percentage. Line 7 is line 6 of the previous application. Setting retainage to 0% on the final "
                  "application releases it."),
          B::tip("Approved and Paid applications are locked so certified numbers can't change by accident.")}},
        {"waivers",
         {B::text("Four types: conditional or unconditional, progress or final. Choosing a pay app fills the amount "
                  "(current payment due), the date and the customer."),
          B::text("Arizona, California, Florida, Georgia, Michigan, Mississippi, Missouri, Nevada, Texas, Utah and "
                  "Wyoming require statutory wording. For those states the app shows a red warning — use the official "
                  "state form there.")}},
        {"jobcost",
         {B::text("Budget = revised budget. Committed = issued, received or closed purchase orders. Actual = Costs & "
                  "Bills + timecard labor (hours × cost per hour) + equipment hours × the machine's hourly rate. "
                  "Variance = budget − the larger of committed and actual.")}},
        {"qb",
         {B::text("Writes IIF files for QuickBooks Desktop and CSV files for QuickBooks Online. Only Sent/Paid "
                  "invoices and Submitted/Approved/Paid pay applications are exported. Each transaction balances: AR "
                  "= income + tax − retainage.")}},
        {"schedule",
         {B::text("Each task has a duration in calendar days. \"After\" makes it start when the chosen tasks finish "
                  "(finish-to-start). A fixed start date holds a task no earlier than that date. Bars show percent "
                  "done; the bright line is today; weekends are shaded.")}},
        {"plans",
         {B::steps({"Add Sheets (PDF)… — name files like \"A-101 Floor Plan.pdf\" and the number and title are filled "
                    "in.",
                    "Pick a tool: Pen (freehand), Box, Mark (a see-through highlight) or Note (click to place text). "
                    "Pan drags the sheet; Ctrl+wheel zooms with any tool.",
                    "Each markup is saved into the sheet's PDF within a moment of the stroke. Undo removes the last "
                    "markup added since the sheet was opened.",
                    "New Version… marks older revisions Superseded and keeps them in the list."})}},
        {"bids",
         {B::text("Add each bidder's base bid and a plug for anything they excluded, so bids compare apples to apples. "
                  "Leveling ranks low to high and shows the spread. Award marks the bid and creates an issued "
                  "purchase order for that sub.")}},
        {"compliance",
         {B::text("Track certificates of insurance, licenses, W-9s and bonds with expiry dates. Expired items show "
                  "red; items expiring within 30 days show orange and appear on the Command Hub.")}},
        {"unititems",
         {B::text("Heavy-civil bid items: bid quantity × unit price. Quantities Installed adds up daily production; "
                  "the item shows earned amount, percent and any overrun.")}},
        {"dailylogs",
         {B::text("Record weather, crew, equipment, work, delays, visitors and safety. Add Photos… attaches pictures "
                  "(double-click to open). PDF includes the photos.")}},
        {"timecards",
         {B::text("Enter clock in/out as HH:MM (24-hour). Overnight shifts wrap past midnight. The unpaid break is "
                  "subtracted. Hours × cost per hour feed job costing.")}},
        {"reports",
         {B::text("Work-in-progress across every project: revised contract, billed, percent billed, retainage held, "
                  "payments received, cost to date and projected margin. Export as PDF or CSV, or print a full report "
                  "for one project.")}},
    };
    return table;
}

// Gives a one-sentence hint for a field, chosen by the field type's kind.
QString fieldHelp(const FT& type)
{
    switch (type.kind) {
    // Each option is shown as it is stored. An option that matches the first member of a pair in
    // Calc::waiverKinds() is shown with that pair's second member instead.
    case FT::choice: {
        QStringList shown;
        for (const QString& o : type.options) {
            QString label = o;
            // The loop does not stop at the first match. If several pairs carried the same key,
            // the last one would decide the label.
            for (const auto& k : Calc::waiverKinds())
                if (k.first == o)
                    label = k.second;
            shown << label;
        }
        return "One of: " + shown.join(", ") + ".";
    }
    // Three known reference kinds have a plural word. Any other refKind is used as it stands, so
    // "contact" gives "Choose from your contacts." and an unknown kind "x" gives "Choose from your
    // x.".
    case FT::ref: {
        static const QHash<QString, QString> words{
            {"contact", "contacts"}, {"cost_code", "cost codes"}, {"user", "team"}};
        return "Choose from your " + words.value(type.refKind, type.refKind) + ".";
    }
    // A reference within the project has no kind word. The same sentence is used for every refIn
    // field.
    case FT::refIn: return "Choose from this project.";
    case FT::text:
    case FT::longText: return "Text.";
    case FT::money: return "Dollars and cents (type 1234.56 or $1,234.56).";
    case FT::number: return "A number.";
    case FT::percent: return "Percent, e.g. 10 for 10%.";
    case FT::date: return "Click Set date, then type or use the arrows.";
    case FT::time: return "24-hour time, e.g. 07:00 or 15:30.";
    case FT::boolean: return "Yes or no.";
    }
    // This is reached only for a kind value that none of the cases handle. That field then gets
    // the same hint as text.
    return "Text.";
}

// The checks run in a fixed order, and the first one that holds decides the sentence.
QString whoCanUse(const ModuleDef& m)
{
    // ownerOnly is checked first, so it wins even when money or subVisible is also set.
    if (m.ownerOnly)
        return "Owner only.";
    // This needs both flags. A module with only money set falls through to the next check, and one
    // with only subVisible set falls to the check after that.
    if (m.money && m.subVisible)
        // A role chooses the screens, not the records: a subcontractor meets the whole billing here.
        return QStringLiteral("Owner, Project Manager and Accounting") +
               ", and subcontractors. Subcontractors see every record here, as the others do, and can change "
               "them: a role chooses the screens, not the records.";
    // Example: money set, subVisible not set, and not ownerOnly gives "Owner, Project Manager and
    // Accounting.".
    if (m.money)
        return QStringLiteral("Owner, Project Manager and Accounting") + ".";
    if (m.subVisible)
        return "Everyone, including subcontractors.";
    // Reached when none of the three flags is set.
    return "Owner, Project Manager, Accounting and Field.";
}

// Builds one module's page. The blocks come in this order: blurb, extra blocks, fields, line
// items, who can use it, and the project tip.
HelpPage page(const ModuleDef& m)
{
    // The page id and title come from the module. fixedPages() uses ids such as "keys", which a
    // module id could repeat.
    HelpPage p{m.id, m.title, m.symbol, {}};
    p.blocks << HelpBlock::text(m.blurb);
    // This appends the whole list from extra(), or nothing when the module has no entry.
    p.blocks << extra().value(m.id);
    // The "Fields" heading appears only when there is at least one field to list under it.
    if (!m.fields.isEmpty()) {
        p.blocks << HelpBlock::heading("Fields");
        for (const FD& f : m.fields)
            p.blocks << HelpBlock::control(f.label, fieldHelp(f.type));
    }
    // Line items are listed only when the module names a line kind and has line fields. Either one
    // alone adds nothing.
    if (!m.lineKind.isEmpty() && !m.lineFields.isEmpty()) {
        // Only the line kind "bid" gets the heading "Bids"; every other kind is headed "Line
        // items".
        p.blocks << HelpBlock::heading(m.lineKind == QLatin1String("bid") ? "Bids" : "Line items");
        for (const FD& f : m.lineFields)
            p.blocks << HelpBlock::control(f.label, fieldHelp(f.type));
    }
    p.blocks << HelpBlock::heading("Who can use it");
    p.blocks << HelpBlock::text(whoCanUse(m));
    // The project-menu tip is added only for modules marked perProject.
    if (m.perProject)
        p.blocks << HelpBlock::tip("This list follows the PROJECT menu at the top: choose a project to see only its "
                                   "records.");
    return p;
}

// Nothing is cached here. The fixed pages and every module page are rebuilt on each call, so the
// data folder path and catalogue-based text reflect the state at that moment.
QList<HelpPage> pages()
{
    QList<HelpPage> list = fixedPages();
    // Module pages follow the fixed pages, in the order Modules::all() returns them.
    for (const ModuleDef& m : Modules::all())
        list << page(m);
    return list;
}

}  // namespace QrHelp
