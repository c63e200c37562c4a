// Closing and reopening the data file around a copy or a replacement of the data folder.
#include "db.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

bool DB::checkpoint() {
    waitForWrites();  // a copy of the file holds every save made before it
    if (!conn_ || !writable_) return true;  // nothing of ours is in a log
    return sqlite3_exec(conn_, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK;
}

void DB::checkpointAndClose() {
    waitForWrites();
    if (!conn_) return;
    checkpoint();
    if (insertStmt_) sqlite3_finalize(insertStmt_);
    if (deleteStmt_) sqlite3_finalize(deleteStmt_);
    insertStmt_ = deleteStmt_ = nullptr;
    sqlite3_close(conn_);
    conn_ = nullptr;
    writable_ = false;
    closedForMove_ = true;
}

void DB::reopen() {
    if (!closedForMove_) return;
    closedForMove_ = false;
    open();
    if (conn_) prepareWrites();
}

bool DB::isStoreFile(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    sqlite3* c = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &c, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_stmt* st = nullptr;
        ok = sqlite3_prepare_v2(c, "SELECT id, company, kind, project, parent, json FROM recs LIMIT 1", -1, &st,
                                nullptr) == SQLITE_OK;
        if (ok) {
            const int rc = sqlite3_step(st);
            ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(c);
    return ok;
}
