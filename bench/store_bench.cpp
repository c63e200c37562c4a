// The record store on a book of 100,000 records, side by side with what SQLite and Qt's JSON
// reader do on their own:
//   open        a fresh store on the file until every record is loaded and indexed,
//               against a bare "SELECT json FROM recs" scan parsing each row with QJsonDocument;
//   save        one record (encode, index, one INSERT OR REPLACE, default synchronous FULL),
//               against a bare prepared INSERT OR REPLACE of the same JSON on the same file;
//   list        list(kind, project) over the projects of the current company;
//   memory      peak resident memory of a process that opens the book, over its resident memory
//               before the open, against the bytes of JSON in the file.
// Run a Release build: bench_store_bench [records]
#include "book.h"
#include "store/db.h"
#include "store/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A line of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
long statusKB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::stol(line.substr(n + 1));
    return -1;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t k = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[k];
}

// The floor of open: the bare scan and Qt's JSON reader on every row.
double floorOpen(const QString& path, int* decoded) {
    const auto t = Clock::now();
    sqlite3* c = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &c, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c, "SELECT json FROM recs", -1, &st, nullptr);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const int bytes = sqlite3_column_bytes(st, 0);
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(text, bytes));
        if (doc.isObject()) ++n;
    }
    sqlite3_finalize(st);
    sqlite3_close(c);
    *decoded = n;
    return msSince(t);
}

qint64 jsonBytes(const QString& path) {
    sqlite3* c = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &c, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c, "SELECT sum(length(CAST(json AS BLOB))) FROM recs", -1, &st, nullptr);
    qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    sqlite3_finalize(st);
    sqlite3_close(c);
    return n;
}

// Child mode: open the book and report resident memory before and at the peak (kB).
int memoryChild(const QString& path) {
    const long before = statusKB("VmRSS");
    DB db(path);
    const long peak = statusKB("VmHWM");
    const long after = statusKB("VmRSS");
    std::printf("%ld %ld %ld %lld\n", before, peak, after, static_cast<long long>(db.recs().size()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--memory") == 0) return memoryChild(QString::fromLocal8Bit(argv[2]));

    QTemporaryDir tmp;
    qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.path() + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmp.path() + "/config"));
    const QString path = tmp.path() + "/quarrow.sqlite";

    Book::Options options;
    if (argc >= 2) options.records = std::max(1000, std::atoi(argv[1]));

    // Build the book.
    auto t = Clock::now();
    {
        const QList<Rec> book = Book::make(options);
        DB db(path);
        db.saveAll(book);
    }
    std::printf("Book: %d records written in %.0f ms\n", options.records, msSince(t));
    const qint64 bytes = jsonBytes(path);
    std::printf("JSON: %.1f MB, %.0f bytes per record\n\n", double(bytes) / 1e6, double(bytes) / options.records);

    // Open, best of three each (the file is in the page cache for both).
    double openStore = 1e99, openFloor = 1e99;
    int floorRows = 0;
    qsizetype storeRows = 0;
    for (int k = 0; k < 3; ++k) {
        openFloor = std::min(openFloor, floorOpen(path, &floorRows));
        t = Clock::now();
        DB db(path);
        openStore = std::min(openStore, msSince(t));
        storeRows = db.recs().size();
    }

    // One store, kept open for the saves and the lists.
    DB db(path);
    const QString company = db.companyID();
    const QList<Rec> projects = db.list("project");

    // Save one record: the store and the bare statement take turns on the same file.
    sqlite3* bare = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &bare, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(bare, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(bare, "INSERT OR REPLACE INTO recs (id, company, kind, project, parent, json) VALUES (?,?,?,?,?,?)",
                       -1, &ins, nullptr);
    const QList<Rec> logs = db.list("daily_log", projects.first().id);
    std::vector<double> saveStore, saveFloor;
    const int saves = 300;
    for (int k = 0; k < saves; ++k) {
        Rec r = logs[k % logs.size()];
        r.f["work"] = QStringLiteral("Edit %1 of the day's work").arg(k);
        {
            const QByteArray json = r.toJsonText();
            const QByteArray id = r.id.toUtf8(), co = r.company.toUtf8(), kind = r.kind.toUtf8(),
                             pr = r.project.toUtf8(), pa = r.parent.toUtf8();
            const auto t0 = Clock::now();
            sqlite3_reset(ins);
            sqlite3_bind_text(ins, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, co.constData(), int(co.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 3, kind.constData(), int(kind.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 4, pr.constData(), int(pr.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 5, pa.constData(), int(pa.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 6, json.constData(), int(json.size()), SQLITE_TRANSIENT);
            sqlite3_step(ins);
            sqlite3_reset(ins);
            saveFloor.push_back(msSince(t0));
        }
        const auto t1 = Clock::now();
        db.save(r);
        saveStore.push_back(msSince(t1));
    }
    sqlite3_finalize(ins);
    sqlite3_close(bare);

    // list(kind, project) over every project of the current company and a spread of kinds.
    const QStringList kinds{"est_line", "daily_log", "timecard", "task", "co", "photo", "rfi", "inv_line"};
    std::vector<double> lists;
    qsizetype listed = 0;
    for (int round = 0; round < 20; ++round)
        for (const Rec& p : projects)
            for (const QString& kind : kinds) {
                const auto t0 = Clock::now();
                const QList<Rec> l = db.list(kind, p.id);
                lists.push_back(msSince(t0) * 1000.0);
                listed += l.size();
            }
    double listMean = 0;
    for (double v : lists) listMean += v;
    listMean /= double(lists.size());
    // For scale: one kind over the whole company (no project).
    t = Clock::now();
    const qsizetype contacts = db.list("contact").size();
    const double listCompanyUs = msSince(t) * 1000.0;

    // Memory, in a fresh process.
    QProcess child;
    child.start(QFileInfo("/proc/self/exe").canonicalFilePath(), {"--memory", path});
    child.waitForFinished(300000);
    long before = 0, peak = 0, after = 0;
    long long loaded = 0;
    std::sscanf(child.readAllStandardOutput().constData(), "%ld %ld %ld %lld", &before, &peak, &after, &loaded);
    const double grewMB = double(peak - before) / 1024.0;
    const double jsonMB = double(bytes) / (1024.0 * 1024.0);

    std::printf("| measure | store | floor | ratio | goal |\n");
    std::printf("|---|---|---|---|---|\n");
    std::printf("| open %lld records (loaded and indexed) | %.0f ms | %.0f ms (scan + QJsonDocument, %d rows) | %.2fx | <= 1.5x |\n",
                static_cast<long long>(storeRows), openStore, openFloor, floorRows, openStore / openFloor);
    std::printf("| save one record, p50 | %.3f ms | %.3f ms (prepared INSERT OR REPLACE) | %.2fx | <= 1.2x |\n",
                percentile(saveStore, 0.5), percentile(saveFloor, 0.5), percentile(saveStore, 0.5) / percentile(saveFloor, 0.5));
    std::printf("| save one record, p95 | %.3f ms | %.3f ms | %.2fx | <= 1.2x |\n", percentile(saveStore, 0.95),
                percentile(saveFloor, 0.95), percentile(saveStore, 0.95) / percentile(saveFloor, 0.95));
    std::printf("| list(kind, project), %zu calls | mean %.1f us, p99 %.1f us, max %.1f us | - | - | < 1 ms |\n", lists.size(),
                listMean, percentile(lists, 0.99), percentile(lists, 1.0));
    std::printf("| peak memory of the loaded book | +%.0f MB (peak %.0f MB, before %.0f MB) | %.0f MB of JSON | %.2fx | <= 3x |\n",
                grewMB, double(peak) / 1024.0, double(before) / 1024.0, jsonMB, grewMB / jsonMB);
    std::printf("\n(list(\"contact\") over one whole company: %.0f us for %lld records; %lld records listed in all; company %s)\n",
                listCompanyUs, static_cast<long long>(contacts), static_cast<long long>(listed), qPrintable(company.left(8)));
    return 0;
}
