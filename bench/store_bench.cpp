// The record store on a book of 100,000 records, against its floors measured in the same run:
//   open        a fresh store on the file until every record is loaded and indexed, against
//                 the bare scan      "SELECT json FROM recs", each row's text touched;
//                 the simdjson floor the scan plus a full parse of every row by simdjson (the
//                                    floor the goal is set against: no store can read a row
//                                    faster than the parser it is built on);
//                 Qt's JSON reader   the scan plus QJsonDocument on every row (for reference);
//   close       the shared store at the end of a process (a child process: from the end of main
//               until the parent sees it gone), and, for reference, a store freed record by record;
//   save        one record (encode, index, one INSERT OR REPLACE, default synchronous FULL),
//               against a bare prepared INSERT OR REPLACE of the same JSON on the same file;
//   list        list(kind, project) over the projects of the current company;
//   memory      peak resident memory of a process that opens the book, over its resident memory
//               before the open, against the bytes of JSON in the file; also on a book of small
//               records (few words per text).
// Ratios are medians of paired runs (store and floor in turn on the same file, in the page cache).
// Run a Release build:
//   bench_store_bench [records]     the table above
//   bench_store_bench --scale       open at 10k, 30k, 100k and 300k records: cost per record
//   bench_store_bench --opens PATH [N]  the book at PATH (written first when missing) opened N times
//                                   (5), each after its simdjson floor: the process to profile
#include "book.h"
#include "store/db.h"
#include "store/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <simdjson.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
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

double median(const std::vector<double>& v) { return percentile(v, 0.5); }

// Nanoseconds of the system-wide monotonic clock (comparable between processes).
long long monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

enum class Floor { scan, simdjson, qt };

// One floor of open: the scan, with each row parsed as the floor says. Gives the time; rows that
// parse go to *parsed.
double floorOpen(const QString& path, Floor how, int* parsed) {
    const auto t = Clock::now();
    sqlite3* c = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &c, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(c, "SELECT json FROM recs", -1, &st, nullptr);
    simdjson::dom::parser parser;
    std::vector<char> buf;
    int n = 0;
    unsigned sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const int bytes = sqlite3_column_bytes(st, 0);
        switch (how) {
        case Floor::scan:
            sum += unsigned(text[0]) + unsigned(bytes);
            ++n;
            break;
        case Floor::simdjson: {
            if (buf.size() < size_t(bytes) + simdjson::SIMDJSON_PADDING) buf.resize(size_t(bytes) * 2 + simdjson::SIMDJSON_PADDING);
            std::memcpy(buf.data(), text, size_t(bytes));
            simdjson::dom::element doc;
            if (!parser.parse(reinterpret_cast<const uint8_t*>(buf.data()), size_t(bytes), false).get(doc) && doc.is_object()) ++n;
            break;
        }
        case Floor::qt: {
            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(text, bytes));
            if (doc.isObject()) ++n;
            break;
        }
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(c);
    *parsed = n + int(sum & 0);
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

// Writes a book of that many records to path (the folder is made).
void writeBook(const QString& path, Book::Options o) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QList<Rec> book = Book::make(o);
    DB db(path);
    db.saveAll(book);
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

// Child mode: the shared store on the data folder's book (XDG_DATA_HOME set by the parent); says
// when main ends, and the parent notes when the process is gone.
int exitChild() {
    const qsizetype n = DB::shared().recs().size();
    std::printf("%lld %lld\n", static_cast<long long>(n), monotonicNs());
    std::fflush(stdout);
    return 0;
}

struct Memory {
    double grewMB = 0, jsonMB = 0;
};

Memory memoryOf(const QString& path) {
    QProcess child;
    child.start(QFileInfo("/proc/self/exe").canonicalFilePath(), {"--memory", path});
    child.waitForFinished(300000);
    long before = 0, peak = 0, after = 0;
    long long loaded = 0;
    std::sscanf(child.readAllStandardOutput().constData(), "%ld %ld %ld %lld", &before, &peak, &after, &loaded);
    return {double(peak - before) / 1024.0, double(jsonBytes(path)) / (1024.0 * 1024.0)};
}

double exitMs() {
    QProcess child;
    child.start(QFileInfo("/proc/self/exe").canonicalFilePath(), {"--exit"});
    child.waitForFinished(300000);
    const long long gone = monotonicNs();
    long long n = 0, end = 0;
    std::sscanf(child.readAllStandardOutput().constData(), "%lld %lld", &n, &end);
    return double(gone - end) / 1e6;
}

// Store open and the simdjson floor in turn, three pairs; medians.
void pairedOpen(const QString& path, double* store, double* floor, qsizetype* rows) {
    std::vector<double> s, f;
    int parsed = 0;
    for (int k = 0; k < 3; ++k) {
        f.push_back(floorOpen(path, Floor::simdjson, &parsed));
        const auto t = Clock::now();
        DB db(path);
        s.push_back(msSince(t));
        *rows = db.recs().size();
    }
    *store = median(s);
    *floor = median(f);
}

int scale() {
    QTemporaryDir tmp;
    std::printf("| records | open | simdjson floor | ratio | open per record |\n|---|---|---|---|---|\n");
    for (int n : {10000, 30000, 100000, 300000}) {
        const QString path = tmp.path() + QStringLiteral("/book%1.sqlite").arg(n);
        Book::Options o;
        o.records = n;
        o.companies = std::max(1, n / 5000);
        writeBook(path, o);
        double store = 0, floor = 0;
        qsizetype rows = 0;
        pairedOpen(path, &store, &floor, &rows);
        std::printf("| %lld | %.0f ms | %.0f ms | %.2fx | %.2f us |\n", static_cast<long long>(rows), store, floor,
                    store / floor, store * 1000.0 / double(rows));
        QFile::remove(path);
    }
    return 0;
}

}  // namespace

int opens(const QString& path, int times) {
    if (!QFileInfo::exists(path)) writeBook(path, Book::Options());
    std::vector<double> ratios;
    for (int k = 0; k < times; ++k) {
        int parsed = 0;
        const double floor = floorOpen(path, Floor::simdjson, &parsed);
        const auto t = Clock::now();
        DB db(path);
        const double wall = msSince(t);
        ratios.push_back(wall / floor);
        std::printf("open %lld records: %.0f ms, simdjson floor %.0f ms, %.2fx\n",
                    static_cast<long long>(db.recs().size()), wall, floor, wall / floor);
    }
    std::printf("median %.2fx\n", median(ratios));
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--opens") == 0)
        return opens(QString::fromLocal8Bit(argv[2]), argc >= 4 ? std::max(1, std::atoi(argv[3])) : 5);
    if (argc == 3 && std::strcmp(argv[1], "--memory") == 0) return memoryChild(QString::fromLocal8Bit(argv[2]));
    if (argc == 2 && std::strcmp(argv[1], "--exit") == 0) return exitChild();

    QTemporaryDir tmp;
    qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.path() + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(tmp.path() + "/config"));
    if (argc == 2 && std::strcmp(argv[1], "--scale") == 0) return scale();
    // The book sits where the shared store looks for it, so that a child can open it as the
    // application does.
    const QString path = DB::appFolder() + "/quarrow.sqlite";

    Book::Options options;
    if (argc >= 2) options.records = std::max(1000, std::atoi(argv[1]));

    auto t = Clock::now();
    writeBook(path, options);
    std::printf("Book: %d records written in %.0f ms\n", options.records, msSince(t));
    const qint64 bytes = jsonBytes(path);
    std::printf("JSON: %.1f MB, %.0f bytes per record\n\n", double(bytes) / 1e6, double(bytes) / options.records);

    // Open and its three floors, in turn, three rounds; medians.
    std::vector<double> openStore, floorScan, floorSimd, floorQt, freeStore;
    int scanRows = 0, simdRows = 0, qtRows = 0;
    qsizetype storeRows = 0;
    for (int k = 0; k < 3; ++k) {
        floorScan.push_back(floorOpen(path, Floor::scan, &scanRows));
        floorSimd.push_back(floorOpen(path, Floor::simdjson, &simdRows));
        floorQt.push_back(floorOpen(path, Floor::qt, &qtRows));
        t = Clock::now();
        auto db = std::make_unique<DB>(path);
        openStore.push_back(msSince(t));
        storeRows = db->recs().size();
        t = Clock::now();
        db.reset();
        freeStore.push_back(msSince(t));
    }
    std::vector<double> exits;
    for (int k = 0; k < 3; ++k) exits.push_back(exitMs());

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

    // Memory, each in a fresh process: this book, and a book of small records.
    const Memory big = memoryOf(path);
    Book::Options smallOptions = options;
    smallOptions.textScale = 0.15;
    const QString smallPath = tmp.path() + "/small/quarrow.sqlite";
    writeBook(smallPath, smallOptions);
    const Memory small = memoryOf(smallPath);
    const double smallBytes = double(jsonBytes(smallPath)) / options.records;

    const double simd = median(floorSimd);
    std::printf("| measure | store | floor | ratio | goal |\n");
    std::printf("|---|---|---|---|---|\n");
    std::printf("| open %lld records (loaded and indexed) | %.0f ms | %.0f ms (scan + simdjson parse, %d rows) | %.2fx | <= 2x |\n",
                static_cast<long long>(storeRows), median(openStore), simd, simdRows, median(openStore) / simd);
    std::printf("| (reference) open against the bare scan | | %.0f ms (%d rows) | %.2fx | |\n", median(floorScan), scanRows,
                median(openStore) / median(floorScan));
    std::printf("| (reference) open against Qt's JSON reader | | %.0f ms (scan + QJsonDocument, %d rows) | %.2fx | |\n",
                median(floorQt), qtRows, median(openStore) / median(floorQt));
    std::printf("| shared store at process exit | %.0f ms | - | - | <= 50 ms |\n", median(exits));
    std::printf("| (reference) a store freed record by record | %.0f ms | - | - | |\n", median(freeStore));
    std::printf("| save one record, p50 | %.3f ms | %.3f ms (prepared INSERT OR REPLACE) | %.2fx | <= 1.2x |\n",
                percentile(saveStore, 0.5), percentile(saveFloor, 0.5), percentile(saveStore, 0.5) / percentile(saveFloor, 0.5));
    std::printf("| save one record, p95 | %.3f ms | %.3f ms | %.2fx | <= 1.2x |\n", percentile(saveStore, 0.95),
                percentile(saveFloor, 0.95), percentile(saveStore, 0.95) / percentile(saveFloor, 0.95));
    std::printf("| list(kind, project), %zu calls | mean %.1f us, p99 %.1f us, max %.1f us | - | - | < 1 ms |\n", lists.size(),
                listMean, percentile(lists, 0.99), percentile(lists, 1.0));
    std::printf("| memory of the loaded book (%.0f bytes of JSON per record) | +%.0f MB | %.0f MB of JSON | %.2fx | <= 2.5x |\n",
                double(bytes) / options.records, big.grewMB, big.jsonMB, big.grewMB / big.jsonMB);
    std::printf("| memory, book of small records (%.0f bytes per record) | +%.0f MB | %.0f MB of JSON | %.2fx | <= 2.5x |\n",
                smallBytes, small.grewMB, small.jsonMB, small.grewMB / small.jsonMB);
    std::printf("\n(%lld records listed in all; company %s)\n", static_cast<long long>(listed), qPrintable(company.left(8)));
    return 0;
}
