// The paginating print view and the print runner: page sizes, orientation of PDF sources, colours
// forced dark on white, the page cap, and the company logo.
#include "output_fixture.h"
#include "picture_files.h"
#include "swapping_reader.h"
#include "kit/tnabout.h"
#include "kit/tnprogress.h"
#include "kit/tnsystem.h"
#include "output/doctemplates.h"
#include "output/pagedprintview.h"
#include "output/pdfout.h"
#include "output/printbutton.h"
#include "output/printengine.h"
#include "output/printfonts.h"
#include "output/printlogo.h"
#include "store/modules.h"
#include "output/printsetup.h"
#include "store/db.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTimer>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

namespace {

using OutFixture::alerts;

// File > Set Company Logo… with `path` chosen; the titles of the alerts it showed.
QStringList chooseLogo(const QString& path) {
    alerts.clear();
    TnAlert::setPresenter(OutFixture::keepAlertTitle);
    {
        TnSystem::ScopedAnswers answers;
        answers->openFile = [&](const QString&, const QString&) { return path; };
        PrintLogo::choose();
    }
    TnAlert::setPresenter(nullptr);
    return alerts;
}

// A PDF of `pages` pages of that size in points.
QString makePdf(const QSizeF& size, int pages = 1) {
    const QString path = OutFixture::tempDir() + "/sheet.pdf";
    QPdfWriter w(path);
    w.setPageSize(QPageSize(size, QPageSize::Point));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    for (int i = 0; i < pages; ++i) {
        if (i) w.newPage();
        p.drawText(QPointF(100, 100), QString("sheet %1").arg(i + 1));
    }
    return path;
}

struct Ran {
    QSizeF page;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    int pages = 0;
};

// Runs the job through the print runner without showing the preview.
std::optional<Ran> runJob(const PrintJob& job) {
    std::optional<Ran> ran;
    PrintEngine::setPresenter([&](PagedPrintView& view, QPrinter& printer) {
        ran = Ran{view.pageSize(), printer.pageLayout().orientation(), view.pageCount()};
    });
    PrintEngine::run(job);
    PrintEngine::setPresenter({});
    return ran;
}

TEST(PrintRunner, MakesOnceBeepsOnNothingAndFollowsPageSetup) {
    OutFixture::freshCompany();
    int made = 0;
    const auto ran = runJob({"List", [&] {
                                 ++made;
                                 return std::optional<PrintSource>(PrintSource::fromHtml("<p>x</p>"));
                             }});
    ASSERT_TRUE(ran);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(ran->page, QSizeF(612, 792));
    EXPECT_EQ(ran->pages, 1);

    TnSystem::ScopedAnswers answers;
    EXPECT_FALSE(runJob({"None", [] { return std::optional<PrintSource>(); }}));
    EXPECT_EQ(answers->beeps, 1);

    PrintSetup::apply(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF(20, 20, 20, 20)));
    EXPECT_EQ(PrintSetup::shared().margins(), QMarginsF(0, 0, 0, 0));
    const auto wide = runJob({"List", [] { return std::optional<PrintSource>(PrintSource::fromHtml("<p>x</p>")); }});
    PrintSetup::apply(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->page, QSizeF(792, 612));

    // Saved files stay Letter portrait whatever Page Setup holds.
    PrintSetup::apply(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
    const QString pdf = OutFixture::tempDir() + "/Saved.pdf";
    QTextDocument doc;
    doc.setPlainText("text");
    EXPECT_TRUE(PDFOut::write(doc, pdf));
    PrintSetup::apply(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
    EXPECT_TRUE(OutFixture::run("pdfinfo", {pdf}).contains("612 x 792 pts"));
}

// The print dialog proposes, for "Print to File", the file the runner gave the printer: a name the
// PDF buttons would propose, in a folder that is there, whatever the title holds.
TEST(PrintRunner, PrintToFileProposesAWritableName) {
    OutFixture::freshCompany();
    const QString huge(5000, QChar('x'));
    const struct {
        QString title, file;
    } cases[] = {
        {"Pay Application #2 G702 / G703", "Pay Application #2 G702 - G703.pdf"},
        {"Proposal 1 Kitchen/Bath", "Proposal 1 Kitchen-Bath.pdf"},
        {"Daily Log\n2026-03-01", "Daily Log 2026-03-01.pdf"},
        {"", "Document.pdf"},
        {huge, QString(80, QChar('x')) + QString::fromUtf8("\u2026.pdf")},
    };
    for (const auto& c : cases) {
        QString proposed;
        PrintEngine::setPresenter([&](PagedPrintView&, QPrinter& printer) {
            QPrintDialog dialog(&printer);
            for (auto* field : dialog.findChildren<QLineEdit*>())
                if (field->objectName() == "filename") proposed = field->text();
        });
        PrintEngine::run({c.title, [] { return std::optional<PrintSource>(PrintSource::fromHtml("<p>x</p>")); }});
        PrintEngine::setPresenter({});
        const QFileInfo file(proposed);
        EXPECT_EQ(file.fileName(), c.file) << c.title.left(40).toStdString();
        EXPECT_EQ(file.absolutePath(), QDir::homePath());
        EXPECT_TRUE(QFileInfo(file.absolutePath()).isWritable());
    }
}

TEST(PrintRunner, PdfSourcesChooseOrientationAndCaptionEveryPage) {
    OutFixture::app();
    const auto job = [](const QString& path) {
        return PrintJob{"Plan sheet", [path] { return std::optional<PrintSource>(PrintSource::fromPdf(path, "A-101 Floor Plan")); }};
    };
    const auto wide = runJob(job(makePdf(QSizeF(1224, 792))));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->orientation, QPageLayout::Landscape);
    EXPECT_EQ(wide->page, QSizeF(792, 612));

    const QString upright = makePdf(QSizeF(612, 792));
    const QString turned = QFileInfo(upright).absolutePath() + "/turned.pdf";
    OutFixture::run("qpdf", {"--rotate=+90:1", upright, turned});
    EXPECT_EQ(runJob(job(upright))->orientation, QPageLayout::Portrait);
    EXPECT_EQ(runJob(job(turned))->orientation, QPageLayout::Landscape);

    const QString broken = OutFixture::tempDir() + "/broken.pdf";
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 not really");
    f.close();
    const auto one = runJob(job(broken));
    EXPECT_EQ(one->orientation, QPageLayout::Portrait);
    EXPECT_EQ(one->pages, 1);

    PagedPrintView view(PrintSource::fromPdf(makePdf(QSizeF(612, 792), 3), "A-101 Floor Plan"), "Plan sheet", std::nullopt);
    const QString out = OutFixture::tempDir() + "/printed.pdf";
    ASSERT_TRUE(view.writePDF(out, nullptr));
    const QString second = OutFixture::run("pdftotext", {"-f", "2", "-l", "2", out, "-"});
    // (pdftotext folds the two spaces before the parenthesis into one)
    EXPECT_TRUE(second.contains(QRegularExpression("A-101 Floor Plan\\s+\\(sheet page 2 of 3\\)"))) << second.toStdString();
    EXPECT_TRUE(second.contains("Page 2 of 3"));
    EXPECT_FALSE(second.contains("Plan sheet"));  // no running title on PDF pages
}

TEST(BlackOnWhite, LightTextDarkensDarkHighlightsGoCellFillsStay) {
    OutFixture::app();
    EXPECT_DOUBLE_EQ(PrintEngine::lum(Qt::white), 1.0);
    EXPECT_DOUBLE_EQ(PrintEngine::lum(QColor(0, 0, 0, 5)), 0.0);
    QTextDocument doc;
    doc.setHtml("<p><span style='color:#ffffff'>white</span> <span style='color:#808080'>grey</span> "
                "<span style='background:#ffff00'>yellow</span> <span style='background:#000080'>navy</span></p>"
                "<table><tr><td bgcolor='#555555'>bar</td></tr></table>");
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    QTextCharFormat clear;
    clear.setForeground(QColor(255, 255, 255, 7));
    c.insertText("clear", clear);
    PrintEngine::blackOnWhite(doc);
    const auto fmtOf = [&](const QString& word) {
        QTextCursor at = doc.find(word);
        QTextCursor one(&doc);
        one.setPosition(at.selectionStart() + 1);
        return one.charFormat();
    };
    EXPECT_EQ(fmtOf("white").foreground().color(), QColor(Qt::black));
    EXPECT_EQ(fmtOf("grey").foreground().color(), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(fmtOf("yellow").background().color(), QColor(0xff, 0xff, 0x00));
    EXPECT_EQ(fmtOf("navy").background().style(), Qt::NoBrush);
    EXPECT_EQ(fmtOf("clear").foreground().color().alpha(), 7);
    auto* table = qobject_cast<QTextTable*>(doc.rootFrame()->childFrames().value(0));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->cellAt(0, 0).format().background().color(), QColor(0x55, 0x55, 0x55));
}

TEST(PagedView, DarkFinishPrintsDarkTextAndTenPointsMeasureTen) {
    OutFixture::freshCompany();
    QPalette dark = QApplication::palette();
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, Qt::black);
    QApplication::setPalette(dark);
    const QString pdf = OutFixture::tempDir() + "/Dark.pdf";
    auto doc = DocTemplates::attributed("<table><tr><td style='font-size:10pt'>Hxample</td></tr></table>"
                                        "<p style='font-size:30pt'>MMMMMMMM</p>");
    ASSERT_TRUE(PDFOut::write(*doc, pdf));
    const QString png = QFileInfo(pdf).absolutePath() + "/dark";
    OutFixture::run("pdftoppm", {"-r", "50", "-f", "1", "-l", "1", "-png", pdf, png});
    QImage page(png + "-1.png");
    ASSERT_FALSE(page.isNull());
    int darkPixels = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) darkPixels += qGray(page.pixel(x, y)) < 60;
    EXPECT_GT(darkPixels, 100);
    QApplication::setPalette(QPalette());

    const QString box = OutFixture::run("pdftotext", {"-bbox", pdf, "-"});
    const auto m = QRegularExpression("yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"([\\d.]+)\">Hxample<").match(box);
    ASSERT_TRUE(m.hasMatch()) << box.toStdString();
    const double height = m.captured(2).toDouble() - m.captured(1).toDouble();
    EXPECT_GT(height, 10.5);  // a 10-point face is about 11.2 points from ascent to descent
    EXPECT_LT(height, 12.0);  // laid out at screen resolution it would measure about 15
}

TEST(PagedView, EmptyPageStillPrintsOnePage) {
    OutFixture::app();
    PagedPrintView empty(PrintSource::fromHtml(""), "Empty", std::nullopt);
    EXPECT_EQ(empty.pageCount(), 1);
    EXPECT_FALSE(empty.truncated());
}

TEST(Logo, SizesAndPngData) {
    OutFixture::app();
    struct Case {
        QSizeF image, shown;
    } cases[] = {{{300, 100}, {162, 54}}, {{400, 100}, {170, 42.5}}, {{54, 54}, {54, 54}}, {{170, 54}, {170, 54}}};
    for (const Case& c : cases) EXPECT_EQ(PrintLogo::shownSize(c.image), c.shown);
    struct Png {
        QSize in, out;
    } pngs[] = {{{100, 100}, {600, 600}}, {{4800, 600}, {2400, 300}}, {{10000, 1}, {2400, 1}}};
    for (const Png& p : pngs) {
        QImage img(p.in, QImage::Format_ARGB32);
        img.fill(Qt::red);
        const auto data = PrintLogo::pngData(img);
        ASSERT_TRUE(data);
        EXPECT_EQ(QImage::fromData(*data, "PNG").size(), p.out);
    }
    EXPECT_FALSE(PrintLogo::pngData(QImage()));
}

TEST(Logo, InstallReplacesOnlyThisCompanysFilesAndHeaderShowsIt) {
    const QString other = OutFixture::freshCompany({{"name", "Other"}});
    const QString dir = PrintLogo::dir();
    QFile otherFile(dir + "/" + other + "-logo.png");
    ASSERT_TRUE(otherFile.open(QIODevice::WriteOnly));
    otherFile.close();
    const QString id = OutFixture::freshCompany({{"name", "Mine"}});
    const QString src = OutFixture::tempDir();
    QImage img(300, 100, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(src + "/Brand.JPEG", "JPEG"));
    ASSERT_TRUE(img.save(src + "/Brand.PNG", "PNG"));
    ASSERT_TRUE(img.save(src + "/noext", "PNG"));

    EXPECT_EQ(PDFOut::header("T").count("<td"), 2);
    ASSERT_EQ(PrintLogo::install(src + "/Brand.JPEG"), PrintLogo::Installed::installed);
    EXPECT_TRUE(QFile::exists(dir + "/" + id + "-logo-original.jpeg"));
    ASSERT_EQ(PrintLogo::install(src + "/Brand.PNG"), PrintLogo::Installed::installed);
    EXPECT_EQ(DB::shared().company()->s("logo"), id + "-logo.png");
    EXPECT_TRUE(QFile::exists(dir + "/" + id + "-logo.png"));
    EXPECT_TRUE(QFile::exists(dir + "/" + id + "-logo-original.png"));
    EXPECT_FALSE(QFile::exists(dir + "/" + id + "-logo-original.jpeg"));
    EXPECT_TRUE(QFile::exists(dir + "/" + other + "-logo.png"));
    ASSERT_EQ(PrintLogo::install(src + "/noext"), PrintLogo::Installed::installed);
    EXPECT_TRUE(QFile::exists(dir + "/" + id + "-logo-original.img"));

    const QString head = PDFOut::header("T");
    EXPECT_TRUE(head.startsWith("<table width='100%'><tr><td width=90 valign=top><img src='qrlogo://logo.png'></td><td>"));
    auto doc = DocTemplates::attributed(head);
    EXPECT_TRUE(doc->toHtml().contains("qrlogo://logo.png"));
    EXPECT_FALSE(doc->resource(QTextDocument::ImageResource, QUrl("qrlogo://logo.png")).isNull());
    // A logo wider than its 90-pixel cell widens the column to itself (162 points are 216 pixels)
    // and a gap of 6 points (8 pixels) before the company's name.
    auto* headTable = qobject_cast<QTextTable*>(doc->rootFrame()->childFrames().value(0));
    ASSERT_TRUE(headTable);
    EXPECT_DOUBLE_EQ(headTable->format().columnWidthConstraints().value(0).rawValue(), 216 + 8);

    // A text file named .png: nothing changes, and choosing it says so.
    QFile text(src + "/fake.png");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    const QStringList before = QDir(dir).entryList(QDir::Files);
    EXPECT_EQ(chooseLogo(src + "/fake.png"), QStringList({"That logo file could not be read"}));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), before);
    EXPECT_EQ(DB::shared().company()->s("logo"), id + "-logo.png");

    // A field naming a path is no logo; no company, no install.
    Rec c = *DB::shared().company();
    c.f.insert("logo", "../" + id + "-logo.png");
    DB::shared().save(c);
    EXPECT_FALSE(PrintLogo::image(DB::shared().company()));
    DB::shared().setCompanyID(QString());
    EXPECT_EQ(PrintLogo::install(src + "/Brand.PNG"), PrintLogo::Installed::unreadable);
}

// A camera's picture chosen as the logo (a PNG, which no reader decodes smaller): a timer on the
// window's thread is handled within 100 ms throughout, and the logo is installed as before,
// upright. The window was held for as long as the picture took to decode.
TEST(Logo, ALargePictureIsReadWhileTheWindowAnswers) {
    const QString id = OutFixture::freshCompany({{"name", "Answering"}});
    const QString large = OutFixture::tempDir() + "/Camera.png";
    ASSERT_TRUE(writePng(large, 6000, 4000, [](int y) { return y < 2000 ? QColor(70, 130, 180) : QColor(200, 160, 90); }));
    // A progress window shown once before: the first window of the program loads its fonts and
    // styles, whatever it shows (80 to 110 ms on a busy machine), which is not the picture's cost.
    {
        TnSystem::ScopedAnswers answers;
        QDateTime t(QDate(2026, 5, 4), QTime(10, 0));
        answers->now = [&] { return t = t.addMSecs(600); };
        TnProgress shown(nullptr, "Warming up");
        shown.step(1);
        ASSERT_TRUE(shown.window());
    }
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    qint64 worst = 0;
    int ticks = 0;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        worst = std::max<qint64>(worst, std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
        last = now;
        ++ticks;
    });
    probe.start();
    last = Clock::now();
    const QStringList said = chooseLogo(large);
    worst = std::max<qint64>(worst, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last).count());
    probe.stop();
    EXPECT_LT(worst, 100) << "the window's thread waited " << worst << " ms while the logo was read";
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(said, QStringList());
    EXPECT_EQ(DB::shared().company()->s("logo"), id + "-logo.png");
    const QImage installed(PrintLogo::dir() + "/" + id + "-logo.png");
    ASSERT_EQ(installed.size(), QSize(900, 600));  // 3 : 2 touching the 2400 x 600 box
    EXPECT_GT(installed.pixelColor(450, 20).blue(), installed.pixelColor(450, 580).blue());
}

// A logo file replaced by a text file while it is read: the copy kept as the logo's original is
// the picture that was read, when the logo is chosen and when it is installed. The kept original
// was copied from the chosen name after the reading: the text.
TEST(Logo, TheOriginalKeptIsThePictureRead) {
    const QString id = OutFixture::freshCompany({{"name", "Swapped"}});
    const QString src = OutFixture::tempDir();
    QImage img(300, 100, QImage::Format_ARGB32);
    img.fill(Qt::darkRed);
    const struct {
        const char* way;
        std::function<void(const QString&)> install;
    } ways[] = {
        {"chosen", [](const QString& path) { EXPECT_EQ(chooseLogo(path), QStringList()); }},
        {"installed",
         [](const QString& path) { EXPECT_EQ(PrintLogo::install(path), PrintLogo::Installed::installed); }},
    };
    for (const auto& w : ways) {
        const QString path = src + "/Brand.png", text = src + "/notes.png";
        ASSERT_TRUE(img.save(path, "PNG")) << w.way;
        QFile picture(path);
        ASSERT_TRUE(picture.open(QIODevice::ReadOnly)) << w.way;
        const QByteArray bytes = picture.readAll();
        QFile notes(text);
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly) && notes.write("Pour the footings on Monday.\n") > 0) << w.way;
        notes.close();
        {
            const SwappingReader reader(src, path, text);
            ASSERT_TRUE(reader.placed);
            w.install(path);
        }
        EXPECT_FALSE(QFile::exists(text)) << w.way << ": it was not put in the logo's place";
        EXPECT_EQ(DB::shared().company()->s("logo"), id + "-logo.png") << w.way;
        QFile kept(PrintLogo::dir() + "/" + id + "-logo-original.png");
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << w.way;
        EXPECT_TRUE(kept.readAll() == bytes) << w.way;
    }
}

// With writing off (a data file refused or read-only) a new logo writes nothing: the company's
// logo and its original stay, and no logo folder is made, by the install or by a printout.
TEST(Logo, NothingIsWrittenWhileTheStoreKeepsNoChanges) {
    const QString id = OutFixture::freshCompany({{"name", "Kept"}});
    const QString src = OutFixture::tempDir();
    QImage img(300, 100, QImage::Format_ARGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(src + "/First.png", "PNG"));
    ASSERT_TRUE(img.save(src + "/Second.jpg", "JPEG"));
    ASSERT_EQ(PrintLogo::install(src + "/First.png"), PrintLogo::Installed::installed);
    const QString dir = PrintLogo::dir();
    const QStringList logos = QDir(dir).entryList(QDir::Files);
    ASSERT_TRUE(logos.contains(id + "-logo-original.png"));

    DB& db = DB::shared();
    db.checkpointAndClose();  // writing off, as for a refused or read-only file
    ASSERT_FALSE(db.writing());
    EXPECT_EQ(PrintLogo::install(src + "/Second.jpg"), PrintLogo::Installed::writingOff);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), logos);
    EXPECT_EQ(chooseLogo(src + "/Second.jpg"), QStringList({"The logo was not set"}));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), logos);

    // Without a logo folder, none is made.
    const QString aside = dir + ".aside";
    ASSERT_TRUE(QDir().rename(dir, aside));
    EXPECT_EQ(PrintLogo::install(src + "/Second.jpg"), PrintLogo::Installed::writingOff);
    EXPECT_FALSE(PrintLogo::image(db.company()));
    auto doc = DocTemplates::attributed(PDFOut::header("T"));
    EXPECT_FALSE(QFileInfo::exists(dir));
    ASSERT_TRUE(QDir().rename(aside, dir));
    db.reopen();
    ASSERT_TRUE(db.writing());
    EXPECT_EQ(db.company()->s("logo"), id + "-logo.png");
}

// A 3:1 logo file (300 x 100 pixels) in a new temporary folder.
QString wideLogoFile() {
    const QString path = OutFixture::tempDir() + "/Brand.png";
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(OutFixture::png(300, 100));
    return path;
}

// The logo goes into the header's own cell only: a record text that spells the old marker word or
// the logo picture's mark-up prints as typed, with or without a logo.
TEST(Logo, RecordTextNeverBecomesOrLosesTheLogo) {
    OutFixture::freshCompany({{"name", "Mine"}});
    Rec co = DB::shared().add("co", OutFixture::project("Oak").id, QString(),
                              {{"number", "1"}, {"title", "QRLOGOMARK patio <img src='qrlogo://logo.png'>"}});
    const ModuleDef& m = *Modules::get("cos");
    const auto logoPictures = [](const QTextDocument& d) {
        int n = 0;
        for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                n += it.fragment().charFormat().isImageFormat();
        return n;
    };
    for (const bool withLogo : {false, true}) {
        if (withLogo) {
            ASSERT_EQ(PrintLogo::install(wideLogoFile()), PrintLogo::Installed::installed);
        }
        auto doc = DocTemplates::attributed(PDFOut::recordHTML(m, co));
        EXPECT_TRUE(doc->toPlainText().contains("QRLOGOMARK patio <img src='qrlogo://logo.png'>")) << withLogo;
        EXPECT_EQ(logoPictures(*doc), withLogo ? 1 : 0);
        // The logo that went away after the page was made leaves its cell empty.
        if (withLogo) {
            const QString page = PDFOut::recordHTML(m, co);
            Rec c = *DB::shared().company();
            c.f.insert("logo", "");
            DB::shared().save(c);
            EXPECT_EQ(logoPictures(*DocTemplates::attributed(page)), 0);
        }
    }
}

// Beside a 3:1 logo the company's name and address wrap at their words, never inside one, and the
// phone number stays whole, on a portrait page; a name too long for any line wraps as well
// instead of running off the page.
TEST(Logo, WideLogoLeavesTheCompanyColumnItsWords) {
    const QString src = wideLogoFile();
    for (const QString name : {"Grand Valley Builders (Sample)", "Grand Valley Builders and Sons General Contracting of Western Colorado (Sample)"}) {
        OutFixture::freshCompany({{"name", name}, {"address", "2500 North Ave, Grand Junction, CO 81501"}, {"phone", "(970) 555-0140"}});
        ASSERT_EQ(PrintLogo::install(src), PrintLogo::Installed::installed);
        PagedPrintView view(PrintSource::fromHtml(PDFOut::header("Work in Progress Report")), "T", std::nullopt);
        const QTextDocument& doc = *view.document();
        auto* head = qobject_cast<QTextTable*>(doc.rootFrame()->childFrames().value(0));
        ASSERT_TRUE(head);
        const QTextBlock company = head->cellAt(0, 1).firstCursorPosition().block();
        QStringList lines, words;
        for (int i = 0; i < company.layout()->lineCount(); ++i) {
            const QTextLine l = company.layout()->lineAt(i);
            lines << company.text().mid(l.textStart(), l.textLength()).trimmed();
            words << lines.last().split(QRegularExpression("[ \u2028]"), Qt::SkipEmptyParts);
        }
        for (const QString& word : (name + " 2500 North Ave, Grand Junction, CO 81501").split(' '))
            EXPECT_TRUE(words.contains(word)) << word.toStdString() << " in " << lines.join(" | ").toStdString();
        EXPECT_TRUE(words.contains("(970)\u00A0555-0140")) << lines.join(" | ").toStdString();
        // The header stays within the page's text width.
        const QRectF box = doc.documentLayout()->frameBoundingRect(head);
        EXPECT_LE(box.width(), (612 - 84) * PrintFonts::unitsPerPoint + 1) << name.toStdString();
    }
}

// A 900 x 300 logo beside a pay application's title, as printed on US Letter and A4: the logo
// keeps at least half of its 162 x 54 points and the title its one line; the company's name and
// address wrap first.
TEST(Logo, WideLogoKeepsHalfItsSizeAndTheTitleItsLine) {
    const QString src = OutFixture::tempDir() + "/Wide.png";
    QFile f(src);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(OutFixture::png(900, 300));
    f.close();
    for (const QSizeF page : {QSizeF(612, 792), QSizeF(595, 842)})
        for (const QString title : {"Application for Payment #2", "Application for Payment #123"}) {
            OutFixture::freshCompany({{"name", "Grand Valley Builders (Sample)"}, {"address", "2500 North Ave, Grand Junction, CO 81501"},
                                      {"phone", "(970) 555-0140"}});
            ASSERT_EQ(PrintLogo::install(src), PrintLogo::Installed::installed);
            const Rec project = OutFixture::project("Monument Ridge Clubhouse", {{"number", "001"}, {"address", "880 Ridge Rd, Fruita, CO 81521"}});
            PagedPrintView view(PrintSource::fromHtml(PDFOut::header(title, project)), "T", std::nullopt, PagedPrintView::Copy, page);
            const QString pdf = OutFixture::tempDir() + "/Pay.pdf";
            ASSERT_TRUE(view.writePDF(pdf, nullptr));
            const std::string what = title.toStdString() + " on " + std::to_string(int(page.width()));
            // pdfimages -list: page num type width height color comp bpc enc interp object ID x-ppi y-ppi …
            const QStringList images = OutFixture::run("pdfimages", {"-list", pdf}).split('\n').mid(2);
            const QStringList logo = images.value(0).simplified().split(' ');
            ASSERT_GE(logo.size(), 14) << what;
            const double shownWidth = logo[3].toDouble() * 72 / logo[12].toDouble();
            const double shownHeight = logo[4].toDouble() * 72 / logo[13].toDouble();
            EXPECT_GE(shownWidth, 81 - 0.5) << what;
            EXPECT_LE(shownWidth, 162 + 0.5) << what;
            EXPECT_NEAR(shownWidth / shownHeight, 3, 0.1) << what;
            const QString text = OutFixture::run("pdftotext", {"-layout", pdf, "-"});
            EXPECT_TRUE(text.contains(title)) << what << "\n" << text.toStdString();
        }
}

// Beside a wide logo the title's column keeps its lines whole: the company's name and address
// wrap first, then the logo gives up room down to half its width, and only a title too long for
// any page wraps.
TEST(Logo, WideLogoLeavesTheTitleColumnItsRoom) {
    const QString src = wideLogoFile();
    struct Case {
        QString title;
        bool whole;
    };
    const Case cases[] = {{"Dashboard Summary", true},
                          {"Change Order #4", true},
                          {"Project Budget", true},
                          {"Application for Payment #2", true},
                          {"Application for Payment #12", true},
                          {"Application for Payment #123", true},
                          {"Job Cost Report — Budget vs Actual", true},  // the logo gives up room
                          {QString("Very long title ").repeated(8).trimmed(), false}};
    // On US Letter and on A4, the narrowest usual page.
    for (const QSizeF page : {QSizeF(612, 792), QSizeF(595, 842)})
        for (const Case& c : cases) {
            OutFixture::freshCompany({{"name", "Grand Valley Builders (Sample)"}, {"address", "2500 North Ave, Grand Junction, CO 81501"},
                                      {"phone", "(970) 555-0140"}});
            ASSERT_EQ(PrintLogo::install(src), PrintLogo::Installed::installed);
            const Rec project = OutFixture::project("Monument Ridge Clubhouse", {{"number", "001"}, {"address", "880 Ridge Rd, Fruita, CO 81521"}});
            PagedPrintView view(PrintSource::fromHtml(PDFOut::header(c.title, project)), "T", std::nullopt, PagedPrintView::Copy, page);
            const QTextDocument& doc = *view.document();
            auto* head = qobject_cast<QTextTable*>(doc.rootFrame()->childFrames().value(0));
            ASSERT_TRUE(head);
            const QTextBlock title = head->cellAt(0, 2).firstCursorPosition().block();
            const std::string what = c.title.toStdString() + " on " + std::to_string(int(page.width()));
            // One line for each of title, project and address when whole.
            EXPECT_EQ(title.layout()->lineCount() == 3, c.whole) << what << " " << title.layout()->lineCount();
            // The logo keeps at least half of its 162 points (216 pixels of the rich text).
            const QTextBlock logo = head->cellAt(0, 0).firstCursorPosition().block();
            ASSERT_TRUE(logo.begin().fragment().charFormat().isImageFormat()) << what;
            EXPECT_GE(logo.begin().fragment().charFormat().toImageFormat().width(), 216 / 2) << what;
            const QRectF box = doc.documentLayout()->frameBoundingRect(head);
            EXPECT_LE(box.width(), (page.width() - 84) * PrintFonts::unitsPerPoint + 1) << what;
        }
}

// The print button names what the preview and its print dialog offer, and its title as typed.
TEST(PrintButtonTip, NamesTheDialogsChoicesAndTheTitleAsTyped) {
    OutFixture::app();
    PrintButton b("Budget <b>Main</b> & Co", false, false, {});
    // A tooltip is read as mark-up exactly when Qt guesses it might be.
    QTextDocument shown;
    if (Qt::mightBeRichText(b.toolTip())) shown.setHtml(b.toolTip());
    else shown.setPlainText(b.toolTip());
    EXPECT_EQ(shown.toPlainText().toStdString(),
              "Print Budget <b>Main</b> & Co \u2014 preview, then print or choose Print to File (PDF) (Ctrl+P)");
}

TEST(PagedView, TextPastTwoThousandPagesIsCutAndSaysSo) {
    OutFixture::app();
    // Paragraphs far apart: each page holds about one, so a few thousand of them need thousands
    // of pages; twenty thousand reach past the room the layout keeps positions in.
    const auto gaps = [](int count) {
        QString html;
        for (int i = 0; i < count; ++i) html += QString("<p style='margin-top:700px'>P%1</p>").arg(i);
        return html;
    };
    struct Case {
        int paragraphs, pages;
        bool cut;
    } cases[] = {{1000, 772, false}, {2600, 2000, true}, {20000, 2000, true}};
    for (const Case& c : cases) {
        PagedPrintView view(PrintSource::fromHtml(gaps(c.paragraphs)), "Gaps", std::nullopt);
        EXPECT_EQ(view.pageCount(), c.pages) << c.paragraphs;
        EXPECT_EQ(view.truncated(), c.cut) << c.paragraphs;
        // Pages follow one another down the text.
        for (qsizetype i = 1; i < view.pageTops().size(); ++i) ASSERT_GT(view.pageTops()[i], view.pageTops()[i - 1]);
    }

    PagedPrintView view(PrintSource::fromHtml(gaps(2600)), "Gaps", std::nullopt);
    const QString pdf = OutFixture::tempDir() + "/Gaps.pdf";
    ASSERT_TRUE(view.writePDF(pdf, nullptr));
    EXPECT_TRUE(OutFixture::run("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+2000\\n")));
    const QString last = OutFixture::run("pdftotext", {"-f", "2000", "-l", "2000", pdf, "-"});
    EXPECT_TRUE(last.contains("This printout stops at 2,000 pages; the rest is not printed.")) << last.toStdString();
    EXPECT_TRUE(last.contains("Page 2000 of 2000"));
    const QString before = OutFixture::run("pdftotext", {"-f", "1999", "-l", "1999", pdf, "-"});
    EXPECT_FALSE(before.contains("stops at 2,000 pages"));
}

// A margin or picture far taller than any page is brought down before the layout, which would
// otherwise run out of room for its positions and drop the text after it.
TEST(PagedView, AbsurdlyTallPartsAreBroughtDown) {
    OutFixture::app();
    for (const QString& tall : {QStringLiteral("<p style='margin-top:50000000px'>after</p>"),
                                QStringLiteral("<p><img src='missing.png' width=10 height=50000000></p><p>after</p>")}) {
        PagedPrintView view(PrintSource::fromHtml("<p>before</p>" + tall), "Tall", std::nullopt);
        EXPECT_FALSE(view.truncated()) << tall.toStdString();
        EXPECT_LT(view.pageCount(), 60) << tall.toStdString();
        EXPECT_TRUE(view.document()->toPlainText().contains("after")) << tall.toStdString();
    }
}

}  // namespace
