// What a screen reader meets, walked through the accessibility interface on every screen of the
// sample company with a record open: each control that takes the keyboard is named with what a
// sighted user reads beside or on it, and each key figure and counter with its caption and value.
#include "app/mainwindow.h"
#include "app/modulearea.h"
#include "app_fixture.h"
#include "exchange/sample.h"
#include "hub/hubchart.h"
#include "hub/hubscreen.h"
#include "hub/hubwidgets.h"
#include "hub/reportsscreen.h"
#include "money/g703grid.h"
#include "money/payappdetail.h"
#include "money/payappscreen.h"
#include "money/soveditor.h"
#include "records/fieldeditor.h"
#include "records/badges.h"
#include "records/inputs.h"
#include "records/lines.h"
#include "records/screen.h"
#include "schedule/ganttchart.h"
#include "schedule/scheduletasklist.h"
#include "app/modulerail.h"
#include "app/qrhelp.h"
#include "kit/tnaccess.h"
#include "kit/tncontrols.h"
#include "kit/tnwidgets.h"
#include "kit/tnhelp.h"
#include "kit/tnsystem.h"
#include "money/kpitile.h"
#include "shell/nav.h"
#include "store/db.h"
#include "store/modules.h"
#include <QAccessible>
#include <QAccessibleInterface>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QListView>
#include <QApplication>
#include <QScrollArea>
#include <QToolButton>
#include <QTest>
#include <functional>
#include <memory>

namespace {
QString nameOf(QWidget* w)
{
    QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(w);
    return ai ? ai->text(QAccessible::Name).trimmed() : QString();
}

QString describe(QWidget* w)
{
    QStringList path;
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        path.prepend(QString::fromLatin1(p->metaObject()->className()) +
                     (p->objectName().isEmpty() ? QString() : "#" + p->objectName()));
    return path.mid(std::max<qsizetype>(0, path.size() - 4)).join(" > ");
}

// Whether a button draws its own face (Qt's own buttons draw a "&" as an Alt key's mark).
bool paintsOwnText(QAbstractButton* b)
{
    const QString cls = QString::fromLatin1(b->metaObject()->className());
    return qobject_cast<TnChromeButton*>(b) || b->metaObject() == &QAbstractButton::staticMetaObject ||
           !cls.startsWith(QLatin1Char('Q'));
}

// A list's rows as a screen reader reads them: each row is named by what each column shows, in
// order, not by one column; a record list has one item per record.
QStringList rowsNamedByOneColumn(QAbstractItemView* v)
{
    QStringList out;
    QAbstractItemModel* m = v->model();
    QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(v);
    QAccessibleTableInterface* table = ai ? ai->tableInterface() : nullptr;
    if (!m || !table)
        return out;
    auto* records = qobject_cast<RecordListModel*>(m);
    if (records && ai->childCount() != m->rowCount())
        out << describe(v) + QStringLiteral(" has %1 items for %2 records").arg(ai->childCount()).arg(m->rowCount());
    for (int r = 0; r < std::min(m->rowCount(), 20); ++r) {
        QAccessibleInterface* cell = table->cellAt(r, 0);
        const QString name = cell ? cell->text(QAccessible::Name) : QString();
        qsizetype from = 0;
        const int columns = records ? records->cellCount() : m->columnCount();
        for (int c = 0; c < columns; ++c) {
            const QString shown = records ? records->cellText(r, c) : m->index(r, c).data().toString();
            if (shown.isEmpty())
                continue;
            const qsizetype at = name.indexOf(shown, from);
            if (at < 0) {
                out << describe(v) + QStringLiteral(" row %1 \"%2\" lacks \"%3\"").arg(r).arg(name, shown);
                break;
            }
            from = at + shown.size();
        }
    }
    return out;
}

// A table row as a screen reader reads it: named by its lead and what its cells show, each
// figure in it by its column and what it shows (no unnamed filler), each box and button in it
// with the lead.
QStringList tableRowFaults(QWidget* row, const QString& name)
{
    QStringList out;
    const QString lead = name.section(QStringLiteral(": "), 0, 0);
    if (lead.isEmpty() || lead == name)
        out << describe(row) + " row named \"" + name + "\" has no lead";
    for (QWidget* c : row->findChildren<QWidget*>()) {
        if (!c->isVisible())
            continue;
        QAccessibleInterface* ci = QAccessible::queryAccessibleInterface(c);
        const QString cn = ci->text(QAccessible::Name);
        if (c->focusPolicy() != Qt::NoFocus) {
            if (!cn.startsWith(lead + ": "))
                out << describe(c) + " named \"" + cn + "\" lacks its row \"" + lead + "\"";
        } else if (c->findChildren<QWidget*>().isEmpty()) {
            if (cn.isEmpty() || ci->role() == QAccessible::Client)
                out << describe(c) + " in row \"" + lead + "\" is an unnamed filler";
            else if (cn != lead && !name.contains(cn))
                out << describe(c) + " reads \"" + cn + "\", the row \"" + name + "\"";
        }
    }
    return out;
}

// What a screen reader would be told wrongly under `root`: a control that takes the keyboard
// without a name or as a filler with a value, a button whose name is not the text it shows, a
// list row named by one column, a table row without its lead or figures, a control that says it
// is showing when it is scrolled out of view or the other way round, a switch that is no check
// box, a choice without its value or items, a totals box without its rows.
QStringList faultsUnder(QWidget* root)
{
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled())
            continue;
        if (auto* v = qobject_cast<QAbstractItemView*>(w))
            out << rowsNamedByOneColumn(v);
        QAccessibleInterface* wi = QAccessible::queryAccessibleInterface(w);
        if (wi->role() == QAccessible::Row)
            out << tableRowFaults(w, wi->text(QAccessible::Name));
        if (wi->state().offscreen != TnAccess::scrolledAway(w))
            out << describe(w) + (wi->state().offscreen ? " says it is not showing" : " says it is showing");
        if (auto* s = qobject_cast<TnSwitch*>(w);
            s && (wi->role() != QAccessible::CheckBox || !wi->state().checkable || wi->state().checked != s->isOn()))
            out << describe(w) + " is no check box of its state";
        if (auto* c = qobject_cast<ThemedChoice*>(w)) {
            const QAccessibleTextInterface* t = wi->textInterface();
            QAccessibleInterface* menu = wi->childCount() == 1 ? wi->child(0) : nullptr;
            QStringList chosen;
            for (int k = 0; menu && k < menu->childCount(); ++k)
                if (menu->child(k)->state().selected)
                    chosen << menu->child(k)->text(QAccessible::Name);
            const QList<ChoiceOption> options = c->options();
            const QString value = c->binding().read();
            const qsizetype matching = std::count_if(options.cbegin(), options.cend(),
                                                     [&value](const ChoiceOption& o) { return o.value == value; });
            if (!t || t->text(0, t->characterCount()) != c->shownText() || !menu || menu->role() != QAccessible::List ||
                menu->childCount() != options.size() || chosen.size() != matching)
                out << describe(w) + " is no combo box of \"" + c->shownText() + "\"";
        }
        if (auto* box = qobject_cast<TotalsBox*>(w)) {
            QStringList read, shown;
            for (int k = 0; k < wi->childCount(); ++k)
                read << wi->child(k)->text(QAccessible::Name);
            for (const TotalsBox::Row& r : box->rows())
                shown << r.label + " " + TotalsBox::figureText(r.figure);
            if (read != shown)
                out << describe(w) + " reads \"" + read.join(" | ") + "\", shows \"" + shown.join(" | ") + "\"";
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w);
            b && paintsOwnText(b) && b->accessibleName().isEmpty() && !b->text().isEmpty() && nameOf(b) != b->text())
            out << describe(w) + " named \"" + nameOf(b) + "\" shows \"" + b->text() + "\"";
        // A scroll area around a screen or the rail holds the controls and takes no keyboard; one
        // that does (a page with nothing else to reach) is named like any control.
        if (w->focusPolicy() == Qt::NoFocus || w->focusProxy())
            continue;
        QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(w);
        if (nameOf(w).isEmpty())
            out << describe(w) + " unnamed";
        else if (ai->role() == QAccessible::Client &&
                 !(ai->text(QAccessible::Value).isEmpty() && ai->text(QAccessible::Description).isEmpty()))
            out << describe(w) + " is a filler with a value";
    }
    return out;
}
}  // namespace

class TestAccessible : public QObject {
    Q_OBJECT
    std::unique_ptr<TnSystem::ScopedAnswers> answers_;
    std::unique_ptr<QrMainWindow> w_;

    // Opens a module with its first record chosen, and lets the screen settle.
    void open(const ModuleDef& m)
    {
        DB& db = DB::shared();
        Nav& nav = Nav::shared();
        nav.setModule(m.id);
        const QList<const Rec*> recs = db.listRefs(m.kind);
        if (!m.kind.isEmpty() && !recs.isEmpty())
            nav.setSelected(m.id, recs.first()->id);
        AppFixture::settle();
        w_->area()->flush();
        AppFixture::settle();
    }

private slots:
    void initTestCase()
    {
        AppFixture::isolate();
        AppFixture::applyLook();
        answers_ = std::make_unique<TnSystem::ScopedAnswers>();
        DB& db = DB::shared();
        Sample::create();
        // A project whose name holds what Qt would take for an Alt key's mark and for markup.
        db.add("project", "", "", {{"number", "003"}, {"name", "Smith & \"Sons\" <Barn>, Phase 2"}});
        // The money, schedule and plan screens show a project's records: the first sample project.
        Nav::shared().setProjectID(db.listRefs("project").first()->id);
        w_ = std::make_unique<QrMainWindow>(db, Nav::shared());
        w_->resize(1600, 1000);
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
    }

    void cleanupTestCase()
    {
        w_.reset();
        answers_.reset();
    }

    // Every module's rail button is named by the module's title it shows, its blurb (the
    // tooltip) its description.
    void railButtonsNamedByTheirModules()
    {
        auto* rail = w_->findChild<ModuleRail*>();
        QVERIFY(rail);
        QVERIFY(rail->shownModules().size() > 30);
        for (const QString& id : rail->shownModules()) {
            const ModuleDef* m = Modules::get(id);
            RailButton* b = rail->button(id);
            QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(b);
            QCOMPARE(ai->text(QAccessible::Name), m->title);
            QCOMPARE(ai->text(QAccessible::Description), m->blurb);
            QCOMPARE(ai->role(), QAccessible::PushButton);
        }
    }

    // A name reads as the text shows, "&" and quotes included: the help's topics and the project
    // picker's buttons.
    void namesReadAsShown()
    {
        Nav& nav = Nav::shared();
        const QString project = nav.projectID();
        nav.setProjectID(QString());
        nav.setModule("budget");
        AppFixture::settle();
        w_->area()->flush();
        AppFixture::settle();
        QStringList picker;
        for (auto* b : w_->findChildren<TnChromeButton*>())
            if (b->isVisible() && b->text().contains('&'))
                picker << nameOf(b);
        QCOMPARE(picker, QStringList{"003 Smith & \"Sons\" <Barn>, Phase 2"});
        nav.setProjectID(project);

        TnHelpWindow::setPages(QrHelp::pages());
        TnHelpWindow::show("companies");
        QWidget* help = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != w_.get() && top->isVisible() && top->findChild<TnHelpView*>())
                help = top;
        QVERIFY(help);
        QStringList names;
        std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* i, int depth) {
            if (!i || depth > 40)
                return;
            names << i->text(QAccessible::Name);
            for (int k = 0; k < i->childCount(); ++k)
                walk(i->child(k), depth + 1);
        };
        walk(QAccessible::queryAccessibleInterface(help), 0);
        QVERIFY(names.contains("Companies, Users & Roles"));
        QVERIFY(!names.contains("Companies, Users  Roles"));
        help->close();
    }

    // The arrow keys in a record list move the row a screen reader is told of: the current and
    // selected row is the chosen record's.
    void recordListFollowsTheKeys()
    {
        const ModuleDef* m = Modules::get("cos");
        QVERIFY(m);
        open(*m);
        QAbstractItemView* view = nullptr;
        for (auto* v : w_->findChildren<QAbstractItemView*>())
            if (v->isVisible())
                view = v;
        QVERIFY(view);
        QVERIFY(view->model()->rowCount() >= 3);
        view->setFocus();
        QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(view)->tableInterface();
        QVERIFY(table);
        for (int step = 1; step <= 2; ++step) {
            QTest::keyClick(view, Qt::Key_Down);
            AppFixture::settle();
            const QString id = Nav::shared().selectedIn(m->id);
            int row = -1;
            for (int r = 0; r < view->model()->rowCount() && row < 0; ++r)
                if (view->model()->index(r, 0).data(Qt::UserRole + 1).toString() == id)
                    row = r;
            QCOMPARE(row, step);
            const QList<QAccessibleInterface*> selected = table->selectedCells();
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected.first()->tableCellInterface()->rowIndex(), row);
            QVERIFY(selected.first()->state().focused);
            QVERIFY(selected.first()->state().selected);
            QVERIFY(!table->cellAt(row - 1, 0)->state().focused);
        }
    }

    // A record list tells a screen reader the row the keys reach, one item per record named by
    // its columns: every key that moves (Shift or Ctrl held too, a letter that finds a row) opens
    // the row it reaches, so the list, the editor and what a screen reader is told stay on one
    // record, and the focus and selection go to that record's item.
    void recordListTellsTheRowTheKeysReach()
    {
        const ModuleDef* m = Modules::get("contacts");
        QVERIFY(m);
        open(*m);
        auto* screen = w_->findChild<RecordScreen*>();
        QVERIFY(screen && screen->isVisible());
        QAbstractItemView* view = screen->listView();
        RecordListModel* model = screen->model();
        QVERIFY(model->rowCount() >= 5);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
        QCOMPARE(list->childCount(), model->rowCount());
        w_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        view->setFocus();
        QVERIFY(view->hasFocus());
        // What a screen reader is told: each event's item as it would read it.
        QList<QPair<QAccessible::Event, QString>> heard;
        TnAccess::setWitness([&heard](QWidget* w, QAccessible::Event type, int item) {
            QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w)->child(item);
            heard.append({type, i ? i->text(QAccessible::Name) : QString()});
        });
        // Typed, the first letter of the last row's name finds a row further down.
        const QString lastName = model->cellText(model->rowCount() - 1, 0);
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
        } keys[] = {{Qt::Key_Down, {}},
                    {Qt::Key_Home, {}},
                    {Qt::Key_Down, {}},
                    {Qt::Key_Down, Qt::ShiftModifier},
                    {Qt::Key_Down, Qt::ControlModifier},
                    {Qt::Key_Up, Qt::ShiftModifier | Qt::ControlModifier},
                    {Qt::Key_End, Qt::ControlModifier}};
        QStringList faults;
        auto check = [&](const QString& step) {
            AppFixture::settle();
            const int row = model->rowOf(Nav::shared().selectedIn(m->id));
            const QString name = model->data(model->index(row, 0), Qt::AccessibleTextRole).toString();
            if (view->currentIndex().row() != row)
                faults << step + ": the ring is on row " + QString::number(view->currentIndex().row()) + ", the record on " +
                              QString::number(row);
            if (!screen->editor() || screen->editor()->id() != Nav::shared().selectedIn(m->id))
                faults << step + ": the editor shows another record";
            const QAccessibleInterface* item = list->child(row);
            if (!item || item->text(QAccessible::Name) != name || !item->state().selected || !item->state().focused)
                faults << step + ": the item of row " + QString::number(row) + " is not the focused, selected one";
            if (!heard.contains({QAccessible::Focus, name}))
                faults << step + ": no focus event names \"" + name + "\"";
            if (!heard.contains({QAccessible::Selection, name}))
                faults << step + ": no selection event names \"" + name + "\"";
            for (const auto& [type, heardName] : std::as_const(heard))
                if (type != QAccessible::SelectionRemove && heardName != name)
                    faults << step + ": an event names \"" + heardName + "\" on \"" + name + "\"";
            heard.clear();
        };
        for (const auto& k : keys) {
            QTest::keyClick(view, k.key, k.mods);
            check(QKeySequence(k.key | k.mods).toString());
        }
        QTest::keyClick(view, Qt::Key_Home);
        AppFixture::settle();
        heard.clear();
        QTest::keyClicks(view, lastName.left(1));
        check("typing " + lastName.left(1));
        TnAccess::setWitness(nullptr);
        for (const QString& f : std::as_const(faults))
            qWarning("%s", qPrintable(f));
        QVERIFY(faults.isEmpty());
    }

    // Controls are named with their context, and painted views say what they show: the hub's
    // cards, pulse rows and chart; a change order's status buttons; a line's boxes; the G703 rows;
    // the schedule's task boxes and Gantt chart; the WIP table.
    void controlsCarryTheirContext()
    {
        auto firstVisible = [this](auto* sample) {
            using T = std::remove_pointer_t<decltype(sample)>;
            for (T* t : w_->findChildren<T*>())
                if (t->isVisible())
                    return t;
            return static_cast<T*>(nullptr);
        };
        auto iface = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w); };

        open(*Modules::get("hub"));
        auto* card = firstVisible(static_cast<ProjectCard*>(nullptr));
        QVERIFY(card);
        const QString cardName = nameOf(card);
        for (const QString& shown : {card->project().s("number"), card->project().s("status"), card->project().s("name"),
                                     card->gauge()->percentText() + " billed", QString("Contract $"), QString("Billed $"),
                                     QString("Margin ")})
            QVERIFY2(cardName.contains(shown), qPrintable(cardName + " lacks " + shown));
        auto* hub = firstVisible(static_cast<HubScreen*>(nullptr));
        QVERIFY(hub && !hub->pulseRowWidgets().isEmpty());
        for (HubRow* r : hub->pulseRowWidgets())
            QVERIFY2(nameOf(r).contains(tnOneLine(r->text()).left(30)), qPrintable(nameOf(r)));
        auto* chart = firstVisible(static_cast<HubChart*>(nullptr));
        QVERIFY(chart);
        QCOMPARE(iface(chart)->role(), QAccessible::Chart);
        QVERIFY(iface(chart)->childCount() > 0);
        QVERIFY(iface(chart)->child(0)->text(QAccessible::Name).contains(": contract $"));

        open(*Modules::get("cos"));
        const Rec* co = DB::shared().find(Nav::shared().selectedIn("cos"));
        QStringList checked;
        for (auto* b : w_->findChildren<TnChromeButton*>())
            if (b->isVisible() && iface(b)->state().checked)
                checked << nameOf(b).toLower();
        QCOMPARE(checked, QStringList{co->s("status").toLower()});

        open(*Modules::get("estimates"));
        auto* line = firstVisible(static_cast<LineRow*>(nullptr));
        QVERIFY(line);
        const QString qty = nameOf(line->editor("qty")->input());
        QVERIFY2(qty.startsWith("Line 1 ") && qty.endsWith(": Qty") && qty.size() > 12, qPrintable(qty));

        open(*Modules::get("payapps"));
        auto* detail = firstVisible(static_cast<PayAppDetail*>(nullptr));
        QVERIFY(detail && !detail->grid()->order().isEmpty());
        G703Row* g = detail->grid()->row(detail->grid()->order().first());
        QCOMPARE(nameOf(g->thisPeriod()), "Line " + g->texts()[0] + " " + g->texts()[1] + ": This period");
        QCOMPARE(iface(g)->role(), QAccessible::Row);
        QVERIFY(nameOf(g).contains("Scheduled " + g->texts()[2]));

        // The schedule of values: each line's boxes and its delete button with the line.
        auto* payScreen = firstVisible(static_cast<PayAppScreen*>(nullptr));
        QVERIFY(payScreen);
        payScreen->setShowSOV(true);
        AppFixture::settle();
        payScreen->sovEditor()->flush();
        QVERIFY(!payScreen->sovEditor()->order().isEmpty());
        const Rec* sov = DB::shared().find(payScreen->sovEditor()->order().first());
        const QString lead = "Line " + sov->s("item") + " " + sov->s("description") + ": ";
        QStringList sovNames;
        for (QWidget* c : payScreen->sovEditor()->row(sov->id)->findChildren<QWidget*>())
            if (c->focusPolicy() != Qt::NoFocus)
                sovNames << nameOf(c);
        QCOMPARE(sovNames, (QStringList{lead + "Item", lead + "Description", lead + "Scheduled value", lead + "Delete line"}));
        payScreen->setShowSOV(false);

        open(*Modules::get("schedule"));
        auto* tasks = firstVisible(static_cast<ScheduleTaskList*>(nullptr));
        QVERIFY(tasks && !tasks->rows().isEmpty());
        TaskRow* task = tasks->rows().first();
        const QString taskName = task->nameField()->text();
        QCOMPARE(nameOf(task->daysField()), taskName + ": Days");
        // The buttons of its row too: the fixed start's Set date and Clear date, AFTER, delete.
        QCOMPARE(nameOf(task->startField()->setButton()), taskName + ": Set date");
        QCOMPARE(nameOf(task->startField()->clearButton()), taskName + ": Clear date");
        QCOMPARE(nameOf(task->afterButton()), taskName + ": After: " + task->afterButton()->label());
        QCOMPARE(nameOf(task->deleteButton()), taskName + ": Delete task");
        auto* gantt = firstVisible(static_cast<GanttChart*>(nullptr));
        QVERIFY(gantt);
        QCOMPARE(iface(gantt)->role(), QAccessible::Chart);
        QCOMPARE(iface(gantt)->childCount(), int(gantt->plan().rows.size()));
        QVERIFY(iface(gantt)->child(0)->text(QAccessible::Name).startsWith(task->nameField()->text() + ": "));

        open(*Modules::get("reports"));
        auto* wip = firstVisible(static_cast<WipList*>(nullptr));
        QVERIFY(wip);
        QCOMPARE(iface(wip)->role(), QAccessible::Table);
        QCOMPARE(iface(wip)->childCount(), int(DB::shared().listRefs("project").size()));
        QVERIFY(iface(wip)->child(0)->text(QAccessible::Name).contains("Revised contract $"));
    }

    // On every screen of the sample company with a record open, and in the sheets and the help
    // window: no control that takes the keyboard is unnamed or a filler with a value, no button
    // is named otherwise than the text it shows, no list row by one column; each key figure and
    // counter reads its caption and value.
    void everyControlSaysWhatItShows()
    {
        Nav& nav = Nav::shared();
        int tiles = 0, counters = 0;
        QStringList faults;
        QHash<QString, int> seen;  // what was looked at: table rows by module, totals boxes, switches
        for (const ModuleDef& m : Modules::all()) {
            open(m);
            for (const QString& u : faultsUnder(w_.get()))
                faults << m.id + ": " + u;
            for (QWidget* w : w_->findChildren<QWidget*>()) {
                if (!w->isVisible())
                    continue;
                if (QAccessible::queryAccessibleInterface(w)->role() == QAccessible::Row)
                    ++seen[m.id];
                if (qobject_cast<TotalsBox*>(w))
                    ++seen["totals"];
                if (qobject_cast<TnSwitch*>(w))
                    ++seen["switches"];
            }
            for (KPITile* t : w_->findChildren<KPITile*>()) {
                if (!t->isVisible())
                    continue;
                ++tiles;
                QCOMPARE(nameOf(t), t->title() + ": " + t->value());
            }
            for (Counter* c : w_->findChildren<Counter*>()) {
                if (!c->isVisible())
                    continue;
                ++counters;
                QCOMPARE(nameOf(c), c->label() + ": " + QString::number(c->value()));
            }
        }
        // The sheets and the help window.
        nav.setNewProject(true);
        AppFixture::settle();
        nav.setNewCompany(true);
        AppFixture::settle();
        TnHelpWindow::show("keys");
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == w_.get() || !top->isVisible())
                continue;
            for (const QString& u : faultsUnder(top))
                faults << top->metaObject()->className() + QString(": ") + u;
        }
        nav.setNewProject(false);
        nav.setNewCompany(false);
        faults.removeDuplicates();
        for (const QString& u : std::as_const(faults))
            qWarning("%s", qPrintable(u));
        QVERIFY(faults.isEmpty());
        QVERIFY(tiles > 0);
        QVERIFY(counters > 0);
        for (const char* looked : {"budget", "jobcost", "payapps", "totals", "switches"})
            QVERIFY2(seen.value(looked) > 0, looked);
    }
};

QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
