// A long table's rows made into rich text without the HTML reader give the document the reader
// makes of the whole page: the same paragraphs, texts and formats, cell for cell (but for how text
// typed into a cell holding text would look), and the same printed pages, whatever the cells hold (blanks the reader folds, line breaks, marks, entities,
// empty cells, figures that keep their line) and however the rows are written.
#include "output_fixture.h"
#include "output/doctemplates.h"
#include "output/pagedprintview.h"
#include "output/pdfout.h"
#include "output/printrows.h"
#include <QDebug>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

namespace {

// Everything the document holds that the layout or the drawing reads, one line per part. Objects
// (tables, frames) are named by the order they are met in, not by their number in the document. A
// paragraph's own character format (for a cell's first paragraph, the cell's format) tells how
// text typed into it would look: it shows only while the paragraph is empty, so how text would
// look is left out for a paragraph that holds text.
QStringList dump(const QTextDocument& doc) {
    QHash<int, int> objects;
    const auto str = [&objects](const QTextFormat& f, bool holdsText = false) {
        QString s;
        QDebug d(&s);
        d << f.type();
        const QMap<int, QVariant> props = f.properties();
        for (auto it = props.cbegin(); it != props.cend(); ++it) {
            const int key = it.key();
            if (holdsText && (key == QTextFormat::ForegroundBrush ||
                              (key >= QTextFormat::FirstFontProperty && key <= QTextFormat::LastFontProperty)))
                continue;
            if (key == QTextFormat::ObjectIndex)
                d << "object" << *objects.insert(it.value().toInt(), objects.value(it.value().toInt(), int(objects.size())));
            else
                d << key << it.value();
        }
        return s;
    };
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        out << QStringLiteral("block %1 [%2] %3 %4")
                   .arg(b.position())
                   .arg(b.text(), str(b.blockFormat()), str(b.charFormat(), !b.text().isEmpty()));
        for (auto it = b.begin(); !it.atEnd(); ++it)
            out << QStringLiteral("  run [%1] %2").arg(it.fragment().text(), str(it.fragment().charFormat()));
    }
    std::function<void(QTextFrame*)> frames = [&](QTextFrame* f) {
        out << QStringLiteral("frame %1-%2 %3").arg(f->firstPosition()).arg(f->lastPosition()).arg(str(f->frameFormat()));
        if (auto* t = qobject_cast<QTextTable*>(f))
            for (int r = 0; r < t->rows(); ++r)
                for (int c = 0; c < t->columns(); ++c) {
                    const QTextTableCell cell = t->cellAt(r, c);
                    const bool holdsText = !doc.findBlock(cell.firstPosition()).text().isEmpty();
                    out << QStringLiteral("cell %1,%2 %3-%4 %5")
                               .arg(r).arg(c).arg(cell.firstPosition()).arg(cell.lastPosition()).arg(str(cell.format(), holdsText));
                }
        for (QTextFrame* child : f->childFrames()) frames(child);
    };
    frames(doc.rootFrame());
    return out;
}

// The first line where the two dumps differ, readable; empty when they are the same.
std::string difference(const QTextDocument& made, const QTextDocument& read) {
    const QStringList a = dump(made), b = dump(read);
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return QStringLiteral("line %1\nmade: %2\nread: %3").arg(i).arg(a.value(i), b.value(i)).toStdString();
    return {};
}

struct Page {
    QString before, after;
    QStringList rows;
    QString html() const { return before + rows.join(QString()) + after; }
};

// A list page as the list printout writes it: header, the table cut into its rows, the count.
Page listPage(const QList<QStringList>& cells, std::optional<double> pt = std::nullopt) {
    const QString table = PDFOut::table({"Project", "Date", "Notes", "Amount"}, cells, {3}, pt);
    const qsizetype first = table.indexOf(QStringLiteral("</tr>")) + 5;
    Page p;
    p.before = PDFOut::header("Daily Logs Log") + table.left(first);
    const QString body = table.mid(first, table.size() - first - 8);
    for (const QString& r : body.split(QStringLiteral("</tr>"), Qt::SkipEmptyParts)) p.rows << r + QStringLiteral("</tr>");
    p.after = QStringLiteral("</table><p style='font-size:9pt'>%1 records</p>").arg(cells.size()) + PDFOut::credit();
    return p;
}

// `n` rows of plain texts, with `odd` put into column `column` of every eleventh row (and the
// last, with `last`).
QList<QStringList> rowsWith(int n, const QString& odd = {}, int column = 2, bool last = true) {
    QList<QStringList> cells;
    for (int i = 0; i < n; ++i) {
        // A figure keeps its line: every third row begins with a cell of the other look.
        cells.append({i % 3 == 1 ? QString::number(1000 + i) : QStringLiteral("Project %1 & Sons <North>").arg(i % 5),
                      QStringLiteral("2026-03-%1").arg(1 + i % 28),
                      QStringLiteral("pour \"slab\" level %1, rebar").arg(i),
                      i % 4 ? QStringLiteral("$1,%1.00").arg(100 + i) : QStringLiteral("n/a")});
        if (!odd.isNull() && (i % 11 == 3 || (last && i == n - 1))) cells.last()[column] = odd;
    }
    return cells;
}

QImage pageImage(PagedPrintView& view, int index) {
    QImage img(612, 792, QImage::Format_RGB32);
    QPainter p(&img);
    view.drawPage(p, index);
    return img;
}

TEST(PrintRows, SameDocumentAsTheReaderWhateverTheCellsHold) {
    OutFixture::freshCompany({{"name", "Hale & <Sons> \"Builders\""}});
    const QList<QPair<const char*, QString>> cases = {
        {"plain texts", QString()},
        {"folded blanks", QStringLiteral("  two  spaces\tand a tab ")},
        {"line breaks", QStringLiteral("first line\nsecond\r\nthird\u2029fourth\u2028fifth")},
        {"no-break space and soft hyphen", QStringLiteral("12\u00a0ft con\u00adcrete\u200bjoint")},
        {"frame marks and objects", QStringLiteral("a\ufdd0b\ufdd1c\ufffcd")},
        {"controls", QStringLiteral("bell\x07 and \x7f delete")},
        {"entity-looking text", QStringLiteral("&amp; &lt;b&gt; &nbsp; &#169;")},
        {"empty", QStringLiteral("")},
        {"blanks only", QStringLiteral("   ")},
        {"emoji and a lone surrogate", QStringLiteral("crane \U0001F3D7 ") + QChar(0xd800)},
        {"a figure", QStringLiteral("-$12,345.67")},
    };
    for (const auto& [what, odd] : cases)
        for (int column : {0, 2, 3})
            for (bool last : {true, false}) {
                const Page page = listPage(rowsWith(60, odd, column, last));
                const auto read = DocTemplates::richText(page.html());
                const auto made = PrintRows::richText(page.before, page.rows, page.after);
                EXPECT_EQ(difference(*made, *read), "") << what << " in column " << column << (last ? " and the last row" : "");
            }
    // Cells at a size of their own, cells of a colour and an alignment of their own (which a cell
    // holding text shows), and a short list that the reader reads whole.
    Page coloured = listPage(rowsWith(40));
    for (QString& row : coloured.rows)
        row.replace("<td align=left>", "<td align=left style='background:#ffeeaa;vertical-align:middle'>");
    for (const Page& page : {listPage(rowsWith(40), 7.5), coloured, listPage(rowsWith(3))}) {
        EXPECT_EQ(difference(*PrintRows::richText(page.before, page.rows, page.after), *DocTemplates::richText(page.html())),
                  "");
    }
}

TEST(PrintRows, RowsWrittenOtherwiseAreReadWhole) {
    OutFixture::freshCompany();
    const Page good = listPage(rowsWith(40));
    struct Case {
        const char* what;
        int row;
        QString replacement;
    };
    const QList<Case> cases = {
        {"a cell with mark-up", 5, "<tr><td align=left>a <b>bold</b> word</td><td>x</td><td>y</td><td>z</td></tr>"},
        {"a quoted '>' in the tag", 5, "<tr><td title='a>b'>x</td><td>x</td><td>y</td><td>z</td></tr>"},
        {"one cell more", 5, "<tr><td>a</td><td>b</td><td>c</td><td>d</td><td>e</td></tr>"},
        {"a spanning cell", 5, "<tr><td colspan=2>a</td><td>c</td><td>d</td></tr>"},
        {"an unknown entity", 5, "<tr><td>a&copy;</td><td>b</td><td>c</td><td>d</td></tr>"},
        {"two rows in one", 5, "<tr><td>a</td><td>b</td><td>c</td><td>d</td></tr><tr><td>a</td><td>b</td><td>c</td><td>d</td></tr>"},
        {"the first row", 0, "<tr><th>a</th><th>b</th><th>c</th><th>d</th></tr>"},
    };
    for (const Case& c : cases) {
        Page page = good;
        page.rows[c.row] = c.replacement;
        EXPECT_EQ(difference(*PrintRows::richText(page.before, page.rows, page.after), *DocTemplates::richText(page.html())), "")
            << c.what;
    }
    // Rows that the table does not close: the rows follow another table's.
    Page open = good;
    open.after = QStringLiteral("<tr><td>late</td><td>b</td><td>c</td><td>d</td></tr></table>");
    EXPECT_EQ(difference(*PrintRows::richText(open.before, open.rows, open.after), *DocTemplates::richText(open.html())), "");
}

TEST(PrintRows, PrintedPagesAreTheReadersPixelForPixel) {
    OutFixture::freshCompany();
    const Page page = listPage(rowsWith(120, QStringLiteral("long  note\nwith a break and many words to wrap over lines")));
    PagedPrintView viaReader(PrintSource::fromHtml(page.html()), "Daily Logs", QStringLiteral("footer"));
    std::shared_ptr<QTextDocument> made = PrintRows::richText(page.before, page.rows, page.after + PDFOut::credit());
    PagedPrintView direct(PrintSource::fromDocument(made), "Daily Logs", QStringLiteral("footer"), PagedPrintView::Adopt);
    ASSERT_EQ(direct.pageCount(), viaReader.pageCount());
    ASSERT_GT(direct.pageCount(), 2);
    EXPECT_EQ(direct.pageTops(), viaReader.pageTops());
    for (int i = 0; i < direct.pageCount(); ++i) {EXPECT_TRUE(pageImage(direct, i) == pageImage(viaReader, i)) << "page " << i + 1;}
}

}  // namespace
