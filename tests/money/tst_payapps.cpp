// The pay-application screen: list, numbering and selection, the detail's lock, typed amounts and
// their redraw, Fill, lien waivers, the schedule-of-values editor and its billed-line question.
#include "money_fixture.h"
#include "../kit/drawn_text.h"
#include "kit/tncontrols.h"
#include "kit/tnkeylist.h"
#include "kit/tnsystem.h"
#include "money/g702panel.h"
#include "money/g703grid.h"
#include "money/gridhead.h"
#include "money/textcell.h"
#include "money/payappdetail.h"
#include "money/payappscreen.h"
#include "money/soveditor.h"
#include "records/binding.h"
#include "records/badges.h"
#include "records/inputs.h"
#include "shell/nav.h"
#include "store/money.h"
#include "kit/tnui.h"
#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using RecFixture::settle;

// Drives PayAppScreen and its parts against the shared store. After each change, a test calls
// flush() and, where needed, settle() before it reads what the screen shows.
class TestPayApps : public QObject {
    Q_OBJECT

    DB& db() { return DB::shared(); }
    // Rereads a record from the store, since a Rec held by a test keeps the fields it had when it
    // was made. The result is dereferenced without a check, so the record must still exist.
    Rec fresh(const Rec& r) { return *db().get(r.id); }

    // A project with two lines; the screen shown on it.
    struct Setup {
        // The project and its two schedule-of-values lines.
        Rec project, s1, s2;
    };
    // Starts a fresh company with one project carrying the extra fields in `more`. It adds two
    // lines scheduled at 1000000 and 500000 cents ($10,000.00 and $5,000.00, $15,000.00 in all)
    // and makes the project Nav's current one, so a new screen opens on it.
    Setup project(const QMap<QString, QString>& more = {})
    {
        RecFixture::freshCompany();
        Setup s;
        s.project = RecFixture::project("Harbor & Main", more);
        s.s1 = db().add("sov_line", s.project.id, "", {{"item", "1"}, {"description", "Sitework"}, {"scheduled", "1000000"}, {"sort", "1"}});
        s.s2 = db().add("sov_line", s.project.id, "", {{"item", "2"}, {"description", "Concrete"}, {"scheduled", "500000"}, {"sort", "2"}});
        Nav::shared().setProjectID(s.project.id);
        return s;
    }
    Rec app(const Setup& s, const QString& number, const QString& status = "draft")
    {
        // Every application made here has work retainage 10 and material retainage 5; the status
        // defaults to draft.
        return db().add("pay_app", s.project.id, "", {{"number", number}, {"status", status}, {"retWork", "10"}, {"retMat", "5"}});
    }

private slots:
    void pickerWithoutProject()
    {
        RecFixture::freshCompany();
        PayAppScreen screen;
        // Without a current project the screen shows only the project picker.
        QVERIFY(screen.picker());
        QVERIFY(!screen.content());
        const Rec p = RecFixture::project("One");
        Nav::shared().setProjectID(p.id);
        screen.flush();
        // Once a project is current, the content appears, with its New button and its empty-list
        // text. There is no detail while the project has no application.
        QVERIFY(screen.content());
        QVERIFY(screen.newButton());
        QVERIFY(screen.emptyText()->isVisibleTo(&screen));
        QVERIFY(!screen.detail());
        // Removing the current project sends the screen back to the picker on the next flush.
        db().remove(p.id);
        screen.flush();
        QVERIFY(screen.picker());
    }

    // The list's texts fit the well: the empty text shows whole, and so does a row's amount due,
    // however large, in smaller type.
    void listTextsFitTheirRoom()
    {
        const Setup s = project({{"retainage", "10"}});
        PayAppScreen screen;
        screen.resize(1300, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.flush();
        QLabel* empty = screen.emptyText();
        QVERIFY(empty->isVisibleTo(&screen));
        // The empty text is tall enough for its own wrapped height, so none of it is cut off.
        QVERIFY(empty->heightForWidth(empty->width()) <= empty->height());

        Rec a = app(s, "1");
        for (double z : {1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            for (qint64 v : figureAmounts()) {
                // Removing and remaking application "1" leaves it with exactly one pay line, so
                // its amount due follows only the amount under test.
                db().remove(a.id);
                a = app(s, "1");
                db().add("pay_line", s.project.id, a.id, {{"sov", s.s1.id}, {"thisPeriod", QString::number(v)}});
                screen.flush();
                settle();
                // The row's text from its fourth '|'-separated field onward is the full amount.
                // The row's third line must show the same string.
                const QString full = screen.rowText(a.id).section('|', 3);
                QCOMPARE(screen.rowLines(a.id).value(2), full);
                QWidget* row = screen.rowWidget(a.id);
                const auto run = TextRecorder::find(TextRecorder::of(row), full);
                // The amount must be drawn inside the row, ending at least 10 px times the zoom
                // before its right edge.
                QVERIFY2(run && run->left >= 0 && run->right <= row->width() - 10 * z + 0.5,
                         qPrintable(QString("%1 at %2").arg(full).arg(z)));
            }
        }
        TnUI::shared().setZoom(1.0);
    }

    void numberingAndSelection()
    {
        TnSystem::ScopedAnswers answers;
        // The current time is pinned so the new application's periodTo is predictable.
        answers->now = [] { return QDateTime(QDate(2026, 12, 14), QTime(9, 0)); };
        const Setup s = project({{"retainage", "10"}});
        PayAppScreen screen;
        screen.show();
        QTest::mouseClick(screen.newButton(), Qt::LeftButton);
        screen.flush();
        QCOMPARE(screen.apps().size(), 1);
        const Rec first = screen.apps()[0];
        // The first application gets number 1 and draft status. Both its retainages take the
        // project's retainage of 10 rather than the 10 and 5 the app() helper would set.
        QCOMPARE(first.f, (QMap<QString, QString>{{"number", "1"}, {"status", "draft"}, {"periodTo", "2026-12-14"},
                                                 {"retWork", "10"}, {"retMat", "10"}}));
        QCOMPARE(Nav::shared().selectedIn("payapps"), first.id);
        QVERIFY(screen.detail());
        QCOMPARE(screen.detail()->id(), first.id);

        const Rec a2 = db().add("pay_app", s.project.id, "", {{"number", "2"}, {"retWork", "5"}});
        const Rec a10 = db().add("pay_app", s.project.id, "", {{"number", "10"}, {"retWork", "5"}});
        screen.flush();
        // Listed by number as a number, so 10 comes after 2.
        QCOMPARE(screen.listedIds(), (QStringList{first.id, a2.id, a10.id}));
        QVERIFY(screen.rowSelected(first.id));
        QTest::mouseClick(screen.newButton(), Qt::LeftButton);
        screen.flush();
        // The next number is 11, one above the highest (10), not the count of applications plus
        // one. Its retMat comes back empty, unlike the first application's 10.
        QCOMPARE(screen.apps().last().s("number"), QString("11"));
        QCOMPARE(screen.apps().last().s("retMat"), QString());

        // A selection of another project: the highest number is shown, the selection stays.
        const Rec other = RecFixture::project("Other");
        const Rec foreign = db().add("pay_app", other.id, "", {{"number", "1"}});
        // The selection belongs to an application of another project. The screen ignores it for
        // display and shows its own highest number, but leaves Nav's selection untouched.
        Nav::shared().setSelected("payapps", foreign.id);
        screen.flush();
        QCOMPARE(screen.detail()->id(), screen.apps().last().id);
        QVERIFY(screen.rowSelected(screen.apps().last().id));
        QCOMPARE(Nav::shared().selectedIn("payapps"), foreign.id);

        // Deleting the shown application falls back to the next highest.
        const QString shown = screen.detail()->id();
        // Removing the application on show makes the detail fall back to the next highest, a10.
        db().remove(shown);
        screen.flush();
        QCOMPARE(screen.detail()->id(), a10.id);

        // The schedule-of-values editor toggles and keeps its state.
        QCOMPARE(screen.sovButton()->text(), QString("Schedule of Values"));
        // The button toggles the schedule-of-values editor, and its label says which way the next
        // press goes.
        QTest::mouseClick(screen.sovButton(), Qt::LeftButton);
        QVERIFY(screen.sovEditor());
        QCOMPARE(screen.sovButton()->text(), QString("Hide Schedule of Values"));
        QTest::mouseClick(screen.sovButton(), Qt::LeftButton);
        QCOMPARE(screen.sovButton()->text(), QString("Schedule of Values"));
    }

    // The list by keyboard: one Tab stop; the arrows, Home and End move without opening; Return
    // and Space open the application reached. A screen reader meets a list of named items, the
    // open one selected, the one reached focused.
    void listByKeys()
    {
        const Setup s = project();
        const Rec a1 = app(s, "1");
        // a2 bills 250000 cents with 10 % work retainage, so $2,500.00 − $250.00 leaves $2,250.00
        // due. a3 has an empty status, so its spoken name has no status part.
        const Rec a2 = app(s, "2", "submitted");
        db().setPayLine(a2, s.s1.id, 250000, 0);
        const Rec a3 = app(s, "3", "");
        PayAppScreen screen;
        screen.resize(1400, 900);
        screen.show();
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        screen.flush();
        TnKeyList* list = screen.list();
        QVERIFY(list);
        QCOMPARE(list->focusPolicy(), Qt::StrongFocus);
        list->setFocus(Qt::TabFocusReason);
        // The keyboard's current item starts at the application on show, the highest number.
        QCOMPARE(list->current(), a3.id);  // the one shown
        // Sends a key to whichever widget has the focus, then lets the store and the screen catch
        // up, as a user's key press would.
        auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
            QTest::keyClick(QApplication::focusWidget(), key, mods);
            settle();
            screen.flush();
        };
        press(Qt::Key_Up);
        QCOMPARE(list->current(), a2.id);
        // Moving with the arrows changes only the current item; the detail stays on a3 until
        // Return or Space.
        QCOMPARE(screen.detail()->id(), a3.id);
        // One application is open at a time: Shift or Ctrl with an arrow moves as the arrow does,
        // and opens nothing with Return.
        press(Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(list->current(), a3.id);
        press(Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(list->current(), a2.id);
        press(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(screen.detail()->id(), a3.id);
        press(Qt::Key_Return);
        QCOMPARE(Nav::shared().selectedIn("payapps"), a2.id);
        QCOMPARE(screen.detail()->id(), a2.id);
        QVERIFY(screen.rowSelected(a2.id));
        QVERIFY(list->hasFocus());
        // Home, then Up, stays on the first item; End, then Down, later stays on the last. None of
        // these opens anything, so a1 stays open.
        press(Qt::Key_Home);
        press(Qt::Key_Up);
        QCOMPARE(list->current(), a1.id);
        press(Qt::Key_Space);
        QCOMPARE(screen.detail()->id(), a1.id);
        press(Qt::Key_End);
        press(Qt::Key_Down);
        QCOMPARE(list->current(), a3.id);
        QCOMPARE(screen.detail()->id(), a1.id);
        // Leaves a2 current while a1 is open, which the accessible states below tell apart.
        press(Qt::Key_Up);

        QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(ai->role(), QAccessible::List);
        QCOMPARE(ai->text(QAccessible::Name), QString("Pay applications"));
        QCOMPARE(ai->childCount(), 3);
        QStringList names;
        for (int i = 0; i < ai->childCount(); ++i) {
            QAccessibleInterface* item = ai->child(i);
            QCOMPARE(item->role(), QAccessible::ListItem);
            QCOMPARE(ai->indexOfChild(item), i);
            names << item->text(QAccessible::Name);
            // The open application reports as selected and the current one as focused, here index
            // 0 and index 1.
            QCOMPARE(item->state().selected, i == 0);
            QCOMPARE(item->state().focused, i == 1);
        }
        QCOMPARE(names, (QStringList{"Pay App #1 · draft · $0.00 due", "Pay App #2 · submitted · $2,250.00 due",
                                     "Pay App #3 · $0.00 due"}));
        // Pressed by a screen reader, an item opens as Return does, once the call has answered.
        ai->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        screen.flush();
        QCOMPARE(screen.detail()->id(), a1.id);
        QCoreApplication::processEvents();
        screen.flush();
        QCOMPARE(screen.detail()->id(), a3.id);
    }

    void lockPerStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("locked");
        QTest::newRow("draft") << "draft" << false;
        QTest::newRow("submitted") << "submitted" << false;
        QTest::newRow("approved") << "approved" << true;
        QTest::newRow("paid") << "paid" << true;
        // The lock compares the status exactly, so "Approved" with a capital letter does not lock.
        QTest::newRow("capital A") << "Approved" << false;
    }
    void lockPerStatus()
    {
        QFETCH(QString, status);
        QFETCH(bool, locked);
        const Setup s = project();
        const Rec a = app(s, "1", status);
        PayAppScreen screen;
        screen.flush();
        PayAppDetail* d = screen.detail();
        QVERIFY(d);
        QCOMPARE(d->locked(), locked);
        QCOMPARE(d->lockNotice()->isVisibleTo(d), locked);
        if (locked)
            QCOMPARE(d->lockNotice()->text(),
                     "This application is " + status + " and locked. Set it back to Draft to change amounts.");
        // Locked, every amount input and Fill are disabled.
        QCOMPARE(d->retWorkField()->isEnabled(), !locked);
        QCOMPARE(d->retMatField()->isEnabled(), !locked);
        QCOMPARE(d->fillButton()->isEnabled(), !locked);
        QCOMPARE(d->grid()->row(s.s1.id)->thisPeriod()->isEnabled(), !locked);
        QCOMPARE(d->grid()->row(s.s1.id)->stored()->isEnabled(), !locked);
        // The status, period, output and waiver controls stay enabled even when locked, so the
        // status can be set back. The casts give the braced list one element type.
        for (QWidget* w : {d->statusField(), d->periodField(), static_cast<QWidget*>(d->pdfButton()),
                           d->printButton(), static_cast<QWidget*>(d->conditionalButton()),
                           static_cast<QWidget*>(d->unconditionalButton())})
            QVERIFY(w->isEnabled());

        // Setting the status back lifts the lock in place.
        recBinding(a.id, "status").write("draft");
        screen.flush();
        // The same detail object stays and unlocks in place; it is not rebuilt.
        QCOMPARE(screen.detail(), d);
        QVERIFY(!d->locked());
        QVERIFY(d->fillButton()->isEnabled());
    }

    // The first amount makes one pay line; emptying the box stores "0"; the screen equals
    // payAppData; typing survives the refresh its own save causes.
    // Every figure of the continuation grid shows whole at 100 % and 200 %, the boxes' amounts too
    // when they do not have the keyboard: a column that needs more room grows in every row and under
    // its head at once.
    void g703FiguresShowWhole()
    {
        RecFixture::freshCompany();
        const QList<qint64> amounts = figureAmounts();
        for (double z : {1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            QHash<QString, QString> stored;
            QList<Rec> sov;
            Calc::PayApp calc;
            // Rows are built straight into the calculation, without the store: one row per amount,
            // with every figure of the row set to that amount. The percentage is set to it too, so
            // every column meets every amount.
            for (qsizetype i = 0; i < amounts.size(); ++i) {
                Rec r = Rec::make("sov_line");
                r.f = {{"item", QString::number(i + 1)}, {"description", "Line"}};
                sov << r;
                const qint64 v = amounts[i];
                Calc::PayRow row;
                row.line = {v, v, 0, 0};
                row.completed = row.balance = row.retWork = v;
                row.pct = double(v);
                calc.rows << row;
                // The boxes read and write this map, keyed by line id plus field name, in place of
                // pay-line records.
                stored[r.id + "thisPeriod"] = stored[r.id + "stored"] = QString::number(v);
            }
            // The grid calls this for each box to get a binding over the map entry for that line
            // and field.
            G703Grid grid([&stored](const QString& id, const QString& key) {
                return TextBinding::of([&stored, id, key] { return stored.value(id + key); },
                                       [&stored, id, key](const QString& t) { stored[id + key] = t; });
            });
            grid.resize(int(1400 * z), int(900 * z));
            grid.show();
            QVERIFY(QTest::qWaitForWindowExposed(&grid));
            grid.update(sov, calc, false);
            settle();
            const QList<QRectF> heads = grid.head()->frames();
            for (const Rec& r : sov) {
                G703Row* row = grid.row(r.id);
                const QList<TnFitCell*> cells = row->figures();
                const QStringList texts = row->texts();
                // Columns 2 to 9 hold the row's figures.
                for (int c = 2; c < 10; ++c) {
                    auto* cell = dynamic_cast<QWidget*>(cells[c]);
                    const QString where = QString("%1 in column %2 at %3").arg(texts[c]).arg(c).arg(z);
                    // As wide as its column under the title.
                    QVERIFY2(qAbs(cell->width() - heads[c].width()) <= 1, qPrintable(where));
                    // Never narrower than the column's own width scaled by the zoom.
                    QVERIFY(cell->width() >= int(std::lround(*G703Grid::columns()[c].width * z)));
                    QWidget* drawnIn = cell;
                    QRectF room = cell->rect();
                    // A number box draws its text in the inner box, inside the text margins, so
                    // that is the room it must fit in.
                    if (auto* nf = qobject_cast<NumberField*>(cell)) {
                        drawnIn = nf->box();
                        room = QRectF(nf->box()->rect().marginsRemoved(nf->box()->textMargins()));
                    }
                    const auto run = TextRecorder::find(TextRecorder::of(drawnIn), texts[c]);
                    QVERIFY2(run && run->left >= room.left() - 0.5 && run->right <= room.right() + 0.5, qPrintable(where));
                }
            }
        }
        TnUI::shared().setZoom(1.0);
    }

    // In a grid narrower than its columns (200 %, large amounts) the description keeps its least
    // width and its head, every column stands whole under its title, and the table scrolls
    // sideways as one instead of cutting its last columns off behind the scroll bar. The figures
    // of a row that must shrink shrink alike: one size in the row.
    void g703NarrowKeepsDescriptionAndScrolls()
    {
        RecFixture::freshCompany();
        const QString description = "31-000 Earthwork, grading and site clearing";
        for (double z : {1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            QHash<QString, QString> stored;
            QList<Rec> sov;
            Calc::PayApp calc;
            // Two amounts at the largest value that still keeps a cell's base width, and one small
            // one. The grid is sized to 700 px at both zooms, so at 200 % it is narrower than its
            // columns.
            for (qint64 v : {99999999999LL, 99999999999LL, 12345LL}) {
                Rec r = Rec::make("sov_line");
                r.f = {{"item", QString::number(sov.size() + 1)}, {"description", description}};
                sov << r;
                Calc::PayRow row;
                row.line = {v, 12345, 0, 0};
                row.completed = row.balance = row.retWork = v;
                row.pct = 100;
                calc.rows << row;
                stored[r.id + "thisPeriod"] = stored[r.id + "stored"] = QString::number(v);
            }
            G703Grid grid([&stored](const QString& id, const QString& key) {
                return TextBinding::of([&stored, id, key] { return stored.value(id + key); },
                                       [&stored, id, key](const QString& t) { stored[id + key] = t; });
            });
            grid.resize(700, 600);
            grid.show();
            QVERIFY(QTest::qWaitForWindowExposed(&grid));
            grid.update(sov, calc, false);
            settle();
            GridHead* head = grid.head();
            QWidget* table = head->parentWidget();
            const int least = GridHead::stretchLeast(G703Grid::columns()[1]);
            // The description column's least width holds at least 19 average characters of its
            // body font.
            QVERIFY(least >= QFontMetricsF(tnFont(11.5, TnWeight::regular)).averageCharWidth() * 19);
            const QList<QRectF> heads = head->frames();
            QVERIFY(heads[1].width() >= least - 1);
            const QList<DrawnText> titles = TextRecorder::of(head);
            for (const GridCol& c : G703Grid::columns())
                QVERIFY2(TextRecorder::find(titles, c.title.toUpper()), qPrintable(c.title + QString(" at %1").arg(z)));
            // The table is as wide as its columns, wider than the grid: the grid scrolls sideways.
            QVERIFY(table->width() >= head->minimumSizeHint().width());
            QVERIFY(table->width() > grid.width());
            // A scroll area's viewport sits between it and its widget, so the scroll area is two
            // parents above the table.
            auto* across = qobject_cast<QScrollArea*>(table->parentWidget()->parentWidget());
            QVERIFY(across && across->horizontalScrollBar()->maximum() > 0);
            for (const Rec& r : sov) {
                G703Row* row = grid.row(r.id);
                TextCell* desc = nullptr;
                for (TextCell* t : row->findChildren<TextCell*>())
                    if (t->text() == description)
                        desc = t;
                QVERIFY(desc && desc->width() >= least);
                // The description starts exactly where its column's head starts.
                QCOMPARE(desc->mapTo(table, QPoint()).x(), head->mapTo(table, heads[1].topLeft().toPoint()).x());
                const QList<TnFitCell*> cells = row->figures();
                const QStringList texts = row->texts();
                QList<qreal> sizes;
                for (int c = 2; c < 10; ++c) {
                    auto* cell = dynamic_cast<QWidget*>(cells[c]);
                    // Each as a share of its own full type: the amounts', the percentage's, the boxes'.
                    QWidget* drawnIn = cell;
                    // Column 7 is drawn from a 10.5 pt face, the other figure columns from 11.5
                    // pt, and a box from its own font. Each drawn size is divided by its own full
                    // size to get a share.
                    qreal base = c == 7 ? tnMono(10.5, TnWeight::medium).pointSizeF() : tnMono(11.5, TnWeight::medium).pointSizeF();
                    if (auto* nf = qobject_cast<NumberField*>(cell)) {
                        drawnIn = nf->box();
                        base = nf->box()->font().pointSizeF();
                    }
                    const auto run = TextRecorder::find(TextRecorder::of(drawnIn), texts[c]);
                    QVERIFY2(run, qPrintable(texts[c]));
                    sizes << run->font.pointSizeF() / base;
                }
                for (qreal s : sizes)
                    QVERIFY2(qAbs(s - sizes.first()) < 0.02, qPrintable(QString("%1 at %2").arg(texts.mid(2).join(" ")).arg(z)));
                for (int c = 2; c < 10; ++c) {
                    auto* cell = dynamic_cast<QWidget*>(cells[c]);
                    const QString where = QString("column %1 at %2").arg(c).arg(z);
                    // Under its title and whole inside its row.
                    QVERIFY2(qAbs(cell->mapTo(table, QPoint()).x() - head->mapTo(table, QPoint(int(heads[c].left()), 0)).x()) <= 1,
                             qPrintable(where));
                    QVERIFY2(cell->geometry().right() < row->width(), qPrintable(where));
                }
            }
        }
        TnUI::shared().setZoom(1.0);
    }

    void typedAmounts()
    {
        const Setup s = project();
        const Rec a1 = app(s, "1");
        // a1 bills 400000 cents on the first line, so it counts as previous work for a2.
        db().setPayLine(a1, s.s1.id, 400000, 0);
        const Rec a2 = app(s, "2");
        PayAppScreen screen;
        screen.resize(1400, 900);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.flush();
        PayAppDetail* d = screen.detail();
        QCOMPARE(d->id(), a2.id);
        G703Row* row = d->grid()->row(s.s1.id);
        NumberField* f = row->thisPeriod();
        QCOMPARE(f->text(), QString());

        f->box()->setFocus();
        QTest::keyClicks(f->box(), "1,250.5");
        settle();
        screen.flush();
        QCOMPARE(db().list("pay_line", std::nullopt, a2.id).size(), 1);
        // Typing "1,250.5" stores 125050 cents and makes the first pay line of the application.
        QCOMPARE(db().list("pay_line", std::nullopt, a2.id)[0].s("thisPeriod"), QString("125050"));
        // The refresh that the save causes reuses the row and the field, so the focus, the text
        // and the cursor at its end (7) survive.
        QCOMPARE(d->grid()->row(s.s1.id), row);
        QCOMPARE(row->thisPeriod(), f);
        QVERIFY(f->box()->hasFocus());
        QCOMPARE(f->text(), QString("1,250.5"));
        QCOMPARE(f->box()->cursorPosition(), 7);
        // Completed is $4,000.00 from a1 plus $1,250.50 this period.
        QCOMPARE(row->texts()[6], QString("$5,250.50"));  // completed: previous + this period

        // A bad entry goes back to the value the box had before this edit (blank, so 0) and says
        // so; the refresh keeps the text and the message.
        QTest::keyClicks(f->box(), "x");
        settle();
        screen.flush();
        QVERIFY(f->error());
        // After the bad key the error is set, the store holds "0", and the box keeps what was
        // typed until Return resets it.
        QCOMPARE(db().list("pay_line", std::nullopt, a2.id)[0].s("thisPeriod"), QString("0"));
        QCOMPARE(f->text(), QString("1,250.5x"));
        // The message names what is kept, which the box shows once reset.
        QVERIFY(f->error()->endsWith(" Kept $0.00."));
        QTest::keyClick(f->box(), Qt::Key_Return);
        QCOMPARE(f->text(), QString("0.00"));

        f->box()->selectAll();
        QTest::keyClick(f->box(), Qt::Key_Delete);
        settle();
        screen.flush();
        // Clearing the box stores "0" and keeps the pay line instead of removing it.
        QCOMPARE(db().list("pay_line", std::nullopt, a2.id)[0].s("thisPeriod"), QString("0"));
        QCOMPARE(db().list("pay_line", std::nullopt, a2.id).size(), 1);

        // The other fields follow the store; every figure is the store's.
        db().setPayLine(fresh(a2), s.s2.id, std::nullopt, 2500);
        screen.flush();
        QCOMPARE(d->grid()->row(s.s2.id)->stored()->text(), QString("25.00"));
        const DB::PayAppData data = db().payAppData(fresh(a2));
        // Columns 2, 3, 6, 8 and 9 show scheduled, previous, completed, balance and the sum of
        // both retainages, each formatted from the store's own calculation.
        for (qsizetype i = 0; i < data.sov.size(); ++i) {
            const QStringList t = d->grid()->row(data.sov[i].id)->texts();
            const Calc::PayRow& r = data.calc.rows[i];
            QCOMPARE(t[2], Money::fmt(r.line.scheduled));
            QCOMPARE(t[3], Money::fmt(r.line.previous));
            QCOMPARE(t[6], Money::fmt(r.completed));
            QCOMPARE(t[8], Money::fmt(r.balance));
            QCOMPARE(t[9], Money::fmt(r.retWork + r.retMat));
        }
        // The summary's tenth amount and the list row's "Due" both show the calculation's l8.
        QCOMPARE(d->summary()->amounts()[9], Money::fmt(data.calc.g702.l8));
        QVERIFY(screen.rowText(a2.id).endsWith("Due " + Money::fmt(data.calc.g702.l8)));

        // A line added while typing does not move the editor.
        f->box()->setFocus();
        QTest::keyClicks(f->box(), "7");
        // Sort 0 puts the new line before the others, which rebuilds the order while the box has
        // the focus.
        db().add("sov_line", s.project.id, "", {{"item", "0"}, {"scheduled", "5"}, {"sort", "0"}});
        settle();
        screen.flush();
        QCOMPARE(d->grid()->row(s.s1.id), row);
        QVERIFY(f->box()->hasFocus());
        QCOMPARE(d->grid()->order().size(), 3);
    }

    // The G703 grid and the schedule-of-values editor scroll to the row whose box takes the focus,
    // also the row a new line makes.
    void focusedRowsScrollIntoView()
    {
        const Setup s = project();
        // Twenty-eight more lines make both views too long to show whole, so focusing the first
        // and the last boxes needs scrolling.
        for (int i = 3; i <= 30; ++i)
            db().add("sov_line", s.project.id, "", {{"item", QString::number(i)}, {"scheduled", "100"}, {"sort", QString::number(i)}});
        app(s, "1");
        PayAppScreen screen;
        screen.resize(1400, 700);
        screen.show();
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        screen.flush();
        G703Grid* grid = screen.detail()->grid();
        // An empty string means that each box, once it took the focus, was scrolled into view.
        const QString fault = RecFixture::focusScrollFault(grid->row(grid->order().first())->thisPeriod()->box(),
                                                           grid->row(grid->order().last())->stored()->box());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        SOVEditor ed(s.project.id);
        ed.resize(900, 400);
        ed.show();
        ed.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&ed));
        ed.flush();
        auto amount = [&ed](const QString& id) { return ed.row(id)->findChild<NumberField*>()->box(); };
        const QString sovFault = RecFixture::focusScrollFault(amount(ed.order().first()), amount(ed.order().last()));
        QVERIFY2(sovFault.isEmpty(), qPrintable(sovFault));

        // "Add Line" pressed from the keyboard: the new line's item box takes the focus, in view,
        // and what is typed next replaces its number.
        QVERIFY(!RecFixture::shownWhole(amount(ed.order().last())));
        ed.addButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(ed.addButton(), Qt::Key_Space);
        settle();
        const Rec added = db().list("sov_line", s.project.id).last();
        // The new line's item number is 31, one after the 30 lines.
        QCOMPARE(added.s("item"), QString("31"));
        auto* item = ed.row(added.id)->findChild<ThemedTextField*>();
        QVERIFY(item->hasFocus());
        QVERIFY(RecFixture::shownWhole(item));
        QTest::keyClicks(item, "31A");
        // The typed text replaces the suggested number; if it did not, the result would not be
        // "31A".
        QCOMPARE(fresh(added).s("item"), QString("31A"));
    }

    void fillAndWaivers()
    {
        // The contract equals the schedule's total, 1000000 + 500000 cents.
        const Setup s = project({{"contract", "1500000"}});  // the schedule's total
        const Rec a1 = app(s, "1");
        db().setPayLine(a1, s.s1.id, 400000, 0);
        // 600000 bills more than the second line's 500000 scheduled.
        db().setPayLine(a1, s.s2.id, 600000, 0);  // over-billed line
        const Rec a2 = app(s, "2");
        // a2 holds 100000 cents stored on the first line and no work this period.
        db().setPayLine(a2, s.s1.id, 0, 100000);
        PayAppScreen screen;
        screen.flush();
        PayAppDetail* d = screen.detail();
        QTest::mouseClick(d->fillButton(), Qt::LeftButton);
        screen.flush();
        const QList<Rec> lines = db().list("pay_line", std::nullopt, a2.id);
        QCOMPARE(lines.size(), 2);
        // Fill brings each line to its scheduled amount: the first gets 1000000 − 400000 previous
        // − 100000 stored = 500000, and the second gets 500000 − 600000 = −100000, which undoes
        // the over-billing.
        QCOMPARE(lines[0].s("thisPeriod"), QString("500000"));
        QCOMPARE(lines[0].s("stored"), QString("100000"));
        QCOMPARE(lines[1].s("thisPeriod"), QString("-100000"));
        const DB::PayAppData after = db().payAppData(fresh(a2));
        for (const Calc::PayRow& r : after.calc.rows)
            QCOMPARE(r.completed, r.line.scheduled);

        // Waivers: a new record each press, then the waiver module on it.
        const Calc::G702 g = after.calc.g702;
        QTest::mouseClick(d->conditionalButton(), Qt::LeftButton);
        QCOMPARE(Nav::shared().module(), QString("waivers"));
        // Each press adds a waiver record and switches Nav to the waiver module with that record
        // selected.
        const Rec w1 = *db().get(Nav::shared().selectedIn("waivers"));
        QCOMPARE(w1.s("kind"), QString("conditional_progress"));
        // A conditional waiver's amount is the application's amount due, l8, in cents.
        QCOMPARE(w1.s("amount"), QString::number(g.l8));
        QCOMPARE(w1.s("payApp"), a2.id);
        QCOMPARE(w1.s("claimant"), QString("Test Builders"));
        QCOMPARE(w1.s("status"), QString("draft"));
        QCOMPARE(w1.project, s.project.id);
        QCOMPARE(w1.f.size(), 8);
        Nav::shared().setModule("payapps");
        screen.flush();
        QTest::mouseClick(screen.detail()->unconditionalButton(), Qt::LeftButton);
        const Rec w2 = *db().get(Nav::shared().selectedIn("waivers"));
        QVERIFY(w2.id != w1.id);
        // The unconditional kind is final when l9 equals l5 and progress otherwise. After Fill
        // completed every line, it is final here.
        QCOMPARE(w2.s("kind"), g.l9 == g.l5 ? QString("unconditional_final") : QString("unconditional_progress"));
        QCOMPARE(w2.s("kind"), QString("unconditional_final"));
    }

    void scheduleOfValuesEditor()
    {
        const Setup s = project();
        // The unreadable amount "x" adds nothing: the total is still $15,000.00.
        const Rec s3 = db().add("sov_line", s.project.id, "", {{"item", "3"}, {"scheduled", "x"}, {"sort", "3"}});
        SOVEditor ed(s.project.id);
        QCOMPARE(ed.totalText(), QString("Schedule of values — total $15,000.00"));
        QCOMPARE(ed.order().size(), 3);

        // Delete the second (unbilled: no question), then Add Line counts two lines.
        TnSystem::ScopedAnswers answers;
        // The second line has no pay line, so it is removed without a confirmation.
        ed.deleteLine(s.s2.id);
        QCOMPARE(answers->confirmations.size(), 0);
        ed.flush();
        QTest::mouseClick(ed.addButton(), Qt::LeftButton);
        ed.flush();
        const QList<Rec> lines = db().list("sov_line", s.project.id);
        QCOMPARE(lines.size(), 3);
        // The new line takes item 3 and sort 3, the count of lines plus one. Between the two lines
        // with sort 3, the older one is listed first.
        QCOMPARE(lines[1].id, s3.id);  // two lines with sort 3, the older first
        QCOMPARE(lines[2].f, (QMap<QString, QString>{{"item", "3"}, {"description", ""}, {"scheduled", "0"}, {"sort", "3"}}));

        // A billed line asks first (amount and applications); Cancel keeps it.
        const Rec a = app(s, "1", "paid");
        db().setPayLine(a, s.s1.id, 250000, 0);
        answers->confirm = [](const TnSystem::Confirmation&) { return false; };
        ed.deleteLine(s.s1.id);
        QCOMPARE(answers->confirmations.size(), 1);
        QVERIFY(answers->confirmations[0].message.contains("$2,500.00"));
        QVERIFY(answers->confirmations[0].message.contains("1 application"));
        QCOMPARE(answers->confirmations[0].accept, QString("Delete"));
        // Declined, the line stays; accepted, it is removed.
        QVERIFY(db().get(s.s1.id));
        answers->confirm = [](const TnSystem::Confirmation&) { return true; };
        ed.deleteLine(s.s1.id);
        QVERIFY(!db().get(s.s1.id));

        // A change-order line: amount read-only, no delete; item and description editable.
        const Rec co = db().add("co", s.project.id, "", {{"kind", "owner"}, {"status", "pending"}, {"number", "4"}, {"title", "Extra"}});
        db().add("co_line", s.project.id, co.id, {{"amount", "10000"}});
        // Approving a change order with a line adds a schedule-of-values line whose co field names
        // it.
        db().setCOStatus(fresh(co), "approved");
        ed.flush();
        QString coLine;
        for (const Rec& l : db().list("sov_line", s.project.id))
            if (!l.s("co").isEmpty())
                coLine = l.id;
        QWidget* row = ed.row(coLine);
        QVERIFY(row);
        const auto amounts = row->findChildren<NumberField*>();
        QCOMPARE(amounts.size(), 1);
        // A change-order line's one amount box is disabled, while its item and description fields
        // stay editable.
        QVERIFY(!amounts[0]->isEnabled());
        const auto texts = row->findChildren<ThemedTextField*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(texts.size(), 2);
        for (ThemedTextField* t : texts)
            QVERIFY(t->isEnabled());
        const QString before = QString::number(db().list("sov_line", s.project.id).size());
        ed.deleteLine(coLine);
        // Deleting a change-order line leaves it in the store.
        QVERIFY(db().get(coLine));
        Q_UNUSED(before);
    }
};

// QTEST_MAIN supplies main(), which creates the application object and runs every test slot in
// TestPayApps.
QTEST_MAIN(TestPayApps)
#include "tst_payapps.moc"
