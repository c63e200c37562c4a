// Chrome drawn from the cache looks as drawn directly, in every finish, zoom, pixel ratio and state
// of a button, and a change of finish, zoom or state never shows a stale picture.
#include "kit/tncontrols.h"
#include "kit/tnpaint.h"
#include "kit/tnui.h"
#include <QHBoxLayout>
#include <QPainter>
#include <QtTest>

namespace {
// A row of chrome buttons in their looks and states on an opaque ground.
struct ButtonRow {
    // Owns every button through its layout. Only the buttons whose state the tests change later
    // keep a pointer.
    QWidget ground;
    TnChromeButton* plain;
    TnChromeButton* pressed;
    TnChromeButton* disabled;
    explicit ButtonRow() {
        ground.setAutoFillBackground(true);
        auto* row = new QHBoxLayout(&ground);
        // Seven buttons cover the label-only, icon-with-label, icon-only, pressed, disabled and
        // destructive looks.
        plain = new TnChromeButton(QStringLiteral("Set date"), false, true);
        pressed = new TnChromeButton(QStringLiteral("Pressed"));
        pressed->setDown(true);
        disabled = new TnChromeButton(QStringLiteral("Disabled"), false, true);
        disabled->setEnabled(false);
        auto* danger = new TnChromeButton(QStringLiteral("trash"), QStringLiteral("Delete & Close"), false, false);
        danger->setDestructive(true);
        for (QWidget* w : std::initializer_list<QWidget*>{plain, new TnChromeButton(QStringLiteral("plus"), QStringLiteral("Add Task"), true, false),
                                                          pressed, disabled, danger, new TnChromeButton(QStringLiteral("printer.fill"), QString(), false, true)})
            row->addWidget(w);
        ground.resize(ground.sizeHint());
    }
    // Renders the row at a given device pixel ratio.
    QImage render(qreal dpr) {
        QPalette pal = ground.palette();
        // Sets the ground's Window colour from the current finish on each render, so a finish
        // change also reaches the ground and not just the buttons.
        pal.setColor(QPalette::Window, tnTheme().panel);
        ground.setPalette(pal);
        // Lays out, resizes to the new hint and lays out again, so the children sit at sizes that
        // follow the current zoom and label.
        ground.layout()->activate();
        ground.resize(ground.sizeHint());
        ground.layout()->activate();
        // The image is in device pixels: a 300×40 row at dpr 2 gives 600×80. Filling it black
        // makes any area left unpainted show up.
        QImage img((QSizeF(ground.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(dpr);
        img.fill(Qt::black);
        QPainter p(&img);
        ground.render(&p);
        return img;
    }
};

// Pixels whose channels differ by more than `slack` (rounding of translucent layers laid on a clear
// image first), and the largest difference.
QPair<int, int> differences(const QImage& a, const QImage& b, int slack = 3) {
    // Assumes both images have the same size, which the caller checks first. Each pixel's
    // difference is its largest channel gap, alpha included.
    int count = 0, most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::max({std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                                    std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
            most = std::max(most, d);
            if (d > slack) ++count;
        }
    }
    return {count, most};
}

// The same picture drawn with and without the cache.
void compareWithDirect(ButtonRow& row, qreal dpr, const char* what) {
    // The cache switch is global, so the direct picture must be drawn before the cache is enabled
    // again.
    TnPaint::setChromeCacheEnabled(false);
    const QImage direct = row.render(dpr);
    TnPaint::setChromeCacheEnabled(true);
    const QImage cached = row.render(dpr);
    QCOMPARE(cached.size(), direct.size());
    const auto [count, most] = differences(cached, direct);
    // Glyph edges may round differently; a stale or wrong picture differs over whole areas.
    if (count > direct.width() * direct.height() / 500 || most > 40)
        QFAIL(qPrintable(QStringLiteral("%1: %2 pixels differ, by up to %3").arg(QLatin1String(what)).arg(count).arg(most)));
}
}  // namespace

class TstChromeCache : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test function, so a failure midway does not leave a zoom or a disabled cache
    // for the next one.
    void cleanup() {
        TnUI::shared().setZoom(1.0);
        TnPaint::setChromeCacheEnabled(true);
    }

    void sameAsDirect_data() {
        QTest::addColumn<QString>("finish");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("dpr");
        // Covers every finish at zoom 1 and 2 and pixel ratio 1 and 2: four rows per finish.
        for (const TnTheme& t : TnTheme::all())
            for (const double z : {1.0, 2.0})
                for (const double dpr : {1.0, 2.0})
                    QTest::addRow("%s %d%% x%d", qPrintable(t.id), int(z * 100), int(dpr)) << t.id << z << dpr;
    }
    void sameAsDirect() {
        QFETCH(QString, finish);
        QFETCH(double, zoom);
        QFETCH(double, dpr);
        TnUI::shared().setTheme(finish);
        TnUI::shared().setZoom(zoom);
        ButtonRow row;
        compareWithDirect(row, dpr, "buttons");
    }

    void changesNeverShowStalePictures() {
        TnUI::shared().setTheme(TnTheme::all().first().id);
        ButtonRow row;
        compareWithDirect(row, 1, "first look");
        // Drawn again unchanged: every picture comes from the cache.
        const int misses = TnPaint::chromeCacheMisses();
        (void)row.render(1);
        QCOMPARE(TnPaint::chromeCacheMisses(), misses);

        // Each change below alters a button's state, its label, the finish or the zoom. Each one
        // must produce a fresh picture rather than one cached under the old look.
        row.pressed->setDown(false);
        row.disabled->setEnabled(true);
        row.plain->setDown(true);
        compareWithDirect(row, 1, "states changed");
        row.plain->setText(QStringLiteral("Set a date"));
        compareWithDirect(row, 1, "label changed");
        TnUI::shared().setTheme(TnTheme::all().last().id);
        compareWithDirect(row, 1, "finish changed");
        TnUI::shared().setZoom(1.25);
        compareWithDirect(row, 1, "zoom changed");
        TnUI::shared().setZoom(1.0);
        TnUI::shared().setTheme(TnTheme::all().first().id);
        compareWithDirect(row, 1, "first finish again");
    }

    void focusRingShows() {
        TnUI::shared().setTheme(TnTheme::all().first().id);
        ButtonRow row;
        // The focus ring is only drawn in an active window, so the row is shown and activated
        // first.
        row.ground.show();
        row.ground.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&row.ground));
        row.plain->setFocus();
        QVERIFY(row.plain->hasFocus());
        TnPaint::setChromeCacheEnabled(false);
        const QImage ring = row.render(1);
        row.plain->clearFocus();
        const QImage noRing = row.render(1);
        // With the cache off, focus must visibly change more than 20 pixels. Otherwise the cached
        // comparisons that follow could not detect a missing ring.
        QVERIFY(differences(ring, noRing).first > 20);
        row.plain->setFocus();
        compareWithDirect(row, 1, "focused");
        row.plain->clearFocus();
        compareWithDirect(row, 1, "focus gone");
    }

    void painterOffTheGridDrawsDirectly() {
        // A scaled or translucent painter cannot take a copy: it draws the chrome itself.
        TnPaint::clearChromeCache();
        const int misses = TnPaint::chromeCacheMisses();
        QImage img(100, 40, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        int drawn = 0;
        auto draw = [&drawn](QPainter* p) {
            ++drawn;
            p->fillRect(QRectF(0, 0, 80, 30), QColor(0, 0, 255, 128));
        };
        // A scale, a half-pixel shift and a reduced opacity each keep the picture off the device
        // pixel grid or blend it.
        for (const auto& setup : std::initializer_list<std::function<void(QPainter&)>>{
                 [](QPainter& p) { p.scale(1.5, 1.5); }, [](QPainter& p) { p.translate(0.5, 0); },
                 [](QPainter& p) { p.setOpacity(0.5); }}) {
            QPainter p(&img);
            setup(p);
            TnPaint::cachedChrome(&p, QRectF(0, 0, 80, 30), QByteArrayLiteral("test"), draw);
        }
        // Each of the three draws directly and counts no miss.
        QCOMPARE(drawn, 3);
        QCOMPARE(TnPaint::chromeCacheMisses(), misses);
        QPainter p(&img);
        p.translate(3, 4);
        // A whole-pixel translation can use the cache. The first call misses and draws; the
        // second, at another position but with the same key and size, reuses the picture, so drawn
        // rises to only 4.
        TnPaint::cachedChrome(&p, QRectF(0, 0, 80, 30), QByteArrayLiteral("test"), draw);
        TnPaint::cachedChrome(&p, QRectF(10, 0, 80, 30), QByteArrayLiteral("test"), draw);
        QCOMPARE(drawn, 4);
        QCOMPARE(TnPaint::chromeCacheMisses(), misses + 1);
    }
};

// Needs a QApplication for widget rendering and focus.
QTEST_MAIN(TstChromeCache)
#include "tst_chromecache.moc"
