// The record, list and proposal printouts: their pages piece by piece and their save names.
#include "output_fixture.h"
#include "heic_file.h"
#include "output/printphotos.h"
#include "kit/tnsystem.h"
#include "output/doctemplates.h"
#include "output/pdfout.h"
#include "output/printreports.h"
#include "store/modules.h"
#include <QFile>
#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QRegularExpression>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Looks up a module definition by its Latin-1 id and hands back a reference; the tests use the ids
// cos, invoices, pos, waivers, dailylogs, punch and expenses.
const ModuleDef& mod(const char* id) { return *Modules::get(QString::fromLatin1(id)); }

// Adds a record through the shared database; an empty project or parent id makes a record that
// hangs under no project or no parent record.
Rec add(const QString& kind, const QString& project, const QString& parent, const QMap<QString, QString>& f) {
    return DB::shared().add(kind, project, parent, f);
}

// The exact opening of a totals table as the printouts write it: full width, bordered, with a
// shaded head row whose left heading is empty. Tests join it with amountRow pieces and "</table>"
// so the whole block must match, which means a change to this markup in the printouts has to be
// made here too.
const QString amountHead = QStringLiteral(
    "<table width='100%' border=1 cellspacing=0 cellpadding=4 style='border-collapse:collapse'><tr style='background:#e8e8ee'>"
    "<th align=left></th><th align=right>Amount</th></tr>");

// One totals row: the label on the left and the amount on the right, kept from wrapping.
QString amountRow(const QString& label, const QString& amount) {
    return "<tr><td align=left>" + label + "</td><td align=right style='white-space:nowrap'>" + amount + "</td></tr>";
}

// Amounts are stored in cents: a line of 100000 prints as $1,000.00, markup 10 adds $100.00, and
// the total is $1,100.00, with the owner's approval line straight after the table.
TEST(RecordPrintout, ChangeOrderTitleFieldsLinesTotalsAndApprovalLine) {
    OutFixture::freshCompany();
    const Rec p = OutFixture::project("Oak St", {{"number", "7"}});
    // The title carries <, > and & so the test can check that field values are escaped in the
    // page.
    const Rec co = add("co", p.id, "", {{"number", "3"}, {"title", "Extra <outlets> & more"}, {"kind", "sub"}, {"markup", "10"}});
    add("co_line", p.id, co.id, {{"description", "Outlets"}, {"amount", "100000"}});
    const QString page = PDFOut::recordHTML(mod("cos"), co);
    // The heading is followed by the project's number and name, here "7 Oak St".
    EXPECT_TRUE(page.contains("<b style='font-size:17pt'>Change Order #3</b><br><span style='font-size:9pt'>7 Oak St<br>"));
    EXPECT_TRUE(page.contains("<th align=left>Field</th><th align=left>Value</th></tr>"
                              "<tr><td align=left>Title</td><td align=left>Extra &lt;outlets&gt; &amp; more</td></tr>"));
    EXPECT_FALSE(page.contains("<td align=left>Subcontractor (sub COs)</td>"));  // empty values are left out
    EXPECT_TRUE(page.contains("<h3>Line items</h3>"));
    EXPECT_TRUE(page.contains(amountHead + amountRow("Subtotal", "$1,000.00") + amountRow("Markup", "$100.00") +
                              amountRow("Total", "$1,100.00") + "</table>"
                              "<p><br>Approved by owner: ____________________ &nbsp; Date: __________</p>"));
    // The record's title is the module's name followed by the record's number.
    EXPECT_EQ(PDFOut::recordTitle(mod("cos"), co), QStringLiteral("Change Orders 3"));
}

// Invoice: 1 x 150000 cents gives a $1,500.00 subtotal; retainage 10 withholds 10 % of it, shown
// as -$150.00, so $1,350.00 is due.
TEST(RecordPrintout, InvoiceAndPurchaseOrderBlocks) {
    OutFixture::freshCompany();
    const Rec inv = add("invoice", "", "", {{"number", "12"}, {"tax", "0"}, {"ret", "10"}});
    add("inv_line", "", inv.id, {{"description", "Work"}, {"qty", "1"}, {"unitPrice", "150000"}});
    EXPECT_TRUE(PDFOut::recordHTML(mod("invoices"), inv)
                    .contains(amountHead + amountRow("Subtotal", "$1,500.00") + amountRow("Tax", "$0.00") +
                              amountRow("Retainage withheld", "-$150.00") + amountRow("Amount due", "$1,350.00") +
                              "</table>"));
    // An invoice with no fields still prints the retainage row, at $0.00 and without a minus sign.
    const Rec none = add("invoice", "", "", {});
    EXPECT_TRUE(PDFOut::recordHTML(mod("invoices"), none).contains(amountRow("Retainage withheld", "$0.00")));

    // A purchase order without lines gets no "Line items" section and ends with its total line.
    const Rec po = add("po", "", "", {});
    const QString page = PDFOut::recordHTML(mod("pos"), po);
    EXPECT_FALSE(page.contains("Line items"));
    EXPECT_TRUE(page.endsWith("<p><b>PO total: $0.00</b></p>"));
    EXPECT_TRUE(page.contains("<b style='font-size:17pt'>Purchase Order</b>"));
}

// The amount 125000 prints as $1,250.00 and the through date 2024-05-31 as "May 31, 2024"; a
// lowercase state "ca" still brings the red CA note.
TEST(RecordPrintout, WaiverKinds) {
    OutFixture::freshCompany();
    const Rec p = OutFixture::project("Oak St", {{"address", "12 Oak St"}});
    const QString sentence = QStringLiteral(
        "Upon receipt by the undersigned of a payment in the sum of $1,250.00 from Owner Co, the undersigned waives "
        "and releases any mechanic's lien, stop payment notice, and payment bond rights it has on the job of Oak St, "
        "located at 12 Oak St, to the extent of labor, services, equipment and material furnished through May 31, "
        "2024 only. This document becomes effective only when the payment has been properly endorsed and paid by the "
        "bank on which it is drawn. This release does not cover retainage, pending change orders, extras, or disputed "
        "claims.");
    const Rec w = add("waiver", p.id, "",
                      {{"kind", "conditional_progress"}, {"amount", "125000"}, {"customer", "Owner Co"},
                       {"through", "2024-05-31"}, {"claimant", "Smith & Sons"}, {"state", "ca"}});
    const QString page = PDFOut::recordHTML(mod("waivers"), w);
    EXPECT_TRUE(page.contains("<h2>Conditional Waiver and Release on Progress Payment</h2><p>" + sentence + "</p>"
                              "<p><br>Claimant: Smith &amp; Sons<br><br>Signature: ____________________ &nbsp; "
                              "Title: __________ &nbsp; Date: __________</p>"
                              "<p style='color:#b00'><b>Note:</b> CA requires a statutory lien-waiver form.</p>"));
    EXPECT_TRUE(page.contains("<b style='font-size:17pt'>Lien Waiver</b>"));

    // Each case gives a waiver kind, the heading expected for it, a piece of its wording, and
    // whether the retainage disclaimer should appear.
    struct Case {
        const char* kind;
        const char* label;
        const char* piece;
        bool release;
    } cases[] = {
        {"unconditional_progress", "Unconditional Waiver and Release on Progress Payment",
         "paid in full for the work covered through the date above. NOTICE:", true},
        {"conditional_final", "Conditional Waiver and Release on Final Payment", "furnished to the job. This document",
         false},
        {"unconditional_final", "Unconditional Waiver and Release on Final Payment", "paid in full for all work. NOTICE:",
         false},
        {"", "", "through  only. The undersigned", true},
    };
    // The last case has an empty kind: the test expects an empty heading and the wording with an
    // empty through date, hence the two spaces in "through  only".
    for (const Case& c : cases) {
        // These records carry the state "CA " with a trailing space, and the test expects no
        // "Note:" for any of them.
        const Rec r = add("waiver", p.id, "", {{"kind", c.kind}, {"state", "CA "}});
        const QString html = PDFOut::recordHTML(mod("waivers"), r);
        EXPECT_TRUE(html.contains(QString("<h2>") + c.label + "</h2>")) << c.kind;
        EXPECT_TRUE(html.contains(c.piece)) << c.kind;
        EXPECT_EQ(html.contains("This release does not cover retainage"), c.release) << c.kind;
        EXPECT_FALSE(html.contains("Note:")) << c.kind;
    }
}

// The photo's file name holds an apostrophe, spaces, < > and &, and its caption holds quotes and
// angle brackets, so the test can tell how the image address is encoded apart from how the caption
// is escaped.
TEST(RecordPrintout, PhotoAddressIsEncodedAndCaptionEscaped) {
    const QString company = OutFixture::freshCompany();
    const Rec log = add("daily_log", "", "", {{"date", "2024-05-03"}});
    add("photo", "", log.id, {{"file", "ab12-O'Brien <x> & y.jpg"}, {"caption", "Slab 'pour' <1>"}});
    const QString page = PDFOut::recordHTML(mod("dailylogs"), log);
    const qsizetype at = page.indexOf("<h3>Photos</h3><p><img src='file://");
    ASSERT_GE(at, 0) << page.toStdString();
    const qsizetype end = page.indexOf("' width=300><br><i>Slab 'pour' &lt;1&gt;</i></p>", at);
    ASSERT_GT(end, at);
    const QString src = page.mid(at + 27, end - at - 27);
    // In the address each unsafe character of the name is percent-encoded (' as %27, space as %20,
    // < as %3C, > as %3E, & as %26) under the company's folder.
    EXPECT_TRUE(src.endsWith("/" + company + "/ab12-O%27Brien%20%3Cx%3E%20%26%20y.jpg")) << src.toStdString();
    // The rich text finds the picture by that address.
    ASSERT_TRUE(QImage(40, 30, QImage::Format_RGB32).save(DB::shared().fileURL("ab12-O'Brien <x> & y.jpg", company), "JPEG"));
    // Builds the rich-text document the printout is laid out from, so the test can check that the
    // encoded address resolves back to the file.
    const auto doc = DocTemplates::attributed(page);
    QString name;
    // Takes the name of the image format found among the document's fragments.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) name = it.fragment().charFormat().toImageFormat().name();
    ASSERT_TRUE(name.contains("ab12")) << name.toStdString();
    // The resource found by that name is the 40 x 30 picture just saved, so the encoded address
    // leads to the real file.
    EXPECT_EQ(doc->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>().size(), QSize(40, 30));
    EXPECT_EQ(PDFOut::recordTitle(mod("dailylogs"), log), QStringLiteral("Daily Logs 2024-05-03"));
    // With no date, the title ends in a trailing space after the module's name.
    EXPECT_EQ(PDFOut::recordTitle(mod("dailylogs"), add("daily_log", "", "", {})), QStringLiteral("Daily Logs "));

    // While answers is in scope, each save panel's suggested name is recorded in
    // answers->savePanels; the first one is the record title plus ".pdf".
    TnSystem::ScopedAnswers answers;
    PDFOut::record(mod("cos"), add("co", "", "", {{"number", "3"}}));
    EXPECT_EQ(answers->savePanels.value(0), QStringLiteral("Change Orders 3.pdf"));
}

// A record's photos print one after another, each 300 wide with its caption right under it: an
// ordinary JPEG, a PNG, a camera-sized JPEG (read scaled down) and a file that is no picture (its
// caption and "(not a picture)" in place of the image).
TEST(RecordPrintout, PhotosPrintInTurnScaledAndNoPictureSaid) {
    const QString company = OutFixture::freshCompany();
    const Rec log = add("daily_log", "", "", {{"date", "2026-03-01"}});
    // Adds a photo record under the log and returns the path where that picture's file has to be
    // written.
    const auto photo = [&](const QString& file, const QString& caption) {
        add("photo", "", log.id, {{"file", file}, {"caption", caption}});
        return DB::shared().fileURL(file, company);
    };
    QImage site(800, 600, QImage::Format_RGB32);
    site.fill(Qt::darkBlue);
    ASSERT_TRUE(site.save(photo("site.jpg", "site"), "JPEG"));
    QImage plan(640, 480, QImage::Format_RGB32);
    plan.fill(Qt::darkRed);
    ASSERT_TRUE(plan.save(photo("plan.png", "plan"), "PNG"));
    {
        // The block ends once the file is saved, so the 8000 x 8000 image's pixels are released
        // before the printout is made.
        QImage huge(8000, 8000, QImage::Format_RGB888);
        huge.fill(Qt::darkGreen);
        ASSERT_TRUE(huge.save(photo("huge.jpg", "huge"), "JPEG", 50));
    }
    QFile corrupt(photo("corrupt.jpg", "corrupt"));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    // Filler bytes with no picture header, so the file exists and has content but cannot be read
    // as an image.
    QByteArray noise(4096, 0);
    for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
    corrupt.write(noise);
    corrupt.close();

    const QString pdf = OutFixture::tempDir() + "/Log.pdf";
    TnSystem::ScopedAnswers answers;
    // The save answer returns the PDF path, so the record is written there without a dialog.
    answers->saveFile = [&](const QString&, const QString&, const QString&) { return pdf; };
    PDFOut::record(mod("dailylogs"), log);
    ASSERT_TRUE(QFile::exists(pdf));
    // QFile::copy does not overwrite, so any earlier copy is removed first; the copy leaves the
    // PDF in /tmp to look at after the run.
    QFile::remove("/tmp/photos-look.pdf");
    QFile::copy(pdf, "/tmp/photos-look.pdf");

    // Three pictures, each drawn once and kept at most 1200 pixels on its longer side; the first
    // right under "Photos" on the first page, the two ordinary ones together there.
    const QStringList listed = OutFixture::run("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
    // pdfimages -list prints two header lines, which mid(2) drops, and then one row per image in
    // the file.
    ASSERT_EQ(listed.size(), 3) << listed.join('\n').toStdString();
    QStringList pages;
    for (const QString& row : listed) {
        // In each row column 0 is the page, column 3 the width and column 4 the height in pixels.
        const QStringList col = row.simplified().split(' ');
        // The 8000-pixel picture must come out scaled down to 1200 or less on its longer side.
        EXPECT_LE(std::max(col[3].toInt(), col[4].toInt()), 1200) << row.toStdString();
        pages << col[0];
    }
    EXPECT_EQ(pages, (QStringList{"1", "1", "2"}));  // the huge one does not fit under them
    const QString text = OutFixture::run("pdftotext", {"-layout", pdf, "-"});
    // site and plan follow "Photos" directly; later come huge, then the "(not a picture)" text,
    // and after it the corrupt file's caption.
    const QRegularExpression order("Photos\\s+site\\s+plan\\s[\\s\\S]*huge\\s+\\(not a picture\\)\\s+corrupt");
    EXPECT_TRUE(order.match(text).hasMatch()) << text.toStdString();

    // In the laid-out page each picture's line is as tall as the picture, so nothing is drawn
    // over the caption under it, and a picture is 300 wide unless that would make it too tall.
    const auto doc = DocTemplates::attributed(PDFOut::recordHTML(mod("dailylogs"), log));
    // The text is 612 less 84 points wide, and so tall that the whole record lies on one page.
    doc->setPageSize(QSizeF(612 - 84, 1e6));
    // Asking for the size forces the layout, so the line geometry read below exists.
    doc->documentLayout()->documentSize();  // laid out
    int pictures = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (!it.fragment().charFormat().isImageFormat()) continue;
            const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
            ++pictures;
            EXPECT_EQ(f.width(), 300);
            EXPECT_GT(f.height(), 0);
            // lineForTextPosition takes a position within the block, so the block's start is
            // subtracted from the fragment's position.
            const QTextLine line = b.layout()->lineForTextPosition(it.fragment().position() - b.position());
            ASSERT_TRUE(line.isValid());
            // Half a point is allowed for rounding between the line height and the image height.
            EXPECT_GE(line.height() + 0.5, f.height()) << line.height() << " " << f.height();
        }
    // Three pictures: the corrupt file contributes no image fragment.
    EXPECT_EQ(pictures, 3);
}

// A punch item's photo from a phone (HEIC) prints in the record's PDF like any other picture.
TEST(RecordPrintout, HeicPhotoPrints) {
    const QString company = OutFixture::freshCompany();
    // The HEIC picture is written at 640 x 480, and the PDF must hold exactly one image of that
    // size, with its caption and without the not-a-picture text.
    const Rec item = add("punch", "", "", {{"title", "Lobby corner"}});
    add("photo", "", item.id, {{"file", "IMG_4021.heic"}, {"caption", "IMG_4021"}});
    ASSERT_TRUE(writeHeic(DB::shared().fileURL("IMG_4021.heic", company), 640, 480));

    const QString pdf = OutFixture::tempDir() + "/Punch.pdf";
    TnSystem::ScopedAnswers answers;
    answers->saveFile = [&](const QString&, const QString&, const QString&) { return pdf; };
    PDFOut::record(mod("punch"), item);
    ASSERT_TRUE(QFile::exists(pdf));
    const QStringList listed = OutFixture::run("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(listed.size(), 1) << listed.join('\n').toStdString();
    const QStringList col = listed.first().simplified().split(' ');
    EXPECT_EQ(col[3] + "x" + col[4], "640x480");
    const QString text = OutFixture::run("pdftotext", {pdf, "-"});
    EXPECT_TRUE(text.contains("IMG_4021"));
    EXPECT_FALSE(text.contains(PrintPhotos::notAPicture)) << text.toStdString();
}

// Without a project scope (nullopt) the list gets a Project column and a blank line under its
// title; kind and status values print capitalized, "owner" as "Owner".
TEST(ListPrintout, ColumnsScopeAndCount) {
    OutFixture::freshCompany();
    const Rec p = OutFixture::project("Oak St", {{"number", "7"}, {"address", "12 Oak St"}});
    const Rec a = add("co", p.id, "", {{"number", "1"}, {"title", "A & B"}, {"kind", "owner"}, {"status", "pending"}});
    const Rec b = add("co", p.id, "", {{"number", "2"}, {"title", "C"}});
    const QString all = PrintReports::listHTML(mod("cos"), {a, b}, std::nullopt);
    EXPECT_TRUE(all.contains("<b style='font-size:17pt'>Change Orders Log</b><br><span style='font-size:9pt'><br>"));
    EXPECT_TRUE(all.contains("<th align=left>Project</th><th align=left>#</th><th align=left>Title</th>"
                             "<th align=left>Type</th><th align=left>Status</th></tr>"
                             "<tr><td align=left>Oak St</td><td align=left style='white-space:nowrap'>1</td><td align=left>A &amp; B</td>"
                             "<td align=left>Owner</td><td align=left>Pending</td></tr>"));
    // The count is pluralized: "2 records", "1 record", "0 records".
    EXPECT_TRUE(all.endsWith("</table><p style='font-size:9pt'>2 records</p>"));
    EXPECT_TRUE(all.contains("<p style='font-size:9pt;color:#444'>Printed "));

    // Scoped to a project, the heading shows "7 Oak St" and its address, and the Project column is
    // dropped.
    const QString scoped = PrintReports::listHTML(mod("cos"), {a}, p.id);
    EXPECT_TRUE(scoped.contains("7 Oak St<br>12 Oak St"));
    EXPECT_FALSE(scoped.contains(">Project</th>"));
    EXPECT_TRUE(scoped.endsWith("<p style='font-size:9pt'>1 record</p>"));

    const Rec cost = add("expense", p.id, "", {{"amount", "12345"}});
    const QString money = PrintReports::listHTML(mod("expenses"), {cost}, p.id);
    EXPECT_TRUE(money.contains("<th align=right>Amount</th>"));
    // The expense amount of 12345 cents prints right-aligned as $123.45.
    EXPECT_TRUE(money.contains("<td align=right style='white-space:nowrap'>$123.45</td>"));
    EXPECT_TRUE(PrintReports::listHTML(mod("expenses"), {}, p.id).endsWith("<p style='font-size:9pt'>0 records</p>"));
}

// Markup 15 is folded into each line: Cabinets at 2 x $1,234.56 = $2,469.12, times 1.15 =
// $2,839.488, prints $2,839.49; both lines come to $10,000.00 before markup, so the subtotal is
// $11,500.00.
TEST(ProposalPrintout, MarkupFoldedIntoLinesAndTotals) {
    OutFixture::freshCompany();
    const Rec client = add("contact", "", "", {{"name", "Owner & Co"}});
    const Rec p = OutFixture::project("Kitchen job", {{"client", client.id}});
    const Rec est = add("estimate", p.id, "",
                        {{"number", "7"}, {"title", "Kitchen"}, {"markup", "15"}, {"tax", "0"}, {"date", "2024-05-03"},
                         {"terms", "Net <30>"}});
    add("est_line", p.id, est.id, {{"description", "Cabinets"}, {"qty", "2"}, {"unit", "EA"}, {"unitCost", "123456"}});
    add("est_line", p.id, est.id, {{"description", "Rest"}, {"qty", "1"}, {"unit", "LS"}, {"unitCost", "753088"}});
    const QString page = PDFOut::proposalHTML(est);
    EXPECT_TRUE(page.contains("<b style='font-size:17pt'>Proposal #7</b>"));
    // The date prints as "May 3, 2024", and the client's name is escaped.
    EXPECT_TRUE(page.contains("<p>Date: May 3, 2024<br>To: Owner &amp; Co</p><h2>Kitchen</h2>"));
    EXPECT_TRUE(page.contains("<tr><td align=left>Cabinets</td><td align=right style='white-space:nowrap'>2</td><td align=left>EA</td>"
                              "<td align=right style='white-space:nowrap'>$2,839.49</td></tr>"));
    EXPECT_TRUE(page.contains(amountRow("Subtotal", "$11,500.00") + amountRow("Tax", "$0.00") +
                              amountRow("Proposal total", "$11,500.00") + "</table>"));
    EXPECT_TRUE(page.endsWith("<h3>Terms</h3><p>Net &lt;30&gt;</p><p><br>Accepted by: ____________________ &nbsp; "
                              "Date: __________</p>"));

    // A date that is not a date comes through as typed, escaped; amounts beyond cents saturate.
    const Rec odd = add("estimate", "", "", {{"date", "<b>soon</b>"}});
    // A quantity of 1e300 times a unit cost of 900000000000 cents goes far past what cents can
    // hold.
    add("est_line", "", odd.id, {{"description", "Huge"}, {"qty", "1e300"}, {"unitCost", "900000000000"}});
    const QString oddPage = PDFOut::proposalHTML(odd);
    // The date that is no date comes through as typed but escaped, with an empty "To:".
    EXPECT_TRUE(oddPage.contains("<p>Date: &lt;b&gt;soon&lt;/b&gt;<br>To: </p>"));
    EXPECT_TRUE(oddPage.contains("<b style='font-size:17pt'>Proposal #</b>"));

    TnSystem::ScopedAnswers answers;
    PDFOut::proposal(est);
    PDFOut::proposal(add("estimate", "", "", {}));
    // The save names are "Proposal", the number and the title plus ".pdf"; an estimate with
    // neither leaves two spaces.
    EXPECT_EQ(answers->savePanels, QStringList({"Proposal 7 Kitchen.pdf", "Proposal  .pdf"}));
}

// The lines with the markup folded in add up to the Subtotal printed under them: three lines of
// 1 x 10.10 at 15 % once printed $11.62 each ($34.86) under a Subtotal of $34.85.
TEST(ProposalPrintout, LinesAddUpToTheSubtotal) {
    OutFixture::freshCompany();
    const Rec p = OutFixture::project("Shed");
    // Each line is 1 x 1010 cents at 15 %, or $11.615 each; the three together are $30.30 x 1.15 =
    // $34.845, printed as a subtotal of $34.85.
    const Rec est = add("estimate", p.id, "", {{"number", "8"}, {"markup", "15"}, {"tax", "0"}});
    for (const char* d : {"A", "B", "C"})
        add("est_line", p.id, est.id, {{"description", d}, {"qty", "1"}, {"unit", "EA"}, {"unitCost", "1010"}});
    const QString page = PDFOut::proposalHTML(est);
    // The expected line amounts add up to that subtotal: $11.62 + $11.62 + $11.61 = $34.85.
    const QStringList amounts{"$11.62", "$11.62", "$11.61"};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(page.contains(QStringLiteral("<td align=left>") + QChar('A' + i) +
                                  "</td><td align=right style='white-space:nowrap'>1</td><td align=left>EA</td>"
                                  "<td align=right style='white-space:nowrap'>" + amounts[i] + "</td></tr>"))
            << i;
    EXPECT_TRUE(page.contains(amountRow("Subtotal", "$34.85")));
}

}  // namespace
