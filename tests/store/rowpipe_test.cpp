#include "store/rowpipe.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A table in memory whose rows are texts of many lengths, a few of them NULL and one larger than
// a whole batch; the statement reads them in order.
struct Table {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    std::vector<std::optional<std::string>> rows;

    explicit Table(int n) {
        EXPECT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE t (x TEXT)", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?)", -1, &ins, nullptr);
        for (int k = 0; k < n; ++k) {
            std::optional<std::string> text;
            if (k % 97 != 5)
                text = std::string(size_t(k == n / 2 ? 3 * RowPipe::kBatchBytes : k % 1500), char('a' + k % 26)) +
                       std::to_string(k);
            if (text)
                sqlite3_bind_text(ins, 1, text->data(), int(text->size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(ins, 1);
            EXPECT_EQ(sqlite3_step(ins), SQLITE_DONE);
            sqlite3_reset(ins);
            rows.push_back(text);
        }
        sqlite3_finalize(ins);
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT x FROM t", -1, &st, nullptr), SQLITE_OK);
    }
    ~Table() {
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
};

}  // namespace

TEST(RowPipe, GivesEveryTextInOrderFollowedByZeros) {
    for (const long long expected : {-1LL, 10LL}) {  // not known: on a thread; few: inline
        SCOPED_TRACE(expected);
        Table t(3000);
        RowPipe pipe(t.st, expected);
        EXPECT_EQ(pipe.threaded(), expected < 0);
        std::vector<std::string> got;
        while (const RowPipe::Batch* b = pipe.next()) {
            ASSERT_GT(b->size(), 0u);
            for (size_t k = 0; k < b->size(); ++k) {
                const RowPipe::Batch::Row row = (*b)[k];
                ASSERT_EQ(std::string(row.data + row.size, RecText::kPadding), std::string(RecText::kPadding, '\0'));
                got.emplace_back(row.data, row.size);
            }
        }
        EXPECT_EQ(pipe.result(), SQLITE_DONE);
        std::vector<std::string> want;
        for (const auto& r : t.rows)
            if (r) want.push_back(*r);
        EXPECT_EQ(got, want);
    }
}

// A caller that stops early (a decode threw) ends the reader and has the connection back.
TEST(RowPipe, StopsAndHandsTheConnectionBackWhenTheCallerStopsEarly) {
    Table t(3000);
    {
        RowPipe pipe(t.st, -1);
        ASSERT_TRUE(pipe.threaded());
        ASSERT_TRUE(pipe.next());
    }
    sqlite3_reset(t.st);
    ASSERT_EQ(sqlite3_step(t.st), SQLITE_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(t.st, 0))), "0");  // the first row again
}

// The end of a read stopped early is read only once the reader has left the statement: the launch
// reads it after the user quit in the middle of a read.
TEST(RowPipe, TheResultOfAReadStoppedEarlyWaitsForTheReader) {
    Table t(600);
    // Row 300 (in the second batch) is held inside its step until released.
    struct Hold {
        std::atomic<bool> inside{false}, release{false};
    } hold;
    const auto slow = [](sqlite3_context* c, int, sqlite3_value** v) {
        auto* h = static_cast<Hold*>(sqlite3_user_data(c));
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v[0]));
        if (text && std::string_view(text).ends_with("300")) {
            h->inside = true;
            while (!h->release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            h->inside = false;
        }
        sqlite3_result_value(c, v[0]);
    };
    ASSERT_EQ(sqlite3_create_function_v2(t.db, "slow", 1, SQLITE_UTF8, &hold, slow, nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(t.db, "SELECT slow(x) FROM t", -1, &st, nullptr), SQLITE_OK);
    {
        RowPipe pipe(st, -1);
        ASSERT_TRUE(pipe.threaded());
        ASSERT_TRUE(pipe.next());
        while (!hold.inside)
            std::this_thread::yield();
        std::thread releaser([&hold] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            hold.release = true;
        });
        pipe.result();
        EXPECT_FALSE(hold.inside) << "the reader was still stepping";
        pipe.error();
        releaser.join();
    }
    sqlite3_finalize(st);
}
