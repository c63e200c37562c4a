// The picture reader program held to its application: only the one beside it is run, it ends when
// the application ends however it ends, a question it refuses is answered with the reason, and
// nothing it declares is taken before it is checked; and no picture is read larger than its use.
#include "output_fixture.h"
#include "crafted_files.h"
#include "output/docx.h"
#include "output/imagefile.h"
#include "output/pdfout.h"
#include "output/picturereader.h"
#include "output/picturereader_wire.h"
#include "output/printlogo.h"
#include "output/richtext.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QUrl>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace readerseal {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The picture readers a process has started (its children running the reader program).
QList<pid_t> readersOf(pid_t parent) {
    QList<pid_t> out;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number) continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open) continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1).startsWith("quarrow-picture") && rest.size() > 1 &&
            rest[1].toInt() == parent && rest[0] != "Z")
            out << pid;
    }
    return out;
}

// Whether the process has ended (gone, or a zombie no one has reaped yet).
bool ended(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && (line[close + 2] == 'Z' || line[close + 2] == 'X');
}

// A program of its own (a forked copy of this one) that runs `work`, which reports a line through
// `say`; the copy ends when `work` returns.
struct Copy {
    pid_t pid = -1;
    int heard = -1;
    explicit Copy(const std::function<void(const std::function<void(const std::string&)>& say)>& work) {
        int p[2];
        if (pipe(p) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(p[0]);
            work([fd = p[1]](const std::string& line) {
                const std::string l = line + "\n";
                [[maybe_unused]] const ssize_t n = write(fd, l.data(), l.size());
            });
            _exit(0);
        }
        close(p[1]);
        heard = p[0];
    }
    // The next line it said; empty when it ended first.
    std::string hear() {
        std::string line;
        char c;
        while (read(heard, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    ~Copy() {
        if (heard >= 0) close(heard);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The application's reader is the one beside it, and nowhere else: a copy of the application
// moved alone into another folder runs no reader of the build's. Only a test names another
// (setProgram).
TEST(ReaderSeal, TheReaderIsLookedForBesideTheApplicationOnly) {
    OutFixture::app();
    EXPECT_EQ(PictureReader::folders().join('\n').toStdString(), QCoreApplication::applicationDirPath().toStdString());
    EXPECT_EQ(PictureReader::findIn(PictureReader::folders()).toStdString(),
              (QCoreApplication::applicationDirPath() + "/" + PictureReader::programName).toStdString());
}

// The application killed while its reader decodes a picture of 30000 x 30000 (seconds of work):
// the reader ends with it at once. It read on for nobody until its picture or its processor time
// was done. The system ends a reader with the thread that started it: a reader started while a
// thread of the application read a picture outlives that thread and reads the next picture (the
// readers are started by a thread that lasts as long as the application).
TEST(ReaderSeal, TheReaderEndsWithItsApplication) {
    OutFixture::app();
    const QString dir = OutFixture::tempDir();
    ASSERT_TRUE(writeFile(dir + "/small.png", OutFixture::png(40, 30)));
    ASSERT_TRUE(writeFile(dir + "/large.png", blackPng(30000, 30000)));
    PictureReader::setProgram({});
    std::thread([&] { EXPECT_EQ(ImageFile::read(dir + "/small.png").size(), QSize(40, 30)); }).join();
    const QList<pid_t> started = readersOf(getpid());
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(ImageFile::read(dir + "/small.png").size(), QSize(40, 30));
    EXPECT_EQ(readersOf(getpid()), started);
    PictureReader::setProgram({});

    Copy app([&](const auto& say) {
        say(ImageFile::read(dir + "/small.png").isNull() ? "unread" : "read");
        QList<pid_t> readers = readersOf(getpid());
        say(readers.size() == 1 ? std::to_string(readers.first()) : "readers: " + std::to_string(readers.size()));
        ImageFile::read(dir + "/large.png", QSize(100, 100));
        say("large read");
    });
    ASSERT_EQ(app.hear(), "read");
    const std::string said = app.hear();
    const pid_t reader = pid_t(std::atoi(said.c_str()));
    ASSERT_GT(reader, 0) << said;
    auto killReader = qScopeGuard([reader] { kill(reader, SIGKILL); });
    QThread::msleep(500);
    EXPECT_EQ(readersOf(app.pid), QList<pid_t>{reader});
    kill(app.pid, SIGKILL);
    waitpid(app.pid, nullptr, 0);
    app.pid = -1;
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = ended(reader);
        if (!gone) QThread::msleep(10);
    }
    EXPECT_TRUE(gone) << "the reader still runs 5 s after its application was killed";
}

}  // namespace readerseal
