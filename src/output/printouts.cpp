// The record, list and estimate-proposal printouts: one HTML page each, built from the shared
// pieces, and the save roads of the record editor and the estimate panel.
#include "output/doctemplates.h"
#include "output/pdfout.h"
#include "output/printreports.h"
#include "store/amountbounds.h"
#include "store/calc.h"
#include "store/db.h"
#include "store/fmt.h"
#include "store/modules.h"
#include "store/money.h"
#include "store/waiver.h"
#include <QTextDocument>
#include <QUrl>

namespace {

QString money(qint64 cents) { return Money::fmt(cents, true); }

std::optional<Rec> projectOf(const Rec& r) {
    if (r.project.isEmpty()) return std::nullopt;
    return DB::shared().get(r.project);
}

// The first non-empty of "number", "date" and "title", as stored.
QString recordWhat(const Rec& r) {
    for (const char* key : {"number", "date", "title"}) {
        const QString v = r.s(QLatin1String(key));
        if (!v.isEmpty()) return v;
    }
    return {};
}

// A photo's address for an img element: a file URL with every character that could end the
// attribute or start mark-up percent-encoded, then escaped for HTML.
QString photoSource(const Rec& photo) {
    const QString path = DB::shared().fileURL(photo.s(QStringLiteral("file")), photo.company);
    if (path.isEmpty()) return {};
    QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    url.replace(QLatin1Char('\''), QLatin1String("%27"));
    // The rich-text reader takes "&amp;" in an address literally, so an "&" in a file name is
    // encoded too (it means the same in a path).
    url.replace(QLatin1Char('&'), QLatin1String("%26"));
    return PDFOut::esc(url);
}

QString waiverBlock(const Rec& r) {
    bool known = false;
    const QString label = Fmt::waiverKindLabel(r.s(QStringLiteral("kind")), &known);
    QString h = QStringLiteral("<h2>") + PDFOut::esc(known ? label : QString()) + QStringLiteral("</h2><p>") +
                PDFOut::esc(waiverWording(DB::shared(), r)) + QStringLiteral("</p>");
    h += QStringLiteral("<p><br>Claimant: ") + PDFOut::esc(r.s(QStringLiteral("claimant"))) +
         QStringLiteral("<br><br>Signature: ____________________ &nbsp; Title: __________ &nbsp; Date: __________</p>");
    const QString state = r.s(QStringLiteral("state")).toUpper();
    if (Calc::statutoryWaiverStates().contains(state))
        h += QStringLiteral("<p style='color:#b00'><b>Note:</b> ") + state +
             QStringLiteral(" requires a statutory lien-waiver form.</p>");
    return h;
}

QString moduleBlock(const ModuleDef& m, const Rec& r) {
    const DB& db = DB::shared();
    const QStringList amountHead = {QString(), QStringLiteral("Amount")};
    if (m.id == QLatin1String("cos")) {
        const Calc::COTotals t = db.coTotals(r);
        return PDFOut::table(amountHead,
                             {{QStringLiteral("Subtotal"), money(t.subtotal)},
                              {QStringLiteral("Markup"), money(t.markup)},
                              {QStringLiteral("Total"), money(t.total)}},
                             {1}) +
               QStringLiteral("<p><br>Approved by owner: ____________________ &nbsp; Date: __________</p>");
    }
    if (m.id == QLatin1String("invoices")) {
        const Calc::InvoiceTotals t = db.invoiceTotals(r);
        return PDFOut::table(amountHead,
                             {{QStringLiteral("Subtotal"), money(t.subtotal)},
                              {QStringLiteral("Tax"), money(t.tax)},
                              {QStringLiteral("Retainage withheld"), money(Cents::sub(0, t.retainage))},
                              {QStringLiteral("Amount due"), money(t.amountDue)}},
                             {1});
    }
    if (m.id == QLatin1String("pos"))
        return QStringLiteral("<p><b>PO total: ") + money(db.poTotal(r)) + QStringLiteral("</b></p>");
    if (m.id == QLatin1String("waivers")) return waiverBlock(r);
    return {};
}

}  // namespace

namespace PDFOut {

QString recordTitle(const ModuleDef& m, const Rec& r) {
    if (m.id == QLatin1String("documents")) return r.s(QStringLiteral("title"));
    return m.title + QLatin1Char(' ') + recordWhat(r);
}

QString recordHTML(const ModuleDef& m, const Rec& r) {
    const DB& db = DB::shared();
    QString title = m.title;
    if (title.endsWith(QLatin1Char('s'))) title.chop(1);
    const QString number = r.s(QStringLiteral("number"));
    if (!number.isEmpty()) title += QStringLiteral(" #") + number;

    QString page = header(title, projectOf(r));
    QList<QStringList> fields;
    for (const FD& fd : m.fields) {
        const QString v = Fmt::value(r, fd);
        if (!v.isEmpty()) fields.append({fd.label, v});
    }
    page += table({QStringLiteral("Field"), QStringLiteral("Value")}, fields);

    if (!m.lineKind.isEmpty()) {
        const QList<const Rec*> lines = db.listRefs(m.lineKind, std::nullopt, r.id);
        if (!lines.isEmpty()) {
            QStringList heads;
            for (const FD& fd : m.lineFields) heads << fd.label;
            QList<QStringList> rows;
            for (const Rec* line : lines) {
                QStringList row;
                for (const FD& fd : m.lineFields) row << Fmt::value(*line, fd);
                rows.append(row);
            }
            page += QStringLiteral("<h3>") +
                    (m.lineKind == QLatin1String("bid") ? QStringLiteral("Bids") : QStringLiteral("Line items")) +
                    QStringLiteral("</h3>") + table(heads, rows);
        }
    }
    page += moduleBlock(m, r);

    const QList<const Rec*> photos = db.listRefs(QStringLiteral("photo"), std::nullopt, r.id);
    if (!photos.isEmpty()) {
        page += QStringLiteral("<h3>Photos</h3>");
        for (const Rec* photo : photos)
            page += QStringLiteral("<p><img src='") + photoSource(*photo) + QStringLiteral("' width=300><br><i>") +
                    esc(photo->s(QStringLiteral("caption"))) + QStringLiteral("</i></p>");
    }
    return page;
}

void record(const ModuleDef& m, const Rec& r) {
    if (m.id == QLatin1String("documents")) {
        // Through the document store, like every reader of a body: an edit still waiting to be
        // written goes to the file first.
        if (const std::unique_ptr<QTextDocument> body = DocStore::readForOutput(r)) save(*body, r.s(QStringLiteral("title")));
        return;
    }
    saveHTML(recordHTML(m, r), recordTitle(m, r));
}

QString proposalHTML(const Rec& est) {
    const DB& db = DB::shared();
    const Calc::EstimateTotals t = db.estimateTotals(est);
    const std::optional<Rec> project = projectOf(est);
    QString page = header(QStringLiteral("Proposal #") + est.s(QStringLiteral("number")), project);
    const QString client = project ? db.label(project->s(QStringLiteral("client"))) : QString();
    // The date is escaped too: a stored text that is not a date comes back as typed.
    page += QStringLiteral("<p>Date: ") + esc(DateFmt::show(est.s(QStringLiteral("date")))) + QStringLiteral("<br>To: ") +
            esc(client) + QStringLiteral("</p><h2>") + esc(est.s(QStringLiteral("title"))) + QStringLiteral("</h2>");

    // The markup is folded into the line amounts, never shown on its own: the subtotal with its
    // markup is shared out over the lines in proportion to their amounts, so the lines add up to
    // the Subtotal printed under them, each within a cent of its own share.
    const qint64 withMarkup = Cents::add(t.subtotal, t.markup);
    const QList<const Rec*> lines = db.listRefs(QStringLiteral("est_line"), std::nullopt, est.id);
    QList<qint64> bases;
    bases.reserve(lines.size());
    for (const Rec* line : lines)
        bases.append(Calc::lineAmount(line->d(QStringLiteral("qty")), line->i(QStringLiteral("unitCost"))));
    QList<qint64> amounts;
    if (Cents::beyond(t.subtotal) || Cents::beyond(withMarkup)) {
        // A Subtotal that reads "Too large" has no cents to share: each line with the markup's factor.
        const double factor = double(withMarkup) / double(t.subtotal);
        for (const qint64 base : std::as_const(bases))
            amounts.append(Cents::round(double(base) * factor));
    } else {
        amounts = Calc::apportion(bases, withMarkup);
    }
    QList<QStringList> rows;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Rec* line = lines[i];
        rows.append({line->s(QStringLiteral("description")), Fmt::qty(line->d(QStringLiteral("qty"))),
                     line->s(QStringLiteral("unit")), money(amounts[i])});
    }
    page += table({QStringLiteral("Description"), QStringLiteral("Qty"), QStringLiteral("Unit"), QStringLiteral("Amount")},
                  rows, {1, 3});
    page += table({QString(), QString()},
                  {{QStringLiteral("Subtotal"), money(withMarkup)},
                   {QStringLiteral("Tax"), money(t.tax)},
                   {QStringLiteral("Proposal total"), money(t.total)}},
                  {1});
    page += QStringLiteral("<h3>Terms</h3><p>") + esc(est.s(QStringLiteral("terms"))) +
            QStringLiteral("</p><p><br>Accepted by: ____________________ &nbsp; Date: __________</p>");
    return page;
}

void proposal(const Rec& est) {
    saveHTML(proposalHTML(est),
             QStringLiteral("Proposal ") + est.s(QStringLiteral("number")) + QLatin1Char(' ') + est.s(QStringLiteral("title")));
}

}  // namespace PDFOut

namespace PrintReports {

PrintSource listSource(const ModuleDef& m, const QList<Rec>& rows, const std::optional<QString>& project) {
    const DB& db = DB::shared();
    QList<FD> columns;
    for (const QString& key : m.columns) {
        if (key == QLatin1String("number")) columns.append(FD{key, QStringLiteral("#"), FT{}});
        else if (const FD* fd = m.field(key)) columns.append(*fd);
    }
    if (m.perProject && !project) columns.prepend(FD{QStringLiteral("__project"), QStringLiteral("Project"), FT{}});
    QSet<int> right;
    QStringList heads;
    for (int i = 0; i < columns.size(); ++i) {
        const FT::Kind k = columns[i].type.kind;
        if (k == FT::money || k == FT::number || k == FT::percent) right.insert(i);
        heads << columns[i].label;
    }
    // A column's shown text depends on its stored text alone (a label, a date, a figure), and a long
    // list holds the same few values over and over: each is made once per column.
    QList<QHash<QString, QString>> made(columns.size());
    QList<QStringList> cells;
    cells.reserve(rows.size());
    for (const Rec& r : rows) {
        QStringList row;
        row.reserve(columns.size());
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const FD& fd = columns[c];
            const bool project = fd.key == QLatin1String("__project");
            const QString stored = project ? r.project : r.s(fd.key);
            const FT::Kind k = fd.type.kind;
            if (fd.key == QLatin1String("number") || (!project && (k == FT::text || k == FT::longText || k == FT::time))) {
                row << stored;
                continue;
            }
            auto it = made[c].constFind(stored);
            if (it == made[c].cend()) it = made[c].insert(stored, project ? db.label(stored) : Fmt::value(r, fd));
            row << *it;
        }
        cells.append(row);
    }
    const std::optional<Rec> scope = project ? db.get(*project) : std::nullopt;
    const qsizetype n = rows.size();
    // The table cut into its rows at each "<tr>" that opens a body row (the header row's has a
    // style; a cell's text is escaped, so none holds one).
    const QString table = PDFOut::table(heads, cells, right);
    const QLatin1String open("<tr>");
    qsizetype at = table.indexOf(open);
    const QString before = PDFOut::header(m.title + QStringLiteral(" Log"), scope) + dateLine() +
                           (at < 0 ? table : table.left(at));
    QStringList body;
    body.reserve(n);
    while (at >= 0) {
        const qsizetype next = table.indexOf(open, at + open.size());
        body << table.mid(at, (next < 0 ? table.lastIndexOf(QLatin1String("</table>")) : next) - at);
        at = next;
    }
    const QString tail = body.isEmpty() ? QString() : table.mid(table.lastIndexOf(QLatin1String("</table>")));
    return PrintSource::fromRows(before, body,
                                 tail + QStringLiteral("<p style='font-size:9pt'>") + QString::number(n) +
                                     QStringLiteral(" record") + (n == 1 ? QString() : QStringLiteral("s")) +
                                     QStringLiteral("</p>"));
}

QString listHTML(const ModuleDef& m, const QList<Rec>& rows, const std::optional<QString>& project) {
    return listSource(m, rows, project).page();
}

}  // namespace PrintReports
