// Saved PDF files, checked with the poppler and qpdf tools: page size, footers, page labels,
// the running title, rows kept whole, and failures said instead of shown as success.
#include "output_fixture.h"
#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include "output/pdfout.h"
#include "output/printreports.h"
#include "store/db.h"
#include "store/modules.h"
#include <QTextDocument>
#include <functional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using OutFixture::alerts;

// Saves the page through the save road into a new temporary folder; gives the file's path.
QString savePage(const QString& html, const QString& name) {
    const QString path = OutFixture::tempDir() + QLatin1Char('/') + QString(name).replace('/', '-') + ".pdf";
    TnSystem::ScopedAnswers answers;
    answers->saveFile = [&](const QString&, const QString&, const QString&) { return path; };
    PDFOut::saveHTML(html, name);
    EXPECT_EQ(answers->opened.value(0).toLocalFile(), path);
    return path;
}

QString text(const QString& pdf, QStringList more = {}) {
    more << "-layout" << pdf << "-";
    return OutFixture::run("pdftotext", more);
}

int pages(const QString& pdf) {
    const QString info = OutFixture::run("pdfinfo", {pdf});
    return QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
}

TEST(Pdf, SavedPageIsLetterWithFootersAndLiteralText) {
    OutFixture::freshCompany({{"name", "Smith & Sons"}});
    QList<QStringList> rows;
    for (int i = 0; i < 150; ++i) rows.append({QString("R%1 first %2 R%1 last").arg(i).arg(QString("filler words ").repeated(i % 7 * 4)),
                     QString::number(i)});
    const QString page = PDFOut::header("<script> & Co") + PrintReports::dateLine() + PDFOut::table({"Item", "N"}, rows, {1});
    const QString pdf = savePage(page, "Log/Main");
    EXPECT_EQ(QFileInfo(pdf).fileName(), QStringLiteral("Log-Main.pdf"));
    const QString info = OutFixture::run("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains("612 x 792 pts")) << info.toStdString();
    int rc = -1;
    OutFixture::run("qpdf", {"--check", pdf}, &rc);
    EXPECT_EQ(rc, 0);
    const int n = pages(pdf);
    ASSERT_GE(n, 3);
    const QString all = text(pdf);
    EXPECT_TRUE(all.contains("<script> & Co"));
    EXPECT_TRUE(all.contains("Smith & Sons"));
    EXPECT_TRUE(all.contains(QString("Page 2 of %1").arg(n)));
    EXPECT_TRUE(all.contains(QString::fromUtf8("KOVA Quarrow Zuz \u00B7 ")));
    EXPECT_TRUE(all.contains(QString::fromUtf8("Prepared with KOVA Quarrow Zuz")));
    // The running title is on page 2, not on page 1.
    EXPECT_FALSE(text(pdf, {"-f", "1", "-l", "1"}).contains("Log-Main"));
    EXPECT_TRUE(text(pdf, {"-f", "2", "-l", "2"}).contains("Log-Main"));
    // Every row is whole on one page: its first and last line are printed on the same page.
    for (int p = 1; p <= n; ++p) {
        const QString one = text(pdf, {"-f", QString::number(p), "-l", QString::number(p)});
        auto firsts = QRegularExpression("R(\\d+) first").globalMatch(one);
        while (firsts.hasNext()) {
            const QString row = firsts.next().captured(1);
            EXPECT_TRUE(one.contains("R" + row + " last")) << "row " << row.toStdString() << " page " << p;
        }
    }
}

TEST(Pdf, SaveFailureIsSaidAndNothingOpens) {
    OutFixture::freshCompany();
    TnAlert::setPresenter(OutFixture::keepAlertInFull);
    alerts.clear();
    const QString target = OutFixture::tempDir() + "/Busy.pdf";
    QDir().mkpath(target);
    TnSystem::ScopedAnswers answers;
    answers->saveFile = [&](const QString&, const QString&, const QString&) { return target; };
    PDFOut::saveHTML("<p>x</p>", "Busy");
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_TRUE(answers->opened.isEmpty());
    EXPECT_TRUE(QFileInfo(target).isDir());

    answers->saveFile = [&](const QString&, const QString&, const QString&) { return QString(); };
    PDFOut::saveHTML("<p>x</p>", "");
    EXPECT_EQ(answers->savePanels.value(1), QStringLiteral("Document.pdf"));
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_TRUE(answers->opened.isEmpty());
    TnAlert::setPresenter(nullptr);
}

// A saved PDF is opened in its viewer; where none answers, a notice says where the file went (a
// report's page, a record and a document body all save through the same road).
TEST(Pdf, SavedFileWithoutAViewerIsToldWithItsPath) {
    OutFixture::freshCompany();
    const Rec log = DB::shared().add("daily_log", "", "", {{"date", "2026-03-01"}});
    QTextDocument body;
    body.setPlainText("Notice to proceed");
    const struct {
        const char* what;
        std::function<void()> save;
    } saves[] = {
        {"page", [] { PDFOut::saveHTML("<p>WIP</p>", "WIP Report"); }},
        {"record", [&] { PDFOut::record(*Modules::get("dailylogs"), log); }},
        {"document", [&] { PDFOut::save(body, "Notice"); }},
    };
    TnAlert::setPresenter(OutFixture::keepAlertInFull);
    for (const auto& s : saves)
        for (bool answered : {true, false}) {
            alerts.clear();
            const QString path = OutFixture::tempDir() + "/Saved.pdf";
            TnSystem::ScopedAnswers answers;
            answers->saveFile = [&](const QString&, const QString&, const QString&) { return path; };
            answers->open = [&](const QUrl&) { return answered; };
            s.save();
            EXPECT_EQ(answers->opened.value(0).toLocalFile(), path) << s.what;
            EXPECT_EQ(alerts, answered ? QStringList() : QStringList{"PDF saved | " + QDir::toNativeSeparators(path)})
                << s.what;
        }
    TnAlert::setPresenter(nullptr);
}

}  // namespace
