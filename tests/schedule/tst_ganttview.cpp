// The schedule of one project: adding and linking tasks, typing through refreshes, rows that line
// up with the chart, a virtualised list, and a plan of absurd length.
#include "kit/tncontrols.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "records/inputs.h"
#include "schedule/ganttchart.h"
#include "schedule/ganttview.h"
#include "schedule/scheduletasklist.h"
#include "schedule_fixture.h"
#include "shell/screentitle.h"
#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

using namespace SchedFixture;

class GanttViewTest : public QObject {
    Q_OBJECT

    DB& db() { return DB::shared(); }

    // Shown at 1400 x 700 as the active window, so that the focus moves as it does for a user.
    static bool showActive(GanttView& v)
    {
        v.resize(1400, 700);
        v.show();
        v.activateWindow();
        const bool active = QTest::qWaitForWindowActive(&v);
        settle();
        return active;
    }

    // A project of `count` tasks in one chain, its schedule shown as the active window (null when
    // the window could not be made active); `ids` gets the tasks in list order.
    std::unique_ptr<GanttView> showChain(const QString& name, int count, QStringList& ids)
    {
        const Rec p = project(name);
        ids = chain(p.id, count);
        auto v = std::make_unique<GanttView>(schedule(), p.id);
        return showActive(*v) ? std::move(v) : nullptr;
    }

private slots:
    void init()
    {
        freshCompany();
        TnUI::shared().setZoom(1.0);
    }

    void addLinkAndDelete()
    {
        TnSystem::ScopedAnswers answers;
        answers->now = [] { return QDateTime(QDate(2026, 12, 14), QTime(9, 0)); };
        const Rec p = project("Dock & <Pier>");
        GanttView v(schedule(), p.id);
        QCOMPARE(v.title()->subtitleText(), QString("Dock & <Pier> · 0 tasks · finish —"));

        GanttView::addTask(p.id);
        settle();
        QCOMPARE(v.title()->subtitleText(), QString("Dock & <Pier> · 1 task · finish Dec 19, 2026"));
        GanttView::addTask(p.id);
        const QList<Rec> tasks = db().list("task", p.id);
        QCOMPARE(tasks.size(), 2);
        QCOMPARE(tasks[0].f, (QMap<QString, QString>{{"name", "New task"}, {"duration", "5"}, {"progress", "0"},
                                                     {"sort", "1"}, {"start", "2026-12-14"}}));
        QCOMPARE(tasks[1].s("preds"), tasks[0].id);
        QCOMPARE(tasks[1].company, db().companyID());
        settle();
        QCOMPARE(v.title()->subtitleText(), QString("Dock & <Pier> · 2 tasks · finish Dec 24, 2026"));

        // The AFTER menu: every other task, the checked one marked; toggling saves.
        TaskRow* second = v.taskList()->rowFor(tasks[1].id);
        QVERIFY(second);
        QCOMPARE(second->afterButton()->label(), QString("New task"));
        std::unique_ptr<QMenu> menu(second->makeAfterMenu(nullptr));
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions()[0]->text(), QString("✓ New task"));
        menu->actions()[0]->trigger();
        QCOMPARE(db().get(tasks[1].id)->s("preds"), QString(""));
        settle();
        QCOMPARE(second->afterButton()->label(), QString("—"));
        GanttView::togglePred(tasks[1].id, tasks[0].id);

        // Deleting asks nothing and leaves the follower's link: "?" in its label, no link drawn.
        v.taskList()->rowFor(tasks[0].id)->deleteButton()->click();
        settle();
        QVERIFY(!db().get(tasks[0].id));
        QCOMPARE(db().get(tasks[1].id)->s("preds"), tasks[0].id);
        QCOMPARE(v.taskList()->rowFor(tasks[1].id)->afterButton()->label(), QString("?"));
        QCOMPARE(v.chart()->plan().rows.size(), 1);
        QVERIFY(v.chart()->plan().rows[0].links.isEmpty());
    }

    // "Add Task" pressed from the keyboard below tasks that fill the list: the new task's name box
    // takes the focus, its row in view, and what is typed next replaces "New task".
    void addedTaskTakesTheKeyboard()
    {
        QStringList ids;
        const std::unique_ptr<GanttView> v = showChain("Adding", 40, ids);
        QVERIFY(v);
        v->addButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(v->addButton(), Qt::Key_Space);
        settle();
        const Rec added = db().list("task", v->projectId()).last();
        TaskRow* row = v->taskList()->rowFor(added.id);
        QVERIFY(row);
        QVERIFY(v->taskList()->rect().contains(row->geometry()));
        QVERIFY(row->nameField()->hasFocus());
        QTest::keyClicks(row->nameField(), "Pour slab");
        settle();
        QCOMPARE(db().get(added.id)->s("name"), QString("Pour slab"));
    }

    // Typing in TASK, DAYS and % survives the refresh each keystroke's save causes.
    void typingSurvivesRefresh()
    {
        const Rec p = project("Typing", {{"start", "2025-03-03"}});
        const QStringList ids = chain(p.id, 3);
        GanttView v(schedule(), p.id);
        v.resize(1400, 700);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        TaskRow* row = v.taskList()->rowFor(ids[1]);
        QVERIFY(row);
        struct Step {
            QLineEdit* box;
            QString key, keys, stored;
        };
        const QList<Step> steps = {{row->nameField(), "name", " & more", "Task 2 & more"},
                                   {row->daysField()->box(), "duration", "2", "82"},
                                   {row->progressField()->box(), "progress", "5", "135"}};
        for (const Step& s : steps) {
            s.box->setFocus();
            s.box->end(false);
            for (const QChar c : s.keys) {
                QTest::keyClicks(s.box, QString(c));
                settle();
                QCOMPARE(v.taskList()->rowFor(ids[1]), row);
                QVERIFY(s.box->hasFocus());
            }
            QCOMPARE(db().get(ids[1])->s(s.key), s.stored);
            QCOMPARE(s.box->text(), s.stored);
            QCOMPARE(s.box->cursorPosition(), s.stored.size());
        }
        // The new duration moved the chart: task 2 ends 82 days after it starts.
        const GanttPlan::Row& r = v.chart()->plan().rows[1];
        QCOMPARE(r.finish - r.start, 82);
    }

    // 1,200 tasks keep a few dozen rows; at 115 % row 1,000 of the list lies on row 1,000 of the chart.
    void virtualRowsLineUp()
    {
        TnUI::shared().setZoom(1.15);
        const Rec p = project("Long");
        const QStringList ids = chain(p.id, 1200);
        GanttView v(schedule(), p.id);
        v.resize(1400, 800);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        settle();
        const int rowH = v.taskList()->rowHeight(), headH = v.taskList()->headerHeight();
        QCOMPARE(rowH, v.chart()->metrics().rowH);
        QCOMPARE(headH, v.chart()->metrics().headerH);
        QScrollBar* bar = v.chartArea()->verticalScrollBar();
        bar->setValue(headH + 1000 * rowH - 200);
        settle();
        TaskRow* row = v.taskList()->rowFor(ids[1000]);
        QVERIFY(row);
        QCOMPARE(row->mapTo(&v, QPoint(0, 0)).y(), v.chart()->mapTo(&v, QPoint(0, headH + 1000 * rowH)).y());
        QVERIFY(v.taskList()->rows().size() < 60);
        // The last row lines up too, at the bottom of the scroll.
        bar->setValue(bar->maximum());
        settle();
        row = v.taskList()->rowFor(ids.last());
        QVERIFY(row);
        QCOMPARE(row->mapTo(&v, QPoint(0, 0)).y(), v.chart()->mapTo(&v, QPoint(0, headH + 1199 * rowH)).y());
        // The chart's horizontal bar stays at the bottom of the visible well.
        QScrollBar* h = v.chartArea()->horizontalScrollBar();
        QVERIFY(h->isVisible());
        QVERIFY(h->mapTo(&v, QPoint(0, h->height())).y() <= v.height());
        QVERIFY(v.taskList()->rows().size() < 60);
        TnUI::shared().setZoom(1.0);
    }

    // A view kept open through edits of every kind shows what a view opened afresh shows: an edit
    // that keeps the tasks in their places reads only those tasks again, anything else the plan.
    // A row given to another task as the list scrolls shows that task's values, not what was
    // typed (and not stored) for the task it showed before.
    void recycledRowShowsItsOwnTask()
    {
        const Rec p = project("Reuse");
        const QStringList ids = chain(p.id, 34);
        for (const QString& id : ids) {  // new tasks: the same values everywhere
            Rec t = *db().get(id);
            t.f.insert("progress", "0");
            t.f.insert("duration", "5");
            db().save(t);
        }
        GanttView v(schedule(), p.id);
        QVERIFY(showActive(v));
        TaskRow* third = v.taskList()->rowFor(ids[2]);
        QVERIFY(third);
        QLineEdit* pct = third->progressField()->box();
        pct->setFocus();
        pct->selectAll();
        QTest::keyClicks(pct, "abc");
        QCOMPARE(pct->text(), QString("abc"));
        third->nameField()->setFocus();
        QLineEdit* days = third->daysField()->box();
        days->setFocus();
        QTest::keyClicks(days, "x");
        v.taskList()->rowFor(ids[3])->nameField()->setFocus();
        QScrollBar* bar = v.chartArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        settle();
        QVERIFY(!v.taskList()->rowFor(ids[2]));
        QVERIFY(third->isVisible());  // given to a task at the bottom
        for (TaskRow* r : v.taskList()->rows()) {
            if (!r->isVisible())
                continue;
            const Rec t = *db().get(r->taskId());
            QCOMPARE(r->progressField()->text(), t.s("progress"));
            QCOMPARE(r->daysField()->text(), t.s("duration"));
        }
    }

    // Tasks added one after another, the list settled and scrolled: at each step every shown row's
    // start field is that of its own task (a date and its clear button for a fixed start, else the
    // button that sets one).
    void startFieldsMatchTheirTasksThroughAddsAndScrolls()
    {
        TnSystem::ScopedAnswers answers;
        answers->now = [] { return QDateTime(QDate(2026, 12, 29), QTime(9, 0)); };
        const Rec p = project("Quick");
        GanttView v(schedule(), p.id);
        QVERIFY(showActive(v));
        QPushButton* add = v.addButton();
        ScheduleTaskList* list = v.taskList();
        auto check = [&](const QString& when) {
            for (TaskRow* r : list->rows()) {
                if (r->isHidden())
                    continue;
                const Rec t = *db().get(r->taskId());
                const bool fixed = !t.s("start").isEmpty();
                const QString what = when + " " + t.s("sort");
                QVERIFY2(r->startField()->picker()->isVisibleTo(r) == fixed, qPrintable(what));
                QVERIFY2(r->startField()->clearButton()->isVisibleTo(r) == fixed, qPrintable(what));
                QVERIFY2(r->startField()->setButton()->isVisibleTo(r) == !fixed, qPrintable(what));
                if (fixed)
                    QCOMPARE(r->startField()->picker()->date(), QDate(2026, 12, 29));
            }
        };
        for (int k = 0; k < 34; ++k) {
            QTest::mouseClick(add, Qt::LeftButton);
            QTest::qWait(k % 3 == 0 ? 0 : 20);
            check(QString("after add %1, row").arg(k + 1));
        }
        settle();
        QCOMPARE(list->taskIds().size(), 34);
        check("settled, row");
        QScrollBar* bar = v.chartArea()->verticalScrollBar();
        for (int y : {bar->maximum(), 0, bar->maximum() / 2}) {
            bar->setValue(y);
            settle();
            check(QString("scrolled to %1, row").arg(y));
        }
    }

    // Tab and Shift+Tab walk the rows in task order and scroll each focused row into view; past
    // the last task the focus leaves the list.
    void tabFollowsTheTasksAndScrolls()
    {
        QStringList ids;
        const std::unique_ptr<GanttView> v = showChain("Tabbing", 34, ids);
        QVERIFY(v);
        ScheduleTaskList* list = v->taskList();
        auto shown = [list](TaskRow* r) { return list->rect().contains(r->geometry()); };
        auto rowOfFocus = [list]() -> TaskRow* {
            for (TaskRow* r : list->rows())
                if (r->isVisible() && r->isAncestorOf(QApplication::focusWidget()))
                    return r;
            return nullptr;
        };
        // The last row shown whole.
        qsizetype at = 0;
        while (at + 1 < ids.size() && list->rowFor(ids[at + 1]) && shown(list->rowFor(ids[at + 1])))
            ++at;
        QVERIFY(at + 5 < ids.size());
        list->rowFor(ids[at])->nameField()->setFocus(Qt::MouseFocusReason);
        const qsizetype stops = list->rowFor(ids[at])->tabStops().size();
        QVERIFY(stops >= 5);
        qsizetype expected = at;
        for (int press = 1; press <= 3 * stops; ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            settle();
            if (press % stops == 0)
                ++expected;
            TaskRow* r = rowOfFocus();
            QVERIFY(r);
            QCOMPARE(r->taskId(), ids[expected]);
            QVERIFY2(shown(r), qPrintable(QString("Tab %1").arg(press)));
            QCOMPARE(QApplication::focusWidget(), r->tabStops()[press % stops]);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        settle();
        QCOMPARE(rowOfFocus()->taskId(), ids[expected - 1]);
        QCOMPARE(QApplication::focusWidget(), rowOfFocus()->tabStops().last());

        // From the last control of the last task the focus leaves the list.
        QScrollBar* bar = v->chartArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        settle();
        list->rowFor(ids.last())->tabStops().last()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        QVERIFY(QApplication::focusWidget());
        QVERIFY(!list->isAncestorOf(QApplication::focusWidget()));
    }

    // Keys never change a task the user cannot see: a key typed into a box whose row was wheeled
    // out of view brings the row back first, and a row whose task leaves the list while a box of it
    // is typed in hands the keyboard to no other task's box.
    void keysReachOnlyATaskInView()
    {
        QStringList ids;
        const std::unique_ptr<GanttView> v = showChain("Wheeled", 60, ids);
        QVERIFY(v);
        ScheduleTaskList* list = v->taskList();
        TaskRow* row = list->rowFor(ids[1]);
        QVERIFY(row);
        const QString before = db().get(ids[1])->s("duration");
        QLineEdit* days = row->daysField()->box();
        days->setFocus(Qt::MouseFocusReason);
        days->end(false);
        QWheelEvent wheel(QPointF(10, 100), list->mapToGlobal(QPointF(10, 100)), QPoint(), QPoint(0, -120 * 10),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list, &wheel);
        settle();
        QVERIFY(list->offset() > list->headerHeight() + 2 * list->rowHeight());  // the row is out of view
        QVERIFY(days->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), "7");
        settle();
        QCOMPARE(db().get(ids[1])->s("duration"), before + "7");
        QCOMPARE(list->rowFor(ids[1]), row);
        QVERIFY(list->rect().contains(row->geometry()));  // the user sees what the key changed

        // The focused task goes away: no other task's box takes the keys.
        QMap<QString, Rec> others;
        for (const QString& id : ids.mid(2))
            others.insert(id, *db().get(id));
        db().remove(ids[1]);
        settle();
        for (TaskRow* r : list->rows())
            QVERIFY2(!r->isAncestorOf(QApplication::focusWidget()), qPrintable(r->taskId()));
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(v.get()), "9");
        settle();
        for (const QString& id : ids.mid(2))
            QCOMPARE(db().get(id)->f, others.value(id).f);
    }

    void editsShowWhatAFreshViewShows()
    {
        const Rec p = project("Kept open", {{"start", "2025-03-03"}});
        const Rec other = project("Other");
        const QStringList ids = chain(p.id, 12);
        const QStringList elsewhere = chain(other.id, 2);
        GanttView v(schedule(), p.id);
        auto edit = [this](const QString& id, const QMap<QString, QString>& fields) {
            Rec t = *db().get(id);
            for (auto it = fields.cbegin(); it != fields.cend(); ++it)
                t.f[it.key()] = it.value();
            db().save(t);
        };
        const QList<QPair<const char*, std::function<void()>>> steps = {
            {"days", [&] { edit(ids[3], {{"duration", "12"}}); }},
            {"name and percent", [&] { edit(ids[2], {{"name", "Renamed & <b>"}, {"progress", "150"}}); }},
            {"two tasks in one go", [&] {
                 edit(ids[4], {{"duration", "abc"}});
                 edit(ids[6], {{"lag", "3"}});
             }},
            {"a second predecessor", [&] { GanttView::togglePred(ids[5], ids[0]); }},
            {"a fixed start", [&] { edit(ids[7], {{"start", "2025-09-01"}}); }},
            {"a cycle", [&] { edit(ids[0], {{"preds", ids[8]}}); }},
            {"an unknown predecessor", [&] { edit(ids[9], {{"preds", ids[8] + ",NOPE,," + ids[1]}}); }},
            {"a task of another project", [&] { edit(elsewhere[0], {{"duration", "30"}}); }},
            {"moved in the list", [&] { edit(ids[1], {{"sort", "99"}}); }},
            {"added", [&] { GanttView::addTask(p.id); }},
            {"deleted", [&] { db().remove(ids[10]); }},
            {"moved here from another project", [&] {
                 Rec t = *db().get(elsewhere[1]);
                 t.project = p.id;
                 db().save(t);
             }},
            {"the project's start", [&] { edit(p.id, {{"start", "2024-01-01"}}); }},
            {"days after a rebuild", [&] { edit(ids[11], {{"duration", "2"}}); }},
        };
        for (const auto& [what, change] : steps) {
            change();
            settle();
            GanttView fresh(schedule(), p.id);
            const GanttPlan& a = v.chart()->plan();
            const GanttPlan& b = fresh.chart()->plan();
            QVERIFY2(a.first == b.first && a.days == b.days, what);
            QCOMPARE(v.taskList()->taskIds(), fresh.taskList()->taskIds());
            QCOMPARE(v.title()->subtitleText(), fresh.title()->subtitleText());
            QCOMPARE(a.rows.size(), b.rows.size());
            for (qsizetype k = 0; k < a.rows.size(); ++k) {
                const GanttPlan::Row &x = a.rows[k], &y = b.rows[k];
                QVERIFY2(x.name == y.name && x.dated == y.dated && x.start == y.start && x.finish == y.finish
                             && x.pct == y.pct && x.links.size() == y.links.size(),
                         qPrintable(QString("%1: row %2").arg(what).arg(k)));
                for (qsizetype l = 0; l < x.links.size(); ++l)
                    QVERIFY2(x.links[l].predRow == y.links[l].predRow && x.links[l].predFinish == y.links[l].predFinish,
                             qPrintable(QString("%1: row %2 link %3").arg(what).arg(k).arg(l)));
            }
            QCOMPARE(a.linkRows, b.linkRows);
        }
    }

    // A huge DAYS value neither overflows nor freezes: the chart stops at the widest widget.
    void hugeDuration()
    {
        const Rec p = project("Forever", {{"start", "2025-03-03"}});
        const QStringList ids = chain(p.id, 3);
        Rec t = *db().get(ids[1]);
        t.f["duration"] = "1000000000";
        db().save(t);
        GanttView v(schedule(), p.id);
        v.resize(1200, 600);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QCOMPARE(v.chart()->width(), QWIDGETSIZE_MAX);
        v.chartArea()->horizontalScrollBar()->setValue(v.chartArea()->horizontalScrollBar()->maximum() / 2);
        const QImage mid = v.grab().toImage();
        QVERIFY(!mid.isNull());
        v.chartArea()->horizontalScrollBar()->setValue(v.chartArea()->horizontalScrollBar()->maximum());
        QVERIFY(!v.grab().toImage().isNull());
        QCOMPARE(v.chart()->plan().rows[2].start - v.chart()->plan().rows[1].start, 1000000000);
    }

private:
    static const ModuleDef& schedule() { return *Modules::get("schedule"); }
};

QTEST_MAIN(GanttViewTest)
#include "tst_ganttview.moc"
