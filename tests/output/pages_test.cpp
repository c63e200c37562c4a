// The HTML pieces every printout is built from, byte for byte, and the CSV writer.
#include "output_fixture.h"
#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include "kit/tnwidgets.h"
#include "output/csv.h"
#include "output/pdfout.h"
#include "output/printreports.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using OutFixture::alerts;

// The close every header ends with: the right-hand span, its cell, the table, then a horizontal
// rule. All three header tests compare against it.
const QString headerEnd = QStringLiteral("</span></td></tr></table><hr>");

// Only &, < and > are replaced, and quotes pass through. The ampersand is replaced first, so an
// entity that is already escaped is escaped again.
TEST(Pages, EscapeReplacesOnlyAmpersandAndAngleBracketsInOrder) {
    EXPECT_EQ(PDFOut::esc(QStringLiteral("a & b < c > d \"e\" 'f'")),
              QStringLiteral("a &amp; b &lt; c &gt; d \"e\" 'f'"));
    EXPECT_EQ(PDFOut::esc(QStringLiteral("&amp;")), QStringLiteral("&amp;amp;"));
    EXPECT_EQ(PDFOut::esc(QStringLiteral("<script>")), QStringLiteral("&lt;script&gt;"));
}

TEST(Pages, HeaderWithCompanyAndNoProject) {
    // Markup in the company name is escaped. The address and phone are joined by one space on the
    // grey line. With no project, the right-hand span holds only a line break.
    OutFixture::freshCompany({{"name", "A&B <Co> &amp;"}, {"address", "1 Main St"}, {"phone", "555-0100"}});
    EXPECT_EQ(PDFOut::header(QStringLiteral("Change Order #3")),
              QStringLiteral("<table width='100%'><tr><td><b style='font-size:15pt'>A&amp;B &lt;Co&gt; &amp;amp;</b><br>"
                             "<span style='font-size:9pt;color:#555'>1 Main St 555-0100</span></td>"
                             "<td align=right><b style='font-size:17pt'>Change Order #3</b><br>"
                             "<span style='font-size:9pt'><br>") +
                  headerEnd);
}

TEST(Pages, HeaderWithProjectAndMissingFields) {
    OutFixture::freshCompany({{"name", "Oak Builders"}});
    // With a number, the right side reads number, space, name, break, address: "24-01 Oak St<br>12
    // Oak St".
    const Rec withNumber = OutFixture::project("Oak St", {{"number", "24-01"}, {"address", "12 Oak St"}});
    // Without a number the joining space still leads (" Elm &amp; Co"), and a missing address
    // leaves only the break. The company has no address or phone, so its grey line is a lone
    // space.
    const Rec noNumber = OutFixture::project("Elm & Co", {});
    struct Case {
        Rec project;
        QString right;
    } cases[] = {
        {withNumber, "24-01 Oak St<br>12 Oak St"},
        {noNumber, " Elm &amp; Co<br>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PDFOut::header(QStringLiteral("<T>"), c.project),
                  QStringLiteral("<table width='100%'><tr><td><b style='font-size:15pt'>Oak Builders</b><br>"
                                 "<span style='font-size:9pt;color:#555'> </span></td>"
                                 "<td align=right><b style='font-size:17pt'>&lt;T&gt;</b><br>"
                                 "<span style='font-size:9pt'>") +
                      c.right + headerEnd);
}

TEST(Pages, HeaderWithoutCurrentCompany) {
    OutFixture::app();
    // With no current company, the bold name is empty and the contact line is the bare space, as
    // when the fields are missing.
    DB::shared().setCompanyID(QString());
    EXPECT_EQ(PDFOut::header(QStringLiteral("Log")),
              QStringLiteral("<table width='100%'><tr><td><b style='font-size:15pt'></b><br>"
                             "<span style='font-size:9pt;color:#555'> </span></td>"
                             "<td align=right><b style='font-size:17pt'>Log</b><br><span style='font-size:9pt'><br>") +
                  headerEnd);
}

TEST(Pages, TableCases) {
    const QString open = QStringLiteral("<table width='100%' border=1 cellspacing=0 cellpadding=");
    const QString rest = QStringLiteral(" style='border-collapse:collapse'><tr style='background:#e8e8ee'>");
    // Even with no columns and no rows, the shaded header row is opened and closed. Padding
    // defaults to 4.
    EXPECT_EQ(PDFOut::table({}, {}), open + "4" + rest + "</tr></table>");
    // Rows are not padded or cut to the header's width: a short row gives fewer cells and a long
    // one gives extra cells. "1" is a figure, so it alone gets nowrap, and "x<y" is escaped.
    EXPECT_EQ(PDFOut::table({"A", "B&"}, {{"1", "x<y"}, {"only"}, {"p", "q", "extra"}}),
              open + "4" + rest +
                  "<th align=left>A</th><th align=left>B&amp;</th></tr>"
                  "<tr><td align=left style='white-space:nowrap'>1</td><td align=left>x&lt;y</td></tr>"
                  "<tr><td align=left>only</td></tr>"
                  "<tr><td align=left>p</td><td align=left>q</td><td align=left>extra</td></tr></table>");
    // Column 1 in the third argument is right-aligned in both header and cells. A font size puts
    // the size on every th and td and drops the padding to 2. The newline in "a\nb" is kept as it
    // is.
    EXPECT_EQ(PDFOut::table({"Item", "Amount"}, {{"a\nb", "$1.00"}}, {1}, 6.5),
              open + "2" + rest +
                  "<th align=left style='font-size:6.5pt'>Item</th><th align=right style='font-size:6.5pt'>Amount</th></tr>"
                  "<tr><td align=left style='font-size:6.5pt'>a\nb</td>"
                  "<td align=right style='white-space:nowrap;font-size:6.5pt'>$1.00</td></tr></table>");
    // Figures never wrap, whatever their column; other texts do.
    EXPECT_EQ(PDFOut::table({"A"}, {{"-$1,028,314.00"}, {"23.5%"}, {"12"}, {"1,028 Main St"}}),
              open + "4" + rest +
                  "<th align=left>A</th></tr>"
                  "<tr><td align=left style='white-space:nowrap'>-$1,028,314.00</td></tr>"
                  "<tr><td align=left style='white-space:nowrap'>23.5%</td></tr>"
                  "<tr><td align=left style='white-space:nowrap'>12</td></tr>"
                  "<tr><td align=left>1,028 Main St</td></tr></table>");
    // A whole size is written with one decimal (7 gives 7.0pt), and a tiny size such as 0.1 is not
    // rounded away.
    EXPECT_TRUE(PDFOut::table({"A"}, {}, {}, 7).contains("<th align=left style='font-size:7.0pt'>A</th>"));
    EXPECT_TRUE(PDFOut::table({"A"}, {}, {}, 0.1).contains("font-size:0.1pt'"));
}

TEST(Pages, FigureTexts) {
    const std::pair<const char*, bool> cases[] = {
        {"$1,028,314.00", true}, {"-$10,000.00", true}, {"$0.00", true}, {"23.5%", true}, {"0.0%", true},
        {"12", true},            {"1.25", true},        {"", false},     {"$", false},     {"-", false},
        {"1.", false},           {",100", false},       {"100,", false}, {"12.5.1", false}, {"1e5", false},
        {"$1 000", false},       {"1,028 Main St", false}, {"001A", false}, {"45%%", false},
    };
    // A figure may have a minus, a dollar sign, comma-grouped digits, one decimal part and a
    // percent. A lone sign, a trailing point, a comma at either end, a second point, an exponent,
    // space grouping or a doubled percent make it text. The text is streamed into the failure
    // message so the failing case is named.
    for (const auto& [text, figure] : cases) EXPECT_EQ(PDFOut::isFigure(QString::fromUtf8(text)), figure) << text;
}

TEST(Pages, DateLineAndCredit) {
    TnSystem::ScopedAnswers answers;
    // With the clock fixed, the date line shows the short month, day and year, and no time.
    answers->now = [] { return QDateTime(QDate(2026, 12, 14), QTime(9, 30)); };
    EXPECT_EQ(PrintReports::dateLine(), QStringLiteral("<p style='font-size:9pt;color:#444'>Printed Dec 14, 2026</p>"));
    EXPECT_EQ(PDFOut::credit(), QStringLiteral("<p style='font-size:8pt;color:#666'>Prepared with KOVA Quarrow Zuz \u00B7 ") +
                                    PDFOut::esc(KOVACredit::website()) + QStringLiteral("</p>"));
}

// Each row ends in CRLF, so no rows and one empty row both give a single CRLF. A field is quoted
// when it holds a comma, quote, LF or CR, with its quotes doubled. Spaces and empty fields are
// left unquoted.
TEST(Csv, TextCases) {
    struct Case {
        QList<QStringList> rows;
        QString text;
    } cases[] = {
        {{}, "\r\n"},
        {{{}}, "\r\n"},
        {{{"a", "b,c", "\"hi\""}}, "a,\"b,c\",\"\"\"hi\"\"\"\r\n"},
        {{{"\"", "a\"\"b\""}}, "\"\"\"\",\"a\"\"\"\"b\"\"\"\r\n"},
        {{{"line\nfeed"}}, "\"line\nfeed\"\r\n"},
        // Carriage returns are quoted too: bare, they split the row in other readers.
        {{{"cr\r\nlf"}, {"lone\rcr"}}, "\"cr\r\nlf\"\r\n\"lone\rcr\"\r\n"},
        {{{QString::fromUtf8("x,\u0301y")}}, QString::fromUtf8("\"x,\u0301y\"\r\n")},
        {{{" pad ", ""}, {"1", "2", "3"}}, " pad ,\r\n1,2,3\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(CSV::text(c.rows), c.text);
}

TEST(Csv, SaveWritesUtf8AndSaysWhenItCannot) {
    OutFixture::app();
    TnAlert::setPresenter(OutFixture::keepAlertInFull);
    const QString dir = OutFixture::tempDir();
    const QString good = dir + "/Report.csv";
    TnSystem::ScopedAnswers answers;
    QString target = good;
    answers->saveFile = [&](const QString&, const QString&, const QString&) { return target; };
    // The suggested name replaces '/' with '-' and adds ".csv", so "WIP/Report" becomes
    // "WIP-Report.csv".
    CSV::save({{QString::fromUtf8("Caf\u00e9"), "1,5"}}, "WIP/Report");
    EXPECT_EQ(answers->savePanels.value(0), QStringLiteral("WIP-Report.csv"));
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The é is the two UTF-8 bytes C3 A9 with nothing written before "Caf", and "1,5" is quoted
    // for its comma.
    EXPECT_EQ(f.readAll(), QByteArray("Caf\xc3\xa9,\"1,5\"\r\n"));
    // A CSV save opens nothing afterwards.
    EXPECT_TRUE(answers->opened.isEmpty());

    alerts.clear();
    target = dir + "/Taken.csv";
    // A folder at the target path makes the write fail. Exactly one alert names the file, and the
    // folder is left as it was.
    QDir().mkpath(target);  // a folder where the file should go
    CSV::save({{"x"}}, "Taken");
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].contains("Taken.csv")) << alerts[0].toStdString();
    EXPECT_TRUE(QFileInfo(target).isDir());

    alerts.clear();
    // An empty path from the save panel counts as cancelled: nothing is written and no alert is
    // shown.
    target.clear();  // cancelled
    CSV::save({{"x"}}, "Nothing");
    EXPECT_TRUE(alerts.isEmpty());
    // The presenter is reset so that later tests do not keep their alerts in this list.
    TnAlert::setPresenter(nullptr);
}

}  // namespace
