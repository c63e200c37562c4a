#pragma once
// A store on a fresh temporary database for each test. The data and settings folders of the
// whole test program point into one temporary folder (set before main by store_fixture.cpp),
// so no run touches the user's real folders.
#include "store/db.h"
#include "store/settings.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace StoreFixture {
// The process's QCoreApplication, made on first call (for tests that need an event loop turn).
QCoreApplication* app();
// Runs the event loop's pending work once.
void processEvents();
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        clearSettings();
        db = std::make_unique<DB>(dbPath());
    }
    void TearDown() override { db.reset(); }

    QString dbPath() const { return dir.path() + QStringLiteral("/quarrow.sqlite"); }
    QString filesRoot() const { return dir.path() + QStringLiteral("/files"); }
    // Closes the store and opens a new one on the same file (as a new launch would).
    void reopen() {
        db.reset();
        db = std::make_unique<DB>(dbPath());
    }
    static void clearSettings() {
        auto s = AppSettings::open();
        s.remove(QStringLiteral("qr.company"));
        s.remove(QStringLiteral("qr.user"));
        s.remove(QStringLiteral("qr.project"));
    }

    QTemporaryDir dir;
    std::unique_ptr<DB> db;
};
