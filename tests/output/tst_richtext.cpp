// The document's text view and the controller of its toolbar, offscreen.
#include "heic_file.h"
#include "output_fixture.h"
#include "picture_files.h"
#include "kit/tnabout.h"
#include "kit/tnui.h"
#include "output/docbody.h"
#include "output/doctemplates.h"
#include "output/richtext.h"
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {
QStringList alerts, alertTexts;
void recordAlert(const QString& title, const QString& text) {
    alerts << title;
    alertTexts << text;
}

// The pictures of the text as it keeps them: each decoded from its data address.
QList<QImage> keptPictures(const QTextDocument& doc) {
    QList<QImage> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QString name = it.fragment().charFormat().toImageFormat().name();
                out << QImage::fromData(QByteArray::fromBase64(name.mid(name.indexOf(',') + 1).toLatin1()));
            }
    return out;
}

int pictures(const QTextDocument& doc) {
    int n = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) ++n;
    return n;
}
}  // namespace

class TestRichText : public QObject {
    Q_OBJECT

    RichTextController rc;
    std::unique_ptr<RichTextView> tv;

    // A view of a new document whose text is the given paragraphs.
    QTextDocument* open(const QStringList& paragraphs) {
        const Rec doc = DB::shared().add("document", {}, {}, {{"title", "T"}});
        tv = std::make_unique<RichTextView>(DocStore::bodyURL(doc), &rc);
        tv->setPlainText(paragraphs.join('\n'));
        return tv->document();
    }
    void select(int from, int to) {
        QTextCursor c(tv->document());
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        tv->setTextCursor(c);
    }
    QTextCharFormat at(int pos) {
        QTextCursor c(tv->document());
        c.setPosition(pos + 1);
        return c.charFormat();
    }

private slots:
    void initTestCase() {
        OutFixture::freshCompany();
        TnAlert::setPresenter(recordAlert);
    }

    // Bold and italic follow the first selected character; an empty selection changes nothing.
    void traitsFollowTheFirstCharacter() {
        open({"abcdef"});
        select(2, 4);
        rc.toggleTrait(RichTextController::Trait::bold);
        QCOMPARE(at(2).fontWeight(), int(QFont::Bold));
        select(0, 6);  // first character not bold: everything becomes bold
        rc.toggleTrait(RichTextController::Trait::bold);
        for (int i = 0; i < 6; ++i) QCOMPARE(at(i).fontWeight(), int(QFont::Bold));
        select(0, 6);  // first character bold: everything loses it
        rc.toggleTrait(RichTextController::Trait::bold);
        for (int i = 0; i < 6; ++i) QVERIFY(at(i).fontWeight() != QFont::Bold);
        select(3, 3);
        const QString html = tv->toHtml();
        const QTextCharFormat typing = tv->currentCharFormat();
        rc.toggleTrait(RichTextController::Trait::italic);
        QCOMPARE(tv->toHtml(), html);
        QCOMPARE(tv->currentCharFormat(), typing);
        select(1, 2);
        rc.toggleTrait(RichTextController::Trait::italic);
        QVERIFY(at(1).fontItalic());
        QVERIFY(!at(0).fontItalic());
    }

    // Ctrl+B, Ctrl+I and Ctrl+U in the text do what the toolbar's Bold, Italic and Underline do:
    // on the selection, and at an insertion point only Underline (for what is typed next). An
    // application shortcut on the same key does not take it while the text has the keyboard.
    void formattingKeys() {
        open({});
        tv->show();
        tv->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(tv.get()));
        tv->setFocus();
        int taken = 0;
        std::vector<std::unique_ptr<QShortcut>> shortcuts;
        for (const auto k : {QKeySequence::Bold, QKeySequence::Italic, QKeySequence::Underline}) {
            shortcuts.push_back(std::make_unique<QShortcut>(QKeySequence(k), tv.get()));
            shortcuts.back()->setContext(Qt::ApplicationShortcut);
            connect(shortcuts.back().get(), &QShortcut::activated, [&] { ++taken; });
        }
        const auto key = [this](Qt::Key k) { QTest::keyClick(tv.get(), k, Qt::ControlModifier); };
        QTest::keyClicks(tv.get(), "abcde");
        select(1, 3);
        key(Qt::Key_B);
        select(2, 4);
        key(Qt::Key_I);
        select(3, 5);
        key(Qt::Key_U);
        struct Want {
            bool bold, italic, underline;
        };
        const Want want[] = {{false, false, false}, {true, false, false}, {true, true, false}, {false, true, true},
                             {false, false, true}};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(at(i).fontWeight() >= QFont::Bold, want[i].bold);
            QCOMPARE(at(i).fontItalic(), want[i].italic);
            QCOMPARE(at(i).fontUnderline(), want[i].underline);
        }
        // At the end: Ctrl+B and Ctrl+I change nothing, Ctrl+U undoes underlining for what follows.
        select(5, 5);
        const QString html = tv->toHtml();
        key(Qt::Key_B);
        key(Qt::Key_I);
        QCOMPARE(tv->toHtml(), html);
        key(Qt::Key_U);
        QTest::keyClicks(tv.get(), "f");
        QCOMPARE(tv->toPlainText(), QString("abcdef"));
        QVERIFY(at(5).fontWeight() < QFont::Bold && !at(5).fontItalic() && !at(5).fontUnderline());
        QCOMPARE(taken, 0);
        tv->hide();
    }

    // Headings set only the type of whole paragraphs: red stays red, normal text drops bold.
    void headingsKeepColourAndNormalTextResets() {
        open({"first line", "second line"});
        select(2, 5);
        rc.red();
        select(3, 3);
        rc.heading(22);
        for (int i : {0, 5, 9}) {
            QCOMPARE(at(i).fontPointSize(), 22.0);
            QCOMPARE(at(i).fontWeight(), int(QFont::Bold));
        }
        QCOMPARE(at(3).foreground().color(), RichTextController::redColor());
        QVERIFY(at(12).fontPointSize() != 22.0);  // the second paragraph is untouched
        select(0, 12);
        rc.heading(16);
        QCOMPARE(at(12).fontPointSize(), 16.0);
        select(3, 3);
        rc.heading(std::nullopt);
        QCOMPARE(at(0).fontPointSize(), 12.0);
        QCOMPARE(at(0).fontWeight(), int(QFont::Normal));
        QCOMPARE(at(3).foreground().color(), RichTextController::redColor());
        // Red on an insertion point changes nothing.
        select(0, 0);
        rc.red();
        QVERIFY(at(0).foreground().color() != RichTextController::redColor());
    }

    void bulletsOnEveryParagraphOfTheSelection() {
        open({"one", "two", "three", "four"});
        select(1, 9);  // inside "one" to inside "three"
        rc.bullets();
        QCOMPARE(tv->toPlainText(), QString::fromUtf8("\u2022\tone\n\u2022\ttwo\n\u2022\tthree\nfour"));
        select(tv->toPlainText().size() - 1, tv->toPlainText().size() - 1);
        rc.bullets();
        QVERIFY(tv->toPlainText().endsWith(QString::fromUtf8("\n\u2022\tfour")));
        // One undo step takes one run of bullets back.
        tv->undo();
        QVERIFY(tv->toPlainText().endsWith("\nfour"));
    }

    void withoutAViewNothingHappens() {
        RichTextController none;
        none.toggleTrait(RichTextController::Trait::bold);
        none.heading(22);
        none.bullets();
        none.red();
        none.underline();
        none.fonts();
    }

    // White page, black text and caret whatever the finish; body type and insets do not zoom.
    void pageIsPaperInEveryFinishAndZoom() {
        TnUI::shared().setTheme(TnTheme::all().first().id);
        TnUI::shared().applyPalette();
        TnUI::shared().setZoom(2.0);
        open({});
        QCOMPARE(tv->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(tv->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(tv->currentCharFormat().foreground().color(), QColor(Qt::black));
        QCOMPARE(tv->document()->defaultFont().pointSizeF(), 12.0);
        QCOMPARE(tv->document()->documentMargin(), qreal(RichTextView::insetY));
        QCOMPARE(tv->viewportMargins().left(), RichTextView::insetX - RichTextView::insetY);
        TnUI::shared().setZoom(1.0);
        QCOMPARE(tv->document()->defaultFont().pointSizeF(), 12.0);
    }

    // Pictures go in as PNG data addresses that survive the file; broken and huge ones are refused.
    void picturesPastedAndRefused() {
        open({"x"});
        alerts.clear();
        alertTexts.clear();
        QMimeData good;
        good.setData("image/png", OutFixture::png(900, 300));
        QVERIFY(tv->canInsertFromMimeData(&good));
        tv->insertFromMimeData(&good);
        QCOMPARE(pictures(*tv->document()), 1);
        QMimeData broken;
        broken.setData("image/png", QByteArrayLiteral("\x89PNG\r\n\x1a\n garbage"));
        tv->insertFromMimeData(&broken);
        QMimeData huge;  // a header claiming 40000 x 40000 pixels
        huge.setData("image/x-portable-graymap", QByteArray("P5\n40000 40000\n255\n") + QByteArray(64, '\0'));
        tv->insertFromMimeData(&huge);
        QCOMPARE(pictures(*tv->document()), 1);
        QCOMPARE(alerts, QStringList({"Couldn't add the picture", "Couldn't add the picture"}));
        // Each says why, in the words photos and logos use (Qt takes no header of that size).
        QCOMPARE(alertTexts, QStringList(2, "The picture could not be read: damaged or incomplete."));
        // Through the file: the picture is still there, shown at the page's width.
        const QString path = tv->path();
        tv->writer()->flush();
        tv.reset();
        tv = std::make_unique<RichTextView>(path, &rc);
        QCOMPARE(pictures(*tv->document()), 1);
        QVERIFY(tv->toHtml().contains("data:image/png;base64,"));
        QVERIFY(tv->toHtml().contains(QString("width=\"%1\"").arg(RichTextView::pictureShownWidth)));
    }

    // A picture from a camera or a scanner (12000 x 9000), pasted with Ctrl+V, goes in read smaller,
    // as the same file is a photo and a logo: no wider than four pixels to each one shown, all its
    // rows counted. It was refused as too large.
    void largePicturePastedReadSmaller() {
        open({"x"});
        alerts.clear();
        QTemporaryDir dir;
        const QString path = dir.filePath("survey.png");
        QVERIFY(writePng(path, 12000, 9000, stripedAbove(9000, Qt::white, QColor(0, 0, 255))));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        auto* copied = new QMimeData;
        copied->setData("image/png", f.readAll());
        QGuiApplication::clipboard()->setMimeData(copied);
        tv->show();
        tv->setFocus();
        QTest::keyClick(tv.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(alerts, QStringList());
        const QList<QImage> kept = keptPictures(*tv->document());
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].size(), QSize(RichTextView::pictureKeptWidth, 1560));
        const QColor grey = kept[0].pixelColor(1000, 100);
        QVERIFY2(qAbs(grey.red() - 128) <= 4 && qAbs(grey.blue() - 128) <= 4, qPrintable(grey.name()));
        QCOMPARE(kept[0].pixelColor(1000, 1500), QColor(0, 0, 255));
        QVERIFY(tv->toHtml().contains(QString("width=\"%1\"").arg(RichTextView::pictureShownWidth)));
        QGuiApplication::clipboard()->clear();
    }

    // Picture files dropped on the text are read as photos are, a phone's HEIC beside a PNG.
    void pictureFilesDropped() {
        open({"x"});
        alerts.clear();
        QTemporaryDir dir;
        const QString heic = dir.filePath("IMG_0001.heic"), png = dir.filePath("plan.png");
        QVERIFY(writeHeic(heic, 320, 240));
        QFile f(png);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(OutFixture::png(200, 100));
        f.close();
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(heic), QUrl::fromLocalFile(png)});
        QVERIFY(tv->canInsertFromMimeData(&files));
        tv->insertFromMimeData(&files);
        QCOMPARE(pictures(*tv->document()), 2);
        QVERIFY(alerts.isEmpty());
    }

    // A missing body is an empty white page; the file appears with the first change.
    void missingBodyThenFirstKeystroke() {
        const Rec doc = DB::shared().add("document", {}, {}, {{"title", "Fresh"}});
        tv = std::make_unique<RichTextView>(DocStore::bodyURL(doc), &rc);
        QVERIFY(tv->document()->isEmpty());
        QVERIFY(!tv->isReadOnly());
        QVERIFY(!QFileInfo::exists(DocStore::bodyURL(doc)));
        tv->setFocus();
        QTest::keyClicks(tv.get(), "Hi");
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(DocStore::bodyURL(doc)); }, 2000));
        QCOMPARE(DocStore::read(DocStore::bodyURL(doc)).text->toPlainText(), QString("Hi"));
    }

    void cleanupTestCase() { tv.reset(); }
};

QTEST_MAIN(TestRichText)

#include "tst_richtext.moc"
