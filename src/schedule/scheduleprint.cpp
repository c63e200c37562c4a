/*
 * Builds the printable HTML page of a project's schedule from the store. It starts with a table of
 * every task: its computed dates, its predecessors' labels and its stored progress. Below that is
 * a chart of 40 cells for each dated task. The chart runs from the earliest dated start to the
 * latest dated finish, and ScheduleMath::cells maps each task's day offsets into that span. The id
 * overload looks the record up first.
 */
#include "scheduleprint.h"
#include "output/pdfout.h"
#include "output/printreports.h"
#include "schedulemath.h"
#include "store/fmt.h"
#include "store/db.h"
#include <QStringList>

namespace ScheduleOut {

QString jobTitle(const QString& projectName)
{
    return QStringLiteral("Schedule ") + projectName;
}

QString scheduleHTML(const Rec& p)
{
    const DB& db = DB::shared();
    const QList<const Rec*> tasks = db.listRefs(QStringLiteral("task"), p.id);
    // Undated tasks are dropped here, so they still get a table row below but with blank Start and
    // Finish cells.
    const auto dates = ScheduleMath::datedOnly(db.scheduleDates(p.id));

    QString html = PDFOut::header(QStringLiteral("Schedule"), p) + PrintReports::dateLine();
    QList<QStringList> rows;
    rows.reserve(tasks.size());
    for (const Rec* t : tasks) {
        const auto d = dates.constFind(t->id);
        const bool dated = d != dates.cend();
        QStringList labels;
        for (const QString& id : ScheduleMath::predIds(t->s(QStringLiteral("preds"))))
            labels.append(db.label(id));
        rows.append({t->s(QStringLiteral("name")), dated ? DateFmt::nice(d->start) : QString(),
                     dated ? DateFmt::nice(d->finish) : QString(), t->s(QStringLiteral("duration")),
                     labels.join(QStringLiteral(", ")), Fmt::storedNumber(t->s(QStringLiteral("progress")))});
    }
    html += PDFOut::table({QStringLiteral("Task"), QStringLiteral("Start"), QStringLiteral("Finish"),
                           QStringLiteral("Days"), QStringLiteral("Depends on"), QStringLiteral("% done")},
                          rows);

    // First and last come only from tasks with two valid days, so undated tasks never stretch the
    // chart.
    QDate first, last;
    for (const Calc::DaySpan& d : dates) {
        if (!first.isValid() || d.start < first)
            first = d.start;
        if (!last.isValid() || d.finish > last)
            last = d.finish;
    }
    // With no dates, or a span of zero days (everything starts and finishes on one day), the page
    // ends after the table.
    if (dates.isEmpty() || !(last > first) || tasks.isEmpty())
        return html;

    // Whole calendar days: a summer-time change does not move a task by a cell.
    const qint64 span = first.daysTo(last);
    html += QStringLiteral("<h3>Gantt chart</h3><p style='font-size:8pt'>") + PDFOut::esc(DateFmt::nice(first))
        + QStringLiteral(" → ") + PDFOut::esc(DateFmt::nice(last)) + QStringLiteral("</p>")
        + QStringLiteral("<table width='100%' cellspacing=0 cellpadding=1 border=1 style='border-collapse:collapse'>");
    static const QString filled = QStringLiteral("<td bgcolor='#555555' style='font-size:6pt'>&nbsp;</td>");
    static const QString empty = QStringLiteral("<td style='font-size:6pt'>&nbsp;</td>");
    for (const Rec* t : tasks) {
        const auto d = dates.constFind(t->id);
        // An undated task has no chart row, so the chart can have fewer rows than the table.
        if (d == dates.cend())
            continue;
        // For example, if first is 1 March and a task runs 11 to 21 March, the offsets are 10 and
        // 20.
        const ScheduleMath::Cells c = ScheduleMath::cells(first.daysTo(d->start), first.daysTo(d->finish), span);
        html += QStringLiteral("<tr><td width='28%' style='font-size:7.5pt'>") + PDFOut::esc(t->s(QStringLiteral("name")))
            + QStringLiteral("</td>");
        // The 40 here must match the 40 cells that ScheduleMath::cells divides the span into.
        for (qint64 i = 0; i < 40; ++i)
            html += (c.s <= i && i < c.e) ? filled : empty;
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    return html;
}

QString scheduleHTML(const QString& projectId)
{
    const Rec* p = DB::shared().find(projectId);
    return scheduleHTML(p ? *p : Rec());
}

}  // namespace ScheduleOut
