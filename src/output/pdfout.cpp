#include "pdfout.h"
#include "kit/tnsystem.h"
#include "store/rec.h"
#include <QDate>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

namespace PDFOut {

QString esc(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString header(const QString& title, const QString& project) {
    QString h = QStringLiteral("<h1 style=\"font-size:18pt;margin:0 0 4px 0;color:#000\">") + esc(title) +
                QStringLiteral("</h1>");
    if (!project.isEmpty())
        h += QStringLiteral("<div style=\"font-size:11pt;color:#333;margin-bottom:4px\">") + esc(project) +
             QStringLiteral("</div>");
    return h;
}

QString dateLine() {
    return QStringLiteral("<div style=\"font-size:9pt;color:#555;margin-bottom:10px\">Printed ") +
           esc(DateFmt::nice(TnSystem::today())) + QStringLiteral("</div>");
}

QString table(const QStringList& headers, const QList<QStringList>& rows) {
    QString t = QStringLiteral(
        "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" style=\"border-collapse:collapse;font-size:9.5pt\">"
        "<thead><tr>");
    for (const QString& h : headers)
        t += QStringLiteral("<th align=\"left\" style=\"border-bottom:1px solid #000;color:#000\">") + esc(h) +
             QStringLiteral("</th>");
    t += QStringLiteral("</tr></thead><tbody>");
    for (const QStringList& r : rows) {
        t += QStringLiteral("<tr>");
        for (int i = 0; i < headers.size(); ++i)
            t += QStringLiteral("<td style=\"border-bottom:1px solid #ccc;color:#000\">") + esc(r.value(i)) +
                 QStringLiteral("</td>");
        t += QStringLiteral("</tr>");
    }
    t += QStringLiteral("</tbody></table>");
    return t;
}

QString page(const QString& title, const QString& body) {
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + esc(title) +
           QStringLiteral("</title></head><body style=\"color:#000;background:#fff;font-family:sans-serif\">") + body +
           QStringLiteral("</body></html>");
}

QString listPage(const QString& title, const QString& project, const QStringList& headers,
                 const QList<QStringList>& rows) {
    const qsizetype n = rows.size();
    const QString count = QString::number(n) + QStringLiteral(" record") + (n == 1 ? QString() : QStringLiteral("s"));
    return page(title, header(title, project) + dateLine() + table(headers, rows) +
                           QStringLiteral("<p style=\"font-size:9pt;color:#333\">") + esc(count) +
                           QStringLiteral("</p>"));
}

QString recordPage(const QString& title, const QString& project, const QList<QPair<QString, QString>>& fields) {
    QString body = header(title, project) + dateLine() +
                   QStringLiteral("<table cellspacing=\"0\" cellpadding=\"4\" style=\"font-size:10pt\">");
    for (const auto& f : fields)
        body += QStringLiteral("<tr><td style=\"color:#555;padding-right:16px\">") + esc(f.first) +
                QStringLiteral("</td><td style=\"color:#000\">") + esc(f.second).replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                QStringLiteral("</td></tr>");
    body += QStringLiteral("</table>");
    return page(title, body);
}

bool writePDF(const QString& html, const QString& path) {
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly)) return false;
    probe.close();
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QTextDocument doc;
    doc.setHtml(html);
    doc.print(&writer);
    return QFile(path).size() > 0;
}

}  // namespace PDFOut
