// The appearance store: finishes, zoom steps, start-up reading of the settings, fonts and palette.
#include "kit/tnui.h"
#include "store/settings.h"
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSignalSpy>
#include <QProxyStyle>
#include <QStyle>
#include <QtTest>

class TstAppearance : public QObject {
    Q_OBJECT

    static void store(const char* key, const QVariant& v) {
        // Opens a fresh settings handle on each call. An invalid QVariant removes the key, so a
        // row can test the case where nothing is stored. sync() flushes the change before
        // TnUI::reload() reads it back.
        QSettings s = AppSettings::open();
        if (v.isValid()) s.setValue(key, v);
        else s.remove(key);
        s.sync();
    }
    // Reads through its own fresh handle, so it sees exactly what TnUI or store() left on disk.
    static QVariant stored(const char* key) { return AppSettings::open().value(key); }

private slots:
    // How start-up reads the stored zoom. It falls back to 1.0 when the value is missing, zero or
    // not a number. It clamps to the 0.85–2.0 range, so 0.5 and -1.0 give 0.85 and 3.0 gives 2.0.
    // It rounds to hundredths, half away from zero, so 1.234 gives 1.23 and 1.125 gives 1.13. It
    // does not snap to a step: 1.3 stays 1.3.
    void startZoom_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("zoom");
        QTest::newRow("absent") << QVariant() << 1.0;
        QTest::newRow("zero") << QVariant(0.0) << 1.0;
        QTest::newRow("rounds down") << QVariant(1.234) << 1.23;
        QTest::newRow("half away from zero") << QVariant(1.125) << 1.13;
        QTest::newRow("below range") << QVariant(0.5) << 0.85;
        QTest::newRow("above range") << QVariant(3.0) << 2.0;
        QTest::newRow("negative") << QVariant(-1.0) << 0.85;
        QTest::newRow("between steps kept") << QVariant(1.3) << 1.3;
        QTest::newRow("not a number") << QVariant(QStringLiteral("big")) << 1.0;
    }
    void startZoom() {
        QFETCH(QVariant, stored);
        QFETCH(double, zoom);
        store("kova.ui.zoom", stored);
        // reload() rereads both keys into the shared singleton, which every test function in this
        // class uses.
        TnUI::shared().reload();
        QCOMPARE(TnUI::shared().zoom(), zoom);
        // Start-up writes nothing back.
        if (stored.isValid()) QCOMPARE(this->stored("kova.ui.zoom").toString(), stored.toString());
        else QVERIFY(!this->stored("kova.ui.zoom").isValid());
    }

    // A theme id must match exactly, case included. Anything else, or nothing stored, falls back
    // to gunmetal-blue.
    void startTheme_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("id");
        QTest::newRow("absent") << QVariant() << "gunmetal-blue";
        QTest::newRow("known") << QVariant("rose-gold") << "rose-gold";
        QTest::newRow("case differs") << QVariant("Rose-Gold") << "gunmetal-blue";
        QTest::newRow("unknown") << QVariant("chrome") << "gunmetal-blue";
    }
    void startTheme() {
        QFETCH(QVariant, stored);
        QFETCH(QString, id);
        store("kova.ui.theme", stored);
        TnUI::shared().reload();
        QCOMPARE(TnUI::shared().theme().id, id);
        // Even an unknown or miscased id stays in the settings as it was; the fallback is never
        // written back.
        QCOMPARE(this->stored("kova.ui.theme"), stored.isValid() ? stored : QVariant());
    }

    void zoomSteps() {
        // The fixed ladder of zoom steps, in ascending order; zoomIn, zoomOut and the neighbour
        // lookups all walk it.
        const QList<double> steps{0.85, 0.9, 1.0, 1.1, 1.25, 1.4, 1.5, 1.75, 2.0};
        QCOMPARE(TnUI::zoomSteps(), steps);
        // Up through every step, then down through every step.
        TnUI& ui = TnUI::shared();
        // Starts at the bottom step so the loop can check each step upward from index 1.
        ui.setZoom(0.85);
        for (int i = 1; i < steps.size(); ++i) {
            ui.zoomIn();
            QCOMPARE(ui.zoom(), steps[i]);
        }
        // At the top step zoomIn stays at 2.0 and does not wrap.
        ui.zoomIn();
        QCOMPARE(ui.zoom(), 2.0);
        for (int i = steps.size() - 2; i >= 0; --i) {
            ui.zoomOut();
            QCOMPARE(ui.zoom(), steps[i]);
        }
        // Likewise zoomOut stops at 0.85.
        ui.zoomOut();
        QCOMPARE(ui.zoom(), 0.85);
        ui.setZoom(1.1);
        // actualSize() returns to 1.0 from any zoom, here from 1.1.
        ui.actualSize();
        QCOMPARE(ui.zoom(), 1.0);
    }

    // A value between steps moves to the nearest step on each side: 1.3 gives 1.4 next and 1.25
    // previous. The ends clamp. 1.0005 is taken as 1.0, so its previous step is 0.9; without the
    // tolerance it would be 1.0.
    void neighbouringSteps_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("next");
        QTest::addColumn<double>("previous");
        QTest::newRow("1.0") << 1.0 << 1.1 << 0.9;
        QTest::newRow("1.1") << 1.1 << 1.25 << 1.0;
        QTest::newRow("1.25") << 1.25 << 1.4 << 1.1;
        QTest::newRow("between steps") << 1.3 << 1.4 << 1.25;
        QTest::newRow("top") << 2.0 << 2.0 << 1.75;
        QTest::newRow("bottom") << 0.85 << 0.9 << 0.85;
        QTest::newRow("within tolerance") << 1.0005 << 1.1 << 0.9;
    }
    void neighbouringSteps() {
        QFETCH(double, from);
        QFETCH(double, next);
        QFETCH(double, previous);
        QCOMPARE(TnUI::nextZoom(from), next);
        QCOMPARE(TnUI::previousZoom(from), previous);
    }

    void settingsWrittenOnEveryChangeOnly() {
        TnUI& ui = TnUI::shared();
        // Clears both keys and reloads, then checks that reload itself writes nothing.
        store("kova.ui.zoom", QVariant());
        store("kova.ui.theme", QVariant());
        ui.reload();
        QVERIFY(!stored("kova.ui.zoom").isValid());
        QVERIFY(!stored("kova.ui.theme").isValid());
        // The setter neither rounds nor clamps, and writes even an unchanged value.
        ui.setZoom(1.0);
        QCOMPARE(stored("kova.ui.zoom").toDouble(), 1.0);
        // 2.5 is above the range start-up allows, yet setZoom keeps it as given.
        ui.setZoom(2.5);
        QCOMPARE(ui.zoom(), 2.5);
        QCOMPARE(stored("kova.ui.zoom").toDouble(), 2.5);
        ui.setTheme(TnTheme::named("anodized-red"));
        QCOMPARE(stored("kova.ui.theme").toString(), QString("anodized-red"));
        // Removing the key behind the singleton's back and setting the same finish again shows
        // that setTheme writes on every call, not only on a change.
        store("kova.ui.theme", QVariant());
        ui.setTheme(TnTheme::named("anodized-red"));
        QCOMPARE(stored("kova.ui.theme").toString(), QString("anodized-red"));
        // Restores zoom 1.0 because the shared singleton carries state into the following test
        // functions.
        ui.setZoom(1.0);
    }

    void changeSignals() {
        TnUI& ui = TnUI::shared();
        // appearanceChanged should fire once per setter, plus the specific signal. Declaration
        // order leaves zoom at 1.0 and the anodized-red finish, so both calls below change a
        // value.
        QSignalSpy any(&ui, &TnUI::appearanceChanged), zoom(&ui, &TnUI::zoomChanged), theme(&ui, &TnUI::themeChanged);
        ui.setZoom(1.25);
        ui.setTheme(TnTheme::named("black-chrome"));
        QCOMPARE(any.count(), 2);
        QCOMPARE(zoom.count(), 1);
        QCOMPARE(zoom.at(0).at(0).toDouble(), 1.25);
        QCOMPARE(theme.count(), 1);
        // zoomPercent is the zoom times 100: 1.25 gives 125.
        QCOMPARE(ui.zoomPercent(), 125);
        ui.setZoom(1.0);
    }

    void finishes() {
        const QList<TnTheme>& all = TnTheme::all();
        QStringList ids, names;
        for (const TnTheme& t : all) {
            ids << t.id;
            names << t.name;
        }
        // The order of all() is fixed; all()[0] below is relied on as the default finish.
        QCOMPARE(ids, QStringList({"gunmetal-blue", "anodized-red", "rose-gold", "lavender-violet", "black-chrome", "graphite-gray"}));
        QCOMPARE(names, QStringList({"Gunmetal Blue", "Anodized Red", "Rose Gold", "Lavender Violet", "Black Chrome", "Graphite Gray"}));
        // Compares channels as floats within 1e-4 and requires full opacity, so a translucent
        // colour with the right RGB still fails.
        auto same = [](const QColor& c, double r, double g, double b) {
            return qAbs(c.redF() - r) < 1e-4 && qAbs(c.greenF() - g) < 1e-4 && qAbs(c.blueF() - b) < 1e-4 && c.alphaF() == 1.0f;
        };
        const TnTheme& gb = all[0];
        QVERIFY(same(gb.deep, 0.035, 0.05, 0.075));
        QVERIFY(same(gb.accent, 0.3, 0.74, 1));
        QVERIFY(same(gb.well, 0.02, 0.03, 0.05));
        const TnTheme& lv = TnTheme::named("lavender-violet");
        QVERIFY(same(lv.metalMid, 0.62, 0.5, 0.85));
        QVERIFY(same(lv.accent2, 1, 0.68, 0.92));
        const TnTheme& gg = TnTheme::named("graphite-gray");
        QVERIFY(same(gg.raised, 0.32, 0.326, 0.34));
        QVERIFY(same(gg.dim, 0.7, 0.71, 0.74));
        const TnTheme& bc = TnTheme::named("black-chrome");
        QVERIFY(same(bc.well, 0, 0, 0));
        QVERIFY(same(bc.metalHi, 1, 1, 1));
        // Equality by id alone.
        TnTheme copy = TnTheme::named("rose-gold");
        copy.accent = Qt::green;
        copy.name = "Other";
        // Equality uses the id alone, so a copy with a different accent and name is still equal.
        QVERIFY(copy == TnTheme::named("rose-gold"));
        QVERIFY(copy != TnTheme::named("anodized-red"));
        // named() falls back to the first finish for an unknown id rather than failing.
        QCOMPARE(TnTheme::named("nope").id, QString("gunmetal-blue"));
    }

    void metalGradients() {
        const TnTheme t = TnTheme::named("gunmetal-blue");
        // chromeStops has six stops. The checks pin positions 0, 0.18 and 0.52 and take the middle
        // colours directly from metalMid and metalLo.
        const QGradientStops c = t.chromeStops();
        QCOMPARE(c.size(), 6);
        QCOMPARE(c[0].first, 0.0);
        QCOMPARE(c[1].first, 0.18);
        QCOMPARE(c[1].second.alphaF(), 0.85f);
        QCOMPARE(c[2].second, t.metalMid);
        QCOMPARE(c[3].first, 0.52);
        QCOMPARE(c[3].second, t.metalLo);
        QCOMPARE(c[5].second.alphaF(), 0.9f);
        const QGradientStops s = t.chromeSoftStops();
        QCOMPARE(s.size(), 4);
        QCOMPARE(s[1].first, 0.55);
        QCOMPARE(s[2].first, 0.92);
        QCOMPARE(s[2].second, t.metalLo);
        // rimStops carries only alpha differences at its stops: 0.95, 0.6 and 0.8 at indices 0, 1
        // and 3.
        const QGradientStops r = t.rimStops();
        QCOMPARE(r.size(), 4);
        QCOMPARE(r[0].second.alphaF(), 0.95f);
        QCOMPARE(r[1].second.alphaF(), 0.6f);
        QCOMPARE(r[3].second.alphaF(), 0.8f);
    }

    void fontsAreEmbeddedAndZoomed() {
        const QStringList families = QFontDatabase::families();
        // The four families must be registered with the font database, so the kit is not relying
        // on installed system fonts.
        for (const char* f : {"Inter", "Quicksand", "DejaVu Sans Mono", "Material Icons"})
            QVERIFY2(families.contains(QString::fromLatin1(f)), f);
        TnUI& ui = TnUI::shared();
        ui.setZoom(1.0);
        // The design argument chooses the family: Rounded gives Quicksand, Default gives Inter.
        QCOMPARE(QFontInfo(tnFont(12, TnWeight::bold, TnDesign::Rounded)).family(), QString("Quicksand"));
        QCOMPARE(QFontInfo(tnFont(12, TnWeight::regular, TnDesign::Default)).family(), QString("Inter"));
        QCOMPARE(QFontInfo(tnMono(12)).family(), QString("DejaVu Sans Mono"));
        // Sizes are logical pixels at 100 %, times the zoom.
        QCOMPARE(tnFont(12.5, TnWeight::bold).pointSizeF(), TnUI::pointsFor(12.5));
        ui.setZoom(2.0);
        // At zoom 2.0 a 12.5 px request becomes pointsFor(25). Likewise a 12 px font renders 24 px
        // high, and tnLen(7) gives 14.
        QCOMPARE(tnFont(12.5, TnWeight::bold).pointSizeF(), TnUI::pointsFor(25));
        QCOMPARE(QFontInfo(tnFont(12, TnWeight::regular)).pixelSize(), 24);
        QCOMPARE(tnLen(7), 14.0);
        ui.setZoom(1.0);
        QCOMPARE(QFontInfo(tnFont(12, TnWeight::regular)).pixelSize(), 12);
    }

    void paletteAndApplicationFont() {
        TnUI& ui = TnUI::shared();
        ui.setZoom(1.0);
        ui.setTheme(TnTheme::named("rose-gold"));
        // applyPalette() pushes the current finish into QApplication's palette.
        ui.applyPalette();
        const TnTheme& t = ui.theme();
        QCOMPARE(QApplication::palette().color(QPalette::Window), t.base);
        QCOMPARE(QApplication::palette().color(QPalette::ButtonText), t.text);
        QCOMPARE(QApplication::palette().color(QPalette::Link), t.accent2);
        // Fusion, under the kit's own focus ring.
        auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
        QVERIFY(style);
        QCOMPARE(style->baseStyle()->name().toLower(), QString("fusion"));
        // A change of finish or zoom reaches the application's palette and font.
        ui.setTheme(TnTheme::named("anodized-red"));
        // After that, setTheme alone updates the application palette.
        QCOMPARE(QApplication::palette().color(QPalette::Window), TnTheme::named("anodized-red").base);
        const qreal before = QApplication::font().pointSizeF();
        ui.setZoom(2.0);
        // The application font scales with the zoom: going from 1.0 to 2.0 doubles its point size.
        QCOMPARE(QApplication::font().pointSizeF(), before * 2);
        ui.setZoom(1.0);
    }
};

// QTEST_MAIN builds a full QApplication, which the font, palette and style checks require.
QTEST_MAIN(TstAppearance)
#include "tst_appearance.moc"
