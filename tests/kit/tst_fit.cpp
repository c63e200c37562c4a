// Figures in a width: drawn whole at some size between their own and the least one, and the least
// width a widget must have to show one whole.
#include "kit/kit.h"
#include "kit/tnfit.h"
#include "store/money.h"
#include "drawn_text.h"
#include <QFontMetricsF>
#include <QtTest>

class FitTextTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { TnUI::shared().setZoom(1.0); }

    // Text does not narrow exactly in proportion to its point size, so one proportional step is
    // not enough: every width the least size can fill gives a font that fits.
    void wholeWheneverTheLeastSizeFits()
    {
        for (double zoom : {1.0, 1.5, 2.0}) {
            TnUI::shared().setZoom(zoom);
            const QFont f = tnMono(15, TnWeight::heavy);
            for (const QString amount : {"$248,543.20", "$23,477.16", "$148,478.50", "$4,193,314.00", "-$10,395.00"}) {
                const qreal full = QFontMetricsF(f).horizontalAdvance(amount);
                QFont least = f;
                least.setPointSizeF(f.pointSizeF() * 0.6);
                const qreal smallest = QFontMetricsF(least).horizontalAdvance(amount);
                for (qreal w = smallest; w < full; w += 0.5) {
                    const FitText::Fit fit = FitText::fit(amount, f, w, 0.6);
                    QVERIFY2(fit.whole, qPrintable(QString("%1 in %2 px at %3").arg(amount).arg(w).arg(zoom)));
                    QVERIFY(QFontMetricsF(fit.font).horizontalAdvance(amount) <= w);
                }
            }
        }
    }

    // Figures side by side: equal shares while each fits its share; else the spare width goes to
    // them by need; short of that they narrow alike. One font for the group: the smallest fit.
    void figuresSideBySide()
    {
        const struct {
            QList<qreal> needs;
            qreal width;
            QList<qreal> widths;
        } cases[] = {
            {{30, 40, 50}, 300, {100, 100, 100}},   // each fits an equal share
            {{130, 20, 30}, 300, {170, 60, 70}},    // one too wide for its share: the spare goes round
            {{200, 100, 100}, 200, {100, 50, 50}},  // short of room: in proportion, type shrinks alike
            {{}, 100, {}},
        };
        for (const auto& c : cases)
            QCOMPARE(FitText::share(c.needs, c.width), c.widths);
        const QFont f = tnMono(10.5, TnWeight::bold);
        const QString big = "$2,480,000.00", small = "$0.00";
        const qreal w = QFontMetricsF(f).horizontalAdvance(big) * 0.8;
        const QFont group = FitText::fitGroup({{small, w}, {big, w}, {small, w}}, f, 0.6);
        QCOMPARE(group, FitText::fit(big, f, w, 0.6).font);
        QVERIFY(group.pointSizeF() < f.pointSizeF());
        QCOMPARE(FitText::fitGroup({{small, w}, {small, w}}, f, 0.6), f);
    }

    // least() is a width that shows the figure whole, and the least such: a pixel less does not.
    // Of a column of figures it is the widest of theirs.
    void leastIsTheWidthThatShowsItWhole()
    {
        for (double zoom : {1.0, 2.0}) {
            TnUI::shared().setZoom(zoom);
            for (const QFont& f : {tnMono(11.5, TnWeight::heavy), tnFont(12, TnWeight::bold)}) {
                QStringList texts;
                int widest = 0;
                for (qint64 v : figureAmounts()) {
                    const QString t = Money::fmt(v, true);
                    texts << t;
                    const int w = FitText::least(t, f, 0.7);
                    widest = std::max(widest, w);
                    const FitText::Fit fit = FitText::fit(t, f, w, 0.7);
                    QVERIFY2(fit.whole, qPrintable(t));
                    QVERIFY(QFontMetricsF(fit.font).horizontalAdvance(t) <= w);
                    QVERIFY(fit.font.pointSizeF() >= f.pointSizeF() * 0.7 - 1e-9);
                    QVERIFY2(!FitText::fit(t, f, w - 1, 0.7).whole, qPrintable(t));
                }
                QCOMPARE(FitText::least(texts, f, 0.7), widest);
            }
        }
    }

    // A figure label is as wide as its least width, or as its text needs at its least type, or as
    // its column gives it; its text is drawn whole inside it.
    void figureLabelWidens()
    {
        for (double zoom : {1.0, 2.0}) {
            TnUI::shared().setZoom(zoom);
            for (qint64 v : figureAmounts()) {
                TnFigureLabel label(84, 0.7);
                label.setFont(tnMono(11.5, TnWeight::bold));
                label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                const QString t = Money::fmt(v, true);
                label.setFigure(t);
                QVERIFY(label.width() >= int(std::lround(84 * zoom)));
                const auto run = TextRecorder::find(TextRecorder::of(&label), t);
                QVERIFY2(run && run->left >= -0.5 && run->right <= label.width() + 0.5, qPrintable(t));
                label.setColumnWidth(label.neededWidth() + 40);
                QCOMPARE(label.width(), label.neededWidth() + 40);
            }
        }
    }
};

QTEST_MAIN(FitTextTest)
#include "tst_fit.moc"
