// A list printout saved as PDF, on the 100,000-record book: the daily logs of every project, 1,000
// and 10,000 of them, in eight columns (project, date, weather, temperature, crew, delays,
// equipment and safety notes; the project's name and the delays run over several lines in many
// rows), by the save road a user
// takes (the page built from the records, turned into rich text, paginated with rows kept whole,
// written through a temporary file). Its floor, measured in the same run: the same HTML given to
// one plain rich-text document, laid out once at the writer's resolution and drawn page by page
// into a PDF, with no row keeping, no colour pass and no page furniture.
// Run a Release build: bench_print_bench [folder to keep the PDFs in] [rows]
#include "book.h"
#include "kit/tnsystem.h"
#include "output/pdfout.h"
#include "output/printfonts.h"
#include "output/printreports.h"
#include "store/db.h"
#include "store/modules.h"
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QPainter>
#include <QPdfWriter>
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

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"}) {
        const QString d = tmp.path() + "/" + v;
        QDir().mkpath(d);
        qputenv(v, d.toUtf8());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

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
