/*
 * Writes the bytes of Sample::samplePlan() to plan.pdf in the fixture's root folder, runs the
 * Poppler tools pdfinfo, pdftotext and pdftoppm on it through ExchangeTest::run, and checks their
 * output. The checks cover the page count and size, the words as real text, where each word sits,
 * and which pixels are inked. Each test rewrites the file first, so no test depends on another
 * having run. Points are PDF points with the origin at the bottom left; tool output that counts
 * from the top is flipped with 1296 - y.
 */
#include "exchange/sample.h"
#include "exchange_fixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Overwrites plan.pdf; Truncate drops any longer earlier copy, and the returned path is what the
// tools are given.
QString writePlan(const QByteArray& data) {
    const QString path = QDir(ExchangeTest::root()).filePath("plan.pdf");
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
    f.close();
    return path;
}

}  // namespace

// 1728 x 1296 points is 24 x 18 inches at 72 points per inch; -box makes pdfinfo print the
// MediaBox, which must start at the origin.
TEST(SamplePlan, OnePageOfTwentyFourByEighteenInches) {
    const QByteArray data = Sample::samplePlan();
    ASSERT_TRUE(data.startsWith("%PDF-"));
    const QString info = ExchangeTest::run("pdfinfo", {"-box", writePlan(data)});
    // The \n after the 1 keeps a count such as 12 from matching.
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+1728 x 1296 pts"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("MediaBox:\\s+0\\.00\\s+0\\.00\\s+1728\\.00\\s+1296\\.00")))
        << info.toStdString();
}

TEST(SamplePlan, RoomNamesTitleAndTitleBlockAreText) {
    const QString path = writePlan(Sample::samplePlan());
    // -raw gives the text in content-stream order, and "-" sends it to standard output.
    const QString text = ExchangeTest::run("pdftotext", {"-raw", path, "-"});
    for (const char* s : {"GREAT ROOM", "KITCHEN", "LOBBY", "MECH.", "Monument Ridge Clubhouse",
                          "Scale 1/8\" = 1'-0\"", "Studio 81 Architects (sample)"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("A-101\\s+FLOOR PLAN"))) << text.toStdString();
}

// Texts stand where the drawing puts them: each box's lower-left corner at its point
// (pdftotext gives boxes from the top of the page).
TEST(SamplePlan, TextsSitAtTheirPoints) {
    const QString path = writePlan(Sample::samplePlan());
    // -bbox prints one <word> element per word, with xMin, yMin, xMax and yMax in points measured
    // from the top of the page.
    const QString html = ExchangeTest::run("pdftotext", {"-bbox", path, "-"});
    struct Case { const char* word; double x, y; };
    // Each x, y is a box's lower-left point in PDF coordinates, bottom-up.
    const Case cases[] = {{"GREAT", 300, 620}, {"KITCHEN", 660, 620}, {"LOBBY", 1040, 820},
                          {"MECH.", 1050, 430}, {"A-101", 1380, 200}, {"Studio", 1380, 90}};
    for (const Case& c : cases) {
        const QRegularExpression re(QString("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"[0-9.]+\" "
                                            "yMax=\"([0-9.]+)\">%1</word>").arg(QRegularExpression::escape(c.word)));
        const auto m = re.match(html);
        ASSERT_TRUE(m.hasMatch()) << c.word;
        // Four points of slack allow for the glyph's side bearing.
        EXPECT_NEAR(m.captured(1).toDouble(), c.x, 4) << c.word;
        // The glyph box ends a little above the bottom of the line box (the descent).
        const double bottom = 1296 - m.captured(2).toDouble();
        EXPECT_GE(bottom, c.y - 1) << c.word;
        EXPECT_LE(bottom, c.y + 12) << c.word;
    }
    // Two spaces after "A-101": twice the gap of the one space in "GREAT ROOM".
    auto box = [&](const char* word) {
        // This pattern captures xMax instead of yMax; [^>]* skips the rest of the attributes.
        const QRegularExpression re(QString("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>%1</word>")
                                        .arg(QRegularExpression::escape(word)));
        const auto m = re.match(html);
        return std::make_pair(m.captured(1).toDouble(), m.captured(2).toDouble());
    };
    // The gap is the next word's left edge minus the previous word's right edge.
    const double one = box("ROOM").first - box("GREAT").second;
    const double two = box("FLOOR").first - box("A-101").second;
    EXPECT_GT(one, 3);
    // For example, a one-space gap of 4.5 requires the double gap to fall between 7.5 and 10.5.
    EXPECT_NEAR(two, 2 * one, 1.5);
}

// The strokes, looked at on the page rendered at one pixel per point (rows counted from the top).
TEST(SamplePlan, StrokesWhereTheDrawingPutsThem) {
    const QString path = writePlan(Sample::samplePlan());
    const QString base = QDir(ExchangeTest::root()).filePath("plan-render");
    // At -r 72 one pixel is one point, so the image matches the page size; -singlefile writes base
    // plus ".png" with no page number.
    ExchangeTest::run("pdftoppm", {"-r", "72", "-gray", "-png", "-singlefile", path, base});
    const QImage img(base + ".png");
    ASSERT_EQ(img.size(), QSize(1728, 1296));
    // QImage rows count from the top, hence 1296 - y; a gray value below 128 counts as ink.
    auto dark = [&](int x, int y) { return qGray(img.pixel(x, 1296 - y)) < 128; };
    struct Case { const char* what; int x, y; bool ink; };
    // Most inked points have a blank neighbour nearby, so a shifted or thickened stroke fails one
    // of the pair; for example, the border is inked at x 36 but must end before x 40.
    const Case cases[] = {
        {"page margin", 10, 10, false},       {"border, left", 36, 648, true},
        {"border, top", 864, 1260, true},     {"inside the border", 40, 648, false},
        {"outer wall, left", 200, 640, true}, {"outer wall, top", 700, 1020, true},
        {"outer wall, inside", 210, 300, false}, {"interior wall 560", 560, 400, true},
        {"interior wall 900", 900, 900, true}, {"wall 640, right room", 1100, 640, true},
        {"no wall left of 900 at 640", 850, 640, false},
        {"grid tick 300", 300, 1085, true},   {"grid tick 1300", 1300, 1085, true},
        {"between ticks", 350, 1085, false},  {"above the ticks", 300, 1115, false},
        {"below the ticks", 300, 1050, false}, {"title block, left", 1360, 160, true},
        {"title block, bottom", 1500, 60, true}, {"title block, inside", 1364, 70, false},
    };
    for (const Case& c : cases) EXPECT_EQ(dark(c.x, c.y), c.ink) << c.what;
}
