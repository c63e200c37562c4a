// The document panel under a document record: toolbar and template menu, the confirmation, the
// page that survives store refreshes, attachments, export and print reading the body file.
#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "output/docbody.h"
#include "output/doctemplates.h"
#include "output/printbutton.h"
#include "records/badges.h"
#include "records/binding.h"
#include "records/documentpanel.h"
#include "records/editor.h"
#include "records/fieldeditor.h"
#include "records_fixture.h"
#include "store/db.h"
#include "store/modules.h"
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using Panels::DocumentPanel;

namespace {
QStringList alerts;
void recordAlert(const QString& title, const QString&) { alerts << title; }

void settle() {
    RecFixture::settle();
    RecWatch::shared().flush();
    RecFixture::settle();
}

QString run(const QString& program, const QStringList& args, int* rc = nullptr) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    if (rc) *rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString body(const Rec& doc) { return DocStore::read(DocStore::bodyURL(doc)).text->toPlainText(); }

// Whether the character at `pos` is underlined (a cursor reports the character before it).
bool underlinedAt(const QTextEdit* tv, int pos) {
    QTextCursor c(tv->document());
    c.setPosition(pos + 1);
    return c.charFormat().fontUnderline();
}
}  // namespace

class TestDocumentPanel : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    DocumentPanel* panel = nullptr;

    DocumentPanel* show(const Rec& doc) {
        window = std::make_unique<QWidget>();
        auto* l = new QVBoxLayout(window.get());
        panel = new DocumentPanel(doc.id, window.get());
        l->addWidget(panel);
        window->resize(900, 700);
        window->show();
        settle();
        return panel;
    }
    Rec newDoc(const QString& title, const QString& project = {}) {
        return DB::shared().add("document", project, {}, {{"title", title}});
    }
    Rec fresh(const Rec& r) { return *DB::shared().get(r.id); }

private slots:
    void initTestCase() {
        TnAlert::setPresenter(recordAlert);
        TnUI::shared().applyPalette();
        RecFixture::freshCompany();
    }
    void init() { alerts.clear(); }

    void toolbarAndTemplateMenu() {
        show(newDoc("New document"));
        QStringList names;
        for (QAction* a : panel->templateMenu()->actions()) names << a->text();
        QCOMPARE(names, QStringList({"Blank document", "Business letter", "Scope of work", "Subcontract agreement",
                                     "Notice to proceed", "Change order request", "Request for information",
                                     "Transmittal"}));
        QStringList helps;
        for (QToolButton* b : panel->tools()) helps << b->toolTip();
        QCOMPARE(helps, QStringList({"Bold", "Italic", "Underline", "Heading 1", "Heading 2", "Normal text",
                                     "Bullet list", "Align left", "Center", "Align right", "Red text",
                                     QString::fromUtf8("Fonts\u2026")}));
        QCOMPARE(panel->controller()->view(), panel->view());
        // The page grows with the zoom; nothing else about it does.
        TnUI::shared().setZoom(2.0);
        settle();
        QVERIFY(panel->view()->parentWidget()->minimumHeight() >= 840);
        QCOMPARE(panel->view()->document()->defaultFont().pointSizeF(), 12.0);
        TnUI::shared().setZoom(1.0);
    }

    // The record's own save after a template or an attachment, and any other store change, leave the
    // page alone: same widget, text, cursor, focus and undo.
    void typingSurvivesStoreRefresh() {
        const Rec doc = newDoc("Site memo");
        show(doc);
        RichTextView* tv = panel->view();
        window->activateWindow();
        tv->setFocus();
        QTest::keyClicks(tv, "Hello world");
        QTextCursor c = tv->textCursor();
        c.setPosition(5);
        tv->setTextCursor(c);
        Rec r = fresh(doc);
        r.f["category"] = "Notice";
        DB::shared().save(r);
        DB::shared().add("document", {}, {}, {{"title", "Another"}});
        settle();
        QCOMPARE(panel->view(), tv);
        QCOMPARE(tv->toPlainText(), QString("Hello world"));
        QCOMPARE(tv->textCursor().position(), 5);
        QVERIFY(tv->hasFocus());
        QVERIFY(tv->document()->isUndoAvailable());
        // The coalesced write lands before anything reads the file.
        QCOMPARE(body(doc), QString("Hello world"));
    }

    // The tools never take the keyboard from the text, even inside a scroll area (as in the record
    // editor) that would take a click's focus; and B, I, U and the alignments show what the text at
    // the cursor has.
    void toolsKeepTheTextsKeyboardAndShowItsFormat() {
        const Rec doc = newDoc("Toolbar memo");
        window = std::make_unique<QWidget>();
        auto* l = new QVBoxLayout(window.get());
        auto* scroll = new QScrollArea(window.get());
        scroll->setWidgetResizable(true);
        panel = new DocumentPanel(doc.id, nullptr);
        scroll->setWidget(panel);
        l->addWidget(scroll);
        window->resize(900, 800);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        settle();
        RichTextView* tv = panel->view();
        tv->setFocus();
        QTest::keyClicks(tv, "plain ");
        const auto click = [this](int tool) {
            QToolButton* b = panel->tools()[tool];
            QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        };
        // Bold at the end of the text, then typing: the words go into the text and the file.
        click(0);
        QVERIFY(tv->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), "BBB");
        QCOMPARE(tv->toPlainText(), QString("plain BBB"));
        settle();
        QCOMPARE(body(doc), QString("plain BBB"));
        // Return after a tool is a new line, not the tool pressed again.
        click(6);  // Bullet list
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(tv->toPlainText().count(QChar(0x2022)), 1);
        QCOMPARE(tv->document()->blockCount(), 2);

        // Checked while the cursor stands in bold text, and not in plain text.
        QTextCursor c = tv->textCursor();
        c.setPosition(2);
        c.setPosition(7, QTextCursor::KeepAnchor);  // "plain" after the bullet
        tv->setTextCursor(c);
        click(0);
        c.setPosition(4);
        tv->setTextCursor(c);
        QVERIFY(panel->tools()[0]->isChecked());
        QVERIFY(!panel->tools()[1]->isChecked());
        c.movePosition(QTextCursor::End);
        tv->setTextCursor(c);
        QVERIFY(!panel->tools()[0]->isChecked());
        // Bold with nothing selected changes nothing, and the button says so.
        click(0);
        QVERIFY(!panel->tools()[0]->isChecked());
        // One alignment is checked: the paragraph's.
        QVERIFY(panel->tools()[7]->isChecked());
        click(8);  // Center
        QVERIFY(panel->tools()[8]->isChecked());
        QVERIFY(!panel->tools()[7]->isChecked());
        QVERIFY(tv->hasFocus());
    }

    // The keyboard walks the record editor as it reads and never gets stuck. Tab from the notes
    // reaches the Template menu, each tool (Space presses it), then the text, which types Tab;
    // Ctrl+Tab and Ctrl+Shift+Tab leave the text and the notes alike; Shift+Tab goes back through
    // the tools and out past the Template menu. A screen reader meets each tool by its name, as a
    // control that takes the keyboard.
    void keyboardWalksTheEditor() {
        const Rec doc = newDoc("Walk memo");
        auto* ed = new RecordEditor(*Modules::get("documents"), doc.id);
        window.reset(ed);
        window->resize(1000, 1200);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        settle();
        panel = ed->findChild<DocumentPanel*>();
        QVERIFY(panel);
        RichTextView* tv = panel->view();
        QWidget* notes = ed->editor("notes")->input();
        QList<QWidget*> toolbar{panel->templateButton()};
        for (QToolButton* b : panel->tools()) {
            toolbar << b;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
            QVERIFY(a && a->state().focusable);
            QCOMPARE(a->text(QAccessible::Name), b->toolTip());
        }
        const auto focus = [] { return QApplication::focusWidget(); };
        const auto press = [](Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(QApplication::focusWidget(), k, m); };
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

        notes->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget* beforeNotes = focus();
        QVERIFY(beforeNotes != notes && !panel->isAncestorOf(beforeNotes));
        notes->setFocus(Qt::TabFocusReason);
        for (QWidget* w : toolbar) {
            press(Qt::Key_Tab);
            QCOMPARE(focus(), w);
            if (w == panel->tools()[2]) press(Qt::Key_Space);  // Underline, for what is typed next
        }
        QVERIFY(panel->tools()[2]->isChecked());
        press(Qt::Key_Tab);
        QCOMPARE(focus(), tv);
        press(Qt::Key_Tab);  // typed
        QTest::keyClicks(tv, "x");
        QCOMPARE(tv->toPlainText(), QString("\tx"));
        QVERIFY(underlinedAt(tv, 1));
        press(Qt::Key_Tab, ctrl);
        QCOMPARE(focus(), panel->pdfButton());
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focus(), tv);
        press(Qt::Key_Backtab, ctrlShift);
        QCOMPARE(focus(), toolbar.last());
        for (qsizetype i = toolbar.size() - 2; i >= 0; --i) {
            press(Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(focus(), toolbar[i]);
        }
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focus(), notes);
        // The notes, which leave by Tab, leave by Ctrl+Tab and Ctrl+Shift+Tab too.
        press(Qt::Key_Tab, ctrl);
        QCOMPARE(focus(), panel->templateButton());
        notes->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Backtab, ctrlShift);
        QCOMPARE(focus(), beforeNotes);
        QCOMPARE(tv->toPlainText(), QString("\tx"));
        QCOMPARE(ed->editor("notes")->input()->property("plainText").toString(), QString());
    }

    void templateAskedFirstCancelEscapeAndUse() {
        const Rec doc = newDoc("New document");
        show(doc);
        QTest::keyClicks(panel->view(), "my words");
        for (int way = 0; way < 2; ++way) {
            if (way == 0) {
                TnSystem::ScopedAnswers answers;
                answers->confirm = [](const TnSystem::Confirmation&) { return false; };
                panel->chooseTemplate("ntp");
                QCOMPARE(answers->confirmations.size(), 1);
                QCOMPARE(answers->confirmations[0].title, QString("Replace this document's text with the template?"));
                QCOMPARE(answers->confirmations[0].accept, QString("Use Template"));
                QCOMPARE(answers->confirmations[0].cancel, QString("Cancel"));
            } else {
                // The real question, closed with Escape.
                QTimer::singleShot(50, [] {
                    if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box, Qt::Key_Escape);
                });
                panel->chooseTemplate("ntp");
            }
            QCOMPARE(panel->version(), 0);
            QCOMPARE(panel->view()->toPlainText(), QString("my words"));
            QCOMPARE(fresh(doc).s("title"), QString("New document"));
            QCOMPARE(fresh(doc).s("template"), QString());
        }
        RichTextView* before = panel->view();
        TnSystem::ScopedAnswers answers;
        answers->confirm = [](const TnSystem::Confirmation&) { return true; };
        panel->chooseTemplate("ntp");
        settle();
        QCOMPARE(panel->version(), 1);
        QVERIFY(panel->view() != before);
        QVERIFY(panel->view()->toPlainText().contains("Notice to Proceed"));
        QCOMPARE(fresh(doc).s("title"), QString("Notice to proceed"));
        QCOMPARE(fresh(doc).s("template"), QString("ntp"));
        QVERIFY(body(doc).contains("Notice to Proceed"));
        QVERIFY(!body(doc).contains("my words"));
        // Blank empties it.
        panel->chooseTemplate("blank");
        settle();
        QCOMPARE(body(doc).trimmed(), QString());
        QCOMPARE(fresh(doc).s("title"), QString("Notice to proceed"));
    }

    void attachAndOpenLabels() {
        const QList<QPair<QString, QString>> labels = {
            {"1A2B3C4D-site-plan.pdf", "Open site-plan.pdf"}, {"plain.pdf", "Open plain.pdf"},
            {"-lead.pdf", "Open lead.pdf"},                    {"trail-", "Open trail"},
            {"-", "Open file"},
        };
        for (const auto& [stored, want] : labels) QCOMPARE(DocumentPanel::openLabel(stored), want);

        const Rec doc = newDoc("With file");
        show(doc);
        QCOMPARE(panel->attachButton()->text(), QString::fromUtf8("Attach File\u2026"));
        QVERIFY(!panel->openButton()->isVisibleTo(panel));
        QTemporaryDir dir;
        const QString outside = dir.filePath("my-plan & notes.pdf");
        QFile f(outside);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
        f.close();
        TnSystem::ScopedAnswers answers;
        // A file that cannot be copied leaves the record as it was, and says so.
        answers->openFile = [&](const QString&, const QString&) { return dir.filePath("gone.pdf"); };
        panel->attach();
        QCOMPARE(fresh(doc).s("file"), QString());
        QCOMPARE(alerts, QStringList{"Couldn't attach the file"});
        answers->openFile = [&](const QString&, const QString&) { return outside; };
        RichTextView* tv = panel->view();
        panel->attach();
        settle();
        QCOMPARE(panel->view(), tv);
        QCOMPARE(panel->attachButton()->text(), QString::fromUtf8("Replace File\u2026"));
        QVERIFY(panel->openButton()->isVisibleTo(panel));
        QCOMPARE(panel->openButton()->text(), QString("Open my-plan & notes.pdf"));
        QTest::mouseClick(panel->openButton(), Qt::LeftButton);
        QCOMPARE(answers->opened.size(), 1);
        QCOMPARE(answers->opened[0].toLocalFile(), DB::shared().fileURL(fresh(doc).s("file"), doc.company));
    }

    // A template applied to a project's document, exported as PDF from the file; a "/" in the title
    // becomes "-" in the proposed name.
    void exportPdfReadsTheBody() {
        const Rec p = RecFixture::project("Monument Ridge & Co", {{"address", "100 Ridge Dr"}});
        const Rec doc = newDoc("Notice A/B", p.id);
        show(doc);
        TnSystem::ScopedAnswers answers;
        answers->confirm = [](const TnSystem::Confirmation&) { return true; };
        panel->chooseTemplate("ntp");
        settle();
        QTest::keyClicks(panel->view(), "Typed last ");
        QTemporaryDir dir;
        const QString pdf = dir.filePath("out.pdf");
        answers->saveFile = [&](const QString&, const QString&, const QString&) { return pdf; };
        QTest::mouseClick(panel->pdfButton(), Qt::LeftButton);
        QCOMPARE(answers->savePanels.value(0), QString("Notice A-B.pdf"));
        int rc = -1;
        run("qpdf", {"--check", pdf}, &rc);
        QCOMPARE(rc, 0);
        const QString text = run("pdftotext", {pdf, "-"});
        QVERIFY2(text.contains("Notice to Proceed"), qPrintable(text));
        QVERIFY(text.contains("Monument Ridge & Co"));
        QVERIFY(text.contains("Typed last"));
        // Export Word too, proposing the same name.
        const QString docx = dir.filePath("out.docx");
        answers->saveFile = [&](const QString&, const QString&, const QString&) { return docx; };
        QTest::mouseClick(panel->wordButton(), Qt::LeftButton);
        QCOMPARE(answers->savePanels.value(1), QString("Notice A-B.docx"));
        const QString xml = run("unzip", {"-p", docx, "word/document.xml"});
        QVERIFY(xml.contains("Monument Ridge &amp; Co"));
        QVERIFY(xml.contains("Typed last"));
        QCOMPARE(answers->opened.size(), 1);  // the PDF only
        // Print takes the same body, with the last keystrokes in it.
        QTest::keyClicks(panel->view(), "and more");
        const auto src = panel->printSource();
        QVERIFY(src && src->document);
        QVERIFY(src->document->toPlainText().contains("Typed last and more"));
    }

    // A body that is there but cannot be read opens read-only, says so, and is never written over.
    void unreadableBodyIsReadOnly() {
        const Rec doc = newDoc("Locked");
        QDir().mkpath(DocStore::bodyURL(doc));
        show(doc);
        QVERIFY(panel->view()->isReadOnly());
        QVERIFY(panel->view()->loadFailed());
        QVERIFY(panel->unreadableNotice()->isVisibleTo(panel));
        QTest::keyClicks(panel->view(), "typed");
        QCOMPARE(panel->view()->toPlainText(), QString());
        TnSystem::ScopedAnswers answers;
        panel->exportPDF();
        QCOMPARE(alerts, QStringList{"Couldn't read the document"});
        QVERIFY(answers->savePanels.isEmpty());
        QVERIFY(QFileInfo(DocStore::bodyURL(doc)).isDir());
    }

    // A body that cannot be written warns once per failing streak; so does a template on it, and
    // the text in the editor stays.
    void unwritableBodyWarns() {
        const Rec doc = newDoc("Unwritable");
        show(doc);
        QTest::keyClicks(panel->view(), "first");
        panel->view()->writer()->flush();
        QFile::remove(DocStore::bodyURL(doc));
        QDir().mkpath(DocStore::bodyURL(doc) + "/block");
        QTest::keyClicks(panel->view(), " second");
        QVERIFY(QTest::qWaitFor([&] { return !alerts.isEmpty(); }, 2000));
        QTest::keyClicks(panel->view(), " third");
        QTest::qWait(DocBodyWriter::interval + 100);
        QCOMPARE(alerts, QStringList{"Couldn't save the document"});
        TnSystem::ScopedAnswers answers;
        answers->confirm = [](const TnSystem::Confirmation&) { return true; };
        panel->chooseTemplate("letter");
        QCOMPARE(alerts, QStringList({"Couldn't save the document", "Couldn't use the template"}));
        QCOMPARE(panel->version(), 0);
        QCOMPARE(panel->view()->toPlainText(), QString("first second third"));
        QDir(DocStore::bodyURL(doc)).removeRecursively();
        QTest::keyClicks(panel->view(), "!");
        panel->view()->writer()->flush();
        QCOMPARE(body(doc), QString("first second third!"));
    }

    void cleanupTestCase() { window.reset(); }
};

QTEST_MAIN(TestDocumentPanel)
#include "tst_documentpanel.moc"
