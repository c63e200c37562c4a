// Long roads of printing under their progress window: Cancel while the pages are made or written
// leaves nothing behind (no preview, no file, no warning, nothing opened).
#include "output_fixture.h"
#include "kit/tnabout.h"
#include "kit/tncontrols.h"
#include "kit/tnsystem.h"
#include "output/pdfout.h"
#include "output/printengine.h"
#include <QApplication>
#include <QDialog>
#include <QDir>
#include "output/printpreview.h"
#include <gtest/gtest.h>

namespace {

using OutFixture::alerts;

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

}  // namespace
