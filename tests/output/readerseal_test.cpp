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

// Whether the process is stopped.
bool stoppedNow(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line[close + 2] == 'T';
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

// The memory a process has mapped, at its highest so far, in MB.
double peakMappedMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmPeak:", 0) == 0) return std::stod(line.substr(7)) / 1024;
    return -1;
}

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

// The answer a reader gives to a question, straight over its socket: "ok", or the reason of its
// refusal; "no answer" when it ended instead.
struct RealReader {
    pid_t pid = -1;
    int fd = -1;
    RealReader() {
        const QByteArray program = QFile::encodeName(PictureReader::findIn(PictureReader::folders()));
        int pair[2];
        if (program.isEmpty() || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
        const QByteArray parent = QByteArray::number(getpid());
        pid = fork();
        if (pid == 0) {
            dup2(pair[1], 0);
            execl(program.constData(), program.constData(), "--memory-mb", "1024", "--cpu-seconds", "20", "--parent",
                  parent.constData(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pair[1]);
        fd = pair[0];
    }
    ~RealReader() {
        if (fd >= 0) close(fd);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string ask(qint64 op, quint64 bodyBytes) {
        using namespace PictureWire;
        Out q;
        q.num(op).num(0).num(0).num(0).num(256).num(0).num(0).num(1).text(QString());
        if (!writeHead(fd, questionMarker, q.bytes, bodyBytes)) return "not asked";
        const QByteArray part(1 << 20, 'x');
        for (quint64 left = bodyBytes; left > 0;) {
            const size_t n = size_t(std::min<quint64>(left, quint64(part.size())));
            if (!writeAll(fd, part.constData(), n)) return "not asked";
            left -= n;
        }
        QByteArray header;
        quint64 body = 0;
        if (!readHead(fd, answerMarker, &header, &body, 0)) return "no answer";
        In in{header};
        const bool ok = in.num() == 1;
        return ok ? "ok" : in.text().toStdString();
    }
};

// A question the reader refuses is answered with the reason, and the reader reads on: a question
// it does not know, pasted bytes larger than any picture it reads. It ended instead, and the
// application, which took the end for a reader that could not be started, tried a second one and
// said so.
TEST(ReaderSeal, ARefusedQuestionIsAnsweredWithItsReason) {
    OutFixture::app();
    RealReader reader;
    ASSERT_GT(reader.pid, 0);
    EXPECT_EQ(reader.ask(99, 0), "a question the picture reader does not know");
    EXPECT_EQ(reader.ask(qint64(PictureWire::Op::read), quint64(ImageFile::maxFileBytes) + 1), "larger than 256 MB");
    EXPECT_EQ(reader.ask(qint64(PictureWire::Op::kinds), 0), "ok");

    // The application does not send such bytes at all.
    QString why;
    const QByteArray pasted(ImageFile::maxFileBytes + 1, '\x89');
    EXPECT_TRUE(ImageFile::fromData(pasted, QSize(100, 100), ImageFile::Scale::within, &why).isNull());
    EXPECT_EQ(why.toStdString(), "larger than 256 MB");
    EXPECT_FALSE(ImageFile::sizeOfData(pasted, &why).isValid());
    EXPECT_EQ(why.toStdString(), "larger than 256 MB");
}

// A reader stopped by a stop signal answers nothing, however long it is waited for:
// one stopped while it waits for its next picture is replaced at once, and one stopped as it is
// asked has the picture asked of a fresh reader once the clock has run out. The picture waited out
// the clock and was said to be too large to read.
TEST(ReaderSeal, AStoppedReaderIsReplacedNotTakenForATooLargePicture) {
    OutFixture::app();
    const QString dir = OutFixture::tempDir(), small = dir + "/small.png";
    ASSERT_TRUE(writeFile(small, OutFixture::png(40, 30)));
    const PictureReader::Limits saved = PictureReader::limits();
    auto restore = qScopeGuard([saved] {
        PictureReader::limits() = saved;
        PictureReader::setProgram({});
    });
    PictureReader::setProgram({});
    ASSERT_EQ(ImageFile::read(small).size(), QSize(40, 30));
    PictureReader::limits().clockSeconds = 8;

    // Stopped while it waits.
    const QList<pid_t> readers = readersOf(getpid());
    ASSERT_FALSE(readers.isEmpty());
    for (pid_t pid : readers) {
        kill(pid, SIGSTOP);
        // Stopped once the system has stopped it, not when the signal is sent.
        for (int i = 0; i < 500 && !stoppedNow(pid); ++i) QThread::msleep(10);
        ASSERT_TRUE(stoppedNow(pid));
    }
    QString why;
    EXPECT_EQ(ImageFile::read(small, {}, ImageFile::Scale::within, &why).size(), QSize(40, 30)) << why.toStdString();
    EXPECT_EQ(why.toStdString(), "");
    for (pid_t pid : readers) {
        kill(pid, SIGCONT);
        EXPECT_TRUE(ended(pid)) << "a stopped reader was left running";
    }

    // Stopped as it is asked: the first reader started stops itself once its question has come.
    const QByteArray real = QFile::encodeName(PictureReader::findIn(PictureReader::folders()));
    const QByteArray marker = QFile::encodeName(dir + "/stopped");
    const QString program = dir + "/" + PictureReader::programName;
    ASSERT_TRUE(writeFile(program, "#!/bin/sh\nif [ ! -e '" + marker + "' ]; then : > '" + marker +
                                       "'; head -c 8 >/dev/null; kill -STOP $$; fi\nexec '" + real + "' \"$@\"\n"));
    ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    PictureReader::setProgram(program);
    EXPECT_EQ(ImageFile::read(small, {}, ImageFile::Scale::within, &why).size(), QSize(40, 30)) << why.toStdString();
    EXPECT_EQ(why.toStdString(), "");
    EXPECT_TRUE(QFile::exists(dir + "/stopped"));
}

// A reader that declares a picture whose rows are not what follows is refused before anything is
// allocated for it: here one of 15000 x 15000 at 8 bytes a pixel (1.8 GB) with no rows at all.
// The application mapped the whole picture first.
TEST(ReaderSeal, ADeclaredPictureIsCheckedBeforeItIsAllocated) {
    OutFixture::app();
    const QString dir = OutFixture::tempDir();
    using namespace PictureWire;
    Out a;
    a.num(1).text(QString()).num(15000).num(15000).num(QImage::Format_RGBA64).num(0).num(0);
    QByteArray answer;
    for (const quint64 v : {quint64(answerMarker), quint64(a.bytes.size())})
        for (int i = 0; i < 8; ++i) answer += char(v >> (8 * i) & 0xFF);
    answer += a.bytes;
    for (int i = 0; i < 8; ++i) answer += char(i == 0 ? 4 : 0);  // four bytes follow
    answer += "rows";
    ASSERT_TRUE(writeFile(dir + "/answer", answer));
    const QString program = dir + "/" + PictureReader::programName;
    ASSERT_TRUE(writeFile(program, "#!/bin/sh\ncat '" + QFile::encodeName(dir) + "/answer' >&0\nexec sleep 60\n"));
    ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(writeFile(dir + "/small.png", OutFixture::png(40, 30)));
    PictureReader::setProgram(program);
    Copy app([&](const auto& say) {
        PictureReader::limits().clockSeconds = 10;  // the rows that never come are not waited for long
        const double before = peakMappedMb();
        QString why;
        const bool read = !ImageFile::read(dir + "/small.png", {}, ImageFile::Scale::within, &why).isNull();
        say((read ? std::string("read") : why.toStdString()) + " " + std::to_string(int(peakMappedMb() - before)));
    });
    const std::string said = app.hear();
    PictureReader::setProgram({});
    const qsizetype space = qsizetype(said.rfind(' '));
    ASSERT_GT(space, 0) << said;
    EXPECT_EQ(said.substr(0, size_t(space)), "the picture reader gave a wrong answer");
    EXPECT_LT(std::atoi(said.c_str() + space + 1), 256) << "MB mapped for the declared picture";
}

// A logo file far larger than any logo this program makes (a restored backup, a synced data
// folder brings one of 5790 x 5790) is read no larger than it prints, 54 points square at the
// 720 dpi printouts are laid out at, and a PDF carries it at that size. It was read whole: the
// program took 134 MB for it, and the PDF carried all of it.
TEST(ReaderSeal, AStoredLogoIsReadNoLargerThanItPrints) {
    const QString id = OutFixture::freshCompany();
    const QString name = id + "-logo.png";
    ASSERT_TRUE(writeFile(PrintLogo::dir() + "/" + name, blackPng(5790, 5790)));
    Rec company = *DB::shared().company();
    company.f.insert("logo", name);
    DB::shared().save(company);
    const std::optional<Rec> stored = DB::shared().company();
    const ChildRun run = runInChild([&] {
        const std::optional<QImage> logo = PrintLogo::image(stored);
        return logo ? std::to_string(logo->width()) + "x" + std::to_string(logo->height()) : std::string("none");
    });
    EXPECT_EQ(run.report, "540x540");
    EXPECT_LT(run.peakMb, 32);

    const QString pdf = OutFixture::tempDir() + "/co.pdf";
    TnSystem::ScopedAnswers answers;
    answers->saveFile = [&](const QString&, const QString&, const QString&) { return pdf; };
    PDFOut::saveHTML(PDFOut::header("Change Order 1") + "<p>Footings</p>", "Change Order 1");
    const QStringList images = OutFixture::run("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(images.isEmpty());
    for (const QString& image : images) {
        const QStringList columns = image.simplified().split(' ');  // page, number, type, width, height…
        ASSERT_GT(columns.size(), 4) << image.toStdString();
        EXPECT_EQ((columns[3] + "x" + columns[4]).toStdString(), "540x540");
    }
}

// A picture a document holds only as bytes goes into its Word file no larger than the text keeps
// a picture (2080 pixels wide). It was read whole.
TEST(ReaderSeal, ADocumentsPictureIsReadNoLargerThanTheTextKeepsOne) {
    OutFixture::freshCompany();
    QTextDocument doc;
    doc.addResource(QTextDocument::ImageResource, QUrl("scan.png"), QVariant(blackPng(6000, 3000)));
    QTextCursor(&doc).insertImage("scan.png");
    const QString dir = OutFixture::tempDir();
    QString error;
    ASSERT_TRUE(Docx::write(doc, dir + "/scan.docx", &error)) << error.toStdString();
    OutFixture::run("unzip", {"-o", "-q", dir + "/scan.docx", "word/media/image1.png", "-d", dir});
    EXPECT_EQ(QImage(dir + "/word/media/image1.png").size(),
              QSize(RichTextView::pictureKeptWidth, RichTextView::pictureKeptWidth / 2));
}

}  // namespace readerseal
