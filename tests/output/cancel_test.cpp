// Long roads of printing under their progress window: Cancel while the pages are made or written
// leaves nothing behind (no preview, no file, no warning, nothing opened).
#include "output_fixture.h"
#include "picture_files.h"
#include "kit/tnabout.h"
#include "kit/tncontrols.h"
#include "kit/tnsystem.h"
#include "output/pdfout.h"
#include "output/printengine.h"
#include "output/printlogo.h"
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include "output/printpreview.h"
#include <gtest/gtest.h>

namespace {

using OutFixture::alerts;

// A window closed a moment ago that is still the active one, its deletion due at the next turn of
// the loop (a print preview closed, the system's word of its activation come late).
QPointer<QWidget> closedWindow() {
    auto* w = new QWidget;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->resize(400, 300);
    w->show();
    w->close();
    QApplication::setActiveWindow(w);
    return QPointer<QWidget>(w);
}

int previews() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<PrintPreview*>(w) && w->isVisible()) ++n;
    return n;
}

TEST(Cancel, PrintLeavesNoPreview) {
    OutFixture::freshCompany();
    const PrintJob job{"Long list", [] { return std::optional<PrintSource>(PrintSource::fromHtml(OutFixture::longPage(1500))); }};
    {
        OutFixture::Canceller c("Preparing");
        PrintEngine::run(job);
        EXPECT_TRUE(c.seen.value(0).startsWith("Preparing"));
        EXPECT_EQ(previews(), 0);
        EXPECT_FALSE(QApplication::overrideCursor());
    }
    // Not cancelled, the preview is shown.
    OutFixture::Canceller none("(nothing)");
    PrintEngine::run(job);
    EXPECT_EQ(previews(), 1);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<PrintPreview*>(w)) w->close();
    EXPECT_EQ(previews(), 0);
}

TEST(Cancel, SavedPdfLeavesNoFileNoWarningAndOpensNothing) {
    OutFixture::freshCompany();
    alerts.clear();
    TnAlert::setPresenter(OutFixture::keepAlertTitle);
    const QString dir = OutFixture::tempDir();
    const QString path = dir + "/Long.pdf";
    OutFixture::Canceller c("Saving");
    c.answers->saveFile = [&](const QString&, const QString&, const QString&) { return path; };
    PDFOut::saveHTML(OutFixture::longPage(1500), "Long");
    TnAlert::setPresenter(nullptr);
    EXPECT_EQ(c.seen, QStringList{QString::fromUtf8("Saving \u201CLong.pdf\u201D")});
    EXPECT_TRUE(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(c.answers->opened.isEmpty());
    EXPECT_FALSE(QApplication::overrideCursor());
}

// A window closed just before a road starts can still be the active one, its deletion waiting for
// the next turn of the loop (a print preview closed, its activation come late): the road's window
// is not its child and stays while it goes. Cancel reaches the road: the logo being read is not
// set, and the Word document being saved leaves the file that was there. The road's window went
// with the closed one, the road showed another, and the Cancel pressed meanwhile was lost.
TEST(Cancel, ReachesARoadStartedOverAWindowJustClosed) {
    OutFixture::freshCompany();
    alerts.clear();
    TnAlert::setPresenter(OutFixture::keepAlertTitle);
    const QString dir = OutFixture::tempDir();
    const QString large = dir + "/Large.png";
    ASSERT_TRUE(writePng(large, 6000, 4000, [](int) { return QColor(70, 130, 180); }));
    {
        const QPointer<QWidget> closed = closedWindow();
        ASSERT_EQ(QApplication::activeWindow(), closed.data());
        OutFixture::Canceller c("Reading the logo");
        c.answers->openFile = [&](const QString&, const QString&) { return large; };
        PrintLogo::choose();
        EXPECT_EQ(c.seen, QStringList{QString::fromUtf8("Reading the logo\u2026")});
    }
    EXPECT_EQ(DB::shared().company()->s("logo"), "");
    EXPECT_FALSE(QFileInfo::exists(PrintLogo::dir() + "/" + DB::shared().companyID() + "-logo.png"));

    const QString target = dir + "/Letter.docx";
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old letter");
    }
    QTextDocument text;
    QTextCursor cursor(&text);
    for (int k = 0; k < 3000; ++k) cursor.insertText(QString("Paragraph %1 of the long letter.\n").arg(k));
    {
        const QPointer<QWidget> closed = closedWindow();
        ASSERT_EQ(QApplication::activeWindow(), closed.data());
        OutFixture::Canceller c("Saving");
        c.answers->saveFile = [&](const QString&, const QString&, const QString&) { return target; };
        c.answers->confirm = [](const TnSystem::Confirmation&) { return true; };  // replace it
        PDFOut::saveWord(text, "Letter");
        EXPECT_EQ(c.seen, QStringList{QString::fromUtf8("Saving \u201CLetter.docx\u201D")});
        EXPECT_FALSE(closed);  // gone while the letter was written
    }
    TnAlert::setPresenter(nullptr);
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old letter");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), (QStringList{"Large.png", "Letter.docx"}));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_FALSE(QApplication::overrideCursor());
}

// A print asked for while the active window is one just closed: that window goes while the pages
// are made, and the preview opens on its own, and stays. The preview was given the gone window as
// its parent.
TEST(Cancel, APrintOverAWindowJustClosedShowsItsPreview) {
    OutFixture::freshCompany();
    const PrintJob job{"Long list", [] { return std::optional<PrintSource>(PrintSource::fromHtml(OutFixture::longPage(1500))); }};
    const QPointer<QWidget> closed = closedWindow();
    ASSERT_EQ(QApplication::activeWindow(), closed.data());
    OutFixture::Canceller none("(nothing)");  // the clock moves on: the pages are made under a road that pumps
    PrintEngine::run(job);
    EXPECT_EQ(none.seen.value(0).left(9), QString("Preparing"));
    EXPECT_FALSE(closed);
    EXPECT_EQ(previews(), 1);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<PrintPreview*>(w)) w->close();
    EXPECT_EQ(previews(), 0);
}

}  // namespace
