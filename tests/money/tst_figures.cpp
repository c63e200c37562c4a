// The figure tiles and table pieces (their colour, fill and layout rules) and the project picker.
#include "money_fixture.h"
#include "../kit/drawn_text.h"
#include "kit/tncontrols.h"
#include "kit/tnui.h"
#include "kit/tnfit.h"
#include "money/glowbar.h"
#include "money/gridhead.h"
#include "money/keyedrows.h"
#include "money/kpitile.h"
#include "money/moneycell.h"
#include "money/pickproject.h"
#include "records/badges.h"
#include "shell/nav.h"
#include "store/modules.h"
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>
#include <limits>

// Each private slot runs as one test, and QtTest calls init before every one of them; the `_data`
// slots feed the rows their same-named tests fetch.
class TestFigures : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Resets the shared theme and zoom before each test, since several tests set the zoom to
        // 2.0 and leave it there; without this, a later test would measure at the wrong scale.
        TnUI::shared().setTheme(TnTheme::all().first());
        TnUI::shared().setZoom(1.0);
    }

    // Amounts are whole cents: 123450 formats as "$1,234.50" and -1 as "-$0.01". The colour column
    // names the expected colour: the theme's text, the system red, or the tint. The rows show that
    // a tint overrides the red of a negative amount and also applies to zero.
    void moneyCellColour_data()
    {
        QTest::addColumn<qint64>("v");
        QTest::addColumn<bool>("tinted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");  // "text", "red", "tint"
        QTest::newRow("zero") << qint64(0) << false << "$0.00" << "text";
        QTest::newRow("one cent below") << qint64(-1) << false << "-$0.01" << "red";
        QTest::newRow("positive") << qint64(123450) << false << "$1,234.50" << "text";
        QTest::newRow("tint wins over red") << qint64(-1) << true << "-$0.01" << "tint";
        QTest::newRow("tint on zero") << qint64(0) << true << "$0.00" << "tint";
    }
    void moneyCellColour()
    {
        QFETCH(qint64, v);
        QFETCH(bool, tinted);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        // Whenever a row is tinted, this exact colour must come back, in place of the theme's text
        // or the red.
        const QColor tint(1, 2, 3);
        // Checked in every theme, because the expected text colour changes from theme to theme
        // while red and the tint do not.
        for (const TnTheme& t : TnTheme::all()) {
            const QColor want = colour == "text" ? t.text : colour == "red" ? SysColor::red() : tint;
            QCOMPARE(MoneyCell::color(t, v, tinted ? std::optional<QColor>(tint) : std::nullopt), want);
        }
        // The formatted text depends only on the amount: the tint changes the colour, not the
        // string.
        MoneyCell cell(v, 96, false, tinted ? std::optional<QColor>(tint) : std::nullopt);
        QCOMPARE(cell.text(), text);
    }

    // Every amount, from a cent to "Too large", is drawn whole inside its cell at 100 % and 200 %:
    // its type shrinks down to 70 %, then the cell widens; it is never narrower than w x zoom, and
    // an amount up to $999,999,999.99 keeps exactly that width.
    void moneyCellShowsEveryAmountWhole()
    {
        for (double z : {1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            // The smallest point size an amount may reach: the cell's full type at the current
            // zoom times MoneyCell::minScale. The comment above puts that at 70 %.
            const qreal least = tnMono(11.5, TnWeight::heavy).pointSizeF() * MoneyCell::minScale;
            for (qint64 v : figureAmounts()) {
                MoneyCell cell(v, 96, true);
                const QString text = MoneyCell::text(v);
                // TextRecorder gives the runs the cell actually painted, each with its left and
                // right edges and its font; the half-pixel slack below allows for fractional text
                // positions.
                const auto run = TextRecorder::find(TextRecorder::of(&cell), text);
                QVERIFY2(run, qPrintable(text));
                QVERIFY2(run->left >= -0.5 && run->right <= cell.width() + 0.5,
                         qPrintable(QString("%1 from %2 to %3 in %4 at %5").arg(text).arg(run->left).arg(run->right)
                                        .arg(cell.width()).arg(z)));
                QVERIFY(run->font.pointSizeF() >= least - 1e-6);
                // The width never drops below 96 px times the zoom. Up to 99,999,999,999 cents
                // ($999,999,999.99) it stays exactly that: at zoom 2, 192 px. Only larger amounts
                // may widen the cell.
                QVERIFY(cell.width() >= int(std::lround(96 * z)));
                if (v >= -99999999999LL && v <= 99999999999LL)
                    QCOMPARE(cell.width(), int(std::lround(96 * z)));
            }
        }
    }

    // A key figure shrinks to 60 % and then the tile's least width holds it whole.
    void tileShowsEveryFigureWhole()
    {
        for (double z : {1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            for (qint64 v : figureAmounts()) {
                const QString text = MoneyCell::text(v);
                KPITile tile("Revised contract", text, "checkmark.seal");
                // Sized to its least width and the height that width needs, which is the tightest
                // room a layout would give the tile.
                tile.resize(tile.minimumSizeHint().width(), tile.heightForWidth(tile.minimumSizeHint().width()));
                const auto run = TextRecorder::find(TextRecorder::of(&tile), text);
                QVERIFY2(run, qPrintable(text));
                // The figure must end at least 10 px times the zoom before the tile's right edge.
                QVERIFY2(run->right <= tile.width() - 10 * z + 0.5, qPrintable(QString("%1 at %2").arg(text).arg(z)));
            }
        }
    }

    // A row of key-figure tiles (a screen's tileRow) draws every figure in one size: the one the
    // tile needing most room fits at, whole in every tile.
    void tilesInARowShareOneSize()
    {
        for (double z : {1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            for (qint64 v : figureAmounts()) {
                QWidget host;
                QList<KPITile*> tiles;
                // tileRow builds the row's layout and fills `tiles` with the three tiles it made.
                // The middle tile gets the amount under test, and the outer two get short amounts
                // that would fit at full size on their own.
                host.setLayout(tileRow(3, &host, tiles));
                const QStringList texts{"$0.00", MoneyCell::text(v), "$1,000.00"};
                for (int i = 0; i < 3; ++i)
                    tiles[i]->set("Figure", texts[i], "checkmark.seal", std::nullopt, false);
                // At its least width, the row gives the middle tile only the room its figure
                // needs, so any shrinking comes from that tile.
                host.resize(host.minimumSizeHint().width(), int(120 * z));
                host.show();
                // Shown and exposed so the layout gives each tile its real width before the drawn
                // text is recorded.
                QVERIFY(QTest::qWaitForWindowExposed(&host));
                QList<DrawnText> runs;
                for (int i = 0; i < 3; ++i) {
                    const auto run = TextRecorder::find(TextRecorder::of(tiles[i]), texts[i]);
                    QVERIFY2(run && run->right <= tiles[i]->width() - 10 * z + 0.5, qPrintable(texts[i]));
                    runs << *run;
                }
                for (const DrawnText& r : runs)
                    QVERIFY2(r.font.pointSizeF() == runs[1].font.pointSizeF(),
                             qPrintable(QString("%1 beside %2 at %3").arg(r.text, texts[1]).arg(z)));
            }
        }
    }

    void glowBarFill_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("zoom");
        // Expected fill on a 200 px track. Zero, negative, NaN or tiny fractions give a stub of 6
        // px times the zoom (0.01 × 200 = 2 px is below it). 0.5 fills 100 px. Anything above 1 is
        // capped at 200 and marked over, while exactly 1.0 is not over.
        QTest::addColumn<double>("fill");  // track of 200
        QTest::addColumn<bool>("over");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("empty: stub") << 0.0 << 1.0 << 6.0 << false;
        QTest::newRow("negative: stub") << -0.5 << 1.0 << 6.0 << false;
        QTest::newRow("not a number: stub") << nan << 1.0 << 6.0 << false;
        QTest::newRow("stub at zoom 2") << 0.0 << 2.0 << 12.0 << false;
        QTest::newRow("tiny: stub") << 0.01 << 1.0 << 6.0 << false;
        QTest::newRow("half") << 0.5 << 1.0 << 100.0 << false;
        QTest::newRow("full, normal colours") << 1.0 << 1.0 << 200.0 << false;
        QTest::newRow("just over") << 1.0001 << 1.0 << 200.0 << true;
        QTest::newRow("three times") << 3.0 << 1.0 << 200.0 << true;
    }
    void glowBarFill()
    {
        QFETCH(double, fraction);
        QFETCH(double, zoom);
        QFETCH(double, fill);
        QFETCH(bool, over);
        QCOMPARE(GlowBar::fillWidth(fraction, 200, zoom), fill);
        QCOMPARE(GlowBar::over(fraction), over);
        const TnTheme& t = TnTheme::all().last();
        // Over the limit the gradient runs orange to red with a red glow; otherwise it runs from
        // the theme's accent to accent2 with an accent glow.
        const GlowBar::Colors c = GlowBar::colors(t, fraction);
        if (over) {
            QCOMPARE(c.from, SysColor::orange());
            QCOMPARE(c.to, SysColor::red());
            QCOMPARE(c.glow, SysColor::red());
        } else {
            QCOMPARE(c.from, t.accent);
            QCOMPARE(c.to, t.accent2);
            QCOMPARE(c.glow, t.accent);
        }
    }

    void glowBarGeometry()
    {
        for (double z : {1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            GlowBar bar(0.5, "50.0%");
            // At the height the bar asks for, the track is 14 px times the zoom and lies wholly
            // inside the bar.
            bar.resize(300, bar.sizeHint().height());
            QCOMPARE(bar.track().height(), 14 * z);
            QVERIFY(bar.track().top() >= 0 && bar.track().bottom() <= bar.height());
        }
    }

    void tileWarn()
    {
        // The warn flag swaps all three tile colours for the system orange, in every theme.
        for (const TnTheme& t : TnTheme::all()) {
            const KPITile::Colors plain = KPITile::colors(t, false);
            QCOMPARE(plain.symbol, t.accent2);
            QCOMPARE(plain.value, t.text);
            QCOMPARE(plain.glow, t.accent);
            const KPITile::Colors warn = KPITile::colors(t, true);
            QCOMPARE(warn.symbol, SysColor::orange());
            QCOMPARE(warn.value, SysColor::orange());
            QCOMPARE(warn.glow, SysColor::orange());
        }
    }

    // A note adds a line; a tile stretches; set() changes it in place.
    void tileLayout()
    {
        KPITile two("Revised contract", "$1,000.00", "checkmark.seal");
        KPITile three("Projected margin", "$1,000.00", "percent", QStringLiteral("12.5%"));
        // A tile with a note needs more height for the same width than one without.
        QVERIFY(three.heightForWidth(300) > two.heightForWidth(300));
        QCOMPARE(two.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        // set() replaces the value and the warn flag on the same object, without building a new
        // tile.
        two.set("Revised contract", "$2.00", "checkmark.seal", std::nullopt, true);
        QCOMPARE(two.value(), QStringLiteral("$2.00"));
        QVERIFY(two.warn());
        const int small = two.heightForWidth(300);
        TnUI::shared().setZoom(2.0);
        // At zoom 2 and twice the width, the height must be more than 1.8 times the zoom-1 height,
        // so it scales almost in step with the zoom.
        QVERIFY(two.heightForWidth(600) > small * 1.8);
    }

    // Tiles in a row layout get the height of their own measure (a panel's body layout once gave
    // them none), also after a note is added and at another zoom.
    void tilesInARow()
    {
        for (double z : {1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            // As on a screen: the row of tiles above a stretching part, in a window of its own size.
            QWidget host;
            auto* col = new QVBoxLayout(&host);
            auto* row = new QHBoxLayout;
            auto* a = new KPITile("Revised contract", "$1,000.00", "checkmark.seal");
            auto* b = new KPITile("Projected margin", "$250.00", "percent");
            row->addWidget(a);
            row->addWidget(b);
            col->addLayout(row);
            col->addStretch(1);
            host.resize(int(700 * z), int(400 * z));
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            // Lets pending layout requests run before heights are compared.
            QCoreApplication::processEvents();
            QVERIFY(a->height() >= a->heightForWidth(a->width()));
            QVERIFY(a->height() >= int(34 * z));
            const int plain = b->height();
            b->set("Projected margin", "$250.00", "percent", QStringLiteral("12.5%"), false);
            // QTRY_VERIFY waits, because the added note reaches the tile's height only after the
            // layout runs again.
            QTRY_VERIFY(b->height() > plain);
            QVERIFY(b->height() >= b->heightForWidth(b->width()));
        }
    }

    void gridHeadColumns()
    {
        // A width is in unscaled pixels; nullopt marks the column that stretches to take what is
        // left.
        const QList<GridCol> cols = {{"Item", 70}, {"Description", std::nullopt}, {"Scheduled", 110}, {"Due", 110}};
        for (double z : {1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            const qreal total = 800 * z;
            const QList<QRectF> f = GridHead::frames(cols, total, 20);
            QCOMPARE(f.size(), 4);
            QCOMPARE(f[0].left(), 12 * z);
            QCOMPARE(f[0].width(), 70 * z);
            QCOMPARE(f[2].width(), 110 * z);
            QCOMPARE(f[3].right(), total - 12 * z);
            // A margin of 12 px times the zoom at each side and a gap of 6 px times the zoom
            // between each pair of columns, 3 gaps for 4 columns. The stretch column gets the
            // rest: at zoom 1, 800 − 24 − 290 − 18 = 468.
            QCOMPARE(f[1].width(), total - 24 * z - (70 + 110 + 110) * z - 3 * 6 * z);
        }
        // The first column and any stretch column, whatever its index, align left; the other
        // fixed-width columns align right.
        QCOMPARE(GridHead::alignment(0, cols[0]) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QCOMPARE(GridHead::alignment(1, cols[1]) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QCOMPARE(GridHead::alignment(2, cols[2]) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(GridHead::alignment(3, cols[3]) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(GridHead::alignment(4, GridCol{"Stretch", std::nullopt}) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    }

    void pickerButtons()
    {
        RecFixture::freshCompany();
        const ModuleDef& m = *Modules::get("budget");
        PickProject pick(m);
        // With no project, the picker offers one entry: an empty id with the label "New Project…",
        // drawn prominent.
        QCOMPARE(pick.shown().size(), 1);
        QCOMPARE(pick.shown()[0].first, QString());
        QCOMPARE(pick.shown()[0].second, QStringLiteral("New Project…"));
        QVERIFY(pick.buttons()[0]->prominent());

        // Another company's project never shows.
        const QString mine = DB::shared().companyID();
        // A project made under a second company. The id is then switched back, so the picker must
        // filter by company and not merely by what exists.
        RecFixture::freshCompany("Other & Sons");
        RecFixture::project("Theirs");
        DB::shared().setCompanyID(mine);
        pick.flush();
        QCOMPARE(pick.shown()[0].second, QStringLiteral("New Project…"));

        // A label is the number, a space, then the name; a project with no number keeps the
        // leading space. The sort field orders the entries.
        const Rec a = RecFixture::project("Harbor & Main", {{"number", "P-1"}, {"sort", "1"}});
        const Rec b = RecFixture::project("No Number", {{"sort", "2"}});
        RecFixture::settle();
        // Once projects exist, the "New Project…" entry gives way to them, and the buttons are
        // neither prominent nor given a shortcut.
        QCOMPARE(pick.shown().size(), 2);
        QCOMPARE(pick.shown()[0].second, QStringLiteral("P-1 Harbor & Main"));
        QCOMPARE(pick.shown()[1].second, QStringLiteral(" No Number"));
        QVERIFY(!pick.buttons()[0]->prominent());
        QCOMPARE(pick.buttons()[0]->text(), QStringLiteral("P-1 Harbor & Main"));
        QVERIFY(pick.buttons()[0]->shortcut().isEmpty());

        pick.buttons()[1]->click();
        // Clicking a project button makes it Nav's current project, both by id and by record.
        QCOMPARE(Nav::shared().projectID(), b.id);
        QCOMPARE(Nav::shared().project()->id, b.id);

        DB::shared().remove(b.id);
        RecFixture::settle();
        QCOMPARE(pick.shown().size(), 1);
        QCOMPARE(pick.shown()[0].first, a.id);

        // The flag is cleared first, so that the check after the click can only be satisfied by
        // the click itself.
        Nav::shared().setNewProject(false);
        DB::shared().remove(a.id);
        RecFixture::settle();
        // With the last project removed, the only button is "New Project…" again, and clicking it
        // sets Nav's newProject flag.
        pick.buttons()[0]->click();
        QVERIFY(Nav::shared().newProject());
        Nav::shared().setNewProject(false);
    }
};

// QTEST_MAIN supplies main(), which creates the application object and runs every test slot in
// TestFigures.
QTEST_MAIN(TestFigures)
#include "tst_figures.moc"
