// A list printout saved as PDF, on the 100,000-record book: the daily logs of every project, 1,000
// and 10,000 of them, in eight columns (project, date, weather, temperature, crew, delays,
// equipment and safety notes; the project's name and the delays run over several lines in many
// rows), by the save road a user
// takes (the page built from the records, turned into rich text, paginated with rows kept whole,
// written through a temporary file). Its floor, measured in the same run: the same HTML given to
// one plain rich-text document, laid out once at the writer's resolution and drawn page by page
// into a PDF, with no row keeping, no colour pass and no page furniture.
// Run a Release build: bench_print_bench [folder to keep the PDFs in] [rows]
//
// bench_print_bench --preview RECORDS [RUNS]: File > Print of the Daily Logs of all projects on a
// book of one company (RECORDS records, one project per 328), from the job's start until the
// preview window is shown with the pages in its view drawn, against its floor: one layout of the same rich
// text at the same page size (the text made beforehand, outside the clock; for a list past the
// page cap, the rows the road makes of it). RUNS paired runs (3 unless given), medians printed,
// with the peak memory of the process after the first road (before any floor).
#include "benchenv.h"
#include "book.h"
#include "kit/tnsystem.h"
#include "output/pagedprintview.h"
#include "output/pdfout.h"
#include "output/printengine.h"
#include "output/printfonts.h"
#include "output/printpreview.h"
#include "output/previewpages.h"
#include "output/printreports.h"
#include "output/printsetup.h"
#include "records/listlogic.h"
#include "output/doctemplates.h"
#include "store/db.h"
#include "store/modules.h"
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <sys/resource.h>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

template <class F>
double bestMs(int runs, F f) {
    double best = 1e99;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        f();
        best = std::min(best, double(clock.nsecsElapsed()) / 1e6);
    }
    return best;
}

// The bare road: one document from the same HTML, laid out once at the same resolution, one
// clipped draw per page straight into the file. Its tables keep their borders apart (border-collapse
// costs the text layout about three times as much, which the save road avoids as well).
int floorPdf(QString html, const QString& path) {
    html.replace(QStringLiteral(" style='border-collapse:collapse'"), QString());
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    const qreal U = PrintFonts::unitsPerPoint;
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(PrintFonts::layoutDevice());
    doc.setHtml(html);
    doc.setDocumentMargin(0);
    const qreal bodyH = (792 - 94) * U;
    doc.setPageSize(QSizeF((612 - 84) * U, 2001 * bodyH));
    const int pages = std::min(2000, int(std::ceil(doc.documentLayout()->documentSize().height() / bodyH)));
    QPainter p(&writer);
    const qreal scale = writer.resolution() / 72.0 / U;
    for (int i = 0; i < pages; ++i) {
        if (i) writer.newPage();
        p.save();
        p.scale(scale, scale);
        p.translate(42 * U, 40 * U - i * bodyH);
        const QRectF clip(0, i * bodyH, (612 - 84) * U, bodyH);
        p.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = clip;
        doc.documentLayout()->draw(&p, ctx);
        p.restore();
    }
    p.end();
    return pages;
}

// The page count pdfinfo reads from the file.
int pdfPages(const QString& path) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(60000);
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    const qsizetype at = out.indexOf(QStringLiteral("Pages:"));
    return at < 0 ? 0 : out.mid(at + 6).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// File > Print of the Daily Logs list of all projects, paired with one layout of its text.
int previewBench(int records, int runs) {
    DB& db = DB::shared();
    Book::Options o;
    o.records = records;
    o.companies = 1;
    o.projectsPerCompany = std::max(1, records / 328);
    const QList<Rec> book = Book::make(o);
    db.saveAll(book);
    db.setCompanyID(book.first().id);
    const ModuleDef m = *Modules::get(QStringLiteral("dailylogs"));
    const auto scope = RecordList::scope(m, QString());
    const qsizetype rowCount = RecordList::rows(m, scope, QString()).size();
    std::printf("Book: %lld records, %d projects, %lld daily logs\n", qlonglong(book.size()), o.projectsPerCompany,
                qlonglong(rowCount));

    // The job as the list screen registers it: its rows copied, the page built when it runs.
    const PrintJob job{QStringLiteral("Daily Logs"), [&]() -> std::optional<PrintSource> {
                           QList<Rec> shown;
                           for (const Rec* r : RecordList::rows(m, scope, QString())) shown.append(*r);
                           return PrintReports::listSource(m, shown, scope);
                       }};
    const QSizeF page = PrintSetup::pagePoints(PrintSetup::info(std::nullopt));

    // The text the road lays out: every row, or the rows it makes of a list past the page cap
    // (counted once, untimed, through the print runner's test hook).
    qsizetype made = rowCount;
    int pages = 0;
    PrintEngine::setPresenter([&](PagedPrintView& view, QPrinter&) {
        pages = view.pageCount();
        if (view.truncated()) {
            // Rows made: the blocks of the list's date column are one per row.
            made = 0;
            for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next())
                if (QTextCursor(b).currentTable() && QTextCursor(b).currentTable()->rows() > 100 &&
                    QTextCursor(b).currentTable()->cellAt(b.position()).column() == 0)
                    ++made;
            --made;  // the header row
        }
    });
    PrintEngine::run(job);
    PrintEngine::setPresenter({});

    std::vector<double> ms, floorMs;
    double roadPeak = 0;
    int drawn = 0;  // pages the preview drew to show itself
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        PrintEngine::run(job);
        PrintPreview* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<PrintPreview*>(w); d && d->isVisible()) shown = d;
        // Shown means painted: the pages in view are drawn now.
        if (shown) shown->grab();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!shown) {
            std::printf("no preview was shown\n");
            return 1;
        }
        drawn = shown->pages()->drawnCount();
        delete shown;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (run == 0) {
            rusage use{};
            getrusage(RUSAGE_SELF, &use);
            roadPeak = use.ru_maxrss / 1024.0;
        }

        // The floor: the same text as rich text, its tables' borders apart as the view keeps
        // them, laid out once at the page's text width.
        const PrintSource source = *job.make();
        QString html = PrintSource::fromRows(source.html, source.rows.mid(0, made), source.after).page() + PDFOut::credit();
        html.replace(QStringLiteral(" style='border-collapse:collapse'"), QString());
        // A document that has never been laid out, as the print road's is: a document laid out
        // once before keeps its shaped text and lays out again for much less.
        const auto doc = DocTemplates::richText(html);
        doc->documentLayout()->setPaintDevice(PrintFonts::layoutDevice());
        doc->setDocumentMargin(0);
        doc->setUseDesignMetrics(true);
        const qreal U = PrintFonts::unitsPerPoint;
        const qreal body = (page.height() - 94) * U;
        clock.restart();
        doc->setPageSize(QSizeF((page.width() - 84) * U, std::min<qreal>(2001 * body, 3.0e7)));
        doc->documentLayout()->documentSize();
        floorMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        std::printf("run %d: %.0f ms, floor %.0f ms\n", run + 1, ms.back(), floorMs.back());
        std::fflush(stdout);
    }
    // The ratio of the medians, and the median of each run's ratio to its own floor (steadier on a
    // machine whose load moves between runs).
    std::vector<double> paired;
    for (size_t i = 0; i < ms.size(); ++i) paired.push_back(ms[i] / floorMs[i]);
    std::printf("\n%-28s %8s %8s %6s %10s %10s %7s %7s %13s\n", "rows", "made", "pages", "drawn", "ms", "floor ms", "ratio",
                "paired", "road peak MB");
    std::printf("%-28s %8lld %8d %6d %10.0f %10.0f %7.2f %7.2f %13.0f\n",
                qPrintable(QStringLiteral("%1 daily logs, preview").arg(rowCount)), qlonglong(made), pages, drawn, median(ms),
                median(floorMs), median(ms) / median(floorMs), median(paired), roadPeak);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    BenchEnv::privateFolders(tmp);
    QApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--preview")
        return previewBench(std::atoi(argv[2]), argc > 3 ? std::max(1, std::atoi(argv[3])) : 3);

    DB& db = DB::shared();
    const QList<Rec> book = Book::make({});
    db.saveAll(book);
    QList<Rec> logs;
    for (const Rec& r : book)
        if (r.kind == QLatin1String("daily_log")) logs.append(r);
    db.setCompanyID(book.first().id);  // the book begins with its first company
    std::printf("Book: %lld records, %lld daily logs\n\n", qlonglong(book.size()), qlonglong(logs.size()));

    ModuleDef m = *Modules::get(QStringLiteral("dailylogs"));
    m.columns = {"date", "weather", "temp", "crew", "delays", "equipment", "safety"};  // and the project first

    TnSystem::ScopedAnswers answers;
    QString target;
    answers->saveFile = [&](const QString&, const QString&, const QString&) { return target; };

    std::printf("%-34s %6s %6s %10s %10s %7s\n", "rows", "pages", "floor", "ms", "floor ms", "ratio");
    double thousand = 0;
    const QString keep = argc > 1 ? QString::fromLocal8Bit(argv[1]) : tmp.path();
    QList<int> sizes = {1000, 10000};
    if (argc > 2) sizes = {std::max(1, std::atoi(argv[2]))};
    for (const int n : sizes) {
        const QList<Rec> rows = logs.mid(0, std::min<qsizetype>(n, logs.size()));
        target = keep + QStringLiteral("/List %1.pdf").arg(n);
        const QString floorPath = keep + QStringLiteral("/Floor %1.pdf").arg(n);
        const int runs = n <= 1000 ? 3 : 1;
        const double ms = bestMs(runs, [&] {
            PDFOut::saveHTML(PrintReports::listHTML(m, rows, std::nullopt), QStringLiteral("Daily Logs"));
        });
        const QString html = PrintReports::listHTML(m, rows, std::nullopt) + PDFOut::credit();
        int floorPages = 0;
        const double floorMs = bestMs(runs, [&] { floorPages = floorPdf(html, floorPath); });
        std::printf("%-34s %6d %6d %10.0f %10.0f %7.2f\n", qPrintable(QStringLiteral("%1 daily logs to PDF").arg(rows.size())),
                    pdfPages(target), floorPages, ms, floorMs, ms / floorMs);
        if (n == 1000) thousand = ms;
        else if (thousand > 0) std::printf("\n10,000 rows take %.1f times the 1,000-row time\n", ms / thousand);
    }
    return 0;
}
