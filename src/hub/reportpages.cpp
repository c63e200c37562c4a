// The pages of the Reports screen: the WIP report (printout, PDF, CSV) and the project report.
#include "hub/reportsscreen.h"
#include "output/csv.h"
#include "output/pdfout.h"
#include "output/printcenter.h"
#include "output/printreports.h"
#include "store/money.h"

namespace {

const QString kWipTitle = QStringLiteral("Work in Progress Report");

// The third argument lists columns 2 to 8, every column after number and project, the same kind of
// list the project report passes for its Amount and Total columns.
QString wipTable(const QList<ProjectRow>& rows)
{
    QList<QStringList> cells;
    for (const ProjectRow& r : rows)
        cells.append(ReportsScreen::line(r));
    return PDFOut::table(ReportsScreen::wipHeaders(), cells, {2, 3, 4, 5, 6, 7, 8});
}

}  // namespace

const QStringList& ReportsScreen::wipHeaders()
{
    // Nine headings in the order line() fills its cells; the CSV rows and the screen reader text
    // pair headings with cells by index, so both lists must change together.
    static const QStringList h{QStringLiteral("Number"),  QStringLiteral("Project"),   QStringLiteral("Revised contract"),
                               QStringLiteral("Billed"),  QStringLiteral("% billed"),  QStringLiteral("Retainage"),
                               QStringLiteral("Paid"),    QStringLiteral("Cost to date"), QStringLiteral("Projected margin")};
    return h;
}

QList<ProjectRow> ReportsScreen::rows(const DB& db)
{
    // The figures come through Hub::withFigures, which keeps each project's figures until a write
    // touches that project; Hub::helperThreads() is passed along with the projects.
    return Hub::withFigures(db.listRefs(QStringLiteral("project")), db, Hub::helperThreads());
}

QStringList ReportsScreen::line(const ProjectRow& r)
{
    const ProjectFigures& f = r.f;
    // The percent cell reads "Too large" when either amount of the share is beyond range, and the
    // margin is the saturating revised contract minus budget.
    return {r.p.s(QStringLiteral("number")),
            r.p.s(QStringLiteral("name")),
            Money::fmt(f.contract.revised, true),
            Money::fmt(f.billed, true),
            f.billedPercent(),
            Money::fmt(f.retainage, true),
            Money::fmt(f.paid, true),
            Money::fmt(f.cost, true),
            Money::fmt(f.margin(), true)};
}

// This overload reads every project again at call time, while the screen's Save PDF uses the rows
// it shows.
QString ReportsScreen::wipHTML() { return wipHTML(rows()); }

QString ReportsScreen::wipHTML(const QList<ProjectRow>& rows)
{
    // The title comes first, then the printed-date line, then the table.
    return PDFOut::header(kWipTitle) + PrintReports::dateLine() + wipTable(rows);
}

PrintSource ReportsScreen::wipSource()
{
    // Landscape is set on the source after it is built from the HTML, so a printout lays out the
    // nine columns sideways, as the saved PDF does.
    PrintSource source = PrintSource::fromHtml(wipHTML());
    source.landscape = wipLandscape;
    return source;
}

QList<QStringList> ReportsScreen::wipCSVRows(const QList<ProjectRow>& rows)
{
    // The header row comes first, then the same cells as the printed page, so the CSV and the PDF
    // agree column for column.
    QList<QStringList> out{wipHeaders()};
    for (const ProjectRow& r : rows)
        out.append(line(r));
    return out;
}

QString ReportsScreen::projectReport(const Rec& p, const DB& db)
{
    // These figures are worked out fresh with of(), not taken from the kept figures the WIP rows
    // read.
    const ProjectFigures f = ProjectFigures::of(p, db);
    QString html = PDFOut::header(QStringLiteral("Project Report"), p);
    const auto m = [](qint64 c) { return Money::fmt(c, true); };
    // {1} marks the Amount column, as the WIP table marks its figure columns.
    html += PDFOut::table({QString(), QStringLiteral("Amount")},
                          {{QStringLiteral("Original contract"), m(f.contract.original)},
                           {QStringLiteral("Approved changes"), m(f.contract.approved)},
                           {QStringLiteral("Pending changes"), m(f.contract.pending)},
                           {QStringLiteral("Revised contract"), m(f.contract.revised)},
                           {QStringLiteral("Billed to date"), m(f.billed)},
                           {QStringLiteral("Retainage held"), m(f.retainage)},
                           {QStringLiteral("Cost to date"), m(f.cost)},
                           {QStringLiteral("Revised budget"), m(f.budget)},
                           {QStringLiteral("Projected margin"), m(f.margin())}},
                          {1});

    // Change orders are listed whatever their status, each with its total from coTotals; RFIs are
    // listed only while "Open", and punch items whenever they are not "Closed".
    const QString kStatus = QStringLiteral("status");
    QList<QStringList> cos;
    for (const Rec* co : db.listRefs(QStringLiteral("co"), p.id))
        cos.append({co->s(QStringLiteral("number")), co->s(QStringLiteral("title")), co->s(QStringLiteral("kind")), co->s(kStatus),
                    m(db.coTotals(*co).total)});
    html += QStringLiteral("<h3>Change orders</h3>")
        + PDFOut::table({QStringLiteral("#"), QStringLiteral("Title"), QStringLiteral("Type"), QStringLiteral("Status"), QStringLiteral("Total")},
                        cos, {4});

    QList<QStringList> rfis;
    for (const Rec* r : db.listRefs(QStringLiteral("rfi"), p.id))
        if (r->s(kStatus) == QLatin1String("Open"))
            rfis.append({r->s(QStringLiteral("number")), r->s(QStringLiteral("subject")), DateFmt::show(r->s(QStringLiteral("due")))});
    html += QStringLiteral("<h3>Open RFIs</h3>")
        + PDFOut::table({QStringLiteral("#"), QStringLiteral("Subject"), QStringLiteral("Due")}, rfis);

    QList<QStringList> punch;
    for (const Rec* r : db.listRefs(QStringLiteral("punch"), p.id))
        if (r->s(kStatus) != QLatin1String("Closed"))
            punch.append({r->s(QStringLiteral("title")), r->s(QStringLiteral("location")), r->s(kStatus)});
    html += QStringLiteral("<h3>Open punch items</h3>")
        + PDFOut::table({QStringLiteral("Item"), QStringLiteral("Location"), QStringLiteral("Status")}, punch);
    // Each section's heading is written even when its list is empty.
    return html;
}
