// Printing forces dark text and drops dark text highlights, and must finish on any page.
#include "output/printengine.h"
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

TEST(BlackOnWhite, DarkCellsAndLightTextFinishAndTurnReadable)
{
    // Grey chart cells colour their text's background too; white text on them is common.
    QString html = QStringLiteral("<table>");
    for (int i = 0; i < 40; ++i)
        html += QStringLiteral("<tr><td bgcolor='#555555'><span style='color:#ffffff'>a</span>b</td><td>c</td></tr>");
    html += QStringLiteral("</table><p style='color:#eeeeee;background:#222222'>light</p>");
    QTextDocument doc;
    doc.setHtml(html);
    PrintEngine::blackOnWhite(doc);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // Braced: the test macro ends in an if/else of its own.
            if (f.hasProperty(QTextFormat::ForegroundBrush)) {
                EXPECT_LT(f.foreground().color().lightnessF(), 0.5) << it.fragment().text().toStdString();
            }
            EXPECT_FALSE(f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush &&
                         f.background().color().lightnessF() < 0.5);
        }
}
