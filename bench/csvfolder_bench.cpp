// The company CSV folder of a one-company book, against its floor: the same bytes written with
// plain buffered writes into files of the same names (fopen / fwrite / fclose), in the same run;
// and, for reference, the same bytes written durably as the export writes them (each file flushed
// to the disk before it is put in place).
// Run a Release build: bench_csvfolder_bench [records]   (default 100,000)
#include "book.h"
#include "floorwrites.h"

#include "exchange/backup.h"
#include "store/db.h"

#include <QCoreApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir tmp;
    qputenv("XDG_CONFIG_HOME", tmp.filePath("config").toUtf8());

    Book::Options o;
    o.records = records;
    o.companies = 1;
    o.projectsPerCompany = std::max(1, records / 328);
    DB db(tmp.filePath("quarrow.sqlite"));
    const QList<Rec> book = Book::make(o);
    db.saveAll(book);
    db.setCompanyID(book.first().id);
    std::printf("book: %lld records of one company\n", qlonglong(db.recs().size()));

    const QString folder = tmp.filePath("csv");
    QElapsedTimer t;
    t.start();
    const QStringList failures = Backup::writeCompanyCSV(db, folder);
    const double ours = double(t.nsecsElapsed()) / 1e6;
    if (!failures.isEmpty()) std::printf("export failed: %s\n", qPrintable(failures.join(u'\n')));
    const auto files = Floor::readTree(folder);
    const double floor = Floor::plainWrites(files, tmp.filePath("floor"));
    const double durable = Floor::durableWrites(files, tmp.filePath("durable"));
    std::printf("csv folder %9.1f ms   floor %9.1f ms   ratio %.2f   (durable writes %.1f ms, ratio %.2f)\n", ours,
                floor, ours / floor, durable, ours / durable);
    return failures.isEmpty() ? 0 : 1;
}
