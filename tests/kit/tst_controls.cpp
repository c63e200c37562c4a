// The themed surfaces and controls: sizes and margins at two zoom levels, and their behaviour.
#include "kit/tncontrols.h"
#include "kit/tnwidgets.h"
#include "kit/tnplain.h"
#include "kit/tnconfirm.h"
#include "kit/tnsystem.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>
#include <QWindow>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

class TstControls : public QObject {
    Q_OBJECT

    static void zoom(double z) { TnUI::shared().setZoom(z); }

private slots:
    // Record texts that look like mark-up show as typed in labels, tooltips and window titles.
    void plainTextHelpers() {
        const QStringList texts{"Smith & \"Sons\" <Barn>, Phase 2", "<b>bold</b> & more", "Room [*] 2", "plain"};
        for (const QString& t : texts) {
            QLabel label;
            tnPlain(&label)->setText(t);
            QCOMPARE(label.textFormat(), Qt::PlainText);
            // A tooltip is read as mark-up exactly when Qt guesses it might be.
            const QString tip = tnPlainTip(t);
            QTextDocument doc;
            if (Qt::mightBeRichText(tip))
                doc.setHtml(tip);
            else
                doc.setPlainText(tip);
            QCOMPARE(doc.toPlainText(), t);
            QTextDocument markup;
            markup.setHtml(tnPlainMarkup(t));
            QCOMPARE(markup.toPlainText(), t);
            QWidget w;
            w.setWindowTitle(tnPlainTitle(t));
            w.show();
            QVERIFY(w.windowHandle());
            QCOMPARE(w.windowHandle()->title(), t);
        }
    }

    void init() { zoom(1.0); }

    // Shortening only a leading part of a long text gives what the metrics give for the whole
    // text: short and long texts, a surrogate pair and a combining mark at the cut, right-to-left
    // text, length variants, every width from nothing to wider than the text, in both metrics.
    void elideRightMatchesTheWholeText() {
        const QString emoji = QString::fromUtf8("\xF0\x9F\x8F\x97");  // one character, two UTF-16 units
        const QString texts[] = {
            QString(),
            QStringLiteral("Roof"),
            QStringLiteral("and a longer description typed key by key, then some more of it ").repeated(4),
            QStringLiteral("W").repeated(300),
            QStringLiteral("i").repeated(300),
            emoji.repeated(120),
            QStringLiteral("a") + emoji.repeated(120),
            QString::fromUtf8("e\xCC\x81").repeated(150),
            QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D ").repeated(30),
            QStringLiteral("A very long first variant of this heading").repeated(5) + QChar(0x9c) + QStringLiteral("Short"),
        };
        for (const QFont& font : {tnFont(12.5, TnWeight::regular), tnMono(12, TnWeight::bold)}) {
            const QFontMetricsF fmf(font);
            const QFontMetrics fm(font);
            for (const QString& t : texts)
                for (int w : {0, 1, 7, 40, 120, 333, 800, 5000}) {
                    QCOMPARE(tnElideRight(fmf, t, qreal(w) + 0.5), fmf.elidedText(t, Qt::ElideRight, qreal(w) + 0.5));
                    QCOMPARE(tnElideRight(fm, t, w), fm.elidedText(t, Qt::ElideRight, w));
                }
        }
    }

    // A label given a huge text lays out and says only a leading part of it; the text it keeps is
    // the whole one.
    void hugeTextsAreShortenedBeforeLayout() {
        const QString emoji = QString::fromUtf8("\xF0\x9F\x8F\x97");
        QCOMPARE(tnShortened(QStringLiteral("Roof")), QStringLiteral("Roof"));
        QCOMPARE(tnShortened(QStringLiteral("abcdef"), 3), QString::fromUtf8("abc\u2026"));
        QCOMPARE(tnShortened(QStringLiteral("a") + emoji + emoji, 2), QStringLiteral("a") + emoji + QChar(0x2026));
        const QString huge(10'000'000, u'x');
        QElapsedTimer clock;
        clock.start();
        TnElidedLabel label(huge);
        label.resize(300, 30);
        label.show();
        const QSize hint = label.sizeHint();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString("%1 ms").arg(clock.elapsed())));
        QVERIFY(hint.width() > 3000);
        QCOMPARE(label.fullText(), huge);
        QVERIFY(label.text().size() < 200);
        QCOMPARE(label.toolTip().size(), 1001);
    }

    void panelMetrics_data() {
        QTest::addColumn<double>("z");
        QTest::newRow("100%") << 1.0;
        QTest::newRow("200%") << 2.0;
    }
    void panelMetrics() {
        QFETCH(double, z);
        TnPanel panel(14, 12);
        zoom(z);  // the panel follows a later change of zoom
        const QMargins m = panel.body()->contentsMargins();
        QCOMPARE(m, QMargins(int(12 * z), int(12 * z), int(12 * z), int(12 * z)));
        QCOMPARE(panel.cornerRadius(), 14 * z);
        QCOMPARE(panel.shadowBlur(), 8 * z);
        QCOMPARE(panel.shadowOffset(), 3 * z);
        QCOMPARE(TnPanel::rimWidth, 1.2);
        TnWell well(10);
        QCOMPARE(well.cornerRadius(), 10 * z);
        QCOMPARE(well.borderWidth(), 2 * z);
        // The content stays inside the border and clear of the rounded corners.
        QVERIFY(well.body()->contentsMargins().left() >= well.borderWidth());
        QVERIFY(well.body()->contentsMargins().left() >= 0.29 * well.cornerRadius());
    }

    void chromeButtonMetrics() {
        TnChromeButton plain("Save");
        TnChromeButton compact("Save", true, true);
        QCOMPARE(plain.fontSize(), 12.5);
        QCOMPARE(plain.paddingX(), 16.0);
        QCOMPARE(plain.paddingY(), 7.0);
        QCOMPARE(compact.fontSize(), 11.0);
        QCOMPARE(compact.paddingX(), 10.0);
        QCOMPARE(compact.paddingY(), 4.0);
        QVERIFY(compact.prominent());
        const QSize at100 = plain.sizeHint();
        zoom(1.5);
        QCOMPARE(plain.fontSize(), 18.75);
        QCOMPARE(plain.paddingX(), 24.0);
        QCOMPARE(plain.paddingY(), 10.5);
        QCOMPARE(TnChromeButton::rimWidth, 1.0);
        QCOMPARE(QFontInfo(plain.font()).pixelSize(), 19);
        // Height follows the zoom (text height and padding).
        QVERIFY(qAbs(plain.sizeHint().height() - at100.height() * 1.5) <= 2);
    }

    void chromeButtonPressAndClick() {
        QWidget host;
        auto* b = new TnChromeButton("Go", false, false, &host);
        b->resize(b->sizeHint());
        host.resize(200, 100);
        host.show();
        QSignalSpy clicked(b, &QAbstractButton::clicked);
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        QCOMPARE(clicked.count(), 1);
        // The corner outside the capsule is not part of the button.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(clicked.count(), 1);
    }

    // A label from data shows its "&" as written, so Alt with the letter after it is no shortcut.
    void chromeButtonTakesNoAltKeyFromItsLabel() {
        QWidget host;
        auto* b = new TnChromeButton("Open R&D plan.pdf", false, false, &host);
        b->resize(b->sizeHint());
        host.show();
        QApplication::setActiveWindow(&host);
        QVERIFY(QTest::qWaitForWindowActive(&host));
        QSignalSpy clicked(b, &QAbstractButton::clicked);
        QTest::keyClick(&host, Qt::Key_D, Qt::AltModifier);
        QTest::qWait(250);  // a mnemonic presses the button after a short animation
        QCOMPARE(clicked.count(), 0);
    }

    void orbMetrics() {
        TnOrbButton orb("questionmark", 30, false, "");
        QCOMPARE(orb.diameter(), 30.0);
        QVERIFY(qAbs(orb.innerDiameter() - 22.8) < 1e-9);
        QVERIFY(qAbs(orb.symbolSize() - 10.8) < 1e-9);
        QVERIFY(qAbs(orb.highlightSize().width() - 18.6) < 1e-9);
        QVERIFY(qAbs(orb.highlightSize().height() - 9.0) < 1e-9);
        QVERIFY(qAbs(orb.highlightRise() - 6.6) < 1e-9);
        QCOMPARE(orb.orbSize(), 30.0);
        QCOMPARE(orb.sizeHint(), QSize(30, 30));
        // Without help text: announced by its symbol, no tooltip.
        QCOMPARE(orb.accessibleName(), QString("questionmark"));
        QVERIFY(orb.toolTip().isEmpty());
        orb.setHelp("Help");
        QCOMPARE(orb.toolTip(), QString("Help"));
        QCOMPARE(orb.accessibleName(), QString("Help"));
        zoom(2.0);
        QCOMPARE(orb.sizeHint(), QSize(60, 60));
        QCOMPARE(orb.width(), 60);
    }

    void orbHitIsTheCircle() {
        TnOrbButton orb("plus", 30, true, "Add");
        orb.show();
        QSignalSpy clicked(&orb, &QAbstractButton::clicked);
        QTest::mouseClick(&orb, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(clicked.count(), 0);
        QTest::mouseClick(&orb, Qt::LeftButton, {}, QPoint(15, 15));
        QCOMPARE(clicked.count(), 1);
    }

    void segmentLayoutAndClicks() {
        TnSegment empty;
        QCOMPARE(empty.sizeHint().height(), 6);
        zoom(2.0);
        QCOMPARE(empty.sizeHint().height(), 12);
        zoom(1.0);

        TnSegment seg({{1, "One"}, {2, "Two"}, {3, "Three"}}, 9);
        seg.resize(600, seg.sizeHint().height());
        seg.show();
        const QList<QRectF> rs = seg.segmentRects();
        QCOMPARE(rs.size(), 3);
        QCOMPARE(rs[0].width(), rs[2].width());
        QCOMPARE(rs[0].left(), seg.trackPadding());
        QCOMPARE(rs[1].left() - rs[0].right(), seg.spacing());
        QSignalSpy picked(&seg, &TnSegment::selected);
        QTest::mouseClick(&seg, Qt::LeftButton, {}, rs[1].center().toPoint());
        QCOMPARE(seg.selection(), QVariant(2));
        QTest::mouseClick(&seg, Qt::LeftButton, {}, rs[1].center().toPoint());
        QCOMPARE(picked.count(), 2);  // the selected segment writes its value again
        seg.setSelection(3);          // from outside: no signal
        QCOMPARE(picked.count(), 2);
        QCOMPARE(seg.selection(), QVariant(3));
        zoom(2.0);
        QCOMPARE(seg.trackPadding(), 6.0);
        QCOMPARE(seg.spacing(), 6.0);
    }

    // Tab reaches the segment row; the arrow keys move the choice and stop at the ends.
    void segmentByKeyboard() {
        QWidget host;
        auto* lay = new QHBoxLayout(&host);
        auto* before = new QPushButton("Before", &host);
        auto* seg = new TnSegment({{"r", "Residential"}, {"c", "Commercial"}, {"h", "Heavy Civil"}}, "r", &host);
        lay->addWidget(before);
        lay->addWidget(seg);
        host.show();
        QApplication::setActiveWindow(&host);
        QVERIFY(QTest::qWaitForWindowActive(&host));
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(seg->hasFocus());
        QSignalSpy picked(seg, &TnSegment::selected);
        QTest::keyClick(seg, Qt::Key_Right);
        QCOMPARE(seg->selection(), QVariant("c"));
        QTest::keyClick(seg, Qt::Key_Right);
        QTest::keyClick(seg, Qt::Key_Right);  // the end stops
        QCOMPARE(seg->selection(), QVariant("h"));
        QTest::keyClick(seg, Qt::Key_Left);
        QCOMPARE(seg->selection(), QVariant("c"));
        QCOMPARE(picked.count(), 3);
    }

    void switchMetricsAndToggle() {
        TnSwitch sw("", false);
        QCOMPARE(sw.trackSize(), QSizeF(34, 18));
        QCOMPARE(sw.knobSize(), 15.0);
        QCOMPARE(sw.knobInset(), 1.5);
        QCOMPARE(sw.spacing(), 8.0);
        QCOMPARE(sw.sizeHint(), QSize(34, 18));
        sw.resize(sw.sizeHint());
        sw.show();
        QSignalSpy toggled(&sw, &QAbstractButton::toggled);
        QTest::mouseClick(&sw, Qt::LeftButton, {}, QPoint(5, 9));  // an empty title still toggles
        QVERIFY(sw.isOn());
        QCOMPARE(toggled.count(), 1);
        QTRY_COMPARE(sw.knobPosition(), 1.0);
        sw.setOn(false);  // from outside: the knob slides back too
        QVERIFY(sw.knobPosition() > 0.5);
        QTRY_COMPARE(sw.knobPosition(), 0.0);
        zoom(2.0);
        QCOMPARE(sw.trackSize(), QSizeF(68, 36));
        QCOMPARE(sw.knobSize(), 30.0);
        QCOMPARE(sw.sizeHint(), QSize(68, 36));
    }

    void captionAndTexture() {
        TnCaption cap("Job Name");
        QCOMPARE(cap.text(), QString("JOB NAME"));
        QVERIFY(qAbs(cap.font().letterSpacing() - 1.4) < 0.02);
        QCOMPARE(cap.font().letterSpacingType(), QFont::AbsoluteSpacing);
        QCOMPARE(cap.palette().color(QPalette::WindowText), tnTheme().dim);
        zoom(2.0);
        QCOMPARE(cap.font().pointSizeF(), TnUI::pointsFor(19));
        QVERIFY(qAbs(cap.font().letterSpacing() - 1.4) < 0.02);  // fixed
        TnCaption none("");
        QCOMPARE(none.text(), QString());
        TnUI::shared().setTheme(TnTheme::named("rose-gold"));
        QCOMPARE(cap.palette().color(QPalette::WindowText), TnTheme::named("rose-gold").dim);
        TnUI::shared().setTheme(TnTheme::named("gunmetal-blue"));

        QCOMPARE(TnPaint::brushedLineCount(3.0), 2);
        QCOMPARE(TnPaint::brushedLineCount(0), 0);
        QCOMPARE(TnPaint::brushedLineCount(-1), 0);
        QCOMPARE(TnPaint::brushedLineOpacity(0), 0.0);
        QCOMPARE(TnPaint::brushedLineOpacity(1), 2.0 / 13);
        QCOMPARE(TnPaint::brushedLineOpacity(7), 1.0 / 13);
        QCOMPARE(TnPaint::brushedLineOpacity(13), 0.0);

        // Drawn: white lines 0.6 high every 1.6, the same at every height and position.
        QImage img(8, 440, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            TnPaint::brushedLines(&p, QRectF(0, 0, 8, 440), 1.0);
        }
        QCOMPARE(qAlpha(img.pixel(3, 0)), 0);                                // line 0: opacity 0
        QVERIFY(qAbs(qAlpha(img.pixel(3, 3)) - 0.6 * 4 / 13 * 255) < 8);     // line 2 covers 3.2 to 3.8
        QCOMPARE(qAlpha(img.pixel(3, 211)), qAlpha(img.pixel(3, 3)));        // repeats every 208
        QCOMPARE(qAlpha(img.pixel(3, 419)), qAlpha(img.pixel(3, 3)));
    }

    void badgeAndCredit() {
        KOVABadge badge;
        QCOMPARE(badge.toolTip(), QString("Tarnwick Software Online"));
        const int h1 = badge.sizeHint().height();
        zoom(2.0);
        QVERIFY(qAbs(badge.sizeHint().height() - 2 * h1) <= 2);
        QCOMPARE(KOVACredit::website(), QString(QR_MAKER_WEBSITE));
        KOVACredit credit;
        QLabel* link = credit.findChild<QLabel*>();
        QVERIFY(link);
        QVERIFY(link->text().contains("Tarnwick Software Online"));
        QCOMPARE(link->toolTip(), QString(QR_MAKER_WEBSITE));
    }

    void rootLook() {
        auto near = [](const QColor& a, const QColor& b) {
            return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
        };
        QWidget w;
        w.resize(100, 300);
        kovaRoot(&w);
        w.show();
        for (const char* id : {"gunmetal-blue", "rose-gold"}) {
            TnUI::shared().setTheme(TnTheme::named(id));
            const TnTheme& t = tnTheme();
            const QImage img = w.grab().toImage();
            QVERIFY(near(img.pixelColor(50, 0), t.base));
            QVERIFY(near(img.pixelColor(50, 299), t.deep));
            QCOMPARE(w.palette().color(QPalette::Window), t.base);
            QCOMPARE(w.palette().color(QPalette::Text), t.text);
        }
        TnUI::shared().setTheme(TnTheme::named("gunmetal-blue"));
    }

    // A halo reaching outside a widget is painted by its parent.
    void parentPaintsTheHalo() {
        QWidget host;
        host.setAutoFillBackground(true);
        QPalette pal;
        pal.setColor(QPalette::Window, Qt::white);
        host.setPalette(pal);
        host.resize(200, 200);
        auto* orb = new TnOrbButton("plus", 40, false, "", &host);
        orb->move(80, 60);
        host.show();
        const QImage img = host.grab().toImage();
        // Just below the orb (its shadow falls 2 down) the white ground is darkened.
        const QColor below = img.pixelColor(100, 102);
        QVERIFY2(below.lightness() < 250, qPrintable(below.name()));
        QCOMPARE(img.pixelColor(5, 5), QColor(Qt::white));
    }

    // A glow that goes out is cleared where it reached (no ghost left above and below).
    void haloGoingOutIsRepaintedWhereItReached() {
        QWidget host;
        host.resize(200, 200);
        auto* orb = new TnOrbButton("plus", 40, true, "", &host);
        orb->move(80, 80);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const int litReach = int(std::ceil(orb->haloReach()));
        struct Spy : QObject {
            QRegion painted;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
                return false;
            }
        } spy;
        host.installEventFilter(&spy);
        QCoreApplication::processEvents();
        spy.painted = QRegion();
        orb->setLit(false);
        QTRY_VERIFY(!spy.painted.isEmpty());
        const QRect glow = orb->geometry().adjusted(-litReach, -litReach, litReach, litReach);
        QVERIFY2((QRegion(glow) - spy.painted).isEmpty(), "the lit glow's area was not repainted");
        QVERIFY(orb->haloReach() < litReach);
    }

    // The zoom-out and zoom-in orbs are told apart at a glance at every zoom: their pictures
    // differ in a clear number of pixels (the vertical bar of the plus).
    void zoomOrbsAreDistinct() {
        for (double z : TnUI::zoomSteps()) {
            zoom(z);
            TnOrbButton out("minus.magnifyingglass", 26, false, "Zoom out");
            TnOrbButton in("plus.magnifyingglass", 26, false, "Zoom in");
            const QImage a = out.grab().toImage(), b = in.grab().toImage();
            QCOMPARE(a.size(), b.size());
            int strong = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x) {
                    const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                    if (qAbs(p.lightness() - q.lightness()) > 60) ++strong;
                }
            QVERIFY2(strong >= int(4 * z * z), qPrintable(QString("%1 pixels at %2").arg(strong).arg(z)));
        }
    }

    // Labels on the kit's fills read at 4.5:1 or better in every finish: white on dark accents,
    // dark on pale ones (Black Chrome) and on pale metal, white on dark metal (Anodized Red).
    void labelsReadOnEveryFinish() {
        for (const TnTheme& t : TnTheme::all()) {
            for (bool prominent : {true, false}) {
                const QColor fill = TnChromeButton::fillUnderLabel(t, prominent);
                const QColor label = TnPaint::over(TnChromeButton::labelColor(t, prominent), fill);
                QVERIFY2(TnPaint::contrast(label, fill) >= 4.5,
                         qPrintable(QString("%1 %2: %3").arg(t.name).arg(prominent).arg(TnPaint::contrast(label, fill))));
            }
            const QColor red = TnChromeButton::fillUnderLabel(t, false, true);
            QVERIFY(TnPaint::contrast(TnPaint::over(TnChromeButton::labelColor(t, false, true), red), red) >= 4.5);
            const QColor accentFill = TnPaint::mean({t.accent2, TnPaint::at({{0, t.accent2}, {1, t.accent}}, 0.5), t.accent});
            const QColor onAccent = TnPaint::over(accentLabel(t), accentFill);
            QVERIFY2(TnPaint::contrast(onAccent, accentFill) >= 4.5, qPrintable(t.name));

            // The maker's badge, and what the style draws on the highlight (the open menu bar
            // title, selected text).
            TnUI::shared().setTheme(t);
            const QColor badge = KOVABadge::labelGround();
            QVERIFY2(TnPaint::contrast(TnPaint::over(KOVABadge::labelColor(), badge), badge) >= 4.5, qPrintable(t.name));
            const QPalette pal = TnUI::paletteFor(t);
            for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
                const QColor h = pal.color(g, QPalette::Highlight);
                QVERIFY2(TnPaint::contrast(TnPaint::over(pal.color(g, QPalette::HighlightedText), h), h) >= 4.5, qPrintable(t.name));
            }
        }
        TnUI::shared().setTheme(TnTheme::named("gunmetal-blue"));
        // The finishes the reports name: Black Chrome's pale cyan takes a dark label, Anodized
        // Red's dark metal a white one.
        QVERIFY(TnPaint::luminance(TnChromeButton::labelColor(TnTheme::named("black-chrome"), true)) < 0.2);
        QVERIFY(TnPaint::luminance(accentLabel(TnTheme::named("black-chrome"))) < 0.2);
        QCOMPARE(TnChromeButton::labelColor(TnTheme::named("anodized-red"), false), QColor(Qt::white));
    }

    // A long alert (a settled export naming its files in a deep folder, at a large zoom on a small
    // screen; here twice the longest alert on the test's screen) stays on the screen with its
    // button: its column widens, as far as the screen allows; a short one keeps the column it has.
    void aLongAlertStaysOnTheScreen() {
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        for (const QString& message : {QString("This can't be undone."), QString(3000, u'x').replace(
                                                                              QRegularExpression("x{9}"), "folder/x ")}) {
            TnConfirmDialog d("An interrupted export was not finished", message, "OK", QString(), false, true);
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            QVERIFY2(d.height() <= room.height(), qPrintable(QString("%1 high").arg(d.height())));
            if (message.size() < 100)
                QCOMPARE(d.messageLabel()->width(), TnConfirmDialog::textWidth());
            else
                QVERIFY(d.messageLabel()->width() > TnConfirmDialog::textWidth());
        }
    }

    // The confirmation is the kit's own: finish and zoom, room for its message on one line, the
    // destructive button in red, Cancel on Return, and TnSystem's real confirmation shows it.
    void themedConfirmation() {
        for (double z : {1.0, 2.0}) {
            zoom(z);
            TnConfirmDialog d("Delete this change order?", "This can't be undone.", "Delete", "Cancel", true, false);
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            const QFontMetrics fm(d.messageLabel()->font());
            QVERIFY2(d.messageLabel()->height() < 2 * fm.lineSpacing(), "the message wraps");
            QVERIFY(d.width() >= TnConfirmDialog::textWidth());
            QVERIFY(d.acceptButton()->destructive());
            QVERIFY(d.cancelButton()->isDefault());
            QCOMPARE(d.messageLabel()->font().pointSizeF(), tnFont(13, TnWeight::regular, TnDesign::Default).pointSizeF());
            QTest::keyClick(&d, Qt::Key_Escape);
            QCOMPARE(d.result(), int(QDialog::Rejected));
        }
        zoom(1.0);
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<TnConfirmDialog*>(QApplication::activeModalWidget());
            if (d) d->acceptButton()->click();
        });
        TnSystem::Confirmation c;
        c.title = "Delete this RFI?";
        c.message = "This can't be undone.";
        c.accept = "Delete";
        c.destructive = true;
        QVERIFY(TnSystem::confirm(nullptr, c));
    }

    // The real prompt is the kit's box too: its field 280 wide x zoom with the focus, the typed
    // text given back on Return, nothing on Escape.
    void themedPrompt() {
        struct Case {
            double zoom;
            Qt::Key key;
            std::optional<QString> expected;
        };
        for (const Case& k : {Case{1.0, Qt::Key_Return, QString("Door sill")}, Case{2.0, Qt::Key_Escape, std::nullopt}}) {
            zoom(k.zoom);
            int fieldWidth = 0;
            bool focused = false;
            QTimer::singleShot(0, [&] {
                auto* d = qobject_cast<TnConfirmDialog*>(QApplication::activeModalWidget());
                QVERIFY(d && d->field());
                fieldWidth = d->field()->width();
                focused = d->focusWidget() == d->field();
                QTest::keyClicks(d->field(), "Door sill");
                QTest::keyClick(d->field(), k.key);
            });
            TnSystem::Prompt ask;
            ask.title = "Markup note";
            ask.message = "Markup note";
            ask.accept = "Add";
            QCOMPARE(TnSystem::prompt(nullptr, ask), k.expected);
            QCOMPARE(fieldWidth, int(std::round(280 * k.zoom)));
            QVERIFY(focused);
        }
    }
};

QTEST_MAIN(TstControls)
#include "tst_controls.moc"
