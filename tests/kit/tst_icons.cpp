// Every symbol name the interface uses has a glyph of its own in the embedded icon font.
#include "kit/tnicon.h"
#include "kit/tnui.h"
#include "store/modules.h"
#include <QPainter>
#include <QRawFont>
#include <QtTest>

namespace {
// The symbol names named by the screens, help pages, header, rail and editors.
const QStringList kUsed = {
    "arrow.left.and.right",
    "arrow.right.doc.on.clipboard",
    "arrow.triangle.2.circlepath",
    "arrow.triangle.branch",
    "arrow.up.doc.fill",
    "arrow.up.forward.app",
    "arrow.up.left.and.arrow.down.right",
    "arrow.uturn.backward",
    "backward.end",
    "bold",
    "bolt.fill",
    "book",
    "building.2.fill",
    "building.columns",
    "building.columns.fill",
    "calendar.day.timeline.left",
    "camera.fill",
    "cart",
    "cart.fill",
    "chart.bar",
    "chart.bar.doc.horizontal.fill",
    "chart.bar.fill",
    "chart.line.uptrend.xyaxis",
    "chart.pie.fill",
    "checklist",
    "checkmark.seal",
    "checkmark.seal.fill",
    "chevron.down",
    "chevron.left",
    "chevron.right",
    "chevron.up.chevron.down",
    "clock.arrow.circlepath",
    "clock.fill",
    "creditcard",
    "creditcard.fill",
    "cross.case.fill",
    "doc.fill",
    "doc.on.doc",
    "doc.plaintext.fill",
    "doc.richtext",
    "doc.richtext.fill",
    "doc.text",
    "doc.text.fill",
    "doc.text.magnifyingglass",
    "dollarsign.circle.fill",
    "envelope.badge.fill",
    "exclamationmark.triangle",
    "exclamationmark.triangle.fill",
    "externaldrive.fill",
    "forward.end",
    "function",
    "gauge.open.with.lines.needle.33percent",
    "gauge.with.dots.needle.67percent",
    "gearshape",
    "hammer.fill",
    "helmet.fill",
    "info.circle.fill",
    "italic",
    "keyboard",
    "lightbulb.fill",
    "link",
    "list.bullet",
    "list.number",
    "lock.doc.fill",
    "lock.fill",
    "map.fill",
    "minus.circle",
    "minus.circle.fill",
    "minus.magnifyingglass",
    "number.square.fill",
    "paintbrush.pointed.fill",
    "paintpalette.fill",
    "paperclip",
    "percent",
    "person.2.wave.2.fill",
    "person.3.fill",
    "person.crop.circle.badge.plus",
    "person.crop.circle.fill",
    "person.crop.rectangle.stack.fill",
    "plus",
    "plus.magnifyingglass",
    "plusminus",
    "printer.fill",
    "questionmark",
    "questionmark.bubble.fill",
    "rectangle",
    "rectangle.grid.1x2",
    "rectangle.portrait",
    "ruler.fill",
    "shield.lefthalf.filled",
    "shield.slash.fill",
    "signature",
    "square.and.arrow.up.fill",
    "square.and.arrow.up.on.square.fill",
    "square.grid.2x2",
    "square.stack.3d.up.fill",
    "sun.max.fill",
    "tablecells",
    "text.aligncenter",
    "text.alignleft",
    "text.alignright",
    "textformat",
    "textformat.abc",
    "textformat.size",
    "textformat.size.larger",
    "trash",
    "tray.full.fill",
    "truck.box.fill",
    "underline",
    "wand.and.stars",
    "wrench.adjustable.fill",
    "wrench.and.screwdriver.fill",
    "xmark.circle.fill",
};
}  // namespace

// Checks the icon kit three ways: each listed or module symbol has a glyph the embedded font
// supports and that paints ink, unknown names share one fallback glyph, and pixmaps grow with the
// shared zoom.
class TstIcons : public QObject {
    Q_OBJECT

    static QImage render(const QString& symbol) {
        // A transparent 40x40 canvas, so every pixel with alpha afterwards was put there by the
        // paint call.
        QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        // The colour does not matter: only alpha is counted.
        TnIcon::paint(&p, QRectF(0, 0, 40, 40), symbol, 24, Qt::white);
        return img;
    }
    // Counts every pixel with any alpha, anti-aliased edges included, so the thresholds of 20
    // below only tell a drawn glyph from a blank or near-blank one.
    static int inked(const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0;
        return n;
    }

private slots:
    void everyUsedSymbolHasItsOwnGlyph() {
        // The raw font comes from the kit's own font, so supportsCharacter tests that font and not
        // one the system might substitute.
        const QRawFont raw = QRawFont::fromFont(TnIcon::font(24));
        QVERIFY(raw.isValid());
        QCOMPARE(raw.familyName(), QString("Material Icons"));
        QStringList names = kUsed;
        // The rail's module symbols are checked too; removing duplicates keeps each name to one
        // check.
        for (const ModuleDef& m : Modules::all()) names << m.symbol;
        names.removeDuplicates();
        // At least 100 names, so an emptied or cut-down list cannot pass without checking
        // anything.
        QVERIFY(names.size() >= 100);
        for (const QString& n : names) {
            QVERIFY2(TnIcon::known(n), qPrintable("no glyph for " + n));
            QVERIFY2(raw.supportsCharacter(TnIcon::codePoint(n)), qPrintable("font lacks the glyph of " + n));
            // A code point the font claims but that draws fewer than 21 inked pixels still fails.
            QVERIFY2(inked(render(n)) > 20, qPrintable("nothing drawn for " + n));
        }
        // Equal sizes, with every listed name known, mean the kit's table holds no symbol beyond
        // the list.
        QCOMPARE(TnIcon::symbols().size(), kUsed.size());
    }

    void unknownNameDrawsTheFallback() {
        QVERIFY(!TnIcon::known("no.such.symbol"));
        // An unknown name has code point 0, yet its glyph is one shared fallback that differs from
        // a real symbol's and still draws.
        QCOMPARE(TnIcon::codePoint("no.such.symbol"), char32_t(0));
        QCOMPARE(TnIcon::glyph("no.such.symbol"), TnIcon::glyph("another.unknown"));
        QVERIFY(TnIcon::glyph("no.such.symbol") != TnIcon::glyph("printer.fill"));
        QVERIFY(inked(render("no.such.symbol")) > 20);
    }

    void pixmapFollowsZoom() {
        // Zoom lives in the shared TnUI object, so it is set explicitly here and put back to 1.0
        // at the end for the other tests.
        TnUI::shared().setZoom(1.0);
        const QPixmap a = TnIcon::pixmap("printer.fill", 16, Qt::white);
        TnUI::shared().setZoom(2.0);
        const QPixmap b = TnIcon::pixmap("printer.fill", 16, Qt::white);
        // At zoom 1 the 16 asked for stays 16 device-independent pixels; at zoom 2 it becomes 32,
        // so the requested size is scaled by the zoom.
        QCOMPARE(a.deviceIndependentSize().toSize(), QSize(16, 16));
        QCOMPARE(b.deviceIndependentSize().toSize(), QSize(32, 32));
        QVERIFY(!TnIcon::icon("trash", 14, Qt::white).isNull());
        TnUI::shared().setZoom(1.0);
    }
};

QTEST_MAIN(TstIcons)
#include "tst_icons.moc"
