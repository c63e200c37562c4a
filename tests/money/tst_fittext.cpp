// A figure that can fit at some size between its own and the least one is drawn whole: text does
// not narrow exactly in proportion to its point size, so one proportional step is not enough.
#include "kit/kit.h"
#include "money/fittext.h"
#include <QFontMetricsF>
#include <QtTest>

class FitTextTest : public QObject {
    Q_OBJECT
private slots:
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
                    QVERIFY2(fit.text == amount, qPrintable(QString("%1 in %2 px at %3").arg(amount).arg(w).arg(zoom)));
                    QVERIFY(QFontMetricsF(fit.font).horizontalAdvance(amount) <= w);
                }
            }
        }
        TnUI::shared().setZoom(1.0);
    }
};

QTEST_MAIN(FitTextTest)
#include "tst_fittext.moc"
