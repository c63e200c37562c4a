// The exchange on a book of about 100,000 records of one company, each beside its floor:
//   qb          the six accountant's files, against writing the same bytes with plain buffered
//               writes (fopen / fwrite / fclose);
//   csv folder  the company CSV folder, against the same floor for its bytes;
//   backup      the zip of a data folder holding the book and 2,000 attached files (500 MB of PDF
//               and JPEG bytes), against `zip -r -q` of the same folder;
//   restore     unpacking that archive, against `unzip -q`.
// Run a Release build: bench_exchange_bench [records] [files]
#include "book.h"
#include "floorwrites.h"
#include "exchange/backup.h"
#include "exchange/qb.h"
#include "store/db.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

double run(const QString& program, const QStringList& args, const QString& dir) {
    QProcess p;
    p.setWorkingDirectory(dir);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    p.waitForFinished(-1);
    return ms(t);
}

void line(const char* what, double ours, double floor) {
    std::printf("%-12s %9.1f ms   floor %9.1f ms   ratio %.2f\n", what, ours, floor, ours / floor);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int files = argc > 2 ? std::atoi(argv[2]) : 2000;
    QTemporaryDir tmp;
    const QString data = tmp.filePath("Quarrow Zuz");
    QDir().mkpath(data);
    qputenv("XDG_CONFIG_HOME", tmp.filePath("config").toUtf8());

    Book::Options o;
    o.records = records;
    o.companies = 1;
    o.projectsPerCompany = 400;
    DB db(data + "/quarrow.sqlite");
    QList<Rec> book = Book::Maker(o).make();
    // Pay applications and payments, which the book does not carry.
    const QString cid = book.first().id;
    QList<Rec> extra;
    for (const Rec& p : book) {
        if (p.kind != "project") continue;
        auto add = [&](const QString& kind, const QString& parent, QMap<QString, QString> f) -> QString {
            Rec r = Rec::make(kind);
            r.company = cid;
            r.project = p.id;
            r.parent = parent;
            r.f = f;
            extra.append(r);
            return r.id;
        };
        const QString sov = add("sov_line", "", {{"scheduled", "5000000"}});
        for (int n = 1; n <= 3; ++n) {
            const QString pa = add("pay_app", "", {{"number", QString::number(n)}, {"status", "approved"},
                                                   {"periodTo", "2026-0" + QString::number(n) + "-28"}, {"retWork", "10"}});
            add("pay_line", pa, {{"sov", sov}, {"thisPeriod", "1000000"}});
            add("payment", "", {{"amount", "900000"}, {"date", "2026-04-01"}, {"direction", "In"}});
        }
    }
    db.saveAll(book + extra);
    db.setCompanyID(cid);
    std::printf("book: %lld records\n", qlonglong(db.recs().size()));

    // QuickBooks files.
    const QString qbDir = tmp.filePath("qb");
    QDir().mkpath(qbDir);
    QElapsedTimer t;
    t.start();
    const QString why = QB::exportAll(db, qbDir, std::nullopt);
    const double qb = ms(t);
    if (!why.isEmpty()) std::printf("qb failed: %s\n", qPrintable(why));
    line("qb", qb, Floor::plainWrites(Floor::readTree(qbDir), tmp.filePath("qb-floor")));

    // Company CSV folder.
    const QString csvDir = tmp.filePath("csv");
    t.restart();
    Backup::writeCompanyCSV(db, csvDir);
    const double csv = ms(t);
    line("csv folder", csv, Floor::plainWrites(Floor::readTree(csvDir), tmp.filePath("csv-floor")));

    // Attached files: half PDF, half JPEG, 250 kB of random bytes each.
    db.checkpoint();
    QByteArray chunk(250 * 1024, Qt::Uninitialized);
    for (int k = 0; k < files; ++k) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        QFile f(db.fileURL(QStringLiteral("%1-sheet.%2").arg(k).arg(k % 2 ? "pdf" : "jpg"), cid));
        f.open(QIODevice::WriteOnly);
        f.write(chunk);
    }
    const QString archive = tmp.filePath("backup.zip");
    t.restart();
    const QString bwhy = Backup::writeArchive(data, archive);
    const double backup = ms(t);
    if (!bwhy.isEmpty()) std::printf("backup failed: %s\n", qPrintable(bwhy));
    line("backup", backup, run("zip", {"-r", "-q", tmp.filePath("floor.zip"), "Quarrow Zuz"}, tmp.path()));

    const QString into = tmp.filePath("restore");
    QDir().mkpath(into);
    t.restart();
    const auto result = Backup::unpack(archive, into, "Quarrow Zuz");
    const double restore = ms(t);
    if (result != Backup::Unpack::ok) std::printf("restore refused or failed\n");
    const QString floorInto = tmp.filePath("restore-floor");
    QDir().mkpath(floorInto);
    line("restore", restore, run("unzip", {"-q", archive, "-d", floorInto}, tmp.path()));
    return 0;
}
