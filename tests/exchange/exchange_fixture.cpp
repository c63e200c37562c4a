/*
 * Prepares the whole test run once through a googletest global environment: a temporary folder
 * becomes HOME and the XDG data, config and cache folders, the offscreen platform is chosen unless
 * one is already set, and one QApplication is made before the first test. root() hands tests that
 * folder, run() captures a child program's output, readCSV() parses strict CSV text, and
 * CancelSoon feeds a moving clock and queues a click on a progress window's Cancel. TearDown
 * removes the folder but leaves the application object alive until the process ends.
 */
#include "exchange_fixture.h"

#include "kit/tncontrols.h"
#include "kit/tnprogress.h"

#include <QApplication>
#include <QTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Null before SetUp and after TearDown; root() then answers an empty string.
QTemporaryDir* tempRoot = nullptr;

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        tempRoot = new QTemporaryDir();
        const QByteArray dir = tempRoot->path().toUtf8();
        qputenv("HOME", dir);
        qputenv("XDG_DATA_HOME", dir + "/data");
        qputenv("XDG_CONFIG_HOME", dir + "/config");
        qputenv("XDG_CACHE_HOME", dir + "/cache");
        // A platform the caller chose is kept; otherwise the tests need no display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static because QApplication keeps using argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "exchange_tests";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
    }
    // The shared store stays open until the process ends; its folder goes with the last test.
    void TearDown() override {
        delete tempRoot;
        tempRoot = nullptr;
    }

private:
    QApplication* app = nullptr;
};

// Registered during static initialisation, so googletest calls SetUp before any test; the pointer
// is kept only so the call is made.
const auto* registered = ::testing::AddGlobalTestEnvironment(new Environment);

}  // namespace

namespace ExchangeTest {

QString root() {
    return tempRoot ? tempRoot->path() : QString();
}

QString run(const QString& program, const QStringList& args) {
    QProcess proc;
    proc.start(program, args);
    // A program that cannot start or runs past 30 s gives an empty string, the same as one that
    // prints nothing.
    if (!proc.waitForFinished(30000)) return QString();
    return QString::fromUtf8(proc.readAllStandardOutput());
}

}  // namespace ExchangeTest

namespace ExchangeTest {

// Walks the text once, one cell at a time, and gives up at the first break of the rules; for
// example "a,\"b\"\"c\"\r\n" yields one record {a, b"c}, while empty text yields an empty list of
// records, not none.
std::optional<QList<QStringList>> readCSV(const QByteArray& utf8) {
    const QString t = QString::fromUtf8(utf8);
    QList<QStringList> rows;
    QStringList row;
    qsizetype i = 0;
    const qsizetype n = t.size();
    while (i < n) {
        QString cell;
        if (t[i] == u'"') {
            ++i;
            for (;;) {
                if (i >= n) return std::nullopt;  // unterminated quote
                if (t[i] == u'"') {
                    // A doubled quote inside a quoted cell stands for one quote and does not end
                    // the cell.
                    if (i + 1 < n && t[i + 1] == u'"') {
                        cell += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += t[i++];
            }
        } else {
            // An unquoted cell ends at a comma or CR; a quote or a bare LF inside it is rejected,
            // so line feeds can only appear within quotes.
            while (i < n && t[i] != u',' && t[i] != u'\r') {
                if (t[i] == u'"' || t[i] == u'\n') return std::nullopt;
                cell += t[i++];
            }
        }
        row.append(cell);
        if (i < n && t[i] == u',') {
            ++i;
            // A comma as the last character would leave a cell with nothing after it, so the text
            // is rejected.
            if (i >= n) return std::nullopt;
            continue;
        }
        // Only CR LF ends a record; "a,b" with no CR LF at the end falls through to the rejection
        // below.
        if (i + 1 < n && t[i] == u'\r' && t[i + 1] == u'\n') {
            i += 2;
            rows.append(row);
            row.clear();
            continue;
        }
        return std::nullopt;  // anything else after a cell, or no CR LF at the end
    }
    if (!row.isEmpty()) return std::nullopt;
    return rows;
}

}  // namespace ExchangeTest

namespace ExchangeTest {

// The clock starts at a fixed moment and each read moves it 100 ms on. The lambda captures this,
// so the object must stay where it was made for as long as the answers are in force.
CancelSoon::CancelSoon() : now_(QDate(2026, 1, 2), QTime(9, 0)) {
    answers_->now = [this] { return now_ = now_.addMSecs(100); };
}

void CancelSoon::press(TnProgress& progress) {
    // A zero-delay timer runs the click only when events are next processed, that is, at the
    // progress window's first pump. The captured reference requires progress to outlive that pump,
    // and when there is no Cancel button nothing is clicked.
    QTimer::singleShot(0, [&progress] {
        if (progress.cancelButton()) progress.cancelButton()->click();
    });
}

}  // namespace ExchangeTest
