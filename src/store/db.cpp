#include "db.h"

#include "readprobe.h"
#include "recdecoder.h"
#include "rowpipe.h"
#include "rowwriter.h"
#include "readstop.h"
#include "savefile.h"
#include "savenotes.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QStandardPaths>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

const char* const kLoad = "SELECT json FROM recs";
const char* const kInsert =
    "INSERT OR REPLACE INTO recs (id, company, kind, project, parent, json) VALUES (?,?,?,?,?,?)";
const char* const kDelete = "DELETE FROM recs WHERE id = ?";
const char* const kSchema[] = {
    "PRAGMA journal_mode=WAL",
    "CREATE TABLE IF NOT EXISTS recs (id TEXT PRIMARY KEY, company TEXT, kind TEXT, project TEXT, "
    "parent TEXT, json TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS recs_kind ON recs(company, kind)",
};
const QString kCompanyKey = QStringLiteral("qr.company");
const QString kUserKey = QStringLiteral("qr.user");
const QString kCompanyKind = QStringLiteral("company");

void bindText(sqlite3_stmt* st, int i, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void bindText(sqlite3_stmt* st, int i, const QByteArray& u) {
    sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

// Removes one slot from an index list, keeping the others in their order (the lists are kept in
// list order where they can be, so that reading them seldom sorts).
void dropSlot(QList<quint32>& list, quint32 slot) {
    const qsizetype k = list.indexOf(slot);
    if (k >= 0) list.removeAt(k);
}

// Field "sort" as Rec::i reads it. Every field key is one shared text, so the key is found by its
// address without comparing texts.
qint64 sortNumberOf(const Rec& r) {
    static const QString* const key = RecFields::keyOf(QStringLiteral("sort"));
    for (auto it = r.f.cbegin(); it != r.f.cend(); ++it)
        if (&it.key() == key) return RecText::toInt(it.value());
    return 0;
}

// Removes one slot from a two-level index (outer key -> inner key -> slots), dropping emptied levels.
template <class Index>
void dropNested(Index& index, const QString& outerKey, const QString& innerKey, quint32 slot) {
    auto o = index.find(outerKey);
    if (o == index.end()) return;
    auto i = o->find(innerKey);
    if (i != o->end()) {
        dropSlot(*i, slot);
        if (i->isEmpty()) o->erase(i);
    }
    if (o->isEmpty()) index.erase(o);
}

// The number a pragma reads as, 0 when it cannot be read.
int pragmaValue(sqlite3* conn, const char* sql) {
    sqlite3_stmt* st = nullptr;
    int value = 0;
    if (sqlite3_prepare_v2(conn, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return value;
}

bool sameHead(const Rec& a, const Rec& b) {
    return a.kind == b.kind && a.company == b.company && a.project == b.project && a.parent == b.parent;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// What changed

bool RecChange::touches(const QString& kind) const {
    if (reload) return true;
    for (const Item& i : items)
        if (i.kind == kind) return true;
    return false;
}

bool RecChange::touches(std::initializer_list<QLatin1String> kinds) const {
    return touches(std::span<const QLatin1String>(kinds.begin(), kinds.size()));
}

bool RecChange::touches(std::span<const QLatin1String> kinds) const {
    if (reload) return true;
    for (const Item& i : items)
        for (QLatin1String k : kinds)
            if (i.kind == k) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Making the store

QString DB::appFolderPath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base + QStringLiteral("/Tarnwick Software Online/Quarrow Zuz");
}

QString DB::appFolder() {
    const QString dir = appFolderPath();
    // The store that opens in it says what it cannot do there; the reason is told once, here.
    if (const QString why = SaveFile::makeFolder(dir); !why.isEmpty())
        qWarning().noquote() << "The data folder could not be made whole:" << QDir::toNativeSeparators(dir) << why;
    return dir;
}

QString DB::sharedPath() { return appFolder() + QStringLiteral("/quarrow.sqlite"); }

namespace {
std::atomic<bool>& readingStopped() {
    static std::atomic<bool> stopped = false;
    return stopped;
}
}  // namespace

void StoreReading::stop(bool stop) { readingStopped() = stop; }

DB& DB::shared() {
    // Marked once, where it is made: a flag written at every call would be written by every
    // thread that asks for the store.
    static DB& db = []() -> DB& {
        static DB made(sharedPath());
        made.livesToExit_ = true;
        return made;
    }();
    return db;
}

DB::DB(const QString& path, QObject* parent) : QObject(parent), path_(path) {
    {
        const QSettings s = AppSettings::open();
        companyID_ = s.value(kCompanyKey).toString();
        userID_ = s.value(kUserKey).toString();
    }
    filesRoot_ = QFileInfo(path).absolutePath() + QStringLiteral("/files");
    // Rows still being written when the application quits reach the file before the window and the
    // data folder's lock are let go.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &DB::waitForWrites);
    open();
    // The file is read before anything is written to it, so a damaged file is never changed.
    if (load() && conn_) prepareWrites();
    if (!writable_ && conn_) {
        sqlite3_finalize(insertStmt_);
        sqlite3_finalize(deleteStmt_);
        insertStmt_ = deleteStmt_ = nullptr;
        sqlite3_close(conn_);
        conn_ = nullptr;
    }
    // A read stopped at quit holds only part of the book: the chosen company and user stay chosen.
    if (readingStopped().load()) return;
    if (!company()) {
        const auto cs = listRefs(kCompanyKind);
        setCompanyID(cs.isEmpty() ? QString() : cs.first()->id);
    }
    if (!user()) {
        const auto us = listRefs(QStringLiteral("user"));
        setUserID(us.isEmpty() ? QString() : us.first()->id);
    }
}

DB::~DB() {
    waitForWrites();
    writer_.reset();
    if (insertStmt_) sqlite3_finalize(insertStmt_);
    if (deleteStmt_) sqlite3_finalize(deleteStmt_);
    if (conn_) sqlite3_close(conn_);
    if (livesToExit_) {
        // The process is ending: freeing a whole book record by record and text by text only
        // delays the exit. The records and indexes are handed over, still reachable, and the
        // system takes their memory back in bulk.
        struct Left {
            RecTable recs;
            QHash<QString, QHash<QString, SlotList>> a, b;
            QHash<QString, SlotList> c;
        };
        static Left* volatile left = nullptr;  // reachable, never freed
        left = new Left{std::move(recs_), std::move(byKindCompany_), std::move(byProjectKind_),
                        std::move(byParent_)};
        (void)left;
    }
}

void DB::open() {
    const QString shown = QDir::toNativeSeparators(path_);
    auto refuse = [&](const QString& why) {
        if (insertStmt_) sqlite3_finalize(insertStmt_);
        if (deleteStmt_) sqlite3_finalize(deleteStmt_);
        insertStmt_ = deleteStmt_ = nullptr;
        if (conn_) sqlite3_close(conn_);
        conn_ = nullptr;
        writable_ = false;
        notWriting_ = QStringLiteral("the data file could not be opened as this application's database: %1").arg(why);
        openProblem_ = QStringLiteral(
                           "The data file %1 could not be opened as this application's database (%2). "
                           "It has been left as it was. The application starts without records, and "
                           "changes made now are not kept after it quits.")
                           .arg(shown, why);
    };

    // A file that is there already is used only when it is an SQLite database we can read.
    const QFileInfo fi(path_);
    const bool exists = fi.exists();
    if (exists && !fi.isFile()) {
        refuse(QStringLiteral("it is not a file"));
    } else if (exists && fi.size() > 0) {
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly))
            refuse(f.errorString());
        else if (f.read(16) != QByteArray("SQLite format 3\0", 16))
            refuse(QStringLiteral("it is not an SQLite database"));
    }

    if (openProblem_.isEmpty()) {
        const int flags = SQLITE_OPEN_READWRITE | (exists ? 0 : SQLITE_OPEN_CREATE);
        const int rc = sqlite3_open_v2(QFile::encodeName(path_).constData(), &conn_, flags, nullptr);
        if (rc != SQLITE_OK) {
            refuse(QString::fromUtf8(conn_ ? sqlite3_errmsg(conn_) : sqlite3_errstr(rc)));
        } else {
            sqlite3_busy_timeout(conn_, 2000);
            // Read the schema before anything is written: a damaged file is refused here.
            sqlite3_stmt* st = nullptr;
            int vrc = sqlite3_prepare_v2(conn_, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
            if (vrc == SQLITE_OK) vrc = sqlite3_step(st);
            const QString err = QString::fromUtf8(sqlite3_errmsg(conn_));
            sqlite3_finalize(st);
            if (vrc != SQLITE_ROW) refuse(err);
        }
    }
    if (!openProblem_.isEmpty()) announceOpenProblem(openProblem_);
}

// The schema statements and the write statements, once the whole file has been read.
void DB::prepareWrites() {
    const QString shown = QDir::toNativeSeparators(path_);
    if (sqlite3_db_readonly(conn_, "main") == 1) {
        notWriting_ = QStringLiteral("the data file can only be read");
        openProblem_ = QStringLiteral(
                           "The data file %1 can only be read. The records in it are shown, but "
                           "changes made now are not kept after the application quits.")
                           .arg(shown);
        writable_ = false;
    } else {
        writable_ = true;
        for (const char* sql : kSchema) {
            sqlite3_stmt* st = nullptr;
            int rc = sqlite3_prepare_v2(conn_, sql, -1, &st, nullptr);
            while (rc == SQLITE_OK || rc == SQLITE_ROW) rc = sqlite3_step(st);
            const QString err = QString::fromUtf8(sqlite3_errmsg(conn_));
            sqlite3_finalize(st);
            if (rc != SQLITE_DONE) {
                writable_ = false;
                notWriting_ = QStringLiteral("the data file could not be prepared for use: %1").arg(err);
                openProblem_ = QStringLiteral(
                                   "The data file %1 could not be prepared for use (%2). Its records "
                                   "are shown, but changes made now are not kept after the "
                                   "application quits.")
                                   .arg(shown, err);
                break;
            }
        }
        if (writable_ &&
            (sqlite3_prepare_v3(conn_, kInsert, -1, SQLITE_PREPARE_PERSISTENT, &insertStmt_, nullptr) !=
                 SQLITE_OK ||
             sqlite3_prepare_v3(conn_, kDelete, -1, SQLITE_PREPARE_PERSISTENT, &deleteStmt_, nullptr) !=
                 SQLITE_OK)) {
            writable_ = false;
            notWriting_ = QStringLiteral("the data file could not be prepared for use: %1")
                              .arg(QString::fromUtf8(sqlite3_errmsg(conn_)));
            openProblem_ = QStringLiteral(
                               "The data file %1 could not be prepared for use (%2). Its records are "
                               "shown, but changes made now are not kept after the application quits.")
                               .arg(shown, QString::fromUtf8(sqlite3_errmsg(conn_)));
        }
    }

    if (!openProblem_.isEmpty()) announceOpenProblem(openProblem_);
}

void DB::announceOpenProblem(const QString& message) {
    // Nobody can be listening yet: say it now on the console and once more on the first turn of
    // the event loop, when the application has connected to failed().
    if (openProblem_.isEmpty()) openProblem_ = message;
    qWarning().noquote() << message;
    QTimer::singleShot(0, this, [this, message] { emit failed(message); });
}

// The records, the by-id table and the indexes are made in one pass over the rows.
bool DB::load() {
    bool whole = true;
    if (conn_) {
        // Room for every row at once (the largest row number bounds the count and costs one
        // step down the table's tree).
        sqlite3_stmt* st = nullptr;
        qint64 rows = -1;  // not known
        if (sqlite3_prepare_v2(conn_, "SELECT max(rowid) FROM recs", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            rows = std::clamp<sqlite3_int64>(sqlite3_column_int64(st, 0), 0, 1 << 24);
        recs_.slotOf_.reserve(qsizetype(std::max<qint64>(rows, 0)));
        sqlite3_finalize(st);
        st = nullptr;
        if (sqlite3_prepare_v2(conn_, kLoad, -1, &st, nullptr) == SQLITE_OK) {
            // SQLite steps through the rows on a reader thread while this one decodes them (a small
            // book is read here). The reader is joined before this block is left, also when a
            // decode throws.
            int rc = SQLITE_DONE;
            QString err;
            // The load reads each page of the table once: a small page cache spares growing and
            // first touching SQLite's usual two megabytes of it (the slower part of reading a
            // small book). Later writes have the usual size again.
            const int cacheSize = pragmaValue(conn_, "PRAGMA cache_size");
            sqlite3_exec(conn_, "PRAGMA cache_size = -256", nullptr, nullptr, nullptr);
            {
                RowPipe pipe(st, rows);
                RecText::Decoder decoder;
                while (const RowPipe::Batch* batch = pipe.next()) {
                    if (readingStopped().load(std::memory_order_relaxed)) break;
                    for (size_t k = 0; k < batch->size(); ++k) {
                        const RowPipe::Batch::Row row = (*batch)[k];
                        auto r = decoder.decodePadded(row.data, row.size);
                        if (r) adopt(std::move(*r));
                    }
                }
                rc = pipe.result();
                err = QString::fromStdString(pipe.error());
            }
            if (cacheSize != 0)
                sqlite3_exec(conn_, QByteArray("PRAGMA cache_size = " + QByteArray::number(cacheSize)).constData(),
                             nullptr, nullptr, nullptr);
            if (readingStopped().load()) {
                // Quitting: what was read goes unused, and nothing is written.
                whole = false;
                notWriting_ = QStringLiteral("the application is quitting");
            } else if (rc != SQLITE_DONE) {
                // A file that cannot be read whole is damaged: keep every write away from it.
                whole = false;
                notWriting_ = QStringLiteral("some records in the data file could not be read: %1").arg(err);
                announceOpenProblem(QStringLiteral("Some records in the data file %1 could not be read "
                                                   "(%2). The others are shown, the file is left as it "
                                                   "was, and changes made now are not kept after the "
                                                   "application quits.")
                                        .arg(QDir::toNativeSeparators(path_), err));
            }
        } else if (!QByteArray(sqlite3_errmsg(conn_)).startsWith("no such table")) {
            // The table is there but cannot be read (locked by another program, damaged schema):
            // starting empty and writing would mix new records into a book we cannot see.
            whole = false;
            notWriting_ = QStringLiteral("the records in the data file could not be read: %1")
                              .arg(QString::fromUtf8(sqlite3_errmsg(conn_)));
            announceOpenProblem(QStringLiteral("The records in the data file %1 could not be read "
                                               "(%2). The file is left as it was, and changes made "
                                               "now are not kept after the application quits.")
                                    .arg(QDir::toNativeSeparators(path_),
                                         QString::fromUtf8(sqlite3_errmsg(conn_))));
        }
        sqlite3_finalize(st);
    }
    settleLoaded();
    RecChange all;
    all.reload = true;
    announce(all);
    return whole;
}

// ---------------------------------------------------------------------------------------------
// Failures

void DB::report(const QString& message) {
    static const QMetaMethod signal = QMetaMethod::fromSignal(&DB::failed);
    if (!isSignalConnected(signal)) qWarning().noquote() << message;
    failing_ = true;
    emit failed(message);
}

void DB::noteWritten() {
    if (!failing_) return;
    failing_ = false;
    emit writesResumed();
}

void DB::rollbackIfOpen() {
    if (conn_ && sqlite3_get_autocommit(conn_) == 0) sqlite3_exec(conn_, "ROLLBACK", nullptr, nullptr, nullptr);
}

QString DB::failureMessage() {
    const QString err = conn_ ? QString::fromUtf8(sqlite3_errmsg(conn_)) : QString();
    rollbackIfOpen();
    return QStringLiteral("A change could not be saved to the data file %1 (%2). It stays in place "
                          "until the application quits, and is lost then.")
        .arg(QDir::toNativeSeparators(path_), err);
}

void DB::dbFailure() { report(failureMessage()); }

bool DB::exec(const char* sql) {
    if (!conn_) return false;
    if (sqlite3_exec(conn_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    dbFailure();
    return false;
}

bool DB::write(const Rec& r) {
    if (!writable_) return true;  // refused at open, and said so then
    const bool inBatch = sqlite3_get_autocommit(conn_) == 0;
    const QString problem = writeRow(r);
    if (!problem.isEmpty()) {
        report(problem);
        // A failed row rolled its batch back; a record that could not be encoded never reached
        // the connection, and the batch goes on without it.
        return inBatch && sqlite3_get_autocommit(conn_) == 0;
    }
    // Outside a transaction the row is in the file now; inside one, only at its COMMIT.
    if (!inBatch) noteWritten();
    return true;
}

QString DB::writeRow(const Rec& r) {
    const QByteArray json = r.toJsonText();
    if (json.isEmpty())
        return QStringLiteral("A record could not be saved to the data file (its dates are not valid). "
                              "It stays in place until the application quits, and is lost then.");
    sqlite3_reset(insertStmt_);
    bindText(insertStmt_, 1, r.id);
    bindText(insertStmt_, 2, r.company);
    bindText(insertStmt_, 3, r.kind);
    bindText(insertStmt_, 4, r.project);
    bindText(insertStmt_, 5, r.parent);
    bindText(insertStmt_, 6, json);
    const int rc = sqlite3_step(insertStmt_);
    QString problem;
    if (rc != SQLITE_DONE) problem = failureMessage();
    sqlite3_reset(insertStmt_);
    return problem;
}

void DB::deferWrite(const Rec& r) {
    if (!writer_) {
        // The writer's thread only signals; the connection, made here on the store's thread, runs
        // takeWriteOutcomes() there. Nothing made on the writer's thread travels with the call, so
        // what crosses the threads is the outcomes alone, under the writer's own standard lock.
        connect(this, &DB::rowWritten, this, &DB::takeWriteOutcomes,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
        writer_ = std::make_unique<RowWriter>([this](const Rec& x) { return writeRow(x); },
                                              [this] { emit rowWritten(QPrivateSignal()); });
    }
    writer_->add(r);
}

void DB::takeWriteOutcomes() {
    if (!writer_) return;
    for (const QString& problem : writer_->takeOutcomes()) {
        if (problem.isEmpty()) noteWritten();
        else report(problem);
    }
}

void DB::waitForWrites() {
    if (!writer_) return;
    writer_->wait();
    takeWriteOutcomes();
}

// ---------------------------------------------------------------------------------------------
// Indexes

// A record read at open joins the table and the indexes. Two rows of one id: the later one holds,
// as with any later save. Looking an id up in a large table waits on memory; so the record is
// placed now and its entry only asked for, and it joins the by-id table and the indexes at the
// next row, when that memory has come (or in settleLoaded() after the last row).
void DB::adopt(Rec&& r) {
    const quint32 h = RecIds::hashOf(r.id);
    recs_.slotOf_.prefetch(h);
    const quint32 slot = place(std::move(r));
    settleLoaded();
    pending_ = {slot, h};
}

void DB::settleLoaded() {
    if (pending_.slot == RecIds::none) return;
    const auto [slot, h] = pending_;
    pending_.slot = RecIds::none;
    bool known = false;
    quint32& entry = recs_.slotOf_.insert(recs_.slots_, at(slot).id, h, &known);
    if (known) {
        // A later row of an id already read (rare): the earlier record leaves, the general way.
        release(entry);  // neither touches the by-id table: `entry` still holds
        entry = slot;
        index(slot);
        return;
    }
    entry = slot;
    indexLoaded(slot);
}

quint32 DB::place(Rec&& r) {
    r.sortNumber.value = sortNumberOf(r);
    if (!recs_.free_.empty()) {
        const quint32 slot = recs_.free_.back();
        recs_.free_.pop_back();
        recs_.slots_[slot] = std::move(r);
        recs_.used_[slot] = true;
        return slot;
    }
    recs_.slots_.push_back(std::move(r));
    recs_.used_.push_back(true);
    return quint32(recs_.slots_.size() - 1);
}

void DB::index(quint32 slot) {
    run_ = LoadRun();  // a list it points into may move when a key is added
    const Rec& r = at(slot);
    // In list order, after every record of lower or equal order (a new record, created last, is
    // appended). A list read at open in another order stays as it is: reading it sorts.
    const ListOrder order = r.listOrder();
    auto add = [&](SlotList& list) {
        if (list.isEmpty() || !(order < at(list.last()).listOrder())) {
            list.append(slot);
            return;
        }
        const auto pos = std::upper_bound(list.cbegin(), list.cend(), order, [this](const ListOrder& o, quint32 s) {
            return o < at(s).listOrder();
        });
        list.insert(pos - list.cbegin(), slot);
    };
    add(byKindCompany_[r.kind][r.company]);
    if (!r.project.isEmpty()) add(byProjectKind_[r.project][r.kind]);
    if (!r.parent.isEmpty()) add(byParent_[r.parent]);
}

namespace {
// The same text, known without reading it: loaded head texts come from one shared pool, so a
// repeated text is the same data. Different data may still be an equal text (then false).
bool sameData(const QString& a, const QString& b) {
    return a.constData() == b.constData() && a.size() == b.size();
}
}  // namespace

// index() for rows read at open. Rows come in runs of one kind, company, project and parent, so
// the lists the row before went to are kept and taken again while the head texts are the same
// data. Each remembered list belongs to one index, and only the lookup that replaces it may add a
// key there; index() and unindex() forget them all.
void DB::indexLoaded(quint32 slot) {
    const Rec& r = at(slot);
    LoadRun& run = run_;
    if (!run.kindCompany || !sameData(run.kind, r.kind) || !sameData(run.company, r.company)) {
        run.kind = r.kind;
        run.company = r.company;
        run.kindCompany = &byKindCompany_[r.kind][r.company];
        run.projectKind = nullptr;  // keyed on the kind too
    }
    run.kindCompany->append(slot);
    if (!r.project.isEmpty()) {
        if (!run.projectKind || !sameData(run.project, r.project)) {
            run.project = r.project;
            run.projectKind = &byProjectKind_[r.project][r.kind];
        }
        run.projectKind->append(slot);
    }
    if (!r.parent.isEmpty()) {
        if (!run.parent || !sameData(run.parentId, r.parent)) {
            run.parentId = r.parent;
            run.parent = &byParent_[r.parent];
        }
        run.parent->append(slot);
    }
}

void DB::unindex(quint32 slot) {
    run_ = LoadRun();  // emptied keys are erased, which may move other lists
    const Rec& r = at(slot);
    dropNested(byKindCompany_, r.kind, r.company, slot);
    if (!r.project.isEmpty()) dropNested(byProjectKind_, r.project, r.kind, slot);
    if (!r.parent.isEmpty()) {
        auto p = byParent_.find(r.parent);
        if (p != byParent_.end()) {
            dropSlot(*p, slot);
            if (p->isEmpty()) byParent_.erase(p);
        }
    }
}

void DB::drop(const QString& id) {
    const quint32 slot = recs_.slotOf_.erase(recs_.slots_, id);  // reads the record's id: before release()
    if (slot != RecIds::none) release(slot);
}

void DB::release(quint32 slot) {
    unindex(slot);
    recs_.slots_[slot] = Rec();
    recs_.used_[slot] = false;
    recs_.free_.push_back(slot);
}

// ---------------------------------------------------------------------------------------------
// Reading

std::optional<Rec> DB::get(const QString& id) const {
    const Rec* r = find(id);
    if (!r) return std::nullopt;
    return *r;
}

const Rec* DB::find(const QString& id) const {
    if (id.isEmpty()) return nullptr;
    const quint32 slot = recs_.slotOf_.find(recs_.slots_, id);
    if (slot == RecIds::none) return nullptr;
    ReadProbe::note(at(slot).kind);
    return &at(slot);
}

void DB::sortForList(QList<const Rec*>& rs) {
    const auto before = [](const Rec* a, const Rec* b) { return a->listOrder() < b->listOrder(); };
    // The index lists are mostly in list order already; records of equal order keep theirs.
    if (std::is_sorted(rs.cbegin(), rs.cend(), before)) return;
    std::stable_sort(rs.begin(), rs.end(), before);
}

QList<const Rec*> DB::listRefs(const QString& kind, const std::optional<QString>& project,
                               const std::optional<QString>& parent,
                               const std::optional<QString>& company) const {
    ReadProbe::note(kind);
    QList<const Rec*> out;
    const bool byCompany = kind != kCompanyKind;
    const QString& comp = company ? *company : companyID_;
    auto consider = [&](quint32 slot) {
        const Rec& r = at(slot);
        if (r.kind != kind) return;
        if (byCompany && r.company != comp) return;
        if (project && r.project != *project) return;
        if (parent && r.parent != *parent) return;
        out.append(&r);
    };
    auto scan = [&](const SlotList& list) {
        out.reserve(out.size() + list.size());
        for (quint32 slot : list) consider(slot);
    };

    if (parent && !parent->isEmpty()) {
        const auto p = byParent_.constFind(*parent);
        if (p != byParent_.cend()) scan(*p);
    } else if (project && !project->isEmpty()) {
        const auto p = byProjectKind_.constFind(*project);
        if (p != byProjectKind_.cend()) {
            const auto k = p->constFind(kind);
            if (k != p->cend()) scan(*k);
        }
    } else {
        const auto k = byKindCompany_.constFind(kind);
        if (k != byKindCompany_.cend()) {
            if (!byCompany) {
                for (const SlotList& list : *k) scan(list);
            } else {
                const auto c = k->constFind(comp);
                if (c != k->cend()) scan(*c);
            }
        }
    }
    sortForList(out);
    return out;
}

QList<Rec> DB::list(const QString& kind, const std::optional<QString>& project,
                    const std::optional<QString>& parent, const std::optional<QString>& company) const {
    const auto refs = listRefs(kind, project, parent, company);
    QList<Rec> out;
    out.reserve(refs.size());
    for (const Rec* r : refs) out.append(*r);
    return out;
}

QList<const Rec*> DB::children(const QString& parentId) const {
    QList<const Rec*> out;
    if (parentId.isEmpty()) return out;
    const auto p = byParent_.constFind(parentId);
    if (p == byParent_.cend()) return out;
    for (quint32 slot : *p) {
        out.append(&at(slot));
        ReadProbe::note(out.last()->kind);
    }
    sortForList(out);
    return out;
}

QList<const Rec*> DB::byProject(const QString& projectId, const QString& kind) const {
    if (!kind.isEmpty()) ReadProbe::note(kind);
    QList<const Rec*> out;
    if (projectId.isEmpty()) return out;
    const auto p = byProjectKind_.constFind(projectId);
    if (p == byProjectKind_.cend()) return out;
    for (auto k = p->cbegin(); k != p->cend(); ++k) {
        if (!kind.isEmpty() && k.key() != kind) continue;
        if (kind.isEmpty()) ReadProbe::note(k.key());
        for (quint32 slot : *k) out.append(&at(slot));
    }
    sortForList(out);
    return out;
}

std::optional<Rec> DB::company() const {
    const Rec* r = find(companyID_);
    if (!r || r->kind != kCompanyKind) return std::nullopt;
    return *r;
}

std::optional<Rec> DB::user() const {
    const Rec* r = find(userID_);
    if (!r || r->kind != QLatin1String("user") || r->company != companyID_) return std::nullopt;
    return *r;
}

QString DB::role() const {
    const auto u = user();
    if (!u) return QStringLiteral("Owner");
    return u->s(QStringLiteral("role"));
}

QString DB::label(const QString& id) const {
    const Rec* r = find(id);
    if (!r) return QString();
    if (r->kind == QLatin1String("cost_code"))
        return r->s(QStringLiteral("code")) + u' ' + r->s(QStringLiteral("name"));
    const QString name = r->s(QStringLiteral("name"));
    if (!name.isEmpty()) return name;
    const QString title = r->s(QStringLiteral("title"));
    if (!title.isEmpty()) return title;
    return r->s(QStringLiteral("number"));
}

QList<Rec> DB::costCodes() const {
    QList<Rec> codes = list(QStringLiteral("cost_code"));
    static const QString codeKey = QStringLiteral("code");
    std::stable_sort(codes.begin(), codes.end(),
                     [](const Rec& a, const Rec& b) { return a.s(codeKey) < b.s(codeKey); });
    return codes;
}

bool DB::plainComponent(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u'\0') return false;
    return true;
}

QString DB::filePath(const QString& name, const QString& company) const {
    if (!plainComponent(name) || !plainComponent(company)) return QString();
    return filesRoot_ + u'/' + company + u'/' + name;
}

QString DB::fileURL(const QString& name, const std::optional<QString>& company, QString* why) const {
    const QString c = company.value_or(companyID_);
    const QString path = filePath(name, c);
    if (path.isEmpty()) return QString();
    // A new company's folder (and the files folder of a new data folder) is on the disk before
    // the first file is saved into it. A save asks why not when it is not: a folder just made, or
    // not made, holds nothing to read.
    if (writable_)
        if (const QString notMade = SaveFile::makeFolder(filesRoot_ + u'/' + c); !notMade.isEmpty()) {
            if (!why) return path;
            *why = notMade;
            return QString();
        }
    return path;
}

// ---------------------------------------------------------------------------------------------
// Current company and user

void DB::setCompanyID(const QString& id) {
    companyID_ = id;
    AppSettings::open().setValue(kCompanyKey, id);
    emit companyIDChanged();
}

void DB::setUserID(const QString& id) {
    userID_ = id;
    AppSettings::open().setValue(kUserKey, id);
    emit userIDChanged();
}

// ---------------------------------------------------------------------------------------------
// Writing

void DB::keep(Rec& r, RecChange& change) {
    using Op = RecChange::Op;
    r.updated = RecText::now();
    bool known = false;
    quint32& entry = recs_.slotOf_.insert(recs_.slots_, r.id, &known);
    if (!known) {
        entry = place(Rec(r));  // place() leaves the by-id table alone: `entry` still holds
        index(entry);
        change.items.append({r.id, r.kind, Op::added});
        return;
    }
    const quint32 slot = entry;
    Rec& cur = recs_.slots_[slot];
    r.sortNumber.value = sortNumberOf(r);
    // A record that keeps its head and its list order keeps its places in the index lists.
    if (sameHead(cur, r) && cur.listOrder() == r.listOrder()) {
        cur = r;
        change.items.append({r.id, r.kind, Op::changed});
        return;
    }
    if (cur.kind != r.kind) {
        change.items.append({r.id, cur.kind, Op::removed});
        change.items.append({r.id, r.kind, Op::added});
    } else {
        change.items.append({r.id, r.kind, Op::changed});
    }
    unindex(slot);
    cur = r;
    index(slot);
}

void DB::announce(const RecChange& change) {
    emit changed(change);
    emit recsChanged();
}

namespace {
qsizetype textSize(const Rec& r) {
    qsizetype n = 0;
    for (const QString& v : r.f) n += v.size();
    return n;
}
}  // namespace

void DB::save(Rec r) {
    RecChange change;
    keep(r, change);
    announce(change);
    if (!writable_) return;
    if (writer_) {
        if (!writer_->idle()) {
            deferWrite(r);  // behind the rows still waiting, never before them
            return;
        }
        takeWriteOutcomes();  // a failure of the rows before is told before this row's outcome
    }
    if (textSize(r) >= deferFrom) deferWrite(r);
    else write(r);
}

void DB::saveAll(QList<Rec> rs) {
    RecChange change;
    change.items.reserve(rs.size());
    QSet<QString> seen;  // a record given twice is reported once
    waitForWrites();
    bool ok = !writable_ || exec("BEGIN");
    for (Rec& r : rs) {
        const bool again = rs.size() > 1 && (seen.contains(r.id) || (seen.insert(r.id), false));
        const qsizetype noted = change.items.size();
        keep(r, change);
        if (again && change.items.size() == noted + 1 && change.items.last().op == RecChange::Op::changed)
            change.items.removeLast();
        // After a failed row the batch is rolled back whole; the rest is kept in memory only.
        if (ok) ok = write(r);
    }
    if (ok && writable_ && exec("COMMIT")) noteWritten();
    announce(change);
}

Rec DB::add(const QString& kind, const QString& project, const QString& parent,
            const RecFields& fields, const std::optional<QString>& company) {
    Rec r = Rec::make(kind);
    r.company = company.value_or(companyID_);
    r.project = project;
    r.parent = parent;
    r.f = fields;
    if (kind == kCompanyKind) r.company = r.id;
    save(r);
    return *find(r.id);
}

void DB::remove(const QString& id) {
    const Rec* rootPtr = find(id);
    if (!rootPtr) return;
    const Rec root = *rootPtr;

    QSet<QString> doomed;
    QList<QString> order;
    auto doom = [&](const QString& x) {
        if (doomed.contains(x)) return;
        doomed.insert(x);
        order.append(x);
    };
    doom(root.id);
    if (root.kind == QLatin1String("project")) {
        const auto p = byProjectKind_.constFind(root.id);
        if (p != byProjectKind_.cend())
            for (const SlotList& list : *p)
                for (quint32 s : list) doom(at(s).id);
    } else if (root.kind == kCompanyKind) {
        for (const auto& byCompany : std::as_const(byKindCompany_)) {
            const auto c = byCompany.constFind(root.id);
            if (c != byCompany.cend())
                for (quint32 s : *c) doom(at(s).id);
        }
    }
    // A change order's schedule-of-values line goes with it: nothing can bring it back, and a line
    // left behind would stay on the applications while the contract sum no longer counts the order.
    if (root.kind == QLatin1String("co"))
        for (const Rec* l : listRefs(QStringLiteral("sov_line"), root.project))
            if (l->s(QStringLiteral("co")) == root.id) doom(l->id);
    for (qsizetype k = 0; k < order.size(); ++k) {
        const auto p = byParent_.constFind(order[k]);
        if (p != byParent_.cend())
            for (quint32 s : *p) doom(at(s).id);
    }

    QList<Rec> gone;
    gone.reserve(order.size());
    for (const QString& x : order) gone.append(recs_.value(x));

    // With writing off the rows stay in the file, so nothing may leave the disk either: the
    // records come back at the next launch and must find their files.
    waitForWrites();
    bool ok = writable_ && exec("BEGIN");
    if (ok) {
        for (const QString& x : order) {
            sqlite3_reset(deleteStmt_);
            bindText(deleteStmt_, 1, x);
            const int rc = sqlite3_step(deleteStmt_);
            if (rc != SQLITE_DONE) {
                dbFailure();
                ok = false;
            }
            sqlite3_reset(deleteStmt_);
            if (!ok) break;
        }
        if (ok) ok = exec("COMMIT");
        if (ok) noteWritten();
    }

    RecChange change;
    change.items.reserve(gone.size());
    for (const Rec& r : gone) {
        drop(r.id);
        change.items.append({r.id, r.kind, RecChange::Op::removed});
    }
    announce(change);

    // Stored files go only once their rows are gone for good; when the rows stay in the file,
    // the records come back at the next launch with their files.
    if (ok) {
        static const QString fileKey = QStringLiteral("file");
        for (const Rec& r : gone)
            if (!r.s(fileKey).isEmpty()) removeStoredFile(r);
        if (root.kind == kCompanyKind) removeCompanyFolder(root.id);
    }
    if (root.kind == kCompanyKind && companyID_ == root.id) {
        const auto cs = listRefs(kCompanyKind);
        setCompanyID(cs.isEmpty() ? QString() : cs.first()->id);
    }
}

namespace {
// True when path lies inside root once links are resolved (root must exist).
bool inside(const QString& root, const QString& dir) {
    const QString r = QFileInfo(root).canonicalFilePath();
    const QString d = QFileInfo(dir).canonicalFilePath();
    return !r.isEmpty() && !d.isEmpty() && (d == r || d.startsWith(r + u'/'));
}
}  // namespace

void DB::removeStoredFile(const Rec& r) const {
    const QString path = filePath(r.s(QStringLiteral("file")), r.company);
    if (path.isEmpty()) return;
    const QFileInfo fi(path);
    if (!inside(filesRoot_, fi.absolutePath())) return;
    if (fi.isSymLink() || fi.isFile()) QFile::remove(path);
}

void DB::removeCompanyFolder(const QString& companyId) const {
    if (!plainComponent(companyId)) return;
    const QString dir = filesRoot_ + u'/' + companyId;
    const QFileInfo fi(dir);
    if (fi.isSymLink()) {
        QFile::remove(dir);  // the link only, never what it points to
    } else if (fi.isDir() && inside(filesRoot_, dir)) {
        QDir(dir).removeRecursively();
    }
}

namespace {
// Copies the open file into the folder as a whole-file save: the record that names the copy is
// never left naming a half copy (or, after a power cut, none). The copy's name, or none.
std::optional<QString> copyInto(const DB::ImportFolder& folder, QFile& in, const QString& fileName, QString* why,
                                qint64 mostBytes = -1, bool pending = false) {
    QString name = RecText::newId().left(8) + u'-' + fileName;
    if (pending) name = u'.' + name + SaveNotes::kMark + SaveNotes::token();
    if (const QString failed = SaveFile::copy(in, folder.path + u'/' + name, nullptr, mostBytes); !failed.isEmpty()) {
        if (why) *why = failed;
        return std::nullopt;
    }
    return name;
}
}  // namespace

std::optional<QString> DB::importFile(const QString& outsidePath, QString* why) {
    const std::optional<ImportFolder> folder = importFolder(why);
    if (!folder) return std::nullopt;
    // The file is opened once: what was found to be a plain file is what is copied.
    const std::unique_ptr<QFile> in = SaveFile::openPlain(outsidePath);
    if (!in) {
        if (why) *why = QStringLiteral("it is not a file");
        return std::nullopt;
    }
    return copyInto(*folder, *in, QFileInfo(outsidePath).fileName(), why);
}

std::optional<DB::ImportFolder> DB::importFolder(QString* why) {
    const auto fail = [why](const QString& reason) {
        if (why) *why = reason;
        return std::nullopt;
    };
    // With writing off the record naming the copy is not kept: the copy would only litter the folder.
    if (!writable_) return fail(whyNotWriting());
    if (!plainComponent(companyID_))
        return fail(QStringLiteral("the company's folder of stored files is not available"));
    const QString folder = filesRoot_ + u'/' + companyID_;
    if (const QString notMade = SaveFile::makeFolder(folder); !notMade.isEmpty())
        return fail(QStringLiteral("the company's folder of stored files could not be made (") + notMade + u')');
    return ImportFolder{companyID_, folder};
}

namespace {
// The file opened once, found to be a plain file, and copied into the folder: nothing is copied of
// a file larger than its use takes.
std::optional<QString> copyOpened(const DB::ImportFolder& folder, const QString& outsidePath, QString* why,
                                  qint64 mostBytes, bool pending) {
    const std::unique_ptr<QFile> in = SaveFile::openPlain(outsidePath, why);
    if (!in) return std::nullopt;
    if (mostBytes >= 0 && in->size() > mostBytes) {
        if (why) *why = QStringLiteral("larger than %1 MB").arg(mostBytes >> 20);
        return std::nullopt;
    }
    return copyInto(folder, *in, QFileInfo(outsidePath).fileName(), why, mostBytes, pending);
}
}  // namespace

std::optional<QString> DB::importInto(const ImportFolder& folder, const QString& outsidePath, QString* why,
                                      qint64 mostBytes) {
    return copyOpened(folder, outsidePath, why, mostBytes, false);
}

std::optional<QString> DB::importPending(const ImportFolder& folder, const QString& outsidePath, QString* why,
                                         qint64 mostBytes) {
    return copyOpened(folder, outsidePath, why, mostBytes, true);
}

std::optional<QString> DB::keepImported(const ImportFolder& folder, const QString& pending, QString* why) {
    // ".<stored name>.qr-save-XXXXXX": the stored name is what stands between the dot and the mark.
    const QString name = pending.mid(1, pending.size() - 1 - SaveNotes::kMark.size() - 6);
    const QByteArray from = QFile::encodeName(folder.path + u'/' + pending);
    if (std::rename(from.constData(), QFile::encodeName(folder.path + u'/' + name).constData()) != 0) {
        if (why) *why = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(from.constData());
        return std::nullopt;
    }
    SaveFile::syncFolder(folder.path);
    return name;
}

QString DB::whyNotWriting() const {
    if (writable_) return {};
    if (closedForMove_) return QStringLiteral("the data file is closed while the data folder is replaced");
    return notWriting_.isEmpty() ? QStringLiteral("the data file is not open") : notWriting_;
}
