/*
 * Builds the HTML of the printed dashboard summary: key figures, a projects table and the alerts,
 * for one project or for every row that Hub::projectRows returns. Whether the current role may see
 * money is decided once, and that one flag drives both the key-figures section and the projects
 * table's columns, so the header and every cell row keep the same width.
 */
#include "hub/hubsummary.h"
#include "hub/hubdata.h"
#include "kit/tnsystem.h"
#include "output/pdfout.h"
#include "output/printreports.h"
#include "store/money.h"

namespace PrintReports {

QString hubHTML(const std::optional<Rec>& project, const DB& db)
{
    const QList<ProjectRow> rows = Hub::projectRows(project, db);
    const bool money = Hub::moneyShown(db.role());
    QString html = PDFOut::header(QStringLiteral("Dashboard Summary"), project) + PrintReports::dateLine();

    if (money) {
        const KeySums s = KeySums::of(rows);
        html += QStringLiteral("<h3>Key figures \u2014 ")
            + (project ? PDFOut::esc(project->s(QStringLiteral("name"))) : QStringLiteral("all active projects"))
            + QStringLiteral("</h3>");
        // The trailing {1} lists the Amount column by index, as {3, 4, 5, 6} does for the four
        // money columns of the projects table.
        html += PDFOut::table({QString(), QStringLiteral("Amount")},
                              {{QStringLiteral("Revised contracts"), Money::fmt(s.revised, true)},
                               {QStringLiteral("Billed to date"), Money::fmt(s.billed, true)},
                               {QStringLiteral("Retainage held"), Money::fmt(s.retainage, true)},
                               {QStringLiteral("Cost to date"), Money::fmt(s.cost, true)},
                               {QStringLiteral("Pending CO exposure"), Money::fmt(s.pending, true)}},
                              {1});
    }

    html += QStringLiteral("<h3>Projects</h3>");
    QList<QStringList> cells;
    for (const ProjectRow& r : rows) {
        const Rec& p = r.p;
        QStringList row{p.s(QStringLiteral("number")), p.s(QStringLiteral("name")), p.s(QStringLiteral("status"))};
        // Money rows gain four cells that match the Revised, Billed, % billed and Cost headers
        // (seven columns in all); otherwise one Start cell matches the four-column header.
        if (money)
            row << Money::fmt(r.f.contract.revised, true) << Money::fmt(r.f.billed, true)
                << r.f.billedPercent() << Money::fmt(r.f.cost, true);
        else
            row << DateFmt::show(p.s(QStringLiteral("start")));
        cells.append(row);
    }
    if (money)
        html += PDFOut::table({QStringLiteral("Number"), QStringLiteral("Project"), QStringLiteral("Status"), QStringLiteral("Revised"),
                               QStringLiteral("Billed"), QStringLiteral("% billed"), QStringLiteral("Cost")},
                              cells, {3, 4, 5, 6});
    else
        html += PDFOut::table({QStringLiteral("Number"), QStringLiteral("Project"), QStringLiteral("Status"), QStringLiteral("Start")},
                              cells);

    html += QStringLiteral("<h3>Alerts</h3>");
    // Alerts are limited to the project's id when one is given, and are judged at the moment of
    // printing.
    const QList<HubAlert> alerts = Alerts::all(project ? std::optional<QString>(project->id) : std::nullopt, db, TnSystem::now());
    if (alerts.isEmpty()) {
        html += QStringLiteral("<p>No alerts.</p>");
    } else {
        QList<QStringList> texts;
        // Each alert becomes a one-cell row under the single Alert header.
        for (const HubAlert& a : alerts)
            texts.append({a.text});
        html += PDFOut::table({QStringLiteral("Alert")}, texts);
    }
    return html;
}

}  // namespace PrintReports
