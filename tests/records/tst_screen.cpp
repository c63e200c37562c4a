// The list screen and editor panel: the redraw contract (typing survives the refresh its own save
// causes), Ctrl+N, line items, delete, print jobs and in-place list updates.
#include "kit/tnabout.h"
#include "kit/tnaccess.h"
#include "kit/tnsystem.h"
#include "shell/emptystate.h"
#include "shell/nav.h"
#include "output/doctemplates.h"
#include "output/printcenter.h"
#include "records/documentpanel.h"
#include "records/editor.h"
#include "records/fieldeditor.h"
#include "records/inputs.h"
#include "records/lines.h"
#include "records/listlogic.h"
#include "records/screen.h"
#include "records_fixture.h"
#include "../kit/drawn_text.h"
#include "store/amountbounds.h"
#include "store/modules.h"
#include "store/money.h"
#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QLabel>
#include <QListView>
#include <QToolButton>
#include <QScrollBar>
#include "kit/tnui.h"
#include <QtTest>

// Shared with the presenter set in documentPrintsItsBody: that lambda captures nothing, so the
// alert titles it receives go into this global, which the test clears before use and compares
// afterwards.
QStringList shownAlerts;

// Collects the region a widget paints.
class PaintedRegion : public QObject {
public:
    // The filter goes on the watched widget at construction. It stays installed for this object's
    // life, so it must be built before the painting that is to be measured.
    explicit PaintedRegion(QWidget* w) { w->installEventFilter(this); }
    QRegion region;
    // Every paint event's region is added to the union in region, so region holds everything
    // painted since construction. Returning false lets the widget still paint normally.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

// Each test builds its data in a fresh company through RecFixture, opens one module's RecordScreen
// in a new top-level window with open(), drives it with QTest input, and calls
// RecFixture::settle() before each check so queued refreshes have run.
class ScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    // Owned by window through the layout, so it dies when window is reset; it is only valid
    // between open() and the next reset or cleanup.
    RecordScreen* screen = nullptr;

    // Replaces any earlier window, so calling open() again destroys the previous screen. The
    // window must be active before keys are sent, which is why this waits for activation and then
    // settles.
    void open(const char* module) {
        window = std::make_unique<QWidget>();
        window->resize(1500, 900);
        auto* lay = new QVBoxLayout(window.get());
        screen = new RecordScreen(*Modules::get(module), window.get());
        lay->addWidget(screen);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        RecFixture::settle();
    }
    template <class T>
    T* input(const QString& key) {
        // Returns null when no record is open in the editor, when the editor has no field under
        // key, or when that field's input widget is not a T.
        FieldEditor* fe = screen->editor() ? screen->editor()->editor(key) : nullptr;
        return fe ? qobject_cast<T*>(fe->input()) : nullptr;
    }

private slots:
    // Runs after every test function: dropping the window destroys the screen and its editor, and
    // settling flushes what that teardown queued, so no widget outlives its test.
    void cleanup() {
        window.reset();
        RecFixture::settle();
    }

    void typingSurvivesTheRefresh() {
        RecFixture::freshCompany();
        const Rec c = DB::shared().add("contact", {}, {}, {{"name", "Dana"}});
        Nav::shared().setSelected("contacts", c.id);
        open("contacts");
        RecordEditor* ed = screen->editor();
        QVERIFY(ed);
        // Held across the save that typing causes, so the pointer comparisons below prove the very
        // same widget survived rather than a rebuilt one.
        auto* name = input<ThemedTextField>("name");
        QVERIFY(name);
        name->setFocus();
        // Cursor at 2 in "Dana", so typing "XY" gives "DaXYna" and leaves the cursor at 2 + 2 = 4,
        // which the checks below expect.
        name->setCursorPosition(2);
        QTest::keyClicks(name, "XY");
        RecFixture::settle();
        QCOMPARE(DB::shared().get(c.id)->s("name"), QString("DaXYna"));
        // The save from typing must not rebuild the editor or its field: same editor, same input,
        // focus and cursor kept.
        QCOMPARE(screen->editor(), ed);
        QCOMPARE(input<ThemedTextField>("name"), name);
        QVERIFY(name->hasFocus());
        QCOMPARE(name->cursorPosition(), 4);
        QCOMPARE(name->text(), QString("DaXYna"));
        QCOMPARE(ed->title(), QString("DaXYna"));
        // Another editor's field follows a change made elsewhere.
        auto* phone = input<ThemedTextField>("phone");
        // An immediately invoked lambda copies the stored record, sets a phone number and saves
        // it, as a change made outside this editor would be.
        DB::shared().save([&] {
            Rec r = *DB::shared().get(c.id);
            r.f["phone"] = "555-0100";
            return r;
        }());
        RecFixture::settle();
        // The field not being typed in takes the new stored value, while the focused name field
        // keeps the focus.
        QCOMPARE(phone->text(), QString("555-0100"));
        QVERIFY(name->hasFocus());
    }

    void moneyErrorSurvivesTheRefresh() {
        RecFixture::freshCompany();
        const Rec p = RecFixture::project("Alpha");
        Nav::shared().setSelected("projects", p.id);
        open("projects");
        auto* contract = input<NumberField>("contract");
        QVERIFY(contract);
        contract->box()->setFocus();
        // "12" is typed and settled first, then "x" makes the entry invalid; the box must keep
        // "12x", the cursor at 3 and the error through the refresh.
        QTest::keyClicks(contract->box(), "12");
        RecFixture::settle();
        QTest::keyClicks(contract->box(), "x");
        RecFixture::settle();
        QCOMPARE(input<NumberField>("contract"), contract);
        QVERIFY(contract->box()->hasFocus());
        QCOMPARE(contract->text(), QString("12x"));
        QVERIFY(contract->error());
        QCOMPARE(contract->box()->cursorPosition(), 3);
        // The stored contract stays empty while the box shows the invalid entry.
        QCOMPARE(DB::shared().get(p.id)->s("contract"), QString(""));
    }

    void ctrlNTwiceMakesTwoAndSelectsTheSecond() {
        RecFixture::freshCompany();
        open("contacts");
        // Sent to the window, not to a field, so the shortcut works from wherever the focus is.
        QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_N));
        RecFixture::settle();
        QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_N));
        RecFixture::settle();
        const QList<Rec> all = DB::shared().list("contact");
        QCOMPARE(all.size(), 2);
        // The second new contact is the one selected, opened in the editor, and both show as rows.
        QCOMPARE(Nav::shared().selectedIn("contacts"), all.last().id);
        QVERIFY(screen->editor());
        QCOMPARE(screen->editor()->id(), all.last().id);
        QCOMPARE(screen->model()->rowCount(), 2);
        QCOMPARE(all.last().s("name"), QString("New contact"));
    }

    void lineItemsAddSortAmountDelete() {
        RecFixture::freshCompany();
        DB& db = DB::shared();
        const Rec p = RecFixture::project("Alpha");
        const Rec est = db.add("estimate", p.id, {}, {{"number", "1"}, {"title", "Roof"}});
        Nav::shared().setSelected("estimates", est.id);
        open("estimates");
        LinesEditor* lines = screen->editor()->lines();
        QVERIFY(lines);
        QCOMPARE(screen->editor()->title(), QString("#1 Roof"));
        // Three lines are added in a row; the third gets sort "3" (its position), and every new
        // line starts with quantity "1".
        for (int i = 0; i < 3; ++i) lines->add();
        RecFixture::settle();
        QList<Rec> ls = db.list("est_line", std::nullopt, est.id);
        QCOMPARE(ls.size(), 3);
        QCOMPARE(ls[2].s("sort"), QString("3"));
        QCOMPARE(ls[2].s("qty"), QString("1"));
        QCOMPARE(lines->shownIds().size(), 3);

        // Amounts, halves away from zero.
        recBinding(ls[0].id, "qty").write("2.5");
        recBinding(ls[0].id, "unitCost").write("1999");
        recBinding(ls[1].id, "qty").write("-1.5");
        recBinding(ls[1].id, "unitCost").write("333");
        recBinding(ls[2].id, "qty").write("");
        RecFixture::settle();
        QCOMPARE(lines->row(ls[0].id)->amountLabel()->text(), QString("$49.98"));
        QCOMPARE(lines->row(ls[1].id)->amountLabel()->text(), QString("-$5.00"));
        QCOMPARE(lines->row(ls[2].id)->amountLabel()->text(), QString("$0.00"));

        // Typing into a line cell survives the refresh.
        auto* desc = qobject_cast<ThemedTextField*>(lines->row(ls[1].id)->editor("description")->input());
        desc->setFocus();
        QTest::keyClicks(desc, "Flashing");
        RecFixture::settle();
        QCOMPARE(qobject_cast<ThemedTextField*>(lines->row(ls[1].id)->editor("description")->input()), desc);
        QVERIFY(desc->hasFocus());
        // Eight characters of "Flashing" typed from position 0 leave the cursor at 8.
        QCOMPARE(desc->cursorPosition(), 8);
        QCOMPARE(db.get(ls[1].id)->s("description"), QString("Flashing"));

        // Delete the middle line at once; a new line gets count + 1 and sorts after the old third.
        QTest::mouseClick(static_cast<QToolButton*>(lines->row(ls[1].id)->deleteButton()), Qt::LeftButton);
        RecFixture::settle();
        QVERIFY(!db.get(ls[1].id));
        QCOMPARE(lines->shownIds(), (QStringList{ls[0].id, ls[2].id}));
        // With two lines left, the new line's sort is 2 + 1 = 3, equal to the old third's; it is
        // still shown last, after that line.
        lines->add();
        RecFixture::settle();
        ls = db.list("est_line", std::nullopt, est.id);
        QCOMPARE(ls.last().s("sort"), QString("3"));
        QCOMPARE(lines->shownIds().last(), ls.last().id);
    }

    // "Add Line" and "Add Bid" pressed from the keyboard: the new row's first field takes the
    // focus and is scrolled into view below lines that fill the editor, so typing goes on there.
    void addedLineTakesTheKeyboard_data() {
        // One row per module with line items: the module id and the caption of the button that
        // adds a line there.
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("button");
        QTest::newRow("estimate line") << "estimates" << "Add Line";
        QTest::newRow("bid") << "bids" << "Add Bid";
    }
    // For each data row, the module's line kind gets 40 lines so the editor scrolls, then the add
    // button is pressed with Space.
    void addedLineTakesTheKeyboard() {
        QFETCH(QString, module);
        QFETCH(QString, button);
        RecFixture::freshCompany();
        DB& db = DB::shared();
        const ModuleDef& m = *Modules::get(module);
        const Rec p = RecFixture::project("Alpha");
        const Rec owner = db.add(m.kind, p.id, {}, {{"title", "Roof"}});
        // Forty lines with sorts 1 to 40 overflow the editor, so the last one starts out of view.
        for (int i = 0; i < 40; ++i) db.add(m.lineKind, p.id, owner.id, {{"sort", QString::number(i + 1)}});
        Nav::shared().setSelected(module, owner.id);
        open(qPrintable(module));
        QPushButton* add = nullptr;
        // The last button whose text equals the row's caption wins; the test fails below if none
        // matches.
        for (auto* b : screen->findChildren<QPushButton*>())
            if (b->text() == button) add = b;
        QVERIFY(add);
        const QString lastOld = db.list(m.lineKind, std::nullopt, owner.id).last().id;
        // Precondition: the last existing line is not wholly visible, so seeing the new one
        // afterwards proves it was scrolled into view.
        QVERIFY(!RecFixture::shownWhole(screen->editor()->lines()->row(lastOld)));
        // TabFocusReason with a Space key press stands for reaching and pressing the button from
        // the keyboard, not with the mouse.
        add->setFocus(Qt::TabFocusReason);
        QTest::keyClick(add, Qt::Key_Space);
        RecFixture::settle();
        const QList<Rec> lines = db.list(m.lineKind, std::nullopt, owner.id);
        QCOMPARE(lines.size(), 41);
        LineRow* row = screen->editor()->lines()->row(lines.last().id);
        QVERIFY(row);
        QWidget* first = row->editor(m.lineFields.first().key);
        QWidget* focus = QApplication::focusWidget();
        // The focus may sit on a widget inside the first field's editor, such as its line box, so
        // a descendant also counts.
        QVERIFY(focus && (focus == first || first->isAncestorOf(focus)));
        QVERIFY(RecFixture::shownWhole(focus));
    }

    void purchaseOrderLineTakesTheCostCode() {
        RecFixture::freshCompany();
        DB& db = DB::shared();
        const Rec p = RecFixture::project("Alpha");
        const Rec code = db.add("cost_code", {}, {}, {{"code", "09"}, {"name", "Finishes"}});
        const Rec po = db.add("po", p.id, {}, {{"costCode", code.id}});
        // A LinesEditor on its own, with no screen or settle: add() must have written the line by
        // the time list() reads it.
        LinesEditor lines(po.id, "po_line", Modules::get("pos")->lineFields);
        lines.add();
        const QList<Rec> ls = db.list("po_line", std::nullopt, po.id);
        QCOMPARE(ls.size(), 1);
        // The new purchase order line copies the order's cost code and its project.
        QCOMPARE(ls.first().s("costCode"), code.id);
        QCOMPARE(ls.first().project, p.id);
    }

    // A column heading longer than its column wraps: every word of "AMOUNT (NEGATIVE = CREDIT)"
    // shows, none cut.
    void lineHeadersShowTheirWholeLabel() {
        RecFixture::freshCompany();
        const Rec p = RecFixture::project("Alpha");
        // Runs for every module that has line fields. Each gets an owner record and a 640-wide
        // host, narrow enough that long headings must wrap.
        for (const ModuleDef& m : Modules::all()) {
            if (m.lineFields.isEmpty()) continue;
            const Rec owner = DB::shared().add(m.kind, p.id, {}, {});
            QWidget host;
            auto* lay = new QVBoxLayout(&host);
            lay->addWidget(new LinesEditor(owner.id, m.lineKind, m.lineFields));
            host.resize(640, 300);
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            int heads = 0;
            // Headings are found by the object name "colhead". The tooltip must equal the full
            // text, and the height the label needs at its width must fit the height it has.
            for (QLabel* l : host.findChildren<QLabel*>(QStringLiteral("colhead"))) {
                ++heads;
                const QString what = m.id + ": " + l->text();
                QCOMPARE(l->text(), l->toolTip());
                QVERIFY2(l->heightForWidth(l->width()) <= l->height(), qPrintable(what));
            }
            // One heading per line field; a missing or extra heading fails the count.
            QCOMPARE(heads, m.lineFields.size());
        }
    }

    // An invoice line's figures show whole at 100 % and 200 %, whatever they are: a quantity and a
    // unit price without the keyboard, and the amount, in smaller type and then in a wider column;
    // every row's cell and its head are as wide as the column, at least its usual width.
    void lineFiguresShowWhole() {
        RecFixture::freshCompany();
        DB& db = DB::shared();
        const Rec p = RecFixture::project("Alpha");
        const Rec inv = db.add("invoice", p.id, {}, {{"number", "1"}});
        QStringList ids;
        // One line per amount from figureAmounts(), each with quantity 1. One more line pairs a
        // long negative fractional quantity with price 100.
        for (qint64 v : figureAmounts())
            ids << db.add("inv_line", p.id, inv.id, {{"qty", "1"}, {"unitPrice", QString::number(v)}}).id;
        ids << db.add("inv_line", p.id, inv.id, {{"qty", "-1234567.125"}, {"unitPrice", "100"}}).id;
        Nav::shared().setSelected("invoices", inv.id);
        // The same checks run at zoom 1 and 2; the window is resized by the zoom so the layout has
        // proportionally the same room.
        for (double z : {1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            open("invoices");
            window->resize(int(1500 * z), int(900 * z));
            RecFixture::settle();
            LinesEditor* lines = screen->editor()->lines();
            const QList<QLabel*> heads = lines->findChildren<QLabel*>(QStringLiteral("colhead"));
            auto* amountHead = lines->findChild<QLabel*>(QStringLiteral("colhead-amount"));
            QCOMPARE(heads.size(), 3);
            for (const QString& id : ids) {
                LineRow* row = lines->row(id);
                // The quantity and the unit price are compared with heads[1] and heads[2], the
                // headings of their columns.
                for (const auto& [key, column] : {std::pair{"qty", 1}, std::pair{"unitPrice", 2}}) {
                    FieldEditor* fe = row->editor(key);
                    auto* box = qobject_cast<NumberField*>(fe->input())->box();
                    const QString where = QString("%1 %2 at %3").arg(key, box->text()).arg(z);
                    // A cell is exactly as wide as its heading, and never narrower than the
                    // module's usual width for that column scaled by the zoom.
                    QCOMPARE(fe->width(), heads[column]->width());
                    QVERIFY(fe->width() >= int(std::lround(*LinesEditor::width(Modules::get("invoices")->lineFields[column]) * z)));
                    // The room for text is the box minus its text margins. TextRecorder gives
                    // where the box's text was actually drawn, which must lie inside that room
                    // within half a pixel.
                    const QRectF room(box->rect().marginsRemoved(box->textMargins()));
                    const auto run = TextRecorder::find(TextRecorder::of(box), box->text());
                    QVERIFY2(run && run->left >= room.left() - 0.5 && run->right <= room.right() + 0.5, qPrintable(where));
                }
                QLabel* amount = row->amountLabel();
                QCOMPARE(amount->width(), amountHead->width());
                QVERIFY(amount->width() >= int(std::lround(LinesEditor::amountWidth * z)));
                const auto run = TextRecorder::find(TextRecorder::of(amount), amount->text());
                // The amount label's drawn text must start at or after its left edge and end at or
                // before its width, within half a pixel.
                QVERIFY2(run && run->left >= -0.5 && run->right <= amount->width() + 0.5,
                         qPrintable(QString("%1 at %2").arg(amount->text()).arg(z)));
            }
            // Dropped before the next zoom so open() builds the screen at the new zoom.
            window.reset();
        }
        // The zoom is a shared setting, so it is put back to 1 for the tests that follow.
        TnUI::shared().setZoom(1.0);
    }

    void deleteAsksThenRemoves() {
        RecFixture::freshCompany();
        DB& db = DB::shared();
        const Rec p = RecFixture::project("Alpha");
        const Rec est = db.add("estimate", p.id, {}, {{"title", "Roof"}});
        Nav::shared().setSelected("projects", p.id);
        open("projects");
        // While this object lives, confirmations are recorded instead of shown. With no confirm
        // handler set yet, the first askDelete is refused and the project survives.
        TnSystem::ScopedAnswers answers;
        screen->editor()->askDelete();
        QCOMPARE(answers->confirmations.size(), 1);
        const TnSystem::Confirmation asked = answers->confirmations.first();
        // The project's message names what is deleted with it; the dialog's accept button reads
        // "Delete" and is marked destructive.
        QCOMPARE(asked.title + "|" + asked.message, QString("Delete this project?|Everything in this project (estimates, pay apps, logs, "
                                "photos…) is deleted too."));
        QCOMPARE(asked.accept, QString("Delete"));
        QVERIFY(asked.destructive);
        QVERIFY(db.get(p.id));
        QCOMPARE(Nav::shared().selectedIn("projects"), p.id);
        // Now every confirmation is accepted, so the second askDelete goes through.
        answers->confirm = [](const TnSystem::Confirmation&) { return true; };
        screen->editor()->askDelete();
        RecFixture::settle();
        QVERIFY(!db.get(p.id));
        // The estimate filed under the project is deleted with it, the selection is cleared and
        // the editor closes.
        QVERIFY(!db.get(est.id));
        QCOMPARE(Nav::shared().selectedIn("projects"), QString());
        QVERIFY(!screen->editor());
        // A module without its own wording gets the plain warning.
        QCOMPARE(RecordEditor::deleteMessage(*Modules::get("cos")), QString("This can't be undone."));
    }

    // Deleting the project that is the project filter, from its editor or with its company,
    // clears the filter: New then files nothing under the deleted id.
    void deletingTheFilteredProjectClearsTheFilter() {
        RecFixture::freshCompany();
        DB& db = DB::shared();
        const Rec p = RecFixture::project("Alpha");
        const Rec beta = RecFixture::project("Beta");
        // Alpha is both the project filter and the open record, so deleting it must clear the
        // filter.
        Nav::shared().setProjectID(p.id);
        Nav::shared().setSelected("projects", p.id);
        open("projects");
        {
            TnSystem::ScopedAnswers answers;
            answers->confirm = [](const TnSystem::Confirmation&) { return true; };
            screen->editor()->askDelete();
        }
        RecFixture::settle();
        QCOMPARE(Nav::shared().projectID(), QString());
        window.reset();
        open("rfis");
        // With the filter cleared, the new RFI goes to Beta, the one project left, and not under
        // Alpha's deleted id.
        screen->newRecord();
        const QList<Rec> rfis = db.list("rfi");
        QCOMPARE(rfis.size(), 1);
        QCOMPARE(rfis.first().project, beta.id);

        // The filter's project goes with its company (a cascade).
        const QString other = RecFixture::freshCompany("Other Co");
        const Rec q = RecFixture::project("Gamma");
        Nav::shared().setProjectID(q.id);
        db.remove(other);
        QVERIFY(!db.get(q.id));
        QCOMPARE(Nav::shared().projectID(), QString());
    }

    // Another company: no record of the previous one stays selected or in the editor.
    void companySwitchDropsTheSelection() {
        const QString first = RecFixture::freshCompany("First Co");
        const Rec c = DB::shared().add("contact", {}, {}, {{"name", "Old Contact"}});
        Nav::shared().setSelected("contacts", c.id);
        open("contacts");
        QVERIFY(screen->editor());
        const Rec p = RecFixture::project("First Project");
        Nav::shared().setProjectID(p.id);
        // Switching to a company made on the spot must drop the open contact, its selection and
        // the project filter, all belonging to the first company.
        const Rec second = DB::shared().add("company", {}, {}, {{"name", "Second Co"}});
        DB::shared().setCompanyID(second.id);
        RecFixture::settle();
        QCOMPARE(Nav::shared().selectedIn("contacts"), QString());
        QVERIFY(!screen->editor());
        QCOMPARE(Nav::shared().projectID(), QString());
        // Switched back so the shared store's company is the one this test began with.
        DB::shared().setCompanyID(first);
    }

    // Cells stand under their headers, with the rows' scroll bar shown or not, at 100 % and 200 %.
    void cellsStandUnderTheirHeaders() {
        RecFixture::freshCompany();
        // Forty rows are enough to show the list's vertical scroll bar, which the check on the
        // view requires.
        for (int i = 0; i < 40; ++i)
            DB::shared().add("contact", {}, {}, {{"name", QString("Contact %1").arg(i)}, {"company", "Co"}});
        for (double z : {1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            open("contacts");
            window->resize(int(1500 * z), int(900 * z));
            RecFixture::settle();
            auto* view = screen->findChild<QListView*>();
            QVERIFY(view && view->verticalScrollBar()->isVisible());
            // headerCells and rowCells(0) give one rectangle per column; each pair must agree
            // within 1 pixel in left edge and width.
            const QList<QRectF> head = screen->headerCells(), cells = screen->rowCells(0);
            QCOMPARE(head.size(), cells.size());
            for (int i = 0; i < head.size(); ++i) {
                QVERIFY2(qAbs(head[i].left() - cells[i].left()) < 1.0, qPrintable(QString("column %1 at %2").arg(i).arg(z)));
                QVERIFY(qAbs(head[i].width() - cells[i].width()) < 1.0);
            }
            window.reset();
        }
        TnUI::shared().setZoom(1.0);
    }

    // With no rows the empty state stands where the rows were, and the header still splits the
    // whole well among every column, for a project's modules and with "All projects" alike.
    void emptyListKeepsEveryHeader() {
        RecFixture::freshCompany();
        const Rec p = RecFixture::project("Alpha");
        // The first pass filters to Alpha, the second uses the empty id, which stands for all
        // projects.
        for (const QString& filter : {p.id, QString()}) {
            Nav::shared().setProjectID(filter);
            for (const char* module : {"invoices", "qtylogs"}) {
                open(module);
                QCOMPARE(screen->model()->rowCount(), 0);
                const QList<QRectF> head = screen->headerCells();
                // Even with no rows, there is one header cell per column definition, each at least
                // 44 wide.
                QCOMPARE(head.size(), screen->colDefs().size());
                for (const QRectF& c : head)
                    QVERIFY2(c.width() >= 44, qPrintable(QString("%1: a header cell %2 wide").arg(module).arg(c.width())));
                window.reset();
            }
        }
        // The project filter is shared state, so it is cleared for later tests.
        Nav::shared().setProjectID(QString());
    }

    // A click gives the list the keyboard; Up, Down, Home and End then move the selection and
    // open the record reached, as a click does, and stop at either end.
    void keysMoveThroughTheRows() {
        RecFixture::freshCompany();
        QStringList ids;
        for (const char* n : {"Ann", "Bo", "Cy"}) ids << DB::shared().add("contact", {}, {}, {{"name", n}}).id;
        open("contacts");
        QListView* view = screen->listView();
        // A click on the centre of the first row gives the view the focus and selects the first
        // contact.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(screen->model()->index(0, 0)).center());
        RecFixture::settle();
        QVERIFY(view->hasFocus());
        QCOMPARE(Nav::shared().selectedIn("contacts"), ids[0]);
        // Expected row after each key: Down 0→1→2, Down at the end stays at 2, Up to 1, Home to 0,
        // Up at the top stays at 0, End to 2.
        const QList<QPair<Qt::Key, int>> steps{{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 2},
                                               {Qt::Key_Up, 1},   {Qt::Key_Home, 0}, {Qt::Key_Up, 0},
                                               {Qt::Key_End, 2}};
        for (const auto& [key, row] : steps) {
            QTest::keyClick(view, key);
            RecFixture::settle();
            QCOMPARE(Nav::shared().selectedIn("contacts"), ids[row]);
            QVERIFY(screen->editor());
            QCOMPARE(screen->editor()->id(), ids[row]);
        }
    }

    // A screen reader presses a row (Qt's "Toggle", a press, or the row chosen through the list
    // as a table): the row is opened as a click opens it, the list and the editor on one record.
    // The search box filters by the text a reader sets in it, as by typed text.
    void readerOpensRowsAndSearches() {
        // Installs the application's accessibility support before any interface is queried.
        TnAccess::install();
        RecFixture::freshCompany();
        QStringList ids;
        for (const char* n : {"Ann", "Bo", "Cy"}) ids << DB::shared().add("contact", {}, {}, {{"name", n}}).id;
        open("contacts");
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(screen->listView());
        // Each action is paired with the row it should open: toggle on row 1, press on row 2, and
        // selecting row 0 through the table interface.
        const QList<QPair<int, std::function<void()>>> presses{
            {1, [list] { list->child(1)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction()); }},
            {2, [list] { list->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); }},
            {0, [list] { QVERIFY(list->tableInterface()->selectRow(0)); }},
        };
        for (const auto& [row, press] : presses) {
            press();
            RecFixture::settle();
            QCOMPARE(Nav::shared().selectedIn("contacts"), ids[row]);
            QVERIFY(screen->editor());
            QCOMPARE(screen->editor()->id(), ids[row]);
            // After each action, only the opened row reports itself selected to the reader.
            for (int r = 0; r < 3; ++r) QCOMPARE(list->child(r)->state().selected, r == row);
        }
        QAccessibleInterface* search = QAccessible::queryAccessibleInterface(screen->searchField());
        // Replacing the whole text with "cy" leaves only "Cy", so matching ignores case; setting
        // the value to empty shows all three again.
        search->editableTextInterface()->replaceText(0, search->textInterface()->characterCount(), "cy");
        RecFixture::settle();
        QCOMPARE(screen->model()->ids(), QStringList{ids[2]});
        search->setText(QAccessible::Value, QString());
        RecFixture::settle();
        QCOMPARE(screen->model()->ids(), ids);
    }

    // A long title in the editor's header ends in "…" before the buttons, never cut mid-letter.
    void longEditorTitleIsElided() {
        RecFixture::freshCompany();
        // A name far wider than the header, numbered "001", so the full title is "#001 " plus the
        // name.
        const Rec p = RecFixture::project("Monument Ridge Clubhouse and Community Recreation Center Renovation",
                                          {{"number", "001"}});
        Nav::shared().setSelected("projects", p.id);
        open("projects");
        auto* title = screen->editor()->titleLabel();
        QCOMPARE(title->fullText(), "#001 " + p.s("name"));
        QVERIFY(title->text().endsWith(QStringLiteral("…")));
        // The elided text, "…" included, fits the label's content width, and the tooltip carries
        // the full title.
        QVERIFY(QFontMetrics(title->font()).horizontalAdvance(title->text()) <= title->contentsRect().width());
        QCOMPARE(title->toolTip(), title->fullText());
    }

    // A money error in a line-item cell shows under the box, at least 170 wide, in room its line
    // makes below itself: the box stays where it was, no other line's box is covered, and the
    // message stays after the focus moves on (as an editor's does) until the entry is mended.
    void lineMoneyErrorFloatsUnderItsBox() {
        RecFixture::freshCompany();
        DB& db = DB::shared();
        const Rec p = RecFixture::project("Alpha");
        const Rec est = db.add("estimate", p.id, {}, {{"number", "1"}, {"title", "Roof"}});
        Nav::shared().setSelected("estimates", est.id);
        open("estimates");
        screen->editor()->lines()->add();
        screen->editor()->lines()->add();
        RecFixture::settle();
        // Only visible money boxes are taken, one per line, sorted by their top in window
        // coordinates so money[0] is the upper line's.
        QList<NumberField*> money;  // one a line, top to bottom
        for (NumberField* f : screen->editor()->lines()->findChildren<NumberField*>())
            if (f->isMoney() && f->isVisible()) money.append(f);
        std::sort(money.begin(), money.end(), [this](NumberField* a, NumberField* b) {
            return a->mapTo(window.get(), QPoint(0, 0)).y() < b->mapTo(window.get(), QPoint(0, 0)).y();
        });
        QCOMPARE(money.size(), 2);
        NumberField* nf = money[0];
        QWidget* row = nf->parentWidget();
        while (row && !qobject_cast<LineRow*>(row)) row = row->parentWidget();
        QVERIFY(row);
        // Row height and box position are taken before the error, so growth and movement can be
        // measured.
        const int height = row->height();
        const QPoint boxAt = nf->box()->mapTo(window.get(), QPoint(0, 0));
        nf->box()->setFocus();
        nf->box()->selectAll();
        // "12,5x" replaces the selected text and is not a valid amount, so it raises the error.
        QTest::keyClicks(nf->box(), "12,5x");
        RecFixture::settle();
        QVERIFY(nf->error());
        QCOMPARE(nf->box()->mapTo(window.get(), QPoint(0, 0)), boxAt);
        QLabel* msg = nf->messageLabel();
        QVERIFY(msg->isVisible());
        QVERIFY(msg->width() >= 170);
        QVERIFY(msg->width() > nf->box()->width());
        QVERIFY(msg->mapTo(window.get(), QPoint(0, 0)).y() >= boxAt.y() + nf->box()->height());
        // Fewer than four lines tall, so the message is not squeezed into the cell's width.
        QVERIFY2(msg->height() < 4 * QFontMetrics(msg->font()).lineSpacing(), "the message squeezed into the cell");
        // The row grows by at least the message's height, making room below the box inside its own
        // line so the next line's box stays uncovered.
        QVERIFY(row->height() >= height + msg->height());
        auto windowRect = [this](QWidget* w) { return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size()); };
        QLineEdit* below = money[1]->box();
        QVERIFY(!windowRect(msg).intersects(windowRect(below)));
        QVERIFY(windowRect(row).contains(windowRect(msg)));

        // Moving on to the next line's box: the box shows what was kept, the message stays.
        QTest::mouseClick(below, Qt::LeftButton);
        RecFixture::settle();
        QVERIFY(below->hasFocus());
        QCOMPARE(nf->box()->text(), QString(""));
        QVERIFY(msg->isVisible());
        // The kept message is the one NumberField::message gives for an empty kept value; "<no
        // message>" fails the comparison if the error is gone.
        QCOMPARE(nf->error().value_or("<no message>"), NumberField::message(false, ""));
        QVERIFY(nf->box()->errorFrame());
        nf->box()->setFocus(Qt::MouseFocusReason);
        nf->box()->selectAll();
        // A valid amount clears the error, hides the message and returns the row to its first
        // height.
        QTest::keyClicks(nf->box(), "12.50");  // mended: the message goes, the line its room
        RecFixture::settle();
        QVERIFY(!nf->error());
        QVERIFY(!msg->isVisible());
        QCOMPARE(row->height(), height);
    }

    // A quantity or price that would make a line's amount more than a line can hold is refused in
    // its cell, with the message the money boxes give: the line, its amount and the document's
    // total keep what they had.
    void lineAmountTooLargeIsRefused() {
        RecFixture::freshCompany();
        DB& db = DB::shared();
        const Rec p = RecFixture::project("Alpha");
        const Rec inv = db.add("invoice", p.id, {}, {{"number", "1"}});
        // The unit price is stored in cents: "9999999999" shows as $99,999,999.99 at quantity 1.
        const Rec line = db.add("inv_line", p.id, inv.id, {{"qty", "1"}, {"unitPrice", "9999999999"}, {"sort", "1"}});
        Nav::shared().setSelected("invoices", inv.id);
        open("invoices");
        RecFixture::settle();
        LineRow* row = screen->editor()->lines()->row(line.id);
        QVERIFY(row);
        // The invoice's amount due is captured before any attempt, so each refusal can be shown to
        // leave it alone.
        const QString total = Money::fmt(db.invoiceTotals(*db.get(inv.id)).amountDue, true);
        struct Case {
            const char* key;
            QString typed, kept;
        };
        // Each case types a quantity whose amount at this price is too large, positively or
        // negatively. The message ends with the stored quantity, "Kept 1.".
        const QList<Case> cases = {{"qty", "1000000000000", "Kept 1."},
                                   {"qty", "-1,000,000,000", "Kept 1."}};
        for (const Case& c : cases) {
            auto* nf = qobject_cast<NumberField*>(row->editor(c.key)->input());
            QVERIFY(nf);
            nf->box()->setFocus();
            nf->box()->selectAll();
            QTest::keyClicks(nf->box(), c.typed);
            RecFixture::settle();
            QCOMPARE(nf->error().value_or("<no message>"), Calc::lineTooLarge() + " " + c.kept);
            // After a refusal, the stored quantity, the line's amount and the invoice total are
            // all unchanged.
            QCOMPARE(db.get(line.id)->s("qty"), QString("1"));
            QCOMPARE(row->amountLabel()->text(), QString("$99,999,999.99"));
            QCOMPARE(Money::fmt(db.invoiceTotals(*db.get(inv.id)).amountDue, true), total);
        }
        // The largest holdable amount is taken.
        auto* qty = qobject_cast<NumberField*>(row->editor("qty")->input());
        qty->box()->selectAll();
        // 100000000 × 9999999999 cents = 999,999,999,900,000,000 cents, shown as
        // $9,999,999,999,000,000.00, and accepted without an error.
        QTest::keyClicks(qty->box(), "100000000");
        RecFixture::settle();
        QVERIFY(!qty->error());
        QCOMPARE(row->amountLabel()->text(), QString("$9,999,999,999,000,000.00"));
        // A price that makes the stored quantity's amount too large is refused the same way.
        auto* price = qobject_cast<NumberField*>(row->editor("unitPrice")->input());
        price->box()->setFocus();
        price->box()->selectAll();
        // At the stored quantity of 100000000, this price is refused; the message names the stored
        // price, and the store keeps "9999999999".
        QTest::keyClicks(price->box(), "100000001");
        RecFixture::settle();
        QCOMPARE(price->error().value_or("<no message>"), Calc::lineTooLarge() + " Kept $99,999,999.99.");
        QCOMPARE(db.get(line.id)->s("unitPrice"), QString("9999999999"));
    }

    // A line's box that takes the focus out of view is scrolled into view within the editor.
    void focusedLineScrollsIntoView() {
        RecFixture::freshCompany();
        DB& db = DB::shared();
        const Rec p = RecFixture::project("Alpha");
        const Rec est = db.add("estimate", p.id, {}, {{"number", "1"}, {"title", "Roof"}});
        // Forty lines with descriptions and sorts 1 to 40, enough for the editor to scroll.
        for (int i = 1; i <= 40; ++i)
            db.add("est_line", p.id, est.id, {{"description", QString::number(i)}, {"qty", "1"}, {"sort", QString::number(i)}});
        Nav::shared().setSelected("estimates", est.id);
        open("estimates");
        RecFixture::settle();
        LinesEditor* lines = screen->editor()->lines();
        const QStringList ids = lines->shownIds();
        QCOMPARE(ids.size(), 40);
        auto description = [lines](const QString& id) {
            return lines->row(id)->editor("description")->findChild<QLineEdit*>();
        };
        // The fixture moves the focus between the first and last lines' description boxes and
        // returns an empty string when each was scrolled into view, or else a description of the
        // failure.
        const QString fault = RecFixture::focusScrollFault(description(ids.first()), description(ids.last()));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void printJobsWhileShown() {
        RecFixture::freshCompany();
        // Characters that HTML escapes, to show that the list's printed page escapes record text.
        const Rec c = DB::shared().add("contact", {}, {}, {{"name", "A & <B>"}});
        open("contacts");
        RecFixture::settle();
        auto front = PrintCenter::shared().front();
        QVERIFY(front);
        // With no record selected, the front print job is the list's log, made as HTML, with the
        // record escaped and a singular count.
        QCOMPARE(front->title, QString("Contacts Log"));
        const auto src = front->make();
        QVERIFY(src && src->kind == PrintSource::Html);
        QVERIFY(src->page().contains("A &amp; &lt;B&gt;"));
        // "1 record" followed directly by a tag: the count uses the singular form and nothing
        // comes after it.
        QVERIFY(src->page().contains("1 record<"));
        Nav::shared().setSelected("contacts", c.id);
        RecFixture::settle();
        front = PrintCenter::shared().front();
        QVERIFY(front);
        // With a record selected, the front job becomes the record's, titled "Contacts " with
        // nothing after the space.
        QCOMPARE(front->title, QString("Contacts "));  // no number, date or title
        window->hide();
        RecFixture::settle();
        // Once the screen is hidden, its log must not stay as the front print job.
        QVERIFY(!PrintCenter::shared().front() || PrintCenter::shared().front()->title != "Contacts Log");
    }

    // The editor prints a document from the body the templates write (one name for both).
    void documentPrintsItsBody() {
        RecFixture::freshCompany();
        const Rec p = RecFixture::project("Monument Ridge");
        const Rec doc = DB::shared().add("document", p.id, {}, {{"title", "New document"}});
        // The template writes the body file that the editor's print source then reads.
        DocStore::applyTemplate(doc, "letter");
        QVERIFY(QFileInfo::exists(DocStore::bodyURL(doc)));
        Nav::shared().setSelected("documents", doc.id);
        open("documents");
        QVERIFY(screen->editor());
        const auto src = screen->editor()->printSource();
        // A document prints as an attributed text document built from that body, holding the
        // project's name.
        QVERIFY(src && src->kind == PrintSource::Attributed && src->document);
        QVERIFY(src->document->toPlainText().contains("Monument Ridge"));

        // The header's PDF, pressed right after typing, has the last keystrokes.
        auto* panel = screen->editor()->findChild<Panels::DocumentPanel*>();
        QVERIFY(panel && panel->view());
        panel->view()->moveCursor(QTextCursor::End);
        // Typed without a settle, then the PDF button is clicked at once: the PDF must still
        // include " ZZQ".
        QTest::keyClicks(panel->view(), " ZZQ");
        QTemporaryDir dir;
        TnSystem::ScopedAnswers answers;
        // Instead of a save dialog, every save prompt answers with a path in the temporary
        // directory.
        answers->saveFile = [&](const QString&, const QString&, const QString&) { return dir.filePath("doc.pdf"); };
        QPushButton* pdf = nullptr;
        for (QPushButton* b : screen->editor()->findChildren<QPushButton*>())
            if (b->text() == "PDF") pdf = b;
        QVERIFY(pdf);
        pdf->click();
        QProcess text;
        // The PDF's text is extracted with the pdftotext tool to look for the last keystrokes.
        text.start("pdftotext", {dir.filePath("doc.pdf"), "-"});
        QVERIFY(text.waitForFinished());
        QVERIFY2(text.readAllStandardOutput().contains("ZZQ"), "the PDF lacks the last typing");

        // A body that cannot be read: the header's PDF and the print job both say so, and nothing
        // is saved or printed.
        shownAlerts.clear();
        // Alert titles go to shownAlerts instead of a window; the presenter is reset to null after
        // the checks.
        TnAlert::setPresenter([](const QString& title, const QString&) { shownAlerts << title; });
        QFile::remove(DocStore::bodyURL(doc));
        // A directory now stands at the body's path, so the body cannot be read as a file.
        QVERIFY(QDir().mkpath(DocStore::bodyURL(doc)));
        pdf->click();
        // Still one save prompt in total: the failed PDF click asked for no path, and the print
        // source is null.
        QCOMPARE(answers->savePanels.size(), 1);
        QVERIFY(!screen->editor()->printSource());
        TnAlert::setPresenter(nullptr);
        // One alert from the PDF button and one from asking for the print source, both with the
        // same title.
        QCOMPARE(shownAlerts, QStringList({"Couldn't read the document", "Couldn't read the document"}));
    }

    void typingUpdatesRowsInPlace() {
        RecFixture::freshCompany();
        DB& db = DB::shared();
        QList<Rec> batch;
        // 2000 contacts saved in one batch, so a full model reset would be costly and easy to
        // notice.
        for (int i = 0; i < 2000; ++i) {
            Rec r = Rec::make("contact");
            r.company = db.companyID();
            r.f["name"] = QString("Contact %1").arg(i);
            batch.append(r);
        }
        db.saveAll(batch);
        Nav::shared().setSelected("contacts", batch[10].id);
        open("contacts");
        // The reset count is taken before typing, so the check below proves typing caused no
        // reset.
        const int resets = screen->model()->resets();
        auto* name = input<ThemedTextField>("name");
        name->setFocus();
        RecFixture::settle();
        // What the list paints while the user types: the edited row, nothing else.
        PaintedRegion painted(screen->listView()->viewport());
        QTest::keyClicks(name, "abc");
        RecFixture::settle();
        QCOMPARE(screen->model()->resets(), resets);
        QVERIFY(screen->model()->rowUpdates() >= 1);
        QCOMPARE(screen->model()->rowCount(), 2000);
        const QRect row = screen->listView()->visualRect(screen->model()->index(10, 0));
        QVERIFY(!row.isEmpty());
        QVERIFY(!painted.region.isEmpty());
        // Everything the viewport painted lies inside row 10's rectangle, the one edited row.
        QCOMPARE(painted.region.subtracted(row), QRegion());
    }

    // A write moves only the rows it concerns, in list order ("sort" as an integer, then created),
    // and the editor being typed into survives rows inserted, moved and removed around it.
    void rowsFollowEachWriteInOrder() {
        RecFixture::freshCompany();
        DB& db = DB::shared();
        const Rec p = RecFixture::project("Alpha");
        const Rec q = RecFixture::project("Beta");
        Nav::shared().setProjectID(p.id);
        QList<Rec> batch;
        for (int i = 0; i < 40; ++i) {
            Rec r = Rec::make("punch");
            r.company = db.companyID();
            r.project = p.id;
            // Sorts cycle through 0 to 6 (i % 7), so many records share a sort and the creation
            // order decides among them.
            r.f = {{"title", QString("Item %1").arg(i)}, {"sort", QString::number(i % 7)}};
            batch.append(r);
        }
        db.saveAll(batch);
        const QString edited = batch[20].id;
        Nav::shared().setSelected("punch", edited);
        open("punch");
        // Watches every signal the model sends during the writes below and fails the test if they
        // are inconsistent.
        QAbstractItemModelTester tester(screen->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The expected order, worked out by RecordList::rows for the punch module under Alpha with
        // no search, is compared with the model's ids after each step.
        auto shownIds = [&] {
            QStringList out;
            for (const Rec* r : RecordList::rows(*Modules::get("punch"), p.id, QString())) out << r->id;
            return out;
        };
        auto* title = input<ThemedTextField>("title");
        QVERIFY(title);
        title->setFocus();
        title->setCursorPosition(4);
        const int resets = screen->model()->resets();
        // Copies the stored record, changes it with fn and saves it, as an outside write would.
        auto edit = [&](const QString& id, auto fn) {
            Rec r = *db.get(id);
            fn(r);
            db.save(r);
        };

        // Cursor at 4 in "Item 20" gives "ItemZ 20": only the edited row is updated, with no
        // reset.
        QTest::keyClicks(title, "Z");  // one row redrawn in place
        RecFixture::settle();
        QCOMPARE(screen->model()->ids(), shownIds());
        const int updates = screen->model()->rowUpdates();
        QVERIFY(updates >= 1);

        // Sort 3 is already held by items 3, 10, 17, 24, 31 and 38; being created last, the new
        // one follows them.
        db.add("punch", p.id, {}, {{"title", "New"}, {"sort", "3"}});  // inserted among the 3s, last of them
        db.add("punch", p.id, {}, {{"title", "First"}, {"sort", "-1"}});
        db.add("punch", q.id, {}, {{"title", "Elsewhere"}});  // another project: not shown
        edit(batch[3].id, [](Rec& r) { r.f["sort"] = "9"; });  // moves to the end
        edit(edited, [](Rec& r) { r.f["sort"] = "0"; });  // the edited record itself moves
        edit(batch[5].id, [&](Rec& r) { r.project = q.id; });  // leaves the scope
        db.remove(batch[8].id);
        // Saves two records unchanged, in one batch; the order must still match.
        db.saveAll({*db.get(batch[9].id), *db.get(batch[10].id)});
        // A removed record's place in the store taken at once by a new record of another kind,
        // and by a new one of this list.
        db.remove(batch[11].id);
        db.add("contact", {}, {}, {{"name", "In a reused place"}});
        db.remove(batch[12].id);
        db.add("punch", p.id, {}, {{"title", "Reused"}, {"sort", "2"}});
        RecFixture::settle();
        QCOMPARE(screen->model()->ids(), shownIds());
        // Three records join Alpha's list ("New", "First", "Reused"; "Elsewhere" is in Beta) and
        // four leave it (items 5, 8, 11 and 12): 40 + 3 - 4.
        QCOMPARE(screen->model()->rowCount(), 40 + 3 - 4);
        QCOMPARE(db.get(screen->model()->ids().first())->s("title"), QString("First"));
        // All these writes arrive as inserts, moves and removes; the model is never reset.
        QCOMPARE(screen->model()->resets(), resets);
        QVERIFY(screen->model()->rowInserts() >= 4);
        QVERIFY(screen->model()->rowRemoves() >= 2);

        QTest::keyClicks(title, "Y");
        RecFixture::settle();
        QCOMPARE(input<ThemedTextField>("title"), title);
        QVERIFY(title->hasFocus());
        // After "Z" and then "Y" from position 4, the cursor is at 6 and the text is "ItemZY 20",
        // though the record's row moved in between.
        QCOMPARE(title->cursorPosition(), 6);
        QCOMPARE(title->text(), QString("ItemZY 20"));
        QCOMPARE(screen->model()->ids(), shownIds());

        // Search narrows by the same rule when a record starts or stops matching.
        screen->searchField()->setFocus();
        // "itemzy" matches only the edited record, whatever the case. Each later write adds or
        // drops a row by the same rule.
        QTest::keyClicks(screen->searchField(), "itemzy");
        RecFixture::settle();
        QCOMPARE(screen->model()->ids(), QStringList{edited});
        edit(batch[1].id, [](Rec& r) { r.f["title"] = "ITEMZY too"; });
        edit(edited, [](Rec& r) { r.f["title"] = "plain"; });
        RecFixture::settle();
        QCOMPARE(screen->model()->ids(), QStringList{batch[1].id});
        // Clears the shared project filter for later tests.
        Nav::shared().setProjectID(QString());
    }

    // Rows keep what they paint between search keystrokes; after writes to the store (the rows'
    // own records and the project names they show) and another zoom they paint as a list made
    // afresh does.
    void rowsPaintWhatAFreshListPaints() {
        RecFixture::freshCompany();
        DB& db = DB::shared();
        const Rec a = RecFixture::project("Alpha");
        const Rec b = RecFixture::project("Beta");
        QList<Rec> batch;
        for (int i = 0; i < 30; ++i) {
            Rec r = Rec::make("punch");
            r.company = db.companyID();
            // Odd items go to Alpha and even ones to Beta, so the rows show both project names.
            r.project = i % 2 ? a.id : b.id;
            r.f = {{"title", QString("Item %1 at the north wall").arg(i)}};
            batch.append(r);
        }
        db.saveAll(batch);
        open("punch");
        // The rows as an image of the list's viewport.
        auto rows = [](RecordScreen* s) { return s->listView()->viewport()->grab().toImage(); };
        // Builds a second screen for the same module at the same size and returns its rows. That
        // screen is destroyed when the lambda returns.
        auto fresh = [&] {
            QWidget other;
            other.resize(window->size());
            auto* lay = new QVBoxLayout(&other);
            auto* made = new RecordScreen(*Modules::get("punch"), &other);
            lay->addWidget(made);
            other.show();
            RecFixture::settle();
            return rows(made);
        };
        const QImage before = rows(screen);
        QCOMPARE(before, fresh());
        screen->searchField()->setFocus();
        QTest::keyClicks(screen->searchField(), "item 1");
        RecFixture::settle();
        // Six backspaces remove "item 1" entirely, so the search is empty again and the rows must
        // paint as before.
        for (int k = 0; k < 6; ++k) QTest::keyClick(screen->searchField(), Qt::Key_Backspace);
        RecFixture::settle();
        QCOMPARE(rows(screen), before);

        // Renaming Alpha changes what every Alpha row shows as its project, not just the one
        // edited punch item.
        Rec renamed = *db.get(a.id);
        renamed.f["name"] = "Alpha Annex";
        db.save(renamed);
        Rec edited = *db.get(batch[2].id);
        edited.f["title"] = "Item 2, moved to the east wall";
        db.save(edited);
        RecFixture::settle();
        const QImage after = rows(screen);
        // The writes visibly change the rows, yet they match a newly built list.
        QVERIFY(after != before);
        QCOMPARE(after, fresh());

        // After a zoom change, the rows must again match a newly built list.
        TnUI::shared().setZoom(1.25);
        RecFixture::settle();
        QCOMPARE(rows(screen), fresh());
        TnUI::shared().setZoom(1.0);
        RecFixture::settle();
    }

    void searchAndEmptyStates() {
        RecFixture::freshCompany();
        open("punch");
        // With no project in the company yet, the empty state says to create a project first; once
        // one exists, it says to click New.
        QCOMPARE(screen->emptyState()->title(), QString("No punch list yet"));
        QCOMPARE(screen->emptyState()->text(), QString("Create a project first, then add punch list."));
        const Rec p = RecFixture::project("Alpha");
        RecFixture::settle();
        QCOMPARE(screen->emptyState()->text(), QString("Click New to add the first one."));
        DB::shared().add("punch", p.id, {}, {{"title", "Door"}});
        DB::shared().add("punch", p.id, {}, {{"title", "Window"}});
        RecFixture::settle();
        QCOMPARE(screen->model()->rowCount(), 2);
        screen->searchField()->setFocus();
        // "WIN" keeps "Window" alone, so the search ignores case; "WINx" then matches nothing.
        QTest::keyClicks(screen->searchField(), "WIN");
        RecFixture::settle();
        QCOMPARE(screen->model()->rowCount(), 1);
        QTest::keyClicks(screen->searchField(), "x");
        RecFixture::settle();
        QCOMPARE(screen->model()->rowCount(), 0);
        // Records there, none matching: the list says so, with the search as typed.
        QCOMPARE(screen->emptyState()->title(), QString("Nothing matches \u201CWINx\u201D"));
        QCOMPARE(screen->emptyState()->text(), QString("Try other words, or clear the search to see every record."));
        QVERIFY(screen->emptyState()->isVisibleTo(screen));
        // A project with no punch items: nothing to search in, whatever is typed.
        const Rec empty = RecFixture::project("Empty");
        // In a project with no punch items, the search is not mentioned; returning to all projects
        // brings the no-match message back.
        Nav::shared().setProjectID(empty.id);
        RecFixture::settle();
        QCOMPARE(screen->emptyState()->title(), QString("No punch list yet"));
        QCOMPARE(screen->emptyState()->text(), QString("Click New to add the first one."));
        Nav::shared().setProjectID(QString());
        RecFixture::settle();
        QCOMPARE(screen->emptyState()->title(), QString("Nothing matches \u201CWINx\u201D"));
        // A long search is shortened to the room the list has, in a narrow window too.
        window->resize(640, 900);
        // Sixty more W's make the search far longer than the narrowed window can show.
        QTest::keyClicks(screen->searchField(), QString(60, u'W'));
        RecFixture::settle();
        auto* title = screen->emptyState()->findChild<QLabel*>("emptyTitle");
        // The shown title ends in "…" and fits inside the empty state, while title() still starts
        // with "WINx" followed by 36 or more W's.
        QVERIFY(title->text().endsWith(QChar(0x2026)));
        QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->width());
        QVERIFY(title->geometry().left() >= 0 && title->geometry().right() < screen->emptyState()->width());
        QVERIFY(screen->emptyState()->title().startsWith(QString("Nothing matches \u201CWINx") + QString(36, u'W')));
        window->resize(1500, 900);
        // Sixty backspaces remove the W's, leaving "WINx".
        for (int i = 0; i < 60; ++i)
            QTest::keyClick(screen->searchField(), Qt::Key_Backspace);

        // Backspacing gives the earlier answers again, as the store now holds them.
        QTest::keyClick(screen->searchField(), Qt::Key_Backspace);
        RecFixture::settle();
        QCOMPARE(screen->model()->rowCount(), 1);
        DB::shared().add("punch", p.id, {}, {{"title", "Winch"}});
        RecFixture::settle();
        QCOMPARE(screen->model()->rowCount(), 2);
        QTest::keyClicks(screen->searchField(), "x");
        RecFixture::settle();
        QCOMPARE(screen->model()->rowCount(), 0);
        QTest::keyClick(screen->searchField(), Qt::Key_Backspace);
        RecFixture::settle();
        QCOMPARE(screen->model()->rowCount(), 2);
        QTest::keyClick(screen->searchField(), Qt::Key_Backspace);
        RecFixture::settle();
        QCOMPARE(screen->model()->rowCount(), 2);
    }

    void hiddenScreenCatchesUpWhenShown() {
        RecFixture::freshCompany();
        open("contacts");
        // While the window is hidden, a new contact does not reach the model; rowCount stays 0
        // until the window is shown and settled.
        window->hide();
        DB::shared().add("contact", {}, {}, {{"name", "Later"}});
        RecFixture::settle();
        QCOMPARE(screen->model()->rowCount(), 0);
        window->show();
        RecFixture::settle();
        QCOMPARE(screen->model()->rowCount(), 1);
    }

    // The project picker moves the record and its lines in one write.
    void projectPickerMovesLines() {
        RecFixture::freshCompany();
        DB& db = DB::shared();
        const Rec a = RecFixture::project("Alpha");
        const Rec b = RecFixture::project("Beta");
        const Rec est = db.add("estimate", a.id, {}, {{"title", "Roof"}});
        const Rec line = db.add("est_line", a.id, est.id, {});
        Nav::shared().setSelected("estimates", est.id);
        open("estimates");
        QVERIFY(screen->editor()->projectPicker());
        // Choosing Beta must move both the estimate and its line to Beta, and the picker then
        // shows "Beta".
        screen->editor()->projectPicker()->choose(b.id);
        RecFixture::settle();
        QCOMPARE(db.get(est.id)->project, b.id);
        QCOMPARE(db.get(line.id)->project, b.id);
        QCOMPARE(screen->editor()->projectPicker()->shownText(), QString("Beta"));
    }
};

// Builds the QApplication and runs every private slot of ScreenTest in order, calling cleanup
// after each one.
QTEST_MAIN(ScreenTest)
#include "tst_screen.moc"
