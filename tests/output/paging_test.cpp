// Where pages break: a list printout whose rows run over several lines, cut into pages with rows
// kept whole, in both orientations, comes out page for page as the expected text (page count, page
// texts, running title and footers), whether the page is laid out here or made off the main thread
// from its rows. A list longer than the page cap is made of the rows the cap prints, no more.
// Set QR_UPDATE_GOLDEN=1 to write the expected files anew.
#include "output_fixture.h"
#include "kit/tnprogress.h"
#include "output/pagedprintview.h"
#include "output/pdfout.h"
#include "output/printmaking.h"
#include "output/printfonts.h"
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A daily-log list of 140 rows whose texts run from one word to several lines, the same every run.
struct ListFixture {
    QString before, after;
    QStringList rows;
    ListFixture() {
        const QStringList words = {"concrete", "footing", "rebar", "formwork", "north", "wall", "slab", "pour",
                                   "inspection", "framing", "drywall", "level", "east", "wing", "conduit",
                                   "rough-in", "plumbing", "trench", "backfill", "compaction", "steel", "beam"};
        quint32 seed = 7;
        const auto next = [&](int n) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 16) % quint32(n));
        };
        const auto text = [&](int most) {
            QStringList t;
            for (int i = next(most) + 1; i > 0; --i) t << words[next(int(words.size()))];
            return t.join(' ');
        };
        QList<QStringList> cells;
        for (int i = 0; i < 140; ++i)
            cells.append({QStringLiteral("Project %1 ").arg(i % 9) + text(6), QStringLiteral("2026-03-%1").arg(1 + i % 28),
                          text(2), QString::number(40 + i % 50), text(30), text(12)});
        const QString table = PDFOut::table({"Project", "Date", "Weather", "Temp", "Delays", "Safety"}, cells, {3});
        // The rows as the table writes them, one "<tr>" each, with what comes before and after.
        const qsizetype first = table.indexOf(QStringLiteral("</tr>")) + 5;
        before = QStringLiteral("<h1>Daily Logs</h1><p>Printed for the paging test</p>") + table.left(first);
        const QString body = table.mid(first, table.size() - first - 8);
        for (const QString& r : body.split(QStringLiteral("</tr>"), Qt::SkipEmptyParts)) rows << r + QStringLiteral("</tr>");
        after = QStringLiteral("</table><p style='font-size:9pt'>140 records</p>");
    }
    QString html() const { return before + rows.join(QString()) + after; }
};

QString golden(const QString& name) { return QStringLiteral(OUTPUT_GOLDEN_DIR "/") + name; }

// The text of each page of the PDF, pages separated by form feeds.
QString pagesOf(PagedPrintView& view, bool landscape) {
    const QString pdf = OutFixture::tempDir() + "/Paging.pdf";
    QString why;
    if (!view.writePDF(pdf, &why, landscape)) return "not written: " + why;
    return OutFixture::run("pdftotext", {pdf, "-"});
}

void expectGolden(const QString& got, const QString& name) {
    QFile f(golden(name));
    if (qEnvironmentVariableIsSet("QR_UPDATE_GOLDEN")) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(got.toUtf8());
        return;
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    const QString want = QString::fromUtf8(f.readAll());
    EXPECT_EQ(got.count('\f'), want.count('\f')) << name.toStdString();
    const QStringList g = got.split('\f'), w = want.split('\f');
    for (qsizetype i = 0; i < std::min(g.size(), w.size()); ++i)
        EXPECT_EQ(g[i].toStdString(), w[i].toStdString()) << name.toStdString() << " page " << i + 1;
}

TEST(Paging, ListPagesBreakAsExpectedInBothOrientations) {
    OutFixture::app();
    const ListFixture list;
    struct Case {
        bool landscape;
        const char* golden;
    } cases[] = {{false, "list-portrait.txt"}, {true, "list-landscape.txt"}};
    for (const Case& c : cases) {
        const QSizeF page = c.landscape ? QSizeF(792, 612) : QSizeF(612, 792);
        PagedPrintView here(PrintSource::fromHtml(list.html()), "Daily Logs", PagedPrintView::savedFooter(),
                            PagedPrintView::Copy, page);
        expectGolden(pagesOf(here, c.landscape), c.golden);
        TnProgress progress(nullptr, "Paging");
        const auto made = PrintMaking::view(PrintSource::fromRows(list.before, list.rows, list.after), "Daily Logs",
                                            PagedPrintView::savedFooter(), page, progress);
        ASSERT_TRUE(made);
        expectGolden(pagesOf(*made, c.landscape), c.golden);
    }
}

TEST(Paging, RowsPastThePageCapAreNeverLaidOut) {
    OutFixture::app();
    // Rows of about a quarter of a page: 20,000 of them would need some 5,000 pages.
    QStringList rows;
    for (int i = 0; i < 20000; ++i)
        rows << QStringLiteral("<tr><td style='padding-top:200px'>Row %1</td><td>x</td></tr>").arg(i);
    const QString before = "<table width='100%' border=1 cellspacing=0 cellpadding=4>";
    const QString after = "</table><p>20000 records</p>";
    TnProgress progress(nullptr, "Long list");
    const auto view = PrintMaking::view(PrintSource::fromRows(before, rows, after), "Long list", std::nullopt,
                                         QSizeF(612, 792), progress);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->pageCount(), PagedPrintView::maxPages);
    EXPECT_TRUE(view->truncated());
    // Rows made into rich text, and those of them that begin on a printed page.
    const QTextDocument& doc = *view->document();
    const qreal printedEnd = view->pageTops().last() * PrintFonts::unitsPerPoint;
    int made = 0, printed = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (!b.text().startsWith("Row ")) continue;
        ++made;
        if (doc.documentLayout()->blockBoundingRect(b).top() < printedEnd) ++printed;
    }
    // The cap's pages are full, and no more rows were made than they hold and a little over.
    EXPECT_GT(printed, 7900);
    EXPECT_LE(made, printed * 1.1);
    EXPECT_FALSE(doc.toPlainText().contains("Row 19999"));
}

}  // namespace
