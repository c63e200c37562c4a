// What never waits for a picture being read: a road whose Cancel is pressed while its picture is
// read (a reader busy with it for as long as it may be), and the window's thread, which asks what
// files are pictures and which kinds to offer without any reader.
#include "output_fixture.h"
#include "crafted_files.h"
#include "heic_file.h"
#include "kit/tnabout.h"
#include "kit/tnprogress.h"
#include "kit/tnsystem.h"
#include "output/imagefile.h"
#include "output/pdfout.h"
#include "output/picturereader.h"
#include "output/richtext.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

using OutFixture::alerts;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The picture reader as started while a road runs: busy with a picture for longer than anyone
// waits (it answers nothing); the real reader for every one started once the test says so, after
// the road. Which readers are busy is the test's to say, never the order in which their shells
// happen to run: a Cancel under load can end the road's reader before its shell has run at all.
// The clock's limit is lowered, so that a road that waits for a busy reader ends in seconds, not
// minutes.
struct BusyReaders {
    const PictureReader::Limits saved = PictureReader::limits();
    const QString busy;
    bool placed = false;
    explicit BusyReaders(const QString& dir) : busy(dir + "/busy") {
        const QString real = PictureReader::findIn(PictureReader::folders());
        const QString program = dir + "/" + PictureReader::programName;
        const QByteArray script = "#!/bin/sh\nif [ -e '" + busy.toUtf8() + "' ]; then exec sleep 60; fi\nexec '" +
                                  real.toUtf8() + "' \"$@\"\n";
        placed = !real.isEmpty() && writeFile(busy, "") && writeFile(program, script) &&
                 QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        PictureReader::limits().clockSeconds = 4;
        PictureReader::setProgram(program);
    }
    // Readers started from now on are the real one.
    void answer() const { QFile::remove(busy); }
    ~BusyReaders() {
        PictureReader::limits() = saved;
        PictureReader::setProgram({});
    }
};

// Each road that reads pictures under a progress window, its Cancel pressed while its picture is
// read by a reader that would not answer: the road ends within a second of the Cancel, having made
// nothing (no picture pasted, no file, no alert), the reading says it was cancelled (not that the
// file is damaged or too large), and the next picture is read by a reader started again. The
// roads waited for the reader's clock, and then went on with the picture refused.
TEST(PictureWait, CancelWhileAPictureIsReadStopsTheRoadAtOnce) {
    OutFixture::freshCompany();
    const QString dir = OutFixture::tempDir();
    const QString photo = dir + "/site.png";
    ASSERT_TRUE(writeFile(photo, OutFixture::png(400, 300)));
    const QString photoUrl = QUrl::fromLocalFile(photo).toString(QUrl::FullyEncoded);
    struct Road {
        const char* name;
        const char* title;  // the start of its progress window's title
        // Runs the road; says what it made, empty when nothing.
        std::function<QString(OutFixture::Canceller&, const QString& folder)> run;
    };
    const Road roads[] = {
        {"photos added (a road's work reading a thumbnail)", "Adding photos",
         [&](OutFixture::Canceller&, const QString&) {
             TnProgress road(nullptr, QStringLiteral("Adding photos\u2026"), 1);
             QString why;
             QImage thumb;
             road.run([&] { thumb = ImageFile::read(photo, QSize(120, 90), ImageFile::Scale::cover, &why); });
             return thumb.isNull() && why == ImageFile::cancelledWhy ? QString() : "a thumbnail, or the reason " + why;
         }},
        {"a picture pasted", "Reading the picture",
         [&](OutFixture::Canceller&, const QString& folder) {
             RichTextView view(folder + "/body.html", nullptr);
             QMimeData pasted;
             pasted.setData("image/png", OutFixture::png(400, 300));
             view.insertFromMimeData(&pasted);
             const bool picture = view.document()->toPlainText().contains(QChar::ObjectReplacementCharacter);
             return picture ? QStringLiteral("a picture in the text") : QString();
         }},
        {"a daily log with a photo saved as PDF", "Saving",
         [&](OutFixture::Canceller& c, const QString& folder) {
             c.answers->saveFile = [folder](const QString&, const QString&, const QString&) { return folder + "/Log.pdf"; };
             PDFOut::saveHTML("<h1>Daily Log</h1><p><img src='" + photoUrl + "' width=300><br><i>Footings</i></p>", "Log");
             return QDir(folder).entryList(QDir::Files).join(" ");
         }},
        {"a document with a picture saved for Word", "Saving",
         [&](OutFixture::Canceller& c, const QString& folder) {
             c.answers->saveFile = [folder](const QString&, const QString&, const QString&) { return folder + "/Letter.docx"; };
             QTextDocument text;
             QTextCursor cursor(&text);
             cursor.insertText("See the picture.");
             QTextImageFormat picture;
             picture.setName("data:image/png;base64," + QString::fromLatin1(OutFixture::png(400, 300).toBase64()));
             cursor.insertImage(picture);
             PDFOut::saveWord(text, "Letter");
             return QDir(folder).entryList(QDir::Files).join(" ");
         }},
    };
    TnAlert::setPresenter(OutFixture::keepAlertTitle);
    for (const Road& road : roads) {
        const QString folder = dir + "/" + QString::number(&road - roads);
        ASSERT_TRUE(QDir().mkpath(folder + "/out"));
        QSize next;
        qint64 afterCancel = -1;
        QString made;
        {
            const BusyReaders reader(folder);
            ASSERT_TRUE(reader.placed);
            alerts.clear();
            OutFixture::Canceller c(road.title);
            made = road.run(c, folder + "/out");
            afterCancel = c.cancelled.isValid() ? c.cancelled.elapsed() : -1;
            reader.answer();
            next = ImageFile::read(photo, QSize(40, 40)).size();
        }
        EXPECT_GE(afterCancel, 0) << road.name << ": no Cancel was pressed";
        EXPECT_LT(afterCancel, 1000) << road.name;
        EXPECT_EQ(made.toStdString(), "") << road.name;
        EXPECT_EQ(alerts.join(" | ").toStdString(), "") << road.name;
        EXPECT_EQ(next, QSize(40, 30)) << road.name;
    }
    TnAlert::setPresenter(nullptr);
}

// Which kinds of picture a file picker offers, and whether a dropped file is a picture, are told
// without a reader (the window's thread asks them, and a reader's start took up to most of a
// second): the kinds are those the reader reads, and each file is told a picture or not from its
// first bytes as the reader's own decoders tell it from the whole file. Asked in a process of its
// own, none starts a reader there. A reader was started for the first question.
TEST(PictureWait, KindsAndRecognisedPicturesAskNoReader) {
    OutFixture::app();
    const QString dir = OutFixture::tempDir();
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QStringList files;
    for (const char* kind : {"png", "jpg", "bmp", "tif", "webp", "ico", "cur", "icns", "pbm", "pgm", "ppm", "xbm", "xpm",
                             "wbmp"}) {
        files << dir + "/picture." + kind;
        ASSERT_TRUE(img.save(files.last(), kind)) << kind;
    }
    ASSERT_TRUE(writeHeic(dir + "/phone.heic", 64, 64));
    ASSERT_TRUE(writeHeic(dir + "/phone.avif", 64, 64, heif_compression_AV1));
    // A TGA picture of 2 x 2 in true colour, without the mark at its end.
    QByteArray tga = byteList({0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0});
    tga += QByteArray(12, '\x40');
    ASSERT_TRUE(writeFile(dir + "/scan.tga", tga));
    ASSERT_TRUE(writeFile(dir + "/screen.gif", gifOnScreen(4, 4)));
    ASSERT_TRUE(writeFile(dir + "/plan.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>"));
    // Files that are no pictures, whatever their names.
    ASSERT_TRUE(writeFile(dir + "/notes.png", "Pour the footings on Monday.\n"));
    ASSERT_TRUE(writeFile(dir + "/letter.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n"));
    ASSERT_TRUE(writeFile(dir + "/set.zip", QByteArray("PK\x03\x04\x14\0\0\0", 8) + QByteArray(40, '\0')));
    ASSERT_TRUE(writeFile(dir + "/empty.jpg", ""));
    files << dir + "/phone.heic" << dir + "/phone.avif" << dir + "/scan.tga" << dir + "/screen.gif" << dir + "/plan.svg"
          << dir + "/notes.png" << dir + "/letter.pdf" << dir + "/set.zip" << dir + "/empty.jpg" << dir + "/missing.png";

    // What the reader itself says, asked here.
    PictureReader::Question kinds;
    kinds.op = PictureReader::Question::Op::kinds;
    QStringList offered;
    for (const QString& k : PictureReader::ask(kinds).kinds) offered << "*." + k << "*." + k.toUpper();
    QStringList expected;
    for (const QString& f : files) {
        PictureReader::Question q;
        q.op = PictureReader::Question::Op::recognised;
        q.path = f;
        expected << QFileInfo(f).fileName() + (PictureReader::ask(q).recognised ? " picture" : " not");
    }

    const ChildRun run = runInChild([&] {
        QStringList told;
        for (const QString& f : files) told << QFileInfo(f).fileName() + (ImageFile::recognised(f) ? " picture" : " not");
        QStringList patterns = ImageFile::patterns();
        // A reader started here is a child of this process, running until it is ended.
        const bool noReader = waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
        return (told.join(", ") + " | " + patterns.join(" ") + (noReader ? " | no reader" : " | a reader started"))
            .toStdString();
    });
    EXPECT_EQ(run.ended, "");
    std::sort(offered.begin(), offered.end());
    QStringList patterns = ImageFile::patterns();
    std::sort(patterns.begin(), patterns.end());
    EXPECT_EQ(run.report, (expected.join(", ") + " | " + ImageFile::patterns().join(" ") + " | no reader").toStdString());
    EXPECT_EQ(patterns.join(" ").toStdString(), offered.join(" ").toStdString());
    EXPECT_TRUE(expected.contains("phone.heic picture") && expected.contains("notes.png not")) << expected.join(", ").toStdString();
}

// A dropped or pasted address that names a named pipe (or a device) is no picture: telling so on
// the window's thread must not wait for a writer that never comes.
TEST(PictureWait, APipeNamedLikeAPictureIsToldAtOnce) {
    OutFixture::app();
    const QString pipe = OutFixture::tempDir() + "/drawing.png";
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    auto told = std::async(std::launch::async, [&] { return ImageFile::recognised(pipe); });
    const bool atOnce = told.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    if (!atOnce) {
        // Lets a read that waits for a writer end, so that the test ends too.
        const int w = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (w >= 0) ::close(w);
    }
    EXPECT_TRUE(atOnce);
    EXPECT_FALSE(told.get());
}

}  // namespace
