// Word export: the archive's parts, what its document says, a check through an office suite's
// own reader, and a failed write said instead of shown as success.
#include "output_fixture.h"
#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include "output/doctemplates.h"
#include "output/pdfout.h"
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using OutFixture::alerts;

// The transmittal filled for a project, then a bulleted line, formatted runs and a picture.
std::unique_ptr<QTextDocument> sampleText() {
    const Rec p = OutFixture::project("Ridge & Hall", {{"address", "1 Main St"}});
    auto doc = DocTemplates::attributed(DocTemplates::fill(DocTemplates::find("transmittal")->html, p) +
                                        "<ul><li>Listed item</li></ul>");
    QTextCursor c(doc.get());
    c.movePosition(QTextCursor::End);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centred);
    QTextCharFormat f;
    f.setFontWeight(QFont::Bold);
    f.setFontPointSize(22);
    c.insertText("Big bold centred", f);
    c.insertBlock(QTextBlockFormat());
    QTextCharFormat g;
    g.setFontItalic(true);
    g.setFontUnderline(true);
    g.setForeground(QColor(0xE0, 0x20, 0x20));
    c.insertText(QString::fromUtf8("\u2022\tRed italic") + QChar(QChar::LineSeparator) + "next line", g);
    c.insertBlock();
    QTextImageFormat pic;
    pic.setName("data:image/png;base64," + QString::fromLatin1(OutFixture::png(300, 200, Qt::red).toBase64()));
    c.insertImage(pic);
    return doc;
}

QString saveWord(const QTextDocument& text, const QString& name, const QString& target, TnSystem::ScopedAnswers& answers) {
    answers->saveFile = [&](const QString&, const QString&, const QString&) { return target; };
    PDFOut::saveWord(text, name);
    return target;
}

}  // namespace

TEST(Word, ArchivePartsFormatsAndAnOfficeReader) {
    OutFixture::freshCompany();
    TnAlert::setPresenter(OutFixture::keepAlertTitle);
    alerts.clear();
    const auto text = sampleText();
    const QString dir = OutFixture::tempDir();
    TnSystem::ScopedAnswers answers;
    const QString docx = saveWord(*text, "Transmittal A/B", dir + "/out.docx", answers);
    EXPECT_EQ(answers->savePanels.value(0), "Transmittal A-B.docx");
    EXPECT_TRUE(answers->opened.isEmpty());  // a Word file is not opened
    EXPECT_TRUE(alerts.isEmpty());

    int rc = -1;
    OutFixture::run("unzip", {"-t", docx}, &rc);
    EXPECT_EQ(rc, 0);
    const QString list = OutFixture::run("unzip", {"-l", docx});
    for (const char* part : {"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/_rels/document.xml.rels",
                             "word/styles.xml", "word/media/image1.png"})
        EXPECT_TRUE(list.contains(QLatin1String(part))) << part;
    const QString xml = OutFixture::run("unzip", {"-p", docx, "word/document.xml"});
    for (const char* piece : {"<w:b/>", "<w:i/>", "<w:u w:val=\"single\"/>", "<w:color w:val=\"E02020\"/>",
                              "<w:sz w:val=\"44\"/>", "<w:jc w:val=\"center\"/>", "<w:tab/>", "<w:br/>", "<w:tbl>",
                              "Ridge &amp; Hall", "r:embed=\"rIdImg1\""})
        EXPECT_TRUE(xml.contains(QLatin1String(piece))) << piece;

    // An office suite reads it back: text, bullets, the table's cells and the picture.
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty()) GTEST_SKIP() << "soffice is not installed: the office-suite check is skipped";
    OutFixture::run(soffice, {"-env:UserInstallation=file://" + dir + "/profile", "--headless", "--convert-to", "pdf",
                              "--outdir", dir, docx},
                    &rc);
    ASSERT_EQ(rc, 0);
    const QString pdf = dir + "/out.pdf";
    const QString all = OutFixture::run("pdftotext", {"-layout", pdf, "-"});
    for (const char* piece : {"Transmittal", "Ridge & Hall", "Copies", "Description", "Remarks:", "Listed item",
                              "Big bold centred", "Red italic", "next line"})
        EXPECT_TRUE(all.contains(QLatin1String(piece))) << piece << "\n" << all.toStdString();
    EXPECT_GE(all.count(QString::fromUtf8("\u2022")), 2);
    const QString images = OutFixture::run("pdfimages", {"-list", pdf});
    EXPECT_GE(images.split('\n', Qt::SkipEmptyParts).size(), 3) << images.toStdString();  // two header lines + the picture
}

TEST(Word, FailedWriteIsSaidAndLeavesWhatWasThere) {
    OutFixture::freshCompany();
    TnAlert::setPresenter(OutFixture::keepAlertTitle);
    alerts.clear();
    const auto text = sampleText();
    const QString target = OutFixture::tempDir() + "/Busy.docx";
    QDir().mkpath(target + "/inside");
    TnSystem::ScopedAnswers answers;
    saveWord(*text, "Busy", target, answers);
    EXPECT_EQ(alerts, QStringList{"Couldn't save the Word document"});
    EXPECT_TRUE(QFileInfo(target + "/inside").isDir());
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Busy.docx"});  // no temporary file is left beside it
    // Cancelled: nothing written, nothing said.
    alerts.clear();
    answers->saveFile = [](const QString&, const QString&, const QString&) { return QString(); };
    PDFOut::saveWord(*text, "Busy");
    EXPECT_TRUE(alerts.isEmpty());
}

// Cancel in the progress window of a long document: nothing is said, no file is left, and the
// file that was there stays as it was.
TEST(Word, CancelLeavesWhatWasThere) {
    OutFixture::freshCompany();
    TnAlert::setPresenter(OutFixture::keepAlertTitle);
    alerts.clear();
    QTextDocument text;
    QTextCursor c(&text);
    for (int k = 0; k < 3000; ++k) c.insertText(QString("Paragraph %1 of the long letter.\n").arg(k));
    const QString dir = OutFixture::tempDir() + "/cancel";
    QDir().mkpath(dir);
    const QString target = dir + "/Letter.docx";
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old letter");
    }
    // The clock moves on 100 ms at each look, so the window shows within a few steps; Cancel is
    // pressed at its first pump.
    TnSystem::ScopedAnswers answers;
    QDateTime now(QDate(2026, 1, 2), QTime(9, 0));
    answers->now = [&] { return now = now.addMSecs(100); };
    answers->saveFile = [&](const QString&, const QString&, const QString&) { return target; };
    answers->confirm = [](const TnSystem::Confirmation&) { return true; };  // replace it
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
    });
    PDFOut::saveWord(text, "Letter");
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"Letter.docx"});
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old letter");
    TnAlert::setPresenter(nullptr);
}
