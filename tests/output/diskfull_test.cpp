// Every file the user asks for, saved onto a disk that fills up (diskfault.h: the system takes what
// fits of a write and refuses the rest with "No space left on device"): the save is refused with
// the system's reason, the file that was there stays as it was, nothing is opened and nothing is
// left beside it, whether the disk took nothing, part of a write or all but the last byte. A
// printout that carries the company logo writes the picture past the file's buffer in one go.
#include "diskfault.h"
#include "output_fixture.h"
#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include "output/csv.h"
#include "output/pdfout.h"
#include "output/printengine.h"
#include "output/printlogo.h"
#include "output/printpreview.h"
#include "store/db.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

using OutFixture::alerts;

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// A logo that does not pack small: a picture of noise.
void installNoisyLogo() {
    QImage img(600, 200, QImage::Format_RGB32);
    QRandomGenerator noise(7);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, noise.generate());
    const QString path = OutFixture::tempDir() + "/logo.png";
    ASSERT_TRUE(img.save(path));
    ASSERT_EQ(PrintLogo::install(path), PrintLogo::Installed::installed);
}

// Prints the preview's pages to the file, as Print to File in the print dialog does.
void printToFile(const QString& path) {
    PrintEngine::run({"G702 / G703", [] {
                          return std::optional<PrintSource>(PrintSource::fromHtml(PDFOut::header("G702 / G703") +
                                                                                  OutFixture::longPage(60)));
                      }});
    PrintPreview* preview = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<PrintPreview*>(w); p && p->isVisible()) preview = p;
    ASSERT_NE(preview, nullptr);
    PrintPreview::setPrintChooser([&](QPrinter& printer, int, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    });
    preview->print();
    PrintPreview::setPrintChooser({});
    preview->close();
    // Gone now, as the application's loop would have it gone: not left as the active window that
    // a later test's progress window takes for its parent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(DiskFull, NoSaveIsCutShortOrReplacesTheFileThatWasThere) {
    OutFixture::freshCompany();
    installNoisyLogo();
    TnAlert::setPresenter(OutFixture::keepAlertInFull);
    QTextDocument body;
    QTextCursor(&body).insertHtml("<h1>Notice to proceed</h1><p>" + QString("Work begins on Monday. ").repeated(400) + "</p>");
    const QList<QStringList> rows(800, QStringList{"Footings", "$12,400.00", "42%"});
    struct Saver {
        const char* what;
        const char* file;
        const char* failed;  // the alert's title
        std::function<void(const QString& path)> save;
    };
    const QList<Saver> savers{
        {"a page as PDF, with the logo", "keep.pdf", "Couldn't save the PDF",
         [](const QString&) { PDFOut::saveHTML(PDFOut::header("G702 / G703") + OutFixture::longPage(60), "G702 / G703"); }},
        {"a document as PDF", "keep.pdf", "Couldn't save the PDF", [&](const QString&) { PDFOut::save(body, "Notice"); }},
        {"Print to File, with the logo", "keep.pdf", "Couldn't print", printToFile},
        {"a Word document", "keep.docx", "Couldn't save the Word document",
         [&](const QString&) { PDFOut::saveWord(body, "Notice"); }},
        {"a CSV file", "keep.csv", "Couldn't save the CSV file", [&](const QString&) { CSV::save(rows, "WIP Report"); }},
    };
    for (const Saver& s : savers) {
        // The whole file's size, written on a disk with room.
        const QString folder = OutFixture::tempDir();
        const QString path = folder + "/" + s.file;
        TnSystem::ScopedAnswers answers;
        answers->saveFile = [&](const QString&, const QString&, const QString&) { return path; };
        answers->confirm = [](const TnSystem::Confirmation&) { return true; };  // replace the file there
        alerts.clear();
        s.save(path);
        ASSERT_TRUE(alerts.isEmpty()) << s.what << ": " << alerts.join("; ").toStdString();
        const qint64 size = QFileInfo(path).size();
        ASSERT_GT(size, 100) << s.what;
        const int opened = int(answers->opened.size());
        // Nothing fits; the disk's last 8 KiB (a picture's write cut short); half; all but a byte.
        for (const qint64 room : {qint64(0), std::min<qint64>(8192 - 478, size / 3), size / 2, size - 1}) {
            QFile keep(path);
            ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
            keep.write("the good file");
            keep.close();
            alerts.clear();
            {
                DiskFault::Scope fault;
                DiskFault::fill(room);
                s.save(path);
                EXPECT_GT(DiskFault::refused(), 0) << s.what << ", room " << room;
            }
            const QString expected = QString(s.failed) + " | \u201C" + s.file + "\u201D could not be written: " +
                                     QString::fromLocal8Bit(std::strerror(ENOSPC));
            EXPECT_EQ(alerts.join("; ").toStdString(), expected.toStdString()) << s.what << ", room " << room;
            EXPECT_EQ(readAll(path), "the good file") << s.what << ", room " << room;
            EXPECT_EQ(answers->opened.size(), opened) << s.what << ", room " << room << ": nothing is opened";
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{s.file})
                << s.what << ", room " << room;
        }
    }
    TnAlert::setPresenter(nullptr);
}

// A file system that cannot sync folders (EINVAL) keeps what is saved as well as it can: the save
// is done, and says nothing more than a save does. A disk that fails the folder's sync after the
// rename leaves the file in place, and the save says so under its own title.
TEST(DiskFull, AFolderSyncThatFailsAfterTheRenameLeavesTheFileInPlace) {
    OutFixture::freshCompany();
    TnAlert::setPresenter(OutFixture::keepAlertInFull);
    QTextDocument body;
    body.setPlainText("Notice to proceed");
    const QString company = DB::shared().companyID();
    struct Saver {
        const char* what;
        QString file;
        const char* title;  // of the note
        std::function<void(const QString& path)> save;
    };
    const QList<Saver> savers{
        {"a page as PDF", "keep.pdf", "PDF saved", [](const QString&) { PDFOut::saveHTML("<p>WIP</p>", "WIP"); }},
        {"Print to File", "keep.pdf", "Printed to file", printToFile},
        {"a Word document", "keep.docx", "Word document saved", [&](const QString&) { PDFOut::saveWord(body, "Notice"); }},
        {"a CSV file", "keep.csv", "CSV file saved", [](const QString&) { CSV::save({{"a", "b"}}, "WIP"); }},
        {"the company logo", company + "-logo.png", "Company logo set", [](const QString&) { PrintLogo::choose(); }},
    };
    const QString logo = OutFixture::tempDir() + "/logo.png";
    QFile png(logo);
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write(OutFixture::png(300, 100));
    png.close();
    for (const int error : {EINVAL, EIO})
        for (const Saver& s : savers) {
            const QString folder = s.file.endsWith("-logo.png") ? PrintLogo::dir() : OutFixture::tempDir();
            const QString path = folder + "/" + s.file;
            QFile::remove(path);
            TnSystem::ScopedAnswers answers;
            answers->saveFile = [&](const QString&, const QString&, const QString&) { return path; };
            answers->openFile = [&](const QString&, const QString&) { return logo; };
            alerts.clear();
            {
                DiskFault::Scope fault;
                DiskFault::failFolderSync(error);
                s.save(path);
            }
            EXPECT_GT(QFileInfo(path).size(), 0) << s.what << ", " << error;
            const QString note = QString(s.title) + " | \u201C" + s.file +
                                 "\u201D is in place, but the disk did not confirm its folder (" +
                                 QString::fromLocal8Bit(std::strerror(EIO)) + "): a power cut could still undo the save.";
            EXPECT_EQ(alerts.join("; ").toStdString(), error == EINVAL ? std::string() : note.toStdString())
                << s.what << ", " << error;
        }
    TnAlert::setPresenter(nullptr);
}

// The first logo makes the logo folder: the folder is in the data folder on the disk before the
// logo is saved into it.
TEST(DiskFull, TheLogoFolderIsInTheDataFolderOnTheDisk) {
    OutFixture::freshCompany();
    const QString data = QFileInfo(QFileInfo(DB::shared().filesRoot()).absolutePath()).canonicalFilePath();
    QDir(data + "/Logo").removeRecursively();
    const QString logo = OutFixture::tempDir() + "/logo.png";
    QFile png(logo);
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write(OutFixture::png(300, 100));
    png.close();
    DiskFault::Scope fault;
    DiskFault::record(true);
    ASSERT_EQ(PrintLogo::install(logo), PrintLogo::Installed::installed);
    DiskFault::record(false);
    const QStringList seen = DiskFault::calls();
    const qsizetype renamed = seen.indexOf("rename " + data + "/Logo/" + DB::shared().companyID() + "-logo.png");
    const qsizetype synced = seen.indexOf("sync " + data);
    ASSERT_GE(renamed, 0) << seen.join(", ").toStdString();
    EXPECT_TRUE(synced >= 0 && synced < renamed) << seen.join(", ").toStdString();
}

// The copy of the chosen logo file is checked like the logo: when the disk cannot take it, the
// logo is set, the user is told, and the earlier choice's copy stays (it may be all that is left of
// it). A logo folder that cannot be made is said, and nothing changes.
TEST(DiskFull, ALogoWhoseCopyCannotBeKeptKeepsTheEarlierCopies) {
    const QString id = OutFixture::freshCompany();
    const QString src = OutFixture::tempDir();
    QImage img(300, 100, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(src + "/Brand.jpeg", "JPEG"));
    ASSERT_TRUE(img.save(src + "/Brand.png", "PNG"));
    ASSERT_EQ(PrintLogo::install(src + "/Brand.jpeg"), PrintLogo::Installed::installed);
    const QString dir = PrintLogo::dir();
    const QByteArray earlier = readAll(dir + "/" + id + "-logo-original.jpeg");
    ASSERT_EQ(earlier, readAll(src + "/Brand.jpeg"));
    QString why;
    {
        DiskFault::Scope fault;
        DiskFault::fill(0, "-logo-original.");
        EXPECT_EQ(PrintLogo::install(src + "/Brand.png", &why), PrintLogo::Installed::installed);
    }
    EXPECT_EQ(why, "The logo is set, but the copy of the chosen file could not be kept in the logo folder " +
                       QDir::toNativeSeparators(dir) + " (" + QString::fromLocal8Bit(std::strerror(ENOSPC)) +
                       "). The earlier copies stay.");
    EXPECT_EQ(readAll(dir + "/" + id + "-logo-original.jpeg"), earlier);
    EXPECT_FALSE(QFile::exists(dir + "/" + id + "-logo-original.png"));
    EXPECT_EQ(DB::shared().company()->s("logo"), id + "-logo.png");

    // The logo folder cannot be made (a file is in its place): the logo is not written.
    OutFixture::freshCompany();
    QDir(dir).removeRecursively();
    {
        QFile inTheWay(dir);
        ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    }
    why.clear();
    EXPECT_EQ(PrintLogo::install(src + "/Brand.png", &why), PrintLogo::Installed::notWritten);
    EXPECT_EQ(why, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    EXPECT_EQ(DB::shared().company()->s("logo"), "");
    // Chosen from the menu, the alert says that the folder could not be made, and why.
    alerts.clear();
    TnAlert::setPresenter(OutFixture::keepAlertInFull);
    {
        TnSystem::ScopedAnswers answers;
        answers->openFile = [&](const QString&, const QString&) { return src + "/Brand.png"; };
        PrintLogo::choose();
    }
    TnAlert::setPresenter(nullptr);
    EXPECT_EQ(alerts, QStringList{"The logo could not be saved | The logo folder " + QDir::toNativeSeparators(dir) +
                                  " could not be made (" + QString::fromLocal8Bit(std::strerror(ENOTDIR)) +
                                  "). Nothing was changed."});
    QFile::remove(dir);
}

}  // namespace
