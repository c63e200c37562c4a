#include "output/pdfout.h"
#include "kit/tnabout.h"
#include "kit/tnprogress.h"
#include "kit/tnsystem.h"
#include "kit/tnwidgets.h"
#include "output/doctemplates.h"
#include "output/docx.h"
#include "output/pagedprintview.h"
#include "output/printlogo.h"
#include "output/printmaking.h"
#include "output/printreports.h"
#include "store/db.h"
#include <QFileInfo>
#include <QApplication>
#include <QTextDocument>
#include <charconv>

namespace PDFOut {

namespace {
// Appends the text with "&", "<" and ">" as their entities; a text without them goes in whole.
void appendEscaped(QString& out, QStringView text) {
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'&' && c != u'<' && c != u'>') continue;
        out += text.mid(from, i - from);
        out += c == u'&' ? QLatin1String("&amp;") : c == u'<' ? QLatin1String("&lt;") : QLatin1String("&gt;");
        from = i + 1;
    }
    out += text.mid(from);
}
}  // namespace

QString esc(const QString& text) {
    // One pass gives the same text as the three replacements in turn: an entity written for one
    // character is never looked at again.
    QString out;
    out.reserve(text.size() + 8);
    appendEscaped(out, text);
    return out;
}

namespace {
// A phone number is one word on the page: its spaces do not break a line.
QString unbroken(QString text) { return text.replace(QLatin1Char(' '), QChar::Nbsp); }
}  // namespace

QString header(const QString& title, const std::optional<Rec>& project) {
    const std::optional<Rec> company = DB::shared().company();
    const auto field = [](const std::optional<Rec>& r, const char* key) {
        return r ? r->s(QLatin1String(key)) : QString();
    };
    QString h = QStringLiteral("<table width='100%'><tr>");
    if (PrintLogo::image(company)) h += PrintLogo::cell();
    h += QStringLiteral("<td><b style='font-size:15pt'>") + esc(field(company, "name")) +
         QStringLiteral("</b><br><span style='font-size:9pt;color:#555'>") + esc(field(company, "address")) +
         QLatin1Char(' ') + unbroken(esc(field(company, "phone"))) +
         QStringLiteral("</span></td><td align=right><b style='font-size:17pt'>") + esc(title) +
         QStringLiteral("</b><br><span style='font-size:9pt'>");
    if (project) h += esc(project->s(QStringLiteral("number")) + QLatin1Char(' ') + project->s(QStringLiteral("name")));
    h += QStringLiteral("<br>") + esc(field(project, "address")) + QStringLiteral("</span></td></tr></table><hr>");
    return h;
}

namespace {
// The shortest decimal text that reads back as the same double, with at least one fraction digit.
QString pointSize(double pt) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, pt);
    QString s = QString::fromLatin1(buf, res.ptr - buf);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1Char('n')))
        s += QLatin1String(".0");
    return s;
}
}  // namespace

bool isFigure(const QString& text) {
    // Money as the system writes it ("-$1,234.56"), a percent ("23.5%") or a plain number.
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && text[i] == u'-') ++i;
    if (i < n && text[i] == u'$') ++i;
    const qsizetype digitsFrom = i;
    while (i < n && (text[i].isDigit() || (text[i] == u',' && i > digitsFrom))) ++i;
    if (i == digitsFrom || !text[i - 1].isDigit()) return false;
    if (i < n && text[i] == u'.') {
        const qsizetype fraction = ++i;
        while (i < n && text[i].isDigit()) ++i;
        if (i == fraction) return false;
    }
    if (i < n && text[i] == u'%') ++i;
    return i == n;
}

QString table(const QStringList& headers, const QList<QStringList>& rows, const QSet<int>& right,
              std::optional<double> pt) {
    const QString size = pt ? QStringLiteral("font-size:") + pointSize(*pt) + QStringLiteral("pt") : QString();
    const QString style = pt ? QStringLiteral(" style='") + size + QLatin1Char('\'') : QString();
    // A figure cell keeps its text on one line: a narrow column would otherwise split an amount
    // anywhere ("$1,028,314." above "00"), since no word boundary lies inside it.
    const QString figureStyle = QStringLiteral(" style='white-space:nowrap") + (pt ? QLatin1Char(';') + size : QString()) +
                                QLatin1Char('\'');
    // Each column's opening tags, for a figure and for any other text.
    const auto opening = [&](const char* tag, int column, bool figure) {
        return QLatin1Char('<') + QLatin1String(tag) + QStringLiteral(" align=") +
               (right.contains(column) ? QStringLiteral("right") : QStringLiteral("left")) + (figure ? figureStyle : style) +
               QLatin1Char('>');
    };
    qsizetype widest = headers.size();
    for (const QStringList& row : rows) widest = std::max(widest, row.size());
    QStringList cellOpen, figureOpen;
    for (int j = 0; j < widest; ++j) {
        cellOpen << opening("td", j, false);
        figureOpen << opening("td", j, true);
    }
    QString t;
    t.reserve(256 + rows.size() * 64 * (headers.size() + 1));
    t += QStringLiteral("<table width='100%' border=1 cellspacing=0 cellpadding=") + QLatin1Char(pt ? '2' : '4') +
         QStringLiteral(" style='border-collapse:collapse'><tr style='background:#e8e8ee'>");
    for (int i = 0; i < headers.size(); ++i) {
        t += opening("th", i, isFigure(headers[i]));
        appendEscaped(t, headers[i]);
        t += QLatin1String("</th>");
    }
    t += QLatin1String("</tr>");
    for (const QStringList& row : rows) {
        t += QLatin1String("<tr>");
        for (int j = 0; j < row.size(); ++j) {
            t += isFigure(row[j]) ? figureOpen[j] : cellOpen[j];
            appendEscaped(t, row[j]);
            t += QLatin1String("</td>");
        }
        t += QLatin1String("</tr>");
    }
    t += QLatin1String("</table>");
    return t;
}

QString credit() {
    return QStringLiteral("<p style='font-size:8pt;color:#666'>Prepared with KOVA Quarrow Zuz \u00B7 ") +
           esc(KOVACredit::website()) + QStringLiteral("</p>");
}

QString fileBase(const QString& name) {
    // 80 characters of up to three bytes each, "…" and an extension stay within 255 bytes.
    QString base = name.isEmpty() ? QStringLiteral("Document") : tnOneLine(name, 80);
    return base.replace(QLatin1Char('/'), QLatin1Char('-'));
}

QString ask(const QString& name, const QString& ext) {
    const QString base = fileBase(name);
    const QString filter = ext == QLatin1String("pdf")
                               ? QStringLiteral("PDF (*.pdf)")
                               : ext.toUpper() + QStringLiteral(" (*.") + ext + QLatin1Char(')');
    return TnSystem::saveFile(nullptr, QStringLiteral("Save"), base + QLatin1Char('.') + ext, filter);
}

namespace {
// Makes and writes the pages of a source into the file under one progress window; false with the
// reason when nothing was written (a cancel leaves no file behind, and says so in `cancelled`).
// A rich-text source's document is handed over.
bool writeSource(const PrintSource& source, const QString& path, bool landscape, QString* error, bool* cancelled) {
    TnProgress progress(QApplication::activeWindow(),
                        QStringLiteral("Saving \u201C") + QFileInfo(path).fileName() + QStringLiteral("\u201D"));
    const QSizeF letter = landscape ? QSizeF(792, 612) : QSizeF(612, 792);
    const auto view = PrintMaking::view(source, QFileInfo(path).completeBaseName(), PagedPrintView::savedFooter(), letter,
                                         progress, true);
    const bool written = view && view->writePDF(path, error, landscape, &progress);
    if (cancelled) *cancelled = progress.cancelled();
    if (!written && progress.cancelled() && error) *error = QStringLiteral("cancelled");
    return written;
}
}  // namespace

bool write(const QTextDocument& text, const QString& path, QString* error) {
    return writeSource(PrintSource::fromDocument(std::shared_ptr<QTextDocument>(text.clone())), path, false, error, nullptr);
}

namespace {
void report(const QString& path, const QString& why) {
    TnAlert::show(QStringLiteral("Couldn't save the PDF"),
                  QStringLiteral("\u201C") + QFileInfo(path).fileName() + QStringLiteral("\u201D could not be written: ") + why);
}

// Writes the pages; the progress window is gone before anything is said or opened, and a cancel
// says nothing.
void saveSource(const PrintSource& source, const QString& path, bool landscape = false) {
    QString why;
    bool cancelled = false;
    if (writeSource(source, path, landscape, &why, &cancelled)) {
        if (!why.isEmpty()) TnAlert::show(QStringLiteral("PDF saved"), why);  // in place, but not confirmed
        TnSystem::openOrTell(path, QStringLiteral("PDF saved"));
    } else if (!cancelled) {
        report(path, why);
    }
}
}  // namespace

void save(const QTextDocument& text, const QString& name) {
    const QString path = ask(name, QStringLiteral("pdf"));
    if (path.isEmpty()) return;
    saveSource(PrintSource::fromDocument(std::shared_ptr<QTextDocument>(text.clone())), path);
}

void saveWord(const QTextDocument& text, const QString& name) {
    const QString path = ask(name, QStringLiteral("docx"));
    if (path.isEmpty()) return;
    QString why;
    bool written = false;
    {
        TnProgress progress(QApplication::activeWindow(),
                            QStringLiteral("Saving \u201C") + QFileInfo(path).fileName() + QStringLiteral("\u201D"));
        written = Docx::write(text, path, &why, &progress);
        if (progress.cancelled()) return;
    }
    if (!written)
        TnAlert::show(QStringLiteral("Couldn't save the Word document"),
                      QStringLiteral("\u201C") + QFileInfo(path).fileName() + QStringLiteral("\u201D could not be written: ") + why);
    else if (!why.isEmpty())
        TnAlert::show(QStringLiteral("Word document saved"), why);  // in place, but not confirmed
}

void saveHTML(const QString& html, const QString& name, bool landscape) {
    const QString path = ask(name, QStringLiteral("pdf"));
    if (path.isEmpty()) return;
    saveSource(PrintSource::fromHtml(html), path, landscape);
}

}  // namespace PDFOut
