#include "store_fixture.h"
#include "../../bench/book.h"
#include "store/readstop.h"
#include "store/recdecoder.h"
#include "store/rowpipe.h"
#include "store/savenotes.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

namespace {

// Runs SQL on a database file through a connection of its own; false on any error.
bool sql(const QString& path, const QString& statements) {
    sqlite3* c = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &c, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(c);
        return false;
    }
    const int rc = sqlite3_exec(c, statements.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(c);
    return rc == SQLITE_OK;
}

// Number of rows of recs (optionally with a WHERE clause), -1 on error.
int rows(const QString& path, const QString& where = QString()) {
    sqlite3* c = nullptr;
    int n = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &c, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const QByteArray q = ("SELECT count(*) FROM recs " + where).toUtf8();
        if (sqlite3_prepare_v2(c, q.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(c);
    return n;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// What decoding every row of the file one after the other makes (a later row of one id replaces
// the earlier one).
template <class Decode>
QHash<QString, Rec> decodeRows(const QString& path, Decode decode) {
    QHash<QString, Rec> out;
    sqlite3* c = nullptr;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &c, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(c, "SELECT json FROM recs", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto r = decode(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                  size_t(sqlite3_column_bytes(st, 0)));
            if (r) out.insert(r->id, *r);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(c);
    return out;
}

void expectBook(const DB& db, const QHash<QString, Rec>& expected) {
    ASSERT_EQ(db.recs().size(), expected.size());
    for (const Rec& r : db.recs()) {
        const auto it = expected.constFind(r.id);
        ASSERT_NE(it, expected.cend()) << qPrintable(r.id);
        ASSERT_EQ(r, *it) << qPrintable(r.id);
    }
}

// Small books too are read on the load's reader thread while one of these lives.
struct ReadOnAThread {
    const long long was = RowPipe::threadedFrom;
    ReadOnAThread() { RowPipe::threadedFrom = 0; }
    ~ReadOnAThread() { RowPipe::threadedFrom = was; }
};

QStringList ids(const QList<Rec>& rs) {
    QStringList out;
    for (const Rec& r : rs) out << r.id;
    return out;
}

// List order worked out from the fields themselves: "sort" as an integer, then created.
void inListOrder(QList<const Rec*>& rs) {
    std::stable_sort(rs.begin(), rs.end(), [](const Rec* a, const Rec* b) {
        const qint64 x = a->i("sort"), y = b->i("sort");
        return x != y ? x < y : a->created < b->created;
    });
}

// The ids list() should give, found by a full scan over recs() (company as list() defaults it).
QStringList scanList(const DB& db, const QString& kind, const std::optional<QString>& project,
                     const std::optional<QString>& parent, const std::optional<QString>& company) {
    QList<const Rec*> out;
    for (const Rec& r : db.recs()) {
        if (r.kind != kind) continue;
        if (kind != "company" && r.company != company.value_or(db.companyID())) continue;
        if (project && r.project != *project) continue;
        if (parent && r.parent != *parent) continue;
        out << &r;
    }
    inListOrder(out);
    QStringList l;
    for (const Rec* r : out) l << r->id;
    return l;
}

QStringList ids(const QList<const Rec*>& rs) {
    QStringList out;
    for (const Rec* r : rs) out << r->id;
    return out;
}

// Counts the emissions of each of the store's signals.
struct Signals {
    int recs = 0, company = 0, user = 0;
    QStringList failures;
    explicit Signals(DB& db) {
        QObject::connect(&db, &DB::recsChanged, [this] { ++recs; });
        QObject::connect(&db, &DB::companyIDChanged, [this] { ++company; });
        QObject::connect(&db, &DB::userIDChanged, [this] { ++user; });
        QObject::connect(&db, &DB::failed, [this](const QString& m) { failures << m; });
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Keeping, loading and the data folder

TEST_F(StoreTest, RecordsSurviveReopenExactly) {
    const Rec c = db->add("company", "", "", {{"name", "Acme"}});
    EXPECT_EQ(c.company, c.id);
    db->setCompanyID(c.id);
    const Rec p = db->add("project", "", "", {{"name", QString::fromUtf8("Caf\xC3\xA9 \"North\"")}, {"contract", "100"}});
    const Rec line = db->add("est_line", p.id, "PARENT", {{"qty", "2.5"}});
    EXPECT_GT(p.updated, p.created);  // save stamps updated anew
    EXPECT_EQ(p.company, c.id);
    reopen();
    EXPECT_EQ(db->recs().size(), 3);
    EXPECT_EQ(*db->get(p.id), p);
    EXPECT_EQ(*db->get(line.id), line);
    // The columns are copies of the head.
    EXPECT_EQ(rows(dbPath(), QString("WHERE id='%1' AND company='%2' AND kind='est_line' AND project='%3' AND parent='PARENT'")
                                 .arg(line.id, c.id, p.id)),
              1);
    EXPECT_EQ(rows(dbPath(), "WHERE project IS NULL OR parent IS NULL"), 0);  // "" is text, not NULL
}

// A text that begins with U+FEFF is that character and the text, not a byte-order mark.
TEST_F(StoreTest, LeadingZeroWidthNoBreakSpaceSurvivesSaveAndReload) {
    const QString mark(QChar(0xFEFF));
    Rec r = Rec::make("task");
    r.id = mark + r.id;
    r.company = mark + "C";
    r.f = {{mark + "key", mark + "value"}, {"two", mark + mark + "x"}, {"mid", "a" + mark + "b"}};
    db->save(r);
    reopen();
    const auto back = db->get(r.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->company, mark + "C");
    EXPECT_EQ(back->f, r.f);
    // Saved again and read again: still whole.
    db->save(*back);
    reopen();
    ASSERT_TRUE(db->get(r.id));
    EXPECT_EQ(db->get(r.id)->f, r.f);
}

// The load's decoder makes, row for row, what the record reader makes of the same texts.
TEST_F(StoreTest, LoadedBookEqualsTheRecordReadersBook) {
    Book::Options o;
    o.records = 3000;
    o.companies = 2;
    QList<Rec> book = Book::make(o);
    // Texts the fast path hands to the record reader, among ordinary ones.
    book[7].f["odd"] = QString(QChar(0xFEFF)) + QString::fromUtf8("\xF0\x9F\x91\xB7 caf\xC3\xA9 \x01");
    book[8].f["zero"] = "";
    db->saveAll(book);
    db.reset();
    ASSERT_TRUE(sql(dbPath(), "INSERT INTO recs VALUES ('S','','task','','','{\"id\":\"S\",\"kind\":\"task\","
                              "\"company\":\"\",\"project\":\"\",\"parent\":\"\",\"created\":0,\"updated\":1e-400,"
                              "\"f\":{}}');"
                              "INSERT INTO recs VALUES ('T','','task','','','{\"id\":\"T\",\"kind\":\"task\","
                              "\"company\":\"\",\"project\":\"\",\"parent\":\"\",\"created\":0,\"updated\":1,"
                              "\"f\":{\"a\":\"\\udc00\"}}');"));
    const QHash<QString, Rec> expected =
        decodeRows(dbPath(), [](const char* p, size_t n) { return RecText::decode(p, n, nullptr); });
    ASSERT_EQ(expected.size(), book.size() + 1);  // the underflowing row is refused
    db = std::make_unique<DB>(dbPath());
    expectBook(*db, expected);
    EXPECT_EQ(db->get("T")->s("a"), QString(QChar(0xFFFD)));
}

// A quit while the book is being read stops the read: the store keeps nothing of it and writes
// nothing (the file, and the company and user chosen, stay as they were), so the process can end
// at once.
TEST_F(StoreTest, AReadStoppedAtQuitKeepsAndWritesNothing) {
    Book::Options o;
    o.records = 20000;
    o.companies = 2;
    const QList<Rec> book = Book::make(o);
    db->saveAll(book);
    db->setCompanyID(book.last().company);
    db.reset();
    const QByteArray before = readAll(dbPath());
    StoreReading::stop();
    db = std::make_unique<DB>(dbPath());
    StoreReading::stop(false);
    EXPECT_LT(db->recs().size(), qsizetype(RowPipe::kBatchRows));
    EXPECT_FALSE(db->writing());
    EXPECT_EQ(db->whyNotWriting(), "the application is quitting");
    db.reset();
    EXPECT_EQ(readAll(dbPath()), before);
    EXPECT_EQ(AppSettings::open().value("qr.company").toString(), book.last().company);
    reopen();
    EXPECT_EQ(db->recs().size(), book.size());
}

// The load reads its rows in batches on a thread of its own. Two rows of one id, next to each
// other or batches apart, leave the later one, and every record is what decoding the rows one by
// one makes.
TEST_F(StoreTest, LaterRowOfOneIdWinsAcrossReadBatches) {
    const ReadOnAThread threaded;
    Book::Options o;
    o.records = 3000;
    o.companies = 2;
    const QList<Rec> book = Book::make(o);
    db->saveAll(book);
    db.reset();
    // Room between the rows: book[k] becomes row 2k + 2, and a later row of an earlier id goes
    // in right after it, at 2k + 3.
    ASSERT_TRUE(sql(dbPath(), "UPDATE recs SET rowid = -rowid; UPDATE recs SET rowid = -2 * rowid;"));
    const int apart = int(RowPipe::kBatchRows) + 1;  // rows that far apart are never in one batch
    QString inserts;
    QHash<QString, QString> lastNote;
    for (int k = 0; k < book.size(); k += 5) {
        const int of = (k / 5) % 2 ? k : k - apart;  // the row just before, or one some batches back
        if (of < 0) continue;
        Rec r = book[of];
        r.f["note"] = QStringLiteral("later %1").arg(k);
        lastNote[r.id] = r.f["note"];
        inserts += QStringLiteral("INSERT INTO recs (rowid, id, json) VALUES (%1, 'again%1', '%2');")
                       .arg(2 * k + 3)
                       .arg(QString::fromUtf8(r.toJsonText()).replace("'", "''"));
    }
    ASSERT_TRUE(sql(dbPath(), inserts));
    RecText::Decoder serial;
    const QHash<QString, Rec> expected =
        decodeRows(dbPath(), [&](const char* p, size_t n) { return serial.decode(p, n); });
    ASSERT_EQ(expected.size(), book.size());
    db = std::make_unique<DB>(dbPath());
    EXPECT_TRUE(db->openProblem().isEmpty());
    expectBook(*db, expected);
    for (auto it = lastNote.cbegin(); it != lastNote.cend(); ++it) EXPECT_EQ(db->get(it.key())->s("note"), *it);
}

TEST_F(StoreTest, UndecodableRowsAreSkippedAndKept) {
    const Rec c = db->add("company", "", "", {{"name", "Acme"}});
    db.reset();
    ASSERT_TRUE(sql(dbPath(),
                    "INSERT INTO recs VALUES ('X','','task','','',"
                    "'{\"id\":\"X\",\"kind\":\"task\",\"company\":\"\",\"project\":\"\",\"created\":1,\"updated\":1,\"f\":{}}');"
                    "INSERT INTO recs VALUES ('Y','','task','','','not json');"));
    db = std::make_unique<DB>(dbPath());
    EXPECT_EQ(db->recs().size(), 1);
    EXPECT_TRUE(db->get(c.id));
    EXPECT_EQ(rows(dbPath()), 3);  // the bad rows stay in the file
}

TEST_F(StoreTest, SchemaAndWriteAheadLog) {
    db->add("company", "", "", {});
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(dbPath()).constData(), &c, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(c, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_prepare_v2(c, "SELECT count(*) FROM sqlite_master WHERE name IN ('recs','recs_kind')", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 2);
    sqlite3_finalize(st);
    sqlite3_close(c);
}

TEST_F(StoreTest, DataFolderFollowsXdgAndSharedStoreLivesThere) {
    const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    const QString folder = DB::appFolder();
    EXPECT_EQ(folder, data + "/Tarnwick Software Online/Quarrow Zuz");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(DB::shared().path(), folder + "/quarrow.sqlite");
    EXPECT_EQ(DB::shared().filesRoot(), folder + "/files");
    EXPECT_EQ(&DB::shared(), &DB::shared());
    // Asked for from several threads at once, it is the same store, and asking writes nothing (a
    // write at every call shows as a race under the thread sanitizer).
    std::vector<std::thread> askers;
    std::array<DB*, 4> seen{};
    for (DB*& s : seen)
        askers.emplace_back([&s] {
            for (int i = 0; i < 1000; ++i) s = &DB::shared();
        });
    for (std::thread& t : askers) t.join();
    for (DB* s : seen) EXPECT_EQ(s, &DB::shared());
}

// ---------------------------------------------------------------------------------------------
// Listing

TEST_F(StoreTest, ListOrderBySortThenCreated) {
    const Rec c = db->add("company", "", "", {});
    db->setCompanyID(c.id);
    const Rec two = db->add("task", "", "", {{"sort", "2"}});
    const Rec one = db->add("task", "", "", {{"sort", "1"}});
    const Rec none = db->add("task", "", "", {});
    const Rec oneLater = db->add("task", "", "", {{"sort", "1"}});
    const Rec minus = db->add("task", "", "", {{"sort", "-3"}});
    const Rec word = db->add("task", "", "", {{"sort", "x"}});  // reads as 0
    EXPECT_EQ(ids(db->list("task")), (QStringList{minus.id, none.id, word.id, one.id, oneLater.id, two.id}));

    // A changed "sort" moves the record, in the lists of every index; the rows written last are
    // read last at the next launch, and the order stays.
    Rec moved = *db->get(minus.id);
    moved.f["sort"] = "5";
    db->save(moved);
    Rec again = *db->get(two.id);
    again.f["sort"] = "0";
    again.f["note"] = "a later field";
    db->saveAll({again});
    const QStringList want{two.id, none.id, word.id, one.id, oneLater.id, minus.id};  // two was made first
    EXPECT_EQ(ids(db->list("task")), want);
    reopen();
    EXPECT_EQ(ids(db->list("task")), want);
    Rec back = *db->get(minus.id);
    back.f.remove("sort");
    db->save(back);
    EXPECT_EQ(ids(db->listRefs("task")), (QStringList{two.id, none.id, minus.id, word.id, one.id, oneLater.id}));
}

TEST_F(StoreTest, ListFilters) {
    const Rec a = db->add("company", "", "", {});
    const Rec b = db->add("company", "", "", {});
    db->setCompanyID(a.id);
    const Rec ua = db->add("user", "", "", {});
    const Rec ub = db->add("user", "", "", {}, b.id);
    const Rec p = db->add("project", "", "", {});
    const Rec inP = db->add("rfi", p.id, "", {});
    const Rec noP = db->add("rfi", "", "", {});
    const Rec est = db->add("estimate", p.id, "", {});
    const Rec l1 = db->add("est_line", p.id, est.id, {{"sort", "2"}});
    const Rec l2 = db->add("est_line", p.id, est.id, {{"sort", "1"}});
    const Rec other = db->add("est_line", p.id, "", {});

    EXPECT_EQ(ids(db->list("company")), (QStringList{a.id, b.id}));
    EXPECT_EQ(ids(db->list("company", std::nullopt, std::nullopt, b.id)), (QStringList{a.id, b.id}));
    EXPECT_EQ(ids(db->list("user")), QStringList{ua.id});
    EXPECT_EQ(ids(db->list("user", std::nullopt, std::nullopt, b.id)), QStringList{ub.id});
    EXPECT_EQ(ids(db->list("rfi")), (QStringList{inP.id, noP.id}));
    EXPECT_EQ(ids(db->list("rfi", p.id)), QStringList{inP.id});
    EXPECT_EQ(ids(db->list("rfi", QString(""))), QStringList{noP.id});
    EXPECT_EQ(ids(db->list("est_line", std::nullopt, est.id)), (QStringList{l2.id, l1.id}));
    EXPECT_EQ(ids(db->list("est_line", p.id, QString(""))), QStringList{other.id});
    EXPECT_TRUE(db->list("est_line", std::nullopt, est.id, b.id).isEmpty());
    EXPECT_TRUE(db->list("nothing").isEmpty());

    // The helpers over the indexes.
    QStringList kids;
    for (const Rec* r : db->children(est.id)) kids << r->id;
    EXPECT_EQ(kids, (QStringList{l2.id, l1.id}));
    QStringList inProject;
    for (const Rec* r : db->byProject(p.id)) inProject << r->id;
    EXPECT_EQ(inProject.size(), 5);
    EXPECT_EQ(db->byProject(p.id, "rfi").size(), 1);
    EXPECT_TRUE(db->byProject("").isEmpty());
}

// Every write keeps the indexes in step: list() answers as a full scan over recs() would.
TEST_F(StoreTest, IndexedListMatchesAFullScan) {
    QRandomGenerator rng(7);
    const Rec c1 = db->add("company", "", "", {});
    const Rec c2 = db->add("company", "", "", {});
    db->setCompanyID(c1.id);
    const QStringList kinds{"task", "est_line", "rfi"};
    QStringList companies{c1.id, c2.id}, projects{"", "P1", "P2", "P3"}, parents{"", "A", "B"};
    auto pick = [&](const QStringList& l) { return l[int(rng.bounded(l.size()))]; };
    auto randomRec = [&](Rec r) {
        r.kind = pick(kinds);
        r.company = pick(companies);
        r.project = pick(projects);
        r.parent = pick(parents);
        r.f["sort"] = QString::number(rng.bounded(3));
        return r;
    };
    auto scan = [&](const QString& kind, std::optional<QString> project, std::optional<QString> parent,
                    std::optional<QString> company) { return scanList(*db, kind, project, parent, company); };
    for (int step = 0; step < 400; ++step) {
        const QList<QString> all = db->recs().keys();
        const int op = int(rng.bounded(10));
        if (op < 4 || all.size() < 5) {
            db->save(randomRec(Rec::make("task")));
        } else if (op < 7) {
            Rec r = *db->get(pick(all));
            if (r.kind == "company") continue;
            db->save(randomRec(r));  // may move it to another kind, company, project or parent
        } else if (op < 8) {
            QList<Rec> batch;
            for (int k = 0; k < 3; ++k) batch << randomRec(Rec::make("task"));
            db->saveAll(batch);
        } else {
            const QString id = pick(all);
            if (id != c1.id && id != c2.id) db->remove(id);
        }
        for (const QString& kind : kinds)
            for (const auto& project : {std::optional<QString>(), std::optional<QString>("P1"), std::optional<QString>("")})
                for (const auto& parent : {std::optional<QString>(), std::optional<QString>("A"), std::optional<QString>("")}) {
                    const QStringList got = ids(db->list(kind, project, parent));
                    const QStringList want = scan(kind, project, parent, std::nullopt);
                    // Ties in both keys have no defined order: compare as sets and check the order keys.
                    ASSERT_EQ(QSet<QString>(got.begin(), got.end()), QSet<QString>(want.begin(), want.end()));
                    QList<const Rec*> refs = db->listRefs(kind, project, parent, c2.id);
                    QStringList gotC2;
                    for (const Rec* r : refs) gotC2 << r->id;
                    ASSERT_EQ(QSet<QString>(gotC2.begin(), gotC2.end()).size(), scan(kind, project, parent, c2.id).size());
                    for (qsizetype k = 1; k < got.size(); ++k) {
                        const Rec* x = db->find(got[k - 1]);
                        const Rec* y = db->find(got[k]);
                        ASSERT_TRUE(x->i("sort") < y->i("sort") ||
                                    (x->i("sort") == y->i("sort") && x->created <= y->created));
                    }
                }
    }
}

// The load fills the indexes through the lists of the row before: rows in runs of one head,
// interleaved across kinds, companies, projects and parents, with later rows of ids read before
// (the later one holds), give the lists a full scan gives.
TEST_F(StoreTest, LoadedIndexesMatchAFullScan) {
    db.reset();
    QRandomGenerator rng(13);
    const QStringList kinds{"task", "est_line", "rfi"}, companies{"C1", "C2"}, projects{"", "P1", "P2"},
        parents{"", "A", "B"};
    auto pick = [&](const QStringList& l) { return l[int(rng.bounded(l.size()))]; };
    QHash<QString, Rec> expected;
    QStringList used;
    QString rows = "CREATE TABLE IF NOT EXISTS recs (id TEXT PRIMARY KEY, company TEXT, kind TEXT, "
                   "project TEXT, parent TEXT, json TEXT NOT NULL);";
    Rec head;
    head.kind = "task";
    head.company = "C1";
    for (int k = 0; k < 1500; ++k) {
        if (rng.bounded(4) == 0) {  // a new run: one head text or more changes
            head.kind = rng.bounded(2) ? pick(kinds) : head.kind;
            head.company = rng.bounded(2) ? pick(companies) : head.company;
            head.project = rng.bounded(2) ? pick(projects) : head.project;
            head.parent = rng.bounded(2) ? pick(parents) : head.parent;
        }
        Rec r = head;
        r.id = !used.isEmpty() && rng.bounded(8) == 0 ? pick(used) : QStringLiteral("R%1").arg(k);
        r.created = r.updated = 1000 + k;
        r.f["sort"] = QString::number(rng.bounded(3));
        used << r.id;
        expected.insert(r.id, r);
        rows += QStringLiteral("INSERT INTO recs VALUES ('%1','','','','','%2');").arg(k).arg(QString::fromUtf8(r.toJsonText()));
    }
    ASSERT_TRUE(sql(dbPath(), rows));
    db = std::make_unique<DB>(dbPath());
    ASSERT_EQ(db->recs().size(), expected.size());
    for (const Rec& r : db->recs()) ASSERT_EQ(r, expected.value(r.id)) << qPrintable(r.id);

    auto check = [&] {
        const std::optional<QString> any;
        for (const QString& kind : kinds)
            for (const QString& company : companies)
                for (const auto& project : {any, std::optional<QString>(""), std::optional<QString>("P1"), std::optional<QString>("P2")})
                    for (const auto& parent : {any, std::optional<QString>(""), std::optional<QString>("A"), std::optional<QString>("B")})
                        ASSERT_EQ(ids(db->list(kind, project, parent, company)), scanList(*db, kind, project, parent, company))
                            << qPrintable(kind + " " + company + " " + project.value_or("*") + " " + parent.value_or("*"));
        for (const QString& parent : QStringList{"A", "B"}) {
            QList<const Rec*> want;
            for (const Rec& r : db->recs())
                if (r.parent == parent) want << &r;
            inListOrder(want);
            ASSERT_EQ(ids(db->children(parent)), ids(want)) << qPrintable(parent);
        }
        for (const QString& project : QStringList{"P1", "P2"})
            for (const QString& kind : {QString(), QString("rfi")}) {
                QList<const Rec*> want;
                for (const Rec& r : db->recs())
                    if (r.project == project && (kind.isEmpty() || r.kind == kind)) want << &r;
                inListOrder(want);
                ASSERT_EQ(ids(db->byProject(project, kind)), ids(want)) << qPrintable(project + " " + kind);
            }
    };
    check();
    // Writes after the load keep the indexes in step (new keys, records moved between lists).
    for (int k = 0; k < 40; ++k) {
        Rec r = *db->get(pick(used));
        r.kind = pick(kinds);
        r.project = pick(projects);
        r.parent = pick(parents);
        db->save(r);
        if (k % 4 == 0) db->remove(pick(used));
        Rec n = Rec::make(pick(kinds));
        n.company = pick(companies);
        n.project = QStringLiteral("P%1").arg(3 + k);
        db->save(n);
    }
    check();
}

// ---------------------------------------------------------------------------------------------
// Reading helpers

TEST_F(StoreTest, LabelRoleAndCostCodes) {
    const Rec c = db->add("company", "", "", {});
    db->setCompanyID(c.id);
    EXPECT_EQ(db->label(db->add("cost_code", "", "", {{"code", "03-100"}, {"name", "Concrete"}}).id), "03-100 Concrete");
    EXPECT_EQ(db->label(db->add("cost_code", "", "", {{"code", "01-000"}}).id), "01-000 ");
    EXPECT_EQ(db->label(db->add("rfi", "", "", {{"name", ""}, {"title", "Door"}, {"number", "7"}}).id), "Door");
    EXPECT_EQ(db->label(db->add("rfi", "", "", {{"number", "7"}}).id), "7");
    EXPECT_EQ(db->label(db->add("rfi", "", "", {{"name", "N"}, {"title", "T"}}).id), "N");
    EXPECT_EQ(db->label(db->add("rfi", "", "", {}).id), "");
    EXPECT_EQ(db->label("NO-SUCH-ID"), "");
    EXPECT_EQ(db->label(""), "");
    EXPECT_FALSE(db->get(""));
    EXPECT_FALSE(db->get("NO-SUCH-ID"));

    db->add("cost_code", "", "", {{"code", "02-000"}, {"name", "first"}});
    db->add("cost_code", "", "", {{"code", "02-000"}, {"name", "second"}});
    db->add("cost_code", "", "", {{"code", "9"}}, "OTHER-COMPANY");
    QStringList codes;
    for (const Rec& r : db->costCodes()) codes << r.s("code") + r.s("name");
    EXPECT_EQ(codes, (QStringList{"01-000", "02-000first", "02-000second", "03-100Concrete"}));

    EXPECT_EQ(db->role(), "Owner");  // no user
    const Rec u = db->add("user", "", "", {{"role", "Field"}});
    db->setUserID(u.id);
    EXPECT_EQ(db->role(), "Field");
    const Rec noRole = db->add("user", "", "", {});
    db->setUserID(noRole.id);
    EXPECT_EQ(db->role(), "");
    db->remove(noRole.id);  // the current user deleted: userID points to nothing
    EXPECT_EQ(db->userID(), noRole.id);
    EXPECT_FALSE(db->user());
    EXPECT_EQ(db->role(), "Owner");
}

// ---------------------------------------------------------------------------------------------
// Current company and user

TEST_F(StoreTest, SettingsKeysFollowTheSetters) {
    db->setCompanyID("C1");
    db->setUserID("U1");
    EXPECT_EQ(AppSettings::open().value("qr.company").toString(), "C1");
    EXPECT_EQ(AppSettings::open().value("qr.user").toString(), "U1");
    // The settings file lives under XDG_CONFIG_HOME.
    EXPECT_TRUE(AppSettings::open().fileName().startsWith(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))));
}

TEST_F(StoreTest, OpenRepairsCompanyAndUser) {
    // Empty store: nothing current, role Owner.
    EXPECT_EQ(db->companyID(), "");
    EXPECT_EQ(db->userID(), "");
    EXPECT_EQ(db->role(), "Owner");

    const Rec a = db->add("company", "", "", {{"sort", "1"}});
    const Rec b = db->add("company", "", "", {});  // first in list order (sort 0)
    const Rec ua1 = db->add("user", "", "", {}, a.id);
    db->add("user", "", "", {}, a.id);
    const Rec ub1 = db->add("user", "", "", {}, b.id);
    const Rec ub2 = db->add("user", "", "", {}, b.id);

    // A deleted company named in the settings: the first company becomes current.
    db.reset();
    AppSettings::open().setValue("qr.company", "GONE");
    AppSettings::open().setValue("qr.user", ua1.id);  // a user of another company
    db = std::make_unique<DB>(dbPath());
    EXPECT_EQ(db->companyID(), b.id);
    EXPECT_EQ(db->userID(), ub1.id);
    EXPECT_EQ(AppSettings::open().value("qr.company").toString(), b.id);
    EXPECT_EQ(AppSettings::open().value("qr.user").toString(), ub1.id);

    // Valid settings are kept as they are.
    db->setUserID(ub2.id);
    reopen();
    EXPECT_EQ(db->companyID(), b.id);
    EXPECT_EQ(db->userID(), ub2.id);

    // A company id that names a record of another kind is repaired too.
    db->setCompanyID(ub2.id);
    reopen();
    EXPECT_EQ(db->companyID(), b.id);
}

// ---------------------------------------------------------------------------------------------
// Signals

TEST_F(StoreTest, SignalsFireOncePerOperation) {
    Signals s(*db);
    const Rec c = db->add("company", "", "", {});
    EXPECT_EQ(s.recs, 1);
    db->save(c);
    EXPECT_EQ(s.recs, 2);

    // saveAll: once, after the commit (the rows are in the file when observers hear of it).
    int rowsSeen = -1;
    auto conn = QObject::connect(db.get(), &DB::recsChanged, [&] { rowsSeen = rows(dbPath()); });
    db->saveAll({Rec::make("task"), Rec::make("task"), Rec::make("task")});
    EXPECT_EQ(s.recs, 3);
    EXPECT_EQ(rowsSeen, 4);
    QObject::disconnect(conn);

    db->setCompanyID(c.id);
    db->setCompanyID(c.id);  // each assignment is announced
    db->setUserID("");
    EXPECT_EQ(s.company, 2);
    EXPECT_EQ(s.user, 1);

    const Rec p = db->add("project", "", "", {});
    db->add("task", p.id, "", {});
    const int before = s.recs;
    db->remove(p.id);
    EXPECT_EQ(s.recs, before + 1);
    db->remove("NO-SUCH-ID");
    EXPECT_EQ(s.recs, before + 1);

    // Deleting the current company: recs once, then the company once.
    db->remove(c.id);
    EXPECT_EQ(s.recs, before + 2);
    EXPECT_EQ(s.company, 3);
    EXPECT_EQ(db->companyID(), "");
    EXPECT_TRUE(s.failures.isEmpty());
}

// What each write says it changed: one notification, the right ids, kinds and operations.
TEST_F(StoreTest, ChangeNotificationsSayWhatChanged) {
    using Op = RecChange::Op;
    QList<RecChange> seen;
    int recsAfterChange = 0;
    QObject::connect(db.get(), &DB::changed, [&](const RecChange& c) { seen.append(c); });
    QObject::connect(db.get(), &DB::recsChanged, [&] { recsAfterChange += seen.size(); });
    auto items = [](const RecChange& c) {
        QStringList out;
        for (const auto& i : c.items)
            out << i.id.left(8) + u':' + i.kind + u':' + QString::number(int(i.op));
        return out;
    };
    auto item = [](const Rec& r, Op op) { return r.id.left(8) + u':' + r.kind + u':' + QString::number(int(op)); };

    const Rec c = db->add("company", "", "", {});
    db->setCompanyID(c.id);
    const Rec p = db->add("project", "", "", {{"name", "North"}});
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(items(seen[1]), QStringList{item(p, Op::added)});
    EXPECT_FALSE(seen[1].reload);
    EXPECT_TRUE(seen[1].touches(QStringLiteral("project")));
    EXPECT_FALSE(seen[1].touches(QStringLiteral("task")));
    EXPECT_TRUE(seen[1].touches({QLatin1String("task"), QLatin1String("project")}));

    Rec edited = *db->get(p.id);
    edited.f["name"] = "South";
    db->save(edited);
    EXPECT_EQ(items(seen.last()), QStringList{item(p, Op::changed)});

    // saveAll: one notification for the batch; a record given twice is reported once.
    const Rec est = db->add("estimate", p.id, "", {});
    Rec l1 = Rec::make("est_line"), l2 = Rec::make("est_line");
    l1.company = l2.company = c.id;
    l1.project = l2.project = p.id;
    l1.parent = l2.parent = est.id;
    Rec estAgain = *db->get(est.id);
    const int before = int(seen.size());
    db->saveAll({l1, estAgain, l2, estAgain});
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(items(seen.last()),
              (QStringList{item(l1, Op::added), item(est, Op::changed), item(l2, Op::added)}));

    // A record that changes kind leaves the lists of its old kind and joins those of its new one.
    Rec rekinded = *db->get(l2.id);
    rekinded.kind = "co_line";
    db->save(rekinded);
    EXPECT_EQ(items(seen.last()), (QStringList{item(l2, Op::removed), item(rekinded, Op::added)}));

    // remove: one notification naming every record the cascade took.
    const Rec task = db->add("task", p.id, "", {});
    db->remove(p.id);
    const RecChange gone = seen.last();
    QStringList removed = items(gone);
    removed.sort();
    QStringList expected{item(p, Op::removed), item(est, Op::removed), item(l1, Op::removed),
                         item(rekinded, Op::removed), item(task, Op::removed)};
    expected.sort();
    EXPECT_EQ(removed, expected);
    EXPECT_EQ(gone.items.first().id, p.id);  // the root first

    // A missing id changes nothing and says nothing; recsChanged always follows changed.
    const int count = int(seen.size());
    db->remove("NO-SUCH-ID");
    EXPECT_EQ(seen.size(), count);
    int total = 0;
    for (int k = 1; k <= count; ++k) total += k;
    EXPECT_EQ(recsAfterChange, total);
}

// ---------------------------------------------------------------------------------------------
// Deleting with cascade, stored files

TEST_F(StoreTest, CascadeDeleteWithStoredFiles) {
    const Rec a = db->add("company", "", "", {{"name", "A"}});
    const Rec b = db->add("company", "", "", {{"name", "B"}});
    db->setCompanyID(a.id);

    const Rec p = db->add("project", "", "", {});
    const Rec keep = db->add("project", "", "", {});
    const Rec est = db->add("estimate", p.id, "", {});
    const Rec line = db->add("est_line", p.id, est.id, {});
    const Rec lineOfLine = db->add("est_line", "", line.id, {});  // below a line, outside the project
    const Rec photoFile = db->add("photo", p.id, "", {{"file", "AAAA1111-site.jpg"}});
    const Rec keptEst = db->add("estimate", keep.id, "", {});
    const Rec ref = db->add("rfi", keep.id, "", {{"estimate", est.id}});
    ASSERT_TRUE(writeFile(db->fileURL("AAAA1111-site.jpg"), "jpeg"));
    ASSERT_TRUE(writeFile(db->fileURL("doc-X.rtfd"), "body"));

    // Deleting an estimate deletes its lines, and lines below them.
    db->remove(est.id);
    EXPECT_FALSE(db->get(est.id));
    EXPECT_FALSE(db->get(line.id));
    EXPECT_FALSE(db->get(lineOfLine.id));
    EXPECT_TRUE(db->get(photoFile.id));

    // Deleting a project: its records and their files; other files of the company stay.
    db->remove(p.id);
    EXPECT_FALSE(db->get(p.id));
    EXPECT_FALSE(db->get(photoFile.id));
    EXPECT_FALSE(QFile::exists(filesRoot() + "/" + a.id + "/AAAA1111-site.jpg"));
    EXPECT_TRUE(QFile::exists(filesRoot() + "/" + a.id + "/doc-X.rtfd"));
    EXPECT_TRUE(db->get(keep.id));
    EXPECT_TRUE(db->get(ref.id));                  // a reference is not a link: it stays,
    EXPECT_EQ(db->label(ref.s("estimate")), "");  // leading nowhere
    EXPECT_EQ(rows(dbPath(), "WHERE id IN ('" + p.id + "','" + photoFile.id + "','" + line.id + "')"), 0);

    // Deleting the current company: all its records and its folder; the next company is current.
    const Rec bRec = db->add("task", "", "", {}, b.id);
    ASSERT_TRUE(writeFile(db->fileURL("BBBB-x.pdf", b.id), "pdf"));
    db->remove(a.id);
    EXPECT_FALSE(db->get(keep.id));
    EXPECT_FALSE(db->get(keptEst.id));
    EXPECT_FALSE(QFileInfo::exists(filesRoot() + "/" + a.id));
    EXPECT_TRUE(QFile::exists(filesRoot() + "/" + b.id + "/BBBB-x.pdf"));
    EXPECT_EQ(db->companyID(), b.id);
    EXPECT_EQ(AppSettings::open().value("qr.company").toString(), b.id);
    EXPECT_EQ(db->recs().size(), 2);
    EXPECT_TRUE(db->get(bRec.id));
    reopen();
    EXPECT_EQ(db->recs().size(), 2);
}

TEST_F(StoreTest, ImportFileAndFileURL) {
    const Rec c = db->add("company", "", "", {});
    db->setCompanyID(c.id);
    const QString outside = dir.path() + "/outside/Plan A-101.pdf";
    ASSERT_TRUE(writeFile(outside, "%PDF-1.4"));
    const auto name = db->importFile(outside);
    ASSERT_TRUE(name);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-Plan A-101\\.pdf$").match(*name).hasMatch()) << name->toStdString();
    EXPECT_EQ(readAll(db->fileURL(*name)), "%PDF-1.4");
    EXPECT_EQ(db->fileURL(*name), filesRoot() + "/" + c.id + "/" + *name);

    const int before = db->recs().size();
    EXPECT_FALSE(db->importFile(dir.path() + "/outside/missing.pdf"));
    EXPECT_FALSE(db->importFile(dir.path() + "/outside"));  // a folder
    EXPECT_EQ(db->recs().size(), before);

    // fileURL makes the company's folder.
    const QString url = db->fileURL("x.png", QString("C2"));
    EXPECT_EQ(url, filesRoot() + "/C2/x.png");
    EXPECT_TRUE(QFileInfo(filesRoot() + "/C2").isDir());
}

// A copy checked before it is kept (a photo read to find it is one) stands, until kept, under a
// name the next launch removes with a save's partial files: a kill while it is read leaves no copy
// that no record names. Kept, it has its stored name, and nothing is left for a launch.
TEST_F(StoreTest, ACopyCheckedBeforeItIsKeptIsALeftoverUntilKept) {
    const Rec c = db->add("company", "", "", {});
    db->setCompanyID(c.id);
    const QString outside = dir.path() + "/outside/Site 1.jpg";
    ASSERT_TRUE(writeFile(outside, "photo bytes"));
    const auto folder = db->importFolder();
    ASSERT_TRUE(folder);
    const auto pending = DB::importPending(*folder, outside);
    ASSERT_TRUE(pending);
    EXPECT_TRUE(SaveNotes::tempName().match(*pending).hasMatch()) << pending->toStdString();  // what a launch removes
    const auto kept = DB::keepImported(*folder, *pending);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-Site 1\\.jpg$").match(*kept).hasMatch()) << kept->toStdString();
    EXPECT_EQ(readAll(db->fileURL(*kept)), "photo bytes");
    EXPECT_FALSE(SaveNotes::tempName().match(*kept).hasMatch());
    // Nothing of a file larger than its use takes is copied.
    QString why;
    EXPECT_FALSE(DB::importPending(*folder, outside, &why, 4));
    EXPECT_EQ(why, "larger than 0 MB");
    EXPECT_EQ(QDir(folder->path).entryList(QDir::Files | QDir::Hidden), QStringList{*kept});
}

// ---------------------------------------------------------------------------------------------
// Database failures are reported, never silent; a failed batch is rolled back whole.

TEST_F(StoreTest, FailedWritesAreReportedAndRolledBack) {
    Signals s(*db);
    const Rec c = db->add("company", "", "", {});
    // Another program's trigger makes every write of kind "boom" fail.
    ASSERT_TRUE(sql(dbPath(), "CREATE TRIGGER boom BEFORE INSERT ON recs WHEN NEW.kind = 'boom' "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                              "CREATE TRIGGER noDelete BEFORE DELETE ON recs WHEN OLD.kind = 'keep' "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));

    // One record: reported, kept in memory for the run.
    const Rec lone = db->add("boom", "", "", {});
    ASSERT_EQ(s.failures.size(), 1);
    EXPECT_TRUE(s.failures[0].contains("refused")) << s.failures[0].toStdString();
    EXPECT_TRUE(db->get(lone.id));

    // A batch with a failing row: reported once, nothing of it reaches the file, all stays in memory.
    const Rec t1 = Rec::make("task"), bad = Rec::make("boom"), t2 = Rec::make("task");
    db->saveAll({t1, bad, t2});
    EXPECT_EQ(s.failures.size(), 2);
    EXPECT_TRUE(db->get(t1.id) && db->get(bad.id) && db->get(t2.id));
    EXPECT_EQ(rows(dbPath(), "WHERE kind = 'task'"), 0);

    // The connection is not left inside a transaction: the next write reaches the file at once.
    const Rec after = db->add("task", "", "", {});
    EXPECT_EQ(s.failures.size(), 2);
    EXPECT_EQ(rows(dbPath(), "WHERE id = '" + after.id + "'"), 1);

    // A delete that fails: reported, rolled back, the files stay so the records come back whole.
    const Rec kept = db->add("keep", "", "", {{"file", "KEEP-a.txt"}}, c.id);
    const Rec child = db->add("task", "", kept.id, {});
    ASSERT_TRUE(writeFile(db->fileURL("KEEP-a.txt", c.id), "a"));
    db->remove(kept.id);
    EXPECT_EQ(s.failures.size(), 3);
    EXPECT_FALSE(db->get(kept.id));
    EXPECT_TRUE(QFile::exists(filesRoot() + "/" + c.id + "/KEEP-a.txt"));
    reopen();
    EXPECT_TRUE(db->get(kept.id));
    EXPECT_TRUE(db->get(child.id));  // the child's delete was rolled back with it
    EXPECT_TRUE(db->get(after.id));
    EXPECT_FALSE(db->get(t1.id));
}

// ---------------------------------------------------------------------------------------------
// A file that is not a usable database is never written to.

TEST_F(StoreTest, ForeignFileIsLeftUntouched) {
    db.reset();
    const QList<QByteArray> contents = {
        QByteArray("My notes about the Henderson job.\n"),
        QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x5a'),  // right header, damaged body
        QByteArray(100, '\0'),
    };
    for (const QByteArray& bytes : contents) {
        ASSERT_TRUE(writeFile(dbPath(), bytes));
        clearSettings();
        {
            DB store(dbPath());
            QStringList failures;
            QObject::connect(&store, &DB::failed, [&](const QString& m) { failures << m; });
            EXPECT_FALSE(store.openProblem().isEmpty());
            EXPECT_TRUE(store.recs().isEmpty());
            // The problem reaches whoever connected, on the first turn of the event loop.
            StoreFixture::processEvents();
            EXPECT_EQ(failures.size(), 1);
            // Work goes on in memory; nothing is written to the file.
            const Rec c = store.add("company", "", "", {});
            store.setCompanyID(c.id);
            store.saveAll({Rec::make("task")});
            store.remove(c.id);
            EXPECT_EQ(failures.size(), 1);
        }
        EXPECT_EQ(readAll(dbPath()), bytes);
        EXPECT_FALSE(QFile::exists(dbPath() + "-wal"));
    }
    // A folder where the file should be.
    QFile::remove(dbPath());
    QDir().mkpath(dbPath());
    DB store(dbPath());
    EXPECT_FALSE(store.openProblem().isEmpty());
    EXPECT_TRUE(QFileInfo(dbPath()).isDir());
}

// Adds 3000 tasks after what the store holds, closes it and wrecks the second half of the file,
// pages and all (the header, the schema and the first records stay readable). Gives the tasks and
// the damaged file's bytes.
QByteArray damageAfter(std::unique_ptr<DB>& db, const QString& path, QList<Rec>* many) {
    for (int k = 0; k < 3000; ++k) many->append(Rec::make("task"));
    for (Rec& r : *many) r.f["notes"] = QString(200, u'x');
    db->saveAll(*many);
    db.reset();  // the last connection folds the log into the file
    // A file kept by an older build without the write-ahead log: switching it over would write.
    EXPECT_TRUE(sql(path, "PRAGMA journal_mode=DELETE"));
    EXPECT_FALSE(QFile::exists(path + "-wal"));
    QByteArray bytes = readAll(path);
    EXPECT_GT(bytes.size(), 400000);
    for (qsizetype k = bytes.size() / 2; k < bytes.size(); ++k) bytes[k] = '\xff';
    EXPECT_TRUE(writeFile(path, bytes));
    return bytes;
}

TEST_F(StoreTest, DamagedDatabaseIsReadAsFarAsItGoesAndLeftAlone) {
    QList<Rec> many;
    const QByteArray bytes = damageAfter(db, dbPath(), &many);
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "read on a thread" : "read inline");
        std::optional<ReadOnAThread> onAThread;
        if (threaded) onAThread.emplace();
        db = std::make_unique<DB>(dbPath());
        EXPECT_TRUE(db->openProblem().startsWith("Some records in the data file")) << qPrintable(db->openProblem());
        EXPECT_GT(db->recs().size(), 500);  // the rows before the damage
        EXPECT_LT(db->recs().size(), 3000);
    }
    db->add("task", "", "", {});
    db->remove(many.first().id);
    db.reset();
    EXPECT_EQ(readAll(dbPath()), bytes);
}

TEST_F(StoreTest, DeleteWithWritingOffKeepsStoredFiles) {
    // With writing off the rows stay in the file: at the next launch the records come back, and
    // their files must still be there. A damaged file turns writing off whoever runs the test.
    const Rec c = db->add("company", "", "", {{"name", "A"}});
    db->setCompanyID(c.id);
    const Rec photo = db->add("photo", "", "", {{"file", "AAAA1111-site.jpg"}});
    const QString stored = filesRoot() + "/" + c.id + "/AAAA1111-site.jpg";
    ASSERT_TRUE(writeFile(db->fileURL("AAAA1111-site.jpg"), "jpeg"));
    QList<Rec> many;
    damageAfter(db, dbPath(), &many);

    db = std::make_unique<DB>(dbPath());
    ASSERT_FALSE(db->openProblem().isEmpty());
    ASSERT_TRUE(db->get(photo.id) && db->get(c.id));
    QStringList failures;
    QObject::connect(db.get(), &DB::failed, [&](const QString& m) { failures << m; });
    StoreFixture::processEvents();

    db->remove(photo.id);
    EXPECT_FALSE(db->get(photo.id));  // gone for this run
    EXPECT_EQ(readAll(stored), "jpeg");
    db->remove(c.id);
    EXPECT_FALSE(db->get(c.id));
    EXPECT_EQ(readAll(stored), "jpeg");
    EXPECT_EQ(failures.size(), 1);  // told once, at open, that changes are not kept
}

TEST_F(StoreTest, ForeignTableIsLeftAlone) {
    // Another program's database with a table of the same name and other columns.
    db.reset();
    QFile::remove(dbPath());
    ASSERT_TRUE(sql(dbPath(), "CREATE TABLE recs (id TEXT PRIMARY KEY, other TEXT);"
                              "INSERT INTO recs VALUES ('1', 'theirs');"));
    const QByteArray bytes = readAll(dbPath());
    db = std::make_unique<DB>(dbPath());
    EXPECT_FALSE(db->openProblem().isEmpty());
    db->add("company", "", "", {});
    db.reset();
    EXPECT_EQ(readAll(dbPath()), bytes);
}

TEST_F(StoreTest, EmptyFileIsUsedAsANewDatabase) {
    db.reset();
    QFile::remove(dbPath());
    ASSERT_TRUE(writeFile(dbPath(), QByteArray()));
    db = std::make_unique<DB>(dbPath());
    EXPECT_TRUE(db->openProblem().isEmpty());
    const Rec c = db->add("company", "", "", {});
    reopen();
    EXPECT_TRUE(db->get(c.id));
}

// ---------------------------------------------------------------------------------------------
// Stored names and company ids go into paths only as one plain component.

TEST_F(StoreTest, PathsStayInsideTheFilesFolder) {
    struct Case {
        const char* name;
        bool plain;
    };
    const Case cases[] = {{"a.pdf", true}, {"..a", true}, {"a..", true}, {"", false}, {".", false}, {"..", false},
                          {"a/b", false}, {"../x", false}, {"a\\b", false}, {"/etc", false}};
    for (const Case& c : cases) EXPECT_EQ(DB::plainComponent(c.name), c.plain) << c.name;
    EXPECT_FALSE(DB::plainComponent(QString("a") + QChar(0) + "b"));

    const Rec c = db->add("company", "", "", {});
    db->setCompanyID(c.id);
    EXPECT_EQ(db->fileURL("../../victim.txt"), "");
    EXPECT_EQ(db->fileURL("x.txt", QString("..")), "");
    EXPECT_EQ(db->fileURL("x.txt", QString("")), "");

    // Records from a restored backup are outside input: their names must not reach other files.
    const QString victim = dir.path() + "/victim.txt";
    ASSERT_TRUE(writeFile(victim, "precious"));
    const QString outsideDir = dir.path() + "/elsewhere";
    ASSERT_TRUE(writeFile(outsideDir + "/inner.txt", "precious"));
    db->add("photo", "", "", {{"file", "../../victim.txt"}});
    db->add("photo", "", "", {{"file", "../victim.txt"}}, QString(".."));
    const Rec evil = db->add("company", "", "", {});
    Rec evilCo = *db->get(evil.id);
    evilCo.id = "..";  // a company whose id climbs out of the folder
    evilCo.company = "..";
    db->save(evilCo);
    db->remove("..");
    // A company folder that is a link to another folder: the link goes, the folder stays.
    const Rec linked = db->add("company", "", "", {});
    ASSERT_TRUE(QDir().mkpath(filesRoot()));
    ASSERT_TRUE(QFile::link(outsideDir, filesRoot() + "/" + linked.id));
    db->add("photo", "", "", {{"file", "inner.txt"}}, linked.id);
    db->remove(linked.id);
    // A link inside a company's folder: deleting the company removes the link, not its target.
    ASSERT_TRUE(QFile::link(outsideDir, QFileInfo(db->fileURL("x")).absolutePath() + "/link"));
    db->remove(c.id);

    EXPECT_EQ(readAll(victim), "precious");
    EXPECT_EQ(readAll(outsideDir + "/inner.txt"), "precious");
    EXPECT_FALSE(QFileInfo(filesRoot() + "/" + linked.id).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(filesRoot() + "/" + c.id));
}
