// The three pages: golden HTML of the Dashboard Summary (money and field role), the WIP report and
// the project report; their PDFs through the printing path (pdftotext, qpdf --check); the WIP CSV
// read back by a strict RFC 4180 reader. Set QR_UPDATE_GOLDEN=1 to write the expected files anew.
#include "hub/hubsummary.h"
#include "hub/hubwidgets.h"
#include "hub/reportsscreen.h"
#include "hub_widgetfixture.h"
#include "kit/tnsystem.h"
#include "output/csv.h"
#include "output/pagedprintview.h"
#include "output/pdfout.h"
#include "output/printbutton.h"
#include "output/printengine.h"
#include "shell/nav.h"
#include "store/modules.h"
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using HubFixture::add;

namespace {

// HUB_GOLDEN_DIR is pasted into QStringLiteral, so it must expand to a string literal.
QString goldenPath(const QString& name)
{
    return QStringLiteral(HUB_GOLDEN_DIR "/") + name;
}

// Compares a page with its expected file, byte for byte.
bool matchesGolden(const QString& html, const QString& name)
{
    // When QR_UPDATE_GOLDEN is set, the page is written as the new expected file and the check
    // passes; it fails only if the file cannot be opened.
    const QString path = goldenPath(name);
    if (qEnvironmentVariableIsSet("QR_UPDATE_GOLDEN")) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(html.toUtf8());
        return true;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning("missing expected file %s", qPrintable(path));
        return false;
    }
    const QString want = QString::fromUtf8(f.readAll());
    if (want == html)
        return true;
    // Finds the first index where the two texts differ. The warning shows 120 characters starting
    // 40 before that index, so a difference at index 100 prints characters 60 to 179 of both
    // texts.
    qsizetype i = 0;
    while (i < want.size() && i < html.size() && want[i] == html[i])
        ++i;
    qWarning("%s differs at %lld:\n  expected: %s\n  actual:   %s", qPrintable(name), (long long)i,
             qPrintable(want.mid(std::max<qsizetype>(0, i - 40), 120)), qPrintable(html.mid(std::max<qsizetype>(0, i - 40), 120)));
    return false;
}

// A strict RFC 4180 reader: fields separated by ",", records ended by CR LF, a quoted field may hold
// anything with inner quotes doubled; an unquoted field may hold no comma, quote, CR or LF.
// Fails (nullopt) on anything else.
std::optional<QList<QStringList>> readCSV(const QString& text)
{
    // Empty text gives an empty list. The text "a""b",c followed by CR LF gives one record holding
    // a"b and c.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        field.clear();
        // A quoted field runs up to its closing quote, and a doubled quote inside it stands for
        // one quote. Text that ends before the closing quote fails.
        if (text[i] == u'"') {
            ++i;
            for (;;) {
                if (i >= n)
                    return std::nullopt;
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            // An unquoted field stops at a comma or CR. A quote or a bare LF inside it fails, and
            // a CR not followed by LF fails at the record-end check.
            while (i < n && text[i] != u',' && text[i] != u'\r') {
                if (text[i] == u'"' || text[i] == u'\n')
                    return std::nullopt;
                field += text[i++];
            }
        }
        row.append(field);
        // After a comma the loop reads the next field. If the text ends right after the comma, the
        // row stays open and the check at the end fails.
        if (i < n && text[i] == u',') {
            ++i;
            continue;
        }
        if (i + 1 < n && text[i] == u'\r' && text[i + 1] == u'\n') {
            i += 2;
            rows.append(row);
            row.clear();
            continue;
        }
        return std::nullopt;  // a record must end with CR LF
    }
    // A last record with no CR LF leaves a row open, which fails the whole read.
    if (!row.isEmpty())
        return std::nullopt;
    return rows;
}

// Runs an external tool, waiting up to 60 s. It returns only standard output and passes the exit
// code back through code when one is given.
QString run(const QString& program, const QStringList& args, int* code = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (code)
        *code = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

// Tests of the printed pages. book() fills a company whose names hold &, <, quotes and commas, and
// its tower and yard projects are then used by several tests.
class PagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TnSystem::ScopedAnswers> answers;
    // Set by book(), so they are valid only after it runs in the same test.
    Rec tower, yard;

    // A company with two projects (one complete) and names that must be escaped.
    void book(const QString& role)
    {
        // Contact fields are saved on the company record so the page headers have an address and
        // phone to show.
        const QString company = HubFixture::freshCompany(role, "Smith & Sons <Builders>");
        Rec c = *DB::shared().get(company);
        c.f.insert("address", "12 Main St, Springfield");
        c.f.insert("phone", "555-0100");
        DB::shared().save(c);
        // Amounts are in stored units, where 100000000 reads as $1,000,000.00. The tower is active
        // and the yard complete.
        tower = HubFixture::project("Tower \"A\" & <B>", {{"number", "P-1"}, {"status", "Active"}, {"contract", "100000000"},
                                                           {"address", "1 Quay"}, {"start", "2026-01-05"}, {"type", "Commercial"}});
        yard = HubFixture::project("Yard, Phase 2", {{"number", "P-2"}, {"status", "Complete"}, {"contract", "5000000"}});
        // A pay application of 25000000 against a one-line schedule, with retWork 10.
        const Rec sov = add("sov_line", tower.id, {{"scheduled", "100000000"}});
        const Rec app = add("pay_app", tower.id, {{"number", "1"}, {"retWork", "10"}});
        add("pay_line", tower.id, {{"sov", sov.id}, {"thisPeriod", "25000000"}}, app.id);
        const Rec inv = add("invoice", tower.id, {{"status", "Sent"}});
        add("inv_line", tower.id, {{"qty", "1"}, {"unitPrice", "150000"}}, inv.id);
        add("payment", tower.id, {{"direction", "Received"}, {"amount", "20000000"}});
        add("budget_line", tower.id, {{"original", "90000000"}});
        add("budget_line", yard.id, {{"original", "6000000"}});
        add("expense", tower.id, {{"amount", "12345678"}});
        const Rec co = add("co", tower.id, {{"number", "1"}, {"title", "Extra <rebar> & ties"}, {"kind", "owner"}, {"status", "pending"}});
        add("co_line", tower.id, {{"amount", "500000"}}, co.id);
        add("co", tower.id, {{"number", "2"}, {"title", "Sub work"}, {"kind", "sub"}, {"status", "void"}});
        // RFIs with a past date, no date, an answered status and a due value that is not a date.
        add("rfi", tower.id, {{"number", "4"}, {"subject", "Soil & water"}, {"status", "Open"}, {"due", "2026-03-01"}});
        add("rfi", tower.id, {{"number", "5"}, {"subject", "No date"}, {"status", "Open"}});
        add("rfi", tower.id, {{"number", "6"}, {"subject", "Answered one"}, {"status", "Answered"}});
        add("rfi", tower.id, {{"number", "7"}, {"subject", "Typed date"}, {"status", "Open"}, {"due", "next week"}});
        add("punch", tower.id, {{"title", "Touch up"}, {"location", "Lobby"}, {"status", "Ready for review"}});
        add("punch", tower.id, {{"title", "Done"}, {"status", "Closed"}});
        add("punch", tower.id, {{"title", "No status"}});
        add("equipment", "", {{"name", "Loader"}, {"service", "2026-03-12"}});
    }

private slots:
    // Fixes the clock so the "Printed Mar 10, 2026" stamps and the golden files stay the same.
    void init()
    {
        answers = std::make_unique<TnSystem::ScopedAnswers>();
        (*answers)->now = [] { return HubFixture::now(); };
    }
    void cleanup() { answers.reset(); }

    // Money role over all projects, money role filtered to the tower, and a field role, each with
    // its own expected file.
    void dashboardSummary_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<QString>("golden");
        QTest::newRow("owner, all") << "Owner" << false << "summary-owner.html";
        QTest::newRow("owner, one project") << "Owner" << true << "summary-owner-project.html";
        QTest::newRow("field, all") << "Field" << false << "summary-field.html";
    }
    void dashboardSummary()
    {
        QFETCH(QString, role);
        QFETCH(bool, filtered);
        QFETCH(QString, golden);
        book(role);
        QVERIFY(matchesGolden(PrintReports::hubHTML(filtered ? std::optional<Rec>(tower) : std::nullopt), golden));
    }

    // A completed project's contract is left out, so Revised contracts reads $0.00. With no
    // alerts, the page ends with "No alerts.".
    void summaryWithoutAlertsOrActiveProjects()
    {
        HubFixture::freshCompany();
        HubFixture::project("Old", {{"status", "Complete"}, {"contract", "100"}});
        const QString html = PrintReports::hubHTML(std::nullopt);
        QVERIFY(html.contains("<tr><td align=left>Revised contracts</td><td align=right style='white-space:nowrap'>$0.00</td></tr>"));
        QVERIFY(html.endsWith("<h3>Alerts</h3><p>No alerts.</p>"));
    }

    void wipAndProjectReport()
    {
        book("Owner");
        QVERIFY(matchesGolden(ReportsScreen::wipHTML(), "wip.html"));
        // Calling wipHTML with no arguments gives the same page as calling it with
        // ReportsScreen::rows().
        QCOMPARE(ReportsScreen::wipHTML(ReportsScreen::rows()), ReportsScreen::wipHTML());
        QVERIFY(matchesGolden(ReportsScreen::projectReport(tower), "project-report.html"));
        // The project report's body carries no "Printed" stamp.
        QVERIFY(!ReportsScreen::projectReport(tower).contains("Printed"));
    }

    void pdfsThroughThePrintingPath()
    {
        book("Owner");
        QTemporaryDir dir;
        // The save answer numbers the files 1, 2, 3 in call order and keeps the proposed file
        // name, so each path can be rebuilt below.
        int n = 0;
        (*answers)->saveFile = [&](const QString&, const QString& proposed, const QString&) {
            return dir.filePath(QString::number(++n) + "-" + QFileInfo(proposed).fileName());
        };
        PDFOut::saveHTML(PrintReports::hubHTML(std::nullopt), "Dashboard Summary");
        PDFOut::saveHTML(ReportsScreen::wipHTML(ReportsScreen::rows()), "WIP Report", ReportsScreen::wipLandscape);
        PDFOut::saveHTML(ReportsScreen::projectReport(tower), "Project Report " + tower.s("name"));
        // savePanels records every proposed name; the third holds the tower name after "Project
        // Report".
        QCOMPARE((*answers)->savePanels.size(), 3);
        QVERIFY((*answers)->savePanels[2].startsWith("Project Report Tower"));
        const QList<QPair<QString, QStringList>> files{
            {dir.filePath("1-Dashboard Summary.pdf"), {"Dashboard Summary", "Smith & Sons <Builders>", "Printed Mar 10, 2026",
                                                       "Key figures", "Tower \"A\" & <B>", "Loader service due Mar 12, 2026"}},
            {dir.filePath("2-WIP Report.pdf"),
             {"Work in Progress Report", "Printed Mar 10, 2026", "Yard,", "$25,000.00", "-$10,000.00", "25.1%", "0.0%"}},
            {dir.filePath("3-" + QFileInfo((*answers)->savePanels[2]).fileName()),
             {"Project Report", "Extra <rebar> & ties", "Open RFIs", "Soil & water", "next week", "Touch up"}},
        };
        // qpdf --check must exit 0, and each expected word must appear in pdftotext's layout text
        // once its whitespace is collapsed.
        for (const auto& [path, words] : files) {
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            int code = -1;
            run("qpdf", {"--check", path}, &code);
            QCOMPARE(code, 0);
            const QString text = run("pdftotext", {"-layout", path, "-"}).simplified();
            for (const QString& w : words)
                QVERIFY2(text.contains(w), qPrintable(w + " not in " + path + ": " + text));
        }
    }

    // Nine columns of large amounts: the WIP page is turned sideways, saved and printed alike, so
    // that no amount is split over two lines of its cell.
    void wipKeepsAmountsWholeByEveryRoad()
    {
        // Three projects with the same large figures, so each amount should appear exactly three
        // times on the page.
        HubFixture::freshCompany();
        for (const char* name : {"Monument Ridge Clubhouse", "Hwy 50 Overlay, MP 32-36", "Glade Park Residence"}) {
            const Rec p = HubFixture::project(name, {{"number", "001"}, {"contract", "248000000"}});
            const Rec sov = add("sov_line", p.id, {{"scheduled", "248000000"}});
            const Rec app = add("pay_app", p.id, {{"number", "1"}, {"retWork", "10"}});
            add("pay_line", p.id, {{"sov", sov.id}, {"thisPeriod", "124169320"}}, app.id);
            add("payment", p.id, {{"direction", "Received"}, {"amount", "112232080"}});
            add("expense", p.id, {{"amount", "114809850"}});
            add("budget_line", p.id, {{"original", "137000000"}});
        }
        QTemporaryDir dir;
        (*answers)->saveFile = [&](const QString&, const QString&, const QString&) { return dir.filePath("wip.pdf"); };
        ReportsScreen screen(*Modules::get("reports"));
        screen.saveWipPDF();
        QCOMPARE((*answers)->savePanels, QStringList({"WIP Report.pdf"}));

        // The Print button: the same page on the same sideways paper.
        QString printedPath = dir.filePath("printed.pdf");
        // A presenter stands in for the print dialog. It checks the 792×612 point landscape page
        // and writes the printed view to a PDF with the printer's layout.
        PrintEngine::setPresenter([&](PagedPrintView& view, QPrinter& printer) {
            QCOMPARE(view.pageSize(), QSizeF(792, 612));
            QPdfWriter writer(printedPath);
            writer.setPageLayout(printer.pageLayout());
            QVERIFY(view.print(writer));
        });
        PrintButton* print = screen.findChild<PrintButton*>();
        QVERIFY(print);
        print->click();
        // Clears the presenter so later printing is not sent here.
        PrintEngine::setPresenter({});
        QVERIFY(ReportsScreen::wipSource().landscape.value_or(false));

        for (const QString& path : {dir.filePath("wip.pdf"), printedPath}) {
            const QString text = run("pdftotext", {"-layout", path, "-"});
            // An amount split over two lines would not match whole, so its count would fall below
            // 3.
            for (const char* amount : {"$2,480,000.00", "$1,241,693.20", "$124,169.32", "$1,122,320.80", "$1,148,098.50", "$1,110,000.00"})
                QVERIFY2(text.count(amount) == 3, qPrintable(amount + (" in " + text)));
            QVERIFY2(text.contains("Printed Mar 10, 2026"), qPrintable(text));
            // pdfinfo must report the landscape size for both the saved PDF and the printed one.
            QVERIFY(run("pdfinfo", {path}).contains("792 x 612 pts"));
        }
    }

    // A project billed beyond what an amount holds: its share billed is no figure either, and reads
    // as its amount does on the card's ring, the WIP CSV and page, and the Dashboard Summary.
    void aShareOfAnAmountTooLargeReadsTooLarge()
    {
        // Ten lines of 999999999999999999 add up to about 1e19, which is more than a signed 64-bit
        // integer holds.
        book("Owner");
        const Rec inv = add("invoice", tower.id, {{"status", "Sent"}});
        for (int i = 0; i < 10; ++i)
            add("inv_line", tower.id, {{"qty", "1"}, {"unitPrice", "999999999999999999"}}, inv.id);
        const QList<ProjectRow> rows = ReportsScreen::rows();
        const auto at = std::find_if(rows.cbegin(), rows.cend(), [&](const ProjectRow& r) { return r.p.id == tower.id; });
        QVERIFY(at != rows.cend());
        const QStringList line = ReportsScreen::line(*at);
        // Columns 3 and 4 of the WIP line, the billed amount and its share, both read "Too large".
        QCOMPARE(line[3], QString("Too large"));
        QCOMPARE(line[4], QString("Too large"));
        QVERIFY(ReportsScreen::wipCSVRows(rows).contains(line));
        QCOMPARE(ReportsScreen::wipHTML(rows).count(">Too large<"), 2);
        // The key figure "Billed", and the project's row: its billed amount and its share.
        QCOMPARE(PrintReports::hubHTML(std::nullopt).count(">Too large<"), 3);
        // A card set from the same figures shows "Too large" on its ring, with a zero fraction.
        ProjectCard card;
        card.set(at->p, at->f, true);
        QCOMPARE(card.gauge()->percentText(), QString("Too large"));
        QCOMPARE(card.gauge()->fraction(), 0.0);
    }

    void wipCsvReadsBack()
    {
        HubFixture::freshCompany();
        // Names holding a comma, quotes, LF, CR LF, a lone CR, and one plain name; each forces
        // quoting in a different way.
        const QStringList names{"Comma, Inc", "Quote \"Q\" Co", "Line\nFeed", "Windows\r\nBreak", "Lone\rReturn", "Plain"};
        for (const QString& name : names)
            HubFixture::project(name, {{"number", "N-" + name}, {"contract", "100000"}});
        QTemporaryDir dir;
        (*answers)->saveFile = [&](const QString&, const QString&, const QString&) { return dir.filePath("wip.csv"); };
        CSV::save(ReportsScreen::wipCSVRows(ReportsScreen::rows()), "WIP Report");
        QCOMPARE((*answers)->savePanels, QStringList({"WIP Report.csv"}));
        QFile f(dir.filePath("wip.csv"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The file must not start with a UTF-8 byte order mark, which the strict reader would take
        // as part of the first field.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        const auto rows = readCSV(QString::fromUtf8(bytes));
        QVERIFY(rows.has_value());
        // One header record plus one record per project, in the order the projects were added.
        QCOMPARE(rows->size(), names.size() + 1);
        QCOMPARE(rows->first(), ReportsScreen::wipHeaders());
        for (qsizetype i = 0; i < names.size(); ++i) {
            // Nine fields per record. The number and the name come back unchanged, a contract of
            // 100000 reads $1,000.00 and the share reads 0.0%.
            QCOMPARE((*rows)[i + 1].size(), 9);
            QCOMPARE((*rows)[i + 1][0], "N-" + names[i]);
            QCOMPARE((*rows)[i + 1][1], names[i]);
            QCOMPARE((*rows)[i + 1][2], QString("$1,000.00"));
            QCOMPARE((*rows)[i + 1][4], QString("0.0%"));
        }
    }
};

QTEST_MAIN(PagesTest)
#include "tst_pages.moc"
