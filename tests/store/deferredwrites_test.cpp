// Rows of large records are written on the writer's thread: in the order they were saved, once
// per burst of saves of one record, reported when they fail, and in the file before anything
// reads, copies, closes or replaces it.
#include "store_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// A connection of the test's own on the store's file.
class Side {
public:
    explicit Side(const QString& path) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &c_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(c_, 5000);
    }
    ~Side() { sqlite3_close(c_); }
    bool exec(const char* sql) { return sqlite3_exec(c_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    // The texts of one column of a query, in order.
    QStringList column(const char* sql) {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(c_, sql, -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    }
    // The stored phone of a record, "" when its row is not there.
    QString phone(const QString& id) {
        const QStringList p = column(
            QStringLiteral("SELECT json_extract(json, '$.f.phone') FROM recs WHERE id = '%1'").arg(id).toUtf8());
        return p.value(0);
    }

private:
    sqlite3* c_ = nullptr;
};

// Keeps every write of the store waiting until release() (or the end), as another program
// writing to the file would: the store's rows wait in its queue meanwhile.
class Blocker {
public:
    explicit Blocker(const QString& path) : side_(path) { held_ = side_.exec("BEGIN IMMEDIATE"); }
    ~Blocker() { release(); }
    bool held() const { return held_; }
    void release() {
        if (held_) side_.exec("COMMIT");
        held_ = false;
    }

private:
    Side side_;
    bool held_ = false;
};

const QString kHuge(DB::deferFrom, u'x');

}  // namespace

// Every write of the file is logged in the order it reached the file: saves of a large record
// while the file is held up wait in order, and the ones of one record that have not begun are
// written once, in their latest state.
TEST_F(StoreTest, DeferredRowsKeepTheOrderOfSaves) {
    Side side(dbPath());
    ASSERT_TRUE(side.exec("CREATE TABLE writes (phone TEXT);"
                          "CREATE TRIGGER logWrites AFTER INSERT ON recs BEGIN "
                          "INSERT INTO writes VALUES (json_extract(NEW.json, '$.f.phone')); END;"));
    Rec big = db->add("contact", "", "", {{"notes", kHuge}, {"phone", "0"}});
    Rec small = db->add("contact", "", "", {{"phone", "0"}});
    db->waitForWrites();
    ASSERT_TRUE(side.exec("DELETE FROM writes"));

    auto saveAs = [&](Rec& r, int phone) {
        r = *db->get(r.id);
        r.f.insert("phone", QString::number(phone));
        db->save(r);
        EXPECT_EQ(db->get(r.id)->s("phone"), QString::number(phone));  // memory has it at once
    };
    {
        Blocker blocker(dbPath());
        ASSERT_TRUE(blocker.held());
        saveAs(big, 1);    // begun at once, then held up by the blocker
        saveAs(small, 2);  // small, yet behind the large row
        saveAs(big, 3);
        saveAs(big, 4);
        saveAs(big, 5);    // 3 and 4 are never written: 5 took their place
        saveAs(small, 6);
        saveAs(big, 7);
        EXPECT_EQ(side.phone(small.id), "0");  // nothing passed the held-up row
    }
    db->waitForWrites();
    EXPECT_EQ(side.column("SELECT phone FROM writes"), QStringList({"1", "2", "5", "6", "7"}));
    EXPECT_EQ(side.phone(big.id), "7");
    EXPECT_EQ(side.phone(small.id), "6");
    reopen();
    EXPECT_EQ(db->get(big.id)->s("notes"), kHuge);
    EXPECT_EQ(db->get(big.id)->s("phone"), "7");
}

// Whatever reads, copies, closes or replaces the file first waits for the rows still queued: the
// last saves are in the file when it goes on, and a backup's checkpoint leaves them in the data
// file itself. The file is held up by another connection for a moment, so a flush point that did
// not wait would find a row missing.
TEST_F(StoreTest, FlushPointsFindTheLastSaveInTheFile) {
    StoreFixture::app();
    reopen();  // the store hears of the application's quit only when made after it
    using Flush = std::function<void(std::unique_ptr<DB>&)>;
    const std::pair<const char*, Flush> cases[] = {
        {"backup (checkpoint)", [](std::unique_ptr<DB>& db) { EXPECT_TRUE(db->checkpoint()); }},
        {"restore (checkpoint and close)", [](std::unique_ptr<DB>& db) { db->checkpointAndClose(); }},
        {"quit", [](std::unique_ptr<DB>&) {
             QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
             QCoreApplication::exec();
         }},
        {"close (the store's end)", [](std::unique_ptr<DB>& db) { db.reset(); }},
        {"a batch", [](std::unique_ptr<DB>& db) { db->saveAll({Rec::make("task")}); }},
        {"a delete", [](std::unique_ptr<DB>& db) { db->remove(db->add("task", "", "", {}).id); }},
    };
    int n = 0;
    for (const auto& [name, flush] : cases) {
        SCOPED_TRACE(name);
        if (!db) reopen();
        db->reopen();  // after checkpointAndClose
        Rec big = db->add("contact", "", "", {{"notes", kHuge}, {"phone", "0"}});
        Rec small = db->add("contact", "", "", {{"phone", "0"}});
        db->waitForWrites();
        const QString phone = QString::number(++n);
        auto blocker = std::make_unique<Blocker>(dbPath());
        ASSERT_TRUE(blocker->held());
        big.f.insert("phone", phone);
        db->save(big);
        small.f.insert("phone", phone);
        db->save(small);  // queued behind the large row
        std::thread releaser([&blocker] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            blocker->release();
        });
        flush(db);
        // Read before the releaser is joined: only a flush that waited finds both rows.
        Side side(dbPath());
        EXPECT_EQ(side.phone(big.id), phone);
        EXPECT_EQ(side.phone(small.id), phone);
        if (QString(name).startsWith("backup") || QString(name).startsWith("restore")) {
            EXPECT_EQ(QFileInfo(dbPath() + "-wal").size(), 0);
        }
        releaser.join();
    }
}

// A deferred row that the file refuses is reported as any failed write is, and stays in memory;
// the next row that reaches the file ends the failure.
TEST_F(StoreTest, FailedDeferredRowIsReported) {
    StoreFixture::app();
    QStringList failures;
    int resumed = 0;
    QObject::connect(db.get(), &DB::failed, [&](const QString& m) { failures << m; });
    QObject::connect(db.get(), &DB::writesResumed, [&] { ++resumed; });
    Side side(dbPath());
    ASSERT_TRUE(side.exec("CREATE TRIGGER boom BEFORE INSERT ON recs WHEN NEW.kind = 'boom' "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));

    const Rec lost = db->add("boom", "", "", {{"notes", kHuge}});
    db->waitForWrites();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains("refused")) << failures[0].toStdString();
    EXPECT_EQ(db->get(lost.id)->s("notes"), kHuge);
    EXPECT_TRUE(side.column("SELECT id FROM recs WHERE kind = 'boom'").isEmpty());

    // Reported on a later turn of the event loop too, without anyone waiting.
    db->add("boom", "", "", {{"notes", kHuge}});
    for (int i = 0; i < 200 && failures.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        StoreFixture::processEvents();
    }
    EXPECT_EQ(failures.size(), 2);

    EXPECT_EQ(resumed, 0);
    db->add("task", "", "", {});
    EXPECT_EQ(resumed, 1);
}
