// While long work shows its progress window, a screen reader's client asks about it every 0.3 s
// from a thread of its own, one call at a time as the accessibility bus hands calls to the
// application (each queued to the application's thread, the next sent once it is answered): the
// windows, the progress window's name, role, state and children, the label, the bar's value and
// Cancel's actions. Every question is answered within a second, and Cancel pressed through the
// interface stops the road, leaves nothing behind and says so. A slow disk keeps each road
// running: the backup and the restore, and a road stepping on the application's thread as exports,
// PDFs and printing do; and a backup whose final sync alone takes seconds.
#include "diskfault.h"
#include "exchange/backup.h"
#include "exchange_fixture.h"

#include "kit/tnabout.h"
#include "kit/tnprogress.h"
#include "kit/tnsystem.h"
#include "store/db.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <semaphore>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

QStringList roadAlerts;
void keepRoadAlert(const QString& title, const QString&) {
    roadAlerts.append(title);
}

qint64 msSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Released once for each call a reader queues to the application's thread.
std::counting_semaphore<> posted{0};

// A screen reader's client. Objects are named by their ids, as over the bus, and looked up again
// at every call: one that is gone answers nothing.
class Reader {
public:
    struct Seen {
        bool window = false;
        QString label;
        double value = -1;
        QAccessible::Id cancel = 0;
    };

    // One call: runs on the application's thread; its answer comes back here. The thread
    // sanitizer does not see the lock of Qt's event queue that hands the call over: the call waits
    // for `posted`, which is released once the call is queued, before it reads what it was given.
    QVariant call(QAccessible::Id id, std::function<QVariant(QAccessibleInterface*)> ask) {
        auto answer = std::make_shared<std::promise<QVariant>>();
        std::future<QVariant> f = answer->get_future();
        QMetaObject::invokeMethod(
            qApp,
            [answer, id, ask] {
                posted.acquire();
                QAccessibleInterface* i = id ? QAccessible::accessibleInterface(id)
                                             : QAccessible::queryAccessibleInterface(qApp);
                answer->set_value(i && i->isValid() ? ask(i) : QVariant());
            },
            Qt::QueuedConnection);
        posted.release();
        if (f.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return {};
        // The answer's way back over the bus, and the next call's way in.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return f.get();
    }
    QAccessible::Id child(QAccessible::Id of, int i) {
        return call(of, [i](QAccessibleInterface* a) {
                   QAccessibleInterface* c = a->child(i);
                   return c ? QVariant::fromValue(QAccessible::uniqueId(c)) : QVariant();
               })
            .value<QAccessible::Id>();
    }
    QString name(QAccessible::Id id) {
        return call(id, [](QAccessibleInterface* a) { return QVariant(a->text(QAccessible::Name)); }).toString();
    }

    // The question a reader asks of the window titled `title`, as it reads the window out.
    Seen question(const QString& title) {
        Seen seen;
        QAccessible::Id window = 0;
        const int windows = call(0, [](QAccessibleInterface* a) { return QVariant(a->childCount()); }).toInt();
        for (int w = 0; w < windows && !window; ++w)
            if (const QAccessible::Id id = child(0, w); id && name(id) == title) window = id;
        if (!window) return seen;
        seen.window = call(window, [](QAccessibleInterface* a) { return QVariant(int(a->role())); }).toInt() ==
                      int(QAccessible::Dialog);
        call(window, [](QAccessibleInterface* a) { return QVariant(a->state().modal); });
        const int count = call(window, [](QAccessibleInterface* a) { return QVariant(a->childCount()); }).toInt();
        for (int c = 0; c < count; ++c) {
            const QAccessible::Id id = child(window, c);
            const auto role = QAccessible::Role(
                call(id, [](QAccessibleInterface* a) { return QVariant(int(a->role())); }).toInt());
            const QString text = name(id);
            call(id, [](QAccessibleInterface* a) { return QVariant(a->text(QAccessible::Description)); });
            call(id, [](QAccessibleInterface* a) { return QVariant(a->state().invisible); });
            call(id, [](QAccessibleInterface* a) { return QVariant(a->rect()); });
            call(id, [](QAccessibleInterface* a) {
                return QVariant::fromValue(a->parent() ? QAccessible::uniqueId(a->parent()) : 0);
            });
            if (role == QAccessible::StaticText) seen.label = text;
            if (role == QAccessible::ProgressBar) {
                for (auto part : {&QAccessibleValueInterface::minimumValue, &QAccessibleValueInterface::maximumValue})
                    call(id, [part](QAccessibleInterface* a) {
                        return a->valueInterface() ? (a->valueInterface()->*part)() : QVariant();
                    });
                seen.value = call(id, [](QAccessibleInterface* a) {
                                 return a->valueInterface() ? a->valueInterface()->currentValue() : QVariant();
                             }).toDouble();
            }
            if (role == QAccessible::PushButton && text == "Cancel" &&
                call(id, [](QAccessibleInterface* a) {
                    return QVariant(a->actionInterface() ? a->actionInterface()->actionNames() : QStringList());
                }).toStringList().contains(QAccessibleActionInterface::pressAction()))
                seen.cancel = id;
        }
        // A window that went while it was read (its road stopped) was not read whole.
        if (call(window, [](QAccessibleInterface* a) { return QVariant(int(a->role())); }).toInt() !=
            int(QAccessible::Dialog))
            seen = {};
        return seen;
    }

    // Asks every 0.3 s while `road` runs, and presses Cancel after the window was read `reads`
    // times. What was seen, and how long each question took.
    void listen(const QString& title, const std::function<void()>& road, int reads = 4) {
        std::atomic<bool> over = false, done = false;
        std::thread client([&] {
            while (!over) {
                const auto asked = Clock::now();
                const Seen seen = question(title);
                times.append(msSince(asked));
                if (seen.window) {
                    ++read;
                    label = seen.label;
                    values.append(seen.value);
                    if (read == reads && seen.cancel) {
                        call(seen.cancel, [](QAccessibleInterface* a) {
                            a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                            return QVariant();
                        });
                        pressed = Clock::now();
                    }
                }
                std::this_thread::sleep_until(asked + std::chrono::milliseconds(300));
            }
            done = true;
        });
        road();
        stopped = Clock::now();
        over = true;
        // The client's last call is answered here.
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        client.join();
    }

    QList<qint64> times;
    QList<double> values;
    QString label;
    int read = 0;
    std::optional<Clock::time_point> pressed;
    Clock::time_point stopped;
};

class ProgressReader : public ::testing::Test {
protected:
    void SetUp() override {
        roadAlerts.clear();
        TnAlert::setPresenter(keepRoadAlert);
        data = DB::appFolder();
        if (DB::shared().companyID().isEmpty()) DB::shared().createCompany("Read Aloud", "Pat", "CO");
        // A few megabytes that do not pack smaller, written slowly below.
        QByteArray noise(6 << 20, Qt::Uninitialized);
        QRandomGenerator random(46);
        random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        QFile f(DB::shared().fileURL("survey.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(noise);
    }
    void TearDown() override {
        QFile::remove(DB::shared().fileURL("survey.bin"));
        TnAlert::setPresenter(nullptr);
    }

    // Every question was answered within a second, the window read whole, and Cancel stopped
    // the road within a second of its press.
    static void expectAnswered(const Reader& r, const QString& label) {
        EXPECT_GE(r.read, 4);
        EXPECT_EQ(r.label, label);
        EXPECT_FALSE(r.values.isEmpty());
        for (double v : r.values) EXPECT_TRUE(v >= 0 && v <= 1000) << v;
        EXPECT_TRUE(std::is_sorted(r.values.begin(), r.values.end())) << "the bar only moves on";
        for (qint64 ms : r.times) EXPECT_LT(ms, 1000) << "a question took " << ms << " ms";
        ASSERT_TRUE(r.pressed) << "Cancel was never found";
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(r.stopped - *r.pressed).count(), 1000);
    }

    QString data;
    QTemporaryDir out;
};

TEST_F(ProgressReader, BackUpEverything) {
    DiskFault::Scope slowDisk;
    DiskFault::slow(25, QFileInfo(out.path()).canonicalFilePath());
    TnSystem::ScopedAnswers a;
    const QString target = out.filePath("read.zip");
    a->saveFile = [&](const QString&, const QString&, const QString&) { return target; };
    Reader reader;
    reader.listen("Backing up everything…", [] { Backup::backupAll(); });
    expectAnswered(reader, "Backing up everything…");
    EXPECT_EQ(roadAlerts, QStringList{"Backup stopped"});
    EXPECT_TRUE(a->shownInFileManager.isEmpty());
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no archive, no temporary file";
}

TEST_F(ProgressReader, RestoreFromBackup) {
    const QString archive = out.filePath("whole.zip");
    ASSERT_EQ(Backup::writeArchive(data, archive), QString());
    const QString parent = QFileInfo(data).absolutePath();
    DiskFault::Scope slowDisk;
    DiskFault::slow(40, "qr-restore-");
    TnSystem::ScopedAnswers a;
    a->confirm = [](const TnSystem::Confirmation&) { return true; };
    a->openFile = [&](const QString&, const QString&) { return archive; };
    Reader reader;
    reader.listen("Unpacking the backup…", [] { Backup::restore(); });
    expectAnswered(reader, "Unpacking the backup…");
    EXPECT_EQ(a->quits, 0);
    EXPECT_EQ(roadAlerts, QStringList{"Restore stopped"});
    EXPECT_TRUE(QDir(parent).entryList({"qr-restore-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    EXPECT_TRUE(DB::shared().writing());
}

// The archive's final sync is one call that no step can interrupt, and on a slow disk it takes
// seconds: the window is read and answered all the while, as the sync is made on the work's thread.
TEST_F(ProgressReader, ALongFinalSyncOfTheBackup) {
    DiskFault::Scope slowDisk;
    DiskFault::slowSync(2000, QFileInfo(out.path()).canonicalFilePath());
    TnSystem::ScopedAnswers a;
    const QString target = out.filePath("synced.zip");
    a->saveFile = [&](const QString&, const QString&, const QString&) { return target; };
    Reader reader;
    reader.listen("Backing up everything…", [] { Backup::backupAll(); }, std::numeric_limits<int>::max());
    EXPECT_GE(reader.read, 3) << "the window was read while the archive was synced";
    for (qint64 ms : reader.times) EXPECT_LT(ms, 1000) << "a question took " << ms << " ms";
    EXPECT_TRUE(roadAlerts.isEmpty()) << roadAlerts.join(", ").toStdString();
    EXPECT_EQ(a->shownInFileManager, QStringList{target});
}

// Exports, PDFs and printing write piece by piece on the application's thread, stepping between.
TEST_F(ProgressReader, ARoadOnTheApplicationsThread) {
    DiskFault::Scope slowDisk;
    DiskFault::slow(25, QFileInfo(out.path()).canonicalFilePath());
    Reader reader;
    int pieces = 0;
    bool cancelled = false;
    reader.listen("Exporting…", [&] {
        QFile file(out.filePath("export.csv"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        TnProgress road(nullptr, "Exporting…", 400);
        for (; pieces < 400 && !cancelled; ++pieces) {
            file.write(QByteArray(4096, 'x'));
            cancelled = !road.step(pieces);
        }
    });
    expectAnswered(reader, "Exporting…");
    EXPECT_TRUE(cancelled);
    EXPECT_LT(pieces, 400);
}

}  // namespace
