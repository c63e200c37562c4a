// Long roads of printing under their progress window: Cancel while the pages are made, drawn into
// the preview or written leaves nothing behind (no preview, no file, no warning, nothing opened).
#include "output_fixture.h"
#include "kit/tnabout.h"
#include "kit/tncontrols.h"
#include "kit/tnsystem.h"
#include "output/pdfout.h"
#include "output/printengine.h"
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QStringList alerts;
void recordAlert(const QString& title, const QString&) { alerts << title; }

// A page of `rows` table rows.
QString longPage(int rows) {
    QList<QStringList> cells;
    for (int i = 0; i < rows; ++i) cells.append({QString("Row %1").arg(i), "concrete footing rebar formwork", "$1.00"});
    return PDFOut::table({"Item", "Notes", "Amount"}, cells, {2});
}

// Every read of the clock is 300 ms on, so a progress window shows at its second step; while it
// is armed, a progress window whose title begins with `title` has its Cancel pressed once shown.
struct Canceller {
    TnSystem::ScopedAnswers answers;
    QDateTime t{QDate(2026, 5, 4), QTime(10, 0)};
    QString title;
    QStringList seen;  // titles of the progress windows shown
    QTimer poll;
    explicit Canceller(const QString& cancelAt) : title(cancelAt) {
        answers->now = [this] { return t = t.addMSecs(300); };
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<QDialog*>(w);
                if (!d || !d->isVisible() || qobject_cast<QPrintPreviewDialog*>(d)) continue;
                if (!seen.contains(d->windowTitle())) seen << d->windowTitle();
                auto* cancel = d->findChild<TnChromeButton*>();
                if (d->windowTitle().startsWith(title) && cancel && cancel->isEnabled()) cancel->click();
            }
        });
        poll.start();
    }
};

int previews() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QPrintPreviewDialog*>(w) && w->isVisible()) ++n;
    return n;
}

TEST(Cancel, PrintLeavesNoPreviewWhetherMakingOrDrawing) {
    OutFixture::freshCompany();
    const PrintJob job{"Long list", [] { return std::optional<PrintSource>(PrintSource::fromHtml(longPage(1500))); }};
    for (const QString& at : {QStringLiteral("Preparing"), QStringLiteral("Drawing the pages")}) {
        Canceller c(at);
        PrintEngine::run(job);
        EXPECT_TRUE(c.seen.contains(at) || (at == "Preparing" && c.seen.value(0).startsWith(at))) << at.toStdString();
        EXPECT_EQ(previews(), 0) << at.toStdString();
        EXPECT_FALSE(QApplication::overrideCursor());
    }
    // Not cancelled, the preview is shown.
    Canceller none("(nothing)");
    PrintEngine::run(job);
    EXPECT_EQ(previews(), 1);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QPrintPreviewDialog*>(w)) w->close();
    EXPECT_EQ(previews(), 0);
}

TEST(Cancel, SavedPdfLeavesNoFileNoWarningAndOpensNothing) {
    OutFixture::freshCompany();
    alerts.clear();
    TnAlert::setPresenter(recordAlert);
    const QString dir = OutFixture::tempDir();
    const QString path = dir + "/Long.pdf";
    Canceller c("Saving");
    c.answers->saveFile = [&](const QString&, const QString&, const QString&) { return path; };
    PDFOut::saveHTML(longPage(1500), "Long");
    TnAlert::setPresenter(nullptr);
    EXPECT_EQ(c.seen, QStringList{QString::fromUtf8("Saving \u201CLong.pdf\u201D")});
    EXPECT_TRUE(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(c.answers->opened.isEmpty());
    EXPECT_FALSE(QApplication::overrideCursor());
}

}  // namespace
