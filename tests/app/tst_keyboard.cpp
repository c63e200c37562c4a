// A working day by keyboard only (key clicks, no pointer), on one screen of each folder of the
// application: a module chosen from the rail with the keyboard going into its screen, a record
// opened and edited, a line added, a grid cell reached in reading order, the hub's cards before its
// alerts, the header's finishes reached by name, the schedule's task list entered and left;
// wherever a screen makes anew the part that held the keyboard (a project chosen, New, a delete,
// the zoom) the keyboard goes on into what replaces it; a screen opened at 200 % shows the control
// with the keyboard, and its title with it where both fit; Help by F1 and its page by Tab; no stop
// on the way is a bare area around other controls. And the focus ring that shows where the
// keyboard is, on every kind of control in every finish.
#include "app/headerbar.h"
#include "app/mainwindow.h"
#include "app/modulearea.h"
#include "app/modulerail.h"
#include "app/qrhelp.h"
#include "app_fixture.h"
#include "exchange/sample.h"
#include "hub/hubwidgets.h"
#include "kit/tncontrols.h"
#include "kit/tnhelp.h"
#include "kit/tnkeylist.h"
#include "kit/tnicon.h"
#include "kit/tnpaint.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "money/budgetscreen.h"
#include "money/g703grid.h"
#include "money/moneyrules.h"
#include "money/payappdetail.h"
#include "records/binding.h"
#include "records/fieldeditor.h"
#include "records/inputs.h"
#include "records/editor.h"
#include "records/lines.h"
#include "schedule/scheduletasklist.h"
#include "shell/focusorder.h"
#include "shell/nav.h"
#include "shell/emptystate.h"
#include "shell/screentitle.h"
#include "store/db.h"
#include "store/modules.h"
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <functional>

namespace {
QString nameOf(QWidget* w)
{
    QAccessibleInterface* ai = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
    return ai ? ai->text(QAccessible::Name).trimmed() : QString();
}

QString describe(QWidget* w)
{
    return w ? QString::fromLatin1(w->metaObject()->className()) + " '" + nameOf(w) + "'" : QString("nothing");
}

bool isA(QWidget* w, const char* className) { return w && w->inherits(className); }

// How much of a control's outline changes, at 3:1 contrast or more, when it takes the keyboard: the
// pixels so changed along its edge (where a ring stands; a text field's caret, further in, does not
// count) for each point of its outline. A faint ring, or one in the colour of what it lies on, stays
// near 0; a ring that reads all round comes near 1.
qreal ringShown(QWidget* control, QWidget* host)
{
    control->clearFocus();
    const QImage before = host->grab().toImage();
    control->setFocus(Qt::TabFocusReason);
    const QImage after = host->grab().toImage();
    control->clearFocus();
    const QRect edge = QRect(control->mapTo(host, QPoint(0, 0)), control->size());
    const qreal dpr = before.devicePixelRatio();
    int strong = 0;
    for (int y = edge.top(); y <= edge.bottom(); ++y)
        for (int x = edge.left(); x <= edge.right(); ++x) {
            const int in = std::min({x - edge.left(), edge.right() - x, y - edge.top(), edge.bottom() - y});
            if (in > 4)
                continue;
            const QPoint px(int(x * dpr), int(y * dpr));
            if (TnPaint::contrast(before.pixelColor(px), after.pixelColor(px)) >= 3)
                ++strong;
        }
    return qreal(strong) / (2 * (edge.width() + edge.height()));
}
}  // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
    std::unique_ptr<QrMainWindow> w;
    TnSystem::ScopedAnswers* answers = nullptr;  // lives as long as the test
    QList<QPointer<QWidget>> stops;

    QWidget* focus() const { return QApplication::focusWidget(); }
    void settle()
    {
        AppFixture::settle();
        w->area()->flush();
        AppFixture::settle();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(focus() ? focus() : w.get(), k, m);
        settle();
    }
    // Tab (Shift+Tab when back) until `goal` holds for the focused control: the presses, or -1 after
    // `limit`. Every stop is kept for the checks at the end.
    int tabTo(const std::function<bool(QWidget*)>& goal, bool back = false, int limit = 250)
    {
        for (int n = 1; n <= limit; ++n) {
            key(Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
            if (!focus())
                return -1;
            stops << focus();
            if (goal(focus()))
                return n;
        }
        return -1;
    }
    bool inScreen(QWidget* f) const { return f && w->area()->content() && w->area()->content()->isAncestorOf(f); }
    // Tab from where the keyboard is until it comes back there: the presses, or -1 after `limit`.
    int walkAround(int limit = 400)
    {
        QPointer<QWidget> start = focus();
        return start ? tabTo([&](QWidget* f) { return f == start; }, false, limit) : -1;
    }
    // Every control the keyboard lands on while `act` runs, in order (nullptr where it is taken out
    // on the way).
    QList<QPointer<QWidget>> trail(const std::function<void()>& act)
    {
        QList<QPointer<QWidget>> out;
        const auto c = connect(qApp, &QApplication::focusChanged, this, [&out](QWidget*, QWidget* now) { out << now; });
        act();
        disconnect(c);
        return out;
    }
    // The keyboard went on from a part made anew straight into what replaced it: never through the
    // header (its link is the window's first control) and not left nowhere, but on a control `where`
    // accepts.
    void handedOn(const QString& what, const QList<QPointer<QWidget>>& moves, const std::function<bool(QWidget*)>& where)
    {
        for (const QPointer<QWidget>& f : moves)
            QVERIFY2(!f || !w->header()->isAncestorOf(f), qPrintable(what + ": the keyboard passed through " + describe(f)));
        QVERIFY2(focus() && inScreen(focus()) && where(focus()), qPrintable(what + ": the keyboard is on " + describe(focus())));
    }
    static bool named(QWidget* f, const QString& name) { return nameOf(f) == name; }
    template <class T>
    T* shown() const
    {
        for (T* t : w->area()->findChildren<T*>())
            if (t->isVisible())
                return t;
        return nullptr;
    }
    // Back to the rail by Shift+Tab, along it to the module's button, and Space.
    void open(const QString& id)
    {
        QVERIFY2(tabTo([&](QWidget* f) {
                     auto* b = qobject_cast<RailButton*>(f);
                     return b && b->moduleID() == id;
                 }, true) > 0,
                 qPrintable(id));
        key(Qt::Key_Space);
        QCOMPARE(Nav::shared().module(), id);
        QVERIFY2(inScreen(focus()), qPrintable(id + ": the keyboard is on " + describe(focus())));
    }

private slots:
    void initTestCase()
    {
        AppFixture::isolate();
        AppFixture::applyLook();
        answers = new TnSystem::ScopedAnswers;
        TnHelpWindow::setAppName(QString::fromLatin1(QrHelp::appName));
        TnHelpWindow::setPages(QrHelp::pages());
        Sample::create();
        Nav::shared().setProjectID(DB::shared().listRefs("project").first()->id);
        Nav::shared().setModule("hub");
        w = std::make_unique<QrMainWindow>(DB::shared(), Nav::shared());
        w->resize(1600, 1000);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        settle();
    }

    // The module chosen goes with the keyboard into its screen: the record list of a catalogue
    // module, a screen's first control otherwise; a change of project or finish leaves it there.
    void theKeyboardGoesIntoTheModuleOpened()
    {
        open("contacts");
        QVERIFY2(isA(focus(), "QAbstractItemView"), qPrintable(describe(focus())));
        QWidget* list = focus();
        HeaderBar::chooseProject(Nav::shared(), QString());
        settle();
        QCOMPARE(focus(), list);
        TnUI::shared().setTheme(TnTheme::all().at(1));
        settle();
        QCOMPARE(focus(), list);
        TnUI::shared().setTheme(TnTheme::all().first());
        // The Go menu's keys too.
        key(Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(Nav::shared().module(), Modules::all().first().id);
        QVERIFY2(inScreen(focus()), qPrintable(describe(focus())));
    }

    // After typing in a box that went, the keyboard goes to the first control of what replaces it
    // that takes no text, else to its box: never nowhere, and only to shown controls.
    void aBoxThatWentWhileTypedIn()
    {
        QStringList hidden;
        const auto c = connect(qApp, &QApplication::focusChanged, this, [&hidden](QWidget*, QWidget* now) {
            if (now && (!now->isVisible() || now->size().isEmpty()))
                hidden << describe(now);
        });
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        auto part = [&](bool button) {
            auto* p = new QWidget(&host);
            auto* row = new QHBoxLayout(p);
            row->addWidget(new QLineEdit(p));
            if (button)
                row->addWidget(new QPushButton(QStringLiteral("Go"), p));
            column->addWidget(p);
            p->show();
            return p;
        };
        QWidget* old = part(false);
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        for (const bool button : {true, false}) {
            QLineEdit* box = old->findChild<QLineEdit*>();
            box->setFocus();
            QTest::keyClicks(box, "typed");
            FocusOrder::Handover keyboard;
            keyboard.drop(old);
            old = part(button);
            QVERIFY(keyboard.to({old}));
            QWidget* want = button ? static_cast<QWidget*>(old->findChild<QPushButton*>()) : old->findChild<QLineEdit*>();
            QVERIFY2(QApplication::focusWidget() == want, qPrintable(describe(QApplication::focusWidget())));
        }
        disconnect(c);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(", ")));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }

    // The header's finishes are reached by Tab, named, and Space picks one, which is then the one
    // checked.
    void theHeaderByKeyboard()
    {
        const QString rose = QStringLiteral("Theme: ") + TnTheme::named("rose-gold").name;
        QVERIFY(tabTo([&](QWidget* f) { return nameOf(f) == rose; }) > 0);
        QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(focus());
        QVERIFY(!ai->state().checked);
        key(Qt::Key_Space);
        QCOMPARE(TnUI::shared().theme().id, QString("rose-gold"));
        QVERIFY(ai->state().checkable);
        QVERIFY(ai->state().checked);
        TnUI::shared().setTheme(TnTheme::all().first());
    }

    // Records: the list, a record opened from it, a field edited, a line added to an estimate.
    void aRecordByKeyboard()
    {
        open("estimates");
        QVERIFY2(isA(focus(), "QAbstractItemView"), qPrintable(describe(focus())));
        key(Qt::Key_Down);
        const QString chosen = Nav::shared().selectedIn("estimates");
        QVERIFY(!chosen.isEmpty());
        QVERIFY(tabTo([](QWidget* f) { return isA(f, "ThemedTextField") && nameOf(f) == "Title"; }) > 0);
        QTest::keyClicks(focus(), " revised");
        settle();
        QVERIFY(DB::shared().get(chosen)->s("title").endsWith(" revised"));
        const int lines = DB::shared().children(chosen).size();
        QVERIFY(tabTo([](QWidget* f) { return isA(f, "TnChromeButton") && nameOf(f) == "Add Line"; }) > 0);
        key(Qt::Key_Space);
        QCOMPARE(DB::shared().children(chosen).size(), lines + 1);
    }

    // Tab goes through a record's editor as it is seen: its buttons at the top, the fields, "Add
    // Line" where it stands, the lines top to bottom (three added after it opened too), each from
    // the left, then what stands under them; Shift+Tab the same way back; and on out of the editor
    // from its last control. In every module that opens records in the editor, a new estimate first.
    void aRecordEditorInReadingOrder()
    {
        // The controls of `editor` that Tab stops at, in the order the eye meets them on screen:
        // lines from the top (a control whose middle is level with a line's first control stands on
        // that line), each line from the left.
        const auto asPlaced = [this](QWidget* editor) {
            QList<QPair<QWidget*, QRect>> all;
            for (QWidget* c : editor->findChildren<QWidget*>())
                if ((c->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !c->focusProxy() && c->isEnabled() &&
                    c->isVisibleTo(editor) && !c->size().isEmpty())
                    all.append({c, QRect(c->mapTo(w.get(), QPoint(0, 0)), c->size())});
            std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.second.center().y() < b.second.center().y(); });
            QList<QWidget*> out;
            for (qsizetype k = 0; k < all.size();) {
                qsizetype end = k + 1;
                while (end < all.size() && all[end].second.center().y() <= all[k].second.bottom())
                    ++end;
                std::sort(all.begin() + k, all.begin() + end, [](const auto& a, const auto& b) { return a.second.left() < b.second.left(); });
                for (; k < end; ++k)
                    out << all[k].first;
            }
            return out;
        };
        const auto names = [](const QList<QWidget*>& ws) {
            QStringList out;
            for (QWidget* f : ws)
                out << describe(f);
            return out.join(", ");
        };
        // The controls Tab (Shift+Tab when back) stops at from `from` while the keyboard stays in
        // `editor`; a text box of many lines is left by Ctrl+Tab, as it takes Tab itself, and a date
        // is gone through by its parts.
        const auto walk = [&](QWidget* editor, QWidget* from, bool back) {
            from->setFocus(Qt::TabFocusReason);
            QList<QWidget*> pressed;
            for (int n = 0; n < 500 && focus() && editor->isAncestorOf(focus()); ++n) {
                if (pressed.isEmpty() || pressed.last() != focus())
                    pressed << focus();
                const bool box = isA(focus(), "QTextEdit") || isA(focus(), "QPlainTextEdit");
                key(Qt::Key_Tab, (back ? Qt::ShiftModifier : Qt::NoModifier) | (box ? Qt::ControlModifier : Qt::NoModifier));
            }
            return pressed;
        };
        Nav::shared().setProjectID(DB::shared().listRefs("project").first()->id);
        Nav::shared().setModule("hub");
        settle();
        open("estimates");
        key(Qt::Key_N, Qt::ControlModifier);
        const QString made = Nav::shared().selectedIn("estimates");
        QVERIFY(!made.isEmpty());
        QStringList checked, withLines;
        for (const ModuleDef& m : Modules::all()) {
            if (!m.screen.isEmpty())
                continue;
            const QList<const Rec*> recs = DB::shared().listRefs(m.kind);
            const Rec* r = m.id == "estimates" ? DB::shared().find(made) : recs.isEmpty() ? nullptr : recs.first();
            if (!r)
                continue;
            if (m.perProject)
                Nav::shared().setProjectID(r->project);
            Nav::shared().setModule(m.id);
            Nav::shared().setSelected(m.id, r->id);
            settle();
            auto* editor = w->area()->content()->findChild<RecordEditor*>();
            if (!editor)
                continue;
            // Three lines added after the editor opened, by the keys.
            if (LinesEditor* lines = editor->lines()) {
                auto* add = lines->findChild<TnChromeButton*>();
                QVERIFY(add);
                for (int n = 0; n < 3; ++n) {
                    add->setFocus(Qt::TabFocusReason);
                    key(Qt::Key_Space);
                }
                QVERIFY2(lines->shownIds().size() >= 3, qPrintable(m.id));
                withLines << m.id;
            }
            const QList<QWidget*> seen = asPlaced(editor);
            QVERIFY2(!seen.isEmpty(), qPrintable(m.id));
            const QList<QWidget*> forth = walk(editor, seen.first(), false);
            qsizetype at = 0;
            while (at < forth.size() && at < seen.size() && forth[at] == seen[at])
                ++at;
            QVERIFY2(forth == seen, qPrintable(m.id + ": after " + names(forth.mid(at - 1, 1)) + " Tab goes to " +
                                               names(forth.mid(at, 4)) + ", but what stands next is " + names(seen.mid(at, 4))));
            QList<QWidget*> backed = walk(editor, seen.last(), true);
            std::reverse(backed.begin(), backed.end());
            QVERIFY2(backed == seen, qPrintable(m.id + ": Shift+Tab goes " + names(backed)));
            checked << m.id;
        }
        QVERIFY2(checked.size() > 5, qPrintable(checked.join(", ")));
        for (const QString id : {"estimates", "cos", "invoices", "pos"})
            QVERIFY2(withLines.contains(id), qPrintable(withLines.join(", ")));
    }

    // Money: a pay application's THIS PERIOD cells come before the buttons under its grid.
    void aGridCellInReadingOrder()
    {
        // An application still being drafted: its cells take typing.
        const Rec* app = nullptr;
        for (const Rec* a : DB::shared().listRefs("pay_app"))
            if (!MoneyRules::locked(a->s("status")))
                app = a;
        QVERIFY(app);
        Nav::shared().setProjectID(app->project);
        open("payapps");
        Nav::shared().setSelected("payapps", app->id);
        settle();
        QVERIFY(w->area()->content()->findChild<G703Row*>());
        bool cell = false;
        QVERIFY(tabTo([&](QWidget* f) {
                    if (auto* row = qobject_cast<G703Row*>(f->parentWidget() ? f->parentWidget()->parentWidget() : nullptr))
                        cell = cell || row->thisPeriod()->isAncestorOf(f);
                    return isA(f, "TnChromeButton") && nameOf(f).startsWith("G702");
                }) > 0);
        QVERIFY2(cell, "the buttons under the grid come before its cells");
    }

    // Hub: the project cards come before the alerts beside and below them.
    void theHubsCardsBeforeItsAlerts()
    {
        open("hub");
        bool card = false;
        QVERIFY(tabTo([&](QWidget* f) {
                    card = card || isA(f, "ProjectCard");
                    return isA(f, "HubRow");
                }) > 0);
        QVERIFY2(card, "an alert comes before the cards");
    }

    // Schedule and exchange: the keyboard is in the screen as it opens.
    void theOtherFoldersOpenWithTheKeyboardInside()
    {
        for (const char* id : {"schedule", "qb", "budget"})
            open(id);
    }

    // The schedule: Tab goes from the buttons through the tasks, row by row, and on out of the list
    // after its last task; Shift+Tab leaves it before its first. The chart is read, not a stop.
    void theTaskListIsEnteredAndLeft()
    {
        Nav::shared().setProjectID(DB::shared().listRefs("project").first()->id);
        open("schedule");
        auto* list = shown<ScheduleTaskList>();
        QVERIFY(list && list->taskIds().size() > 1);
        QVERIFY(tabTo([](QWidget* f) { return isA(f, "PrintButton"); }, false, 10) > 0);
        QSet<QString> visited;
        const int presses = tabTo([&](QWidget* f) {
            for (QWidget* p = f; p; p = p->parentWidget())
                if (auto* row = qobject_cast<TaskRow*>(p))
                    visited.insert(row->taskId());
            return !list->isAncestorOf(f);
        }, false, 200);
        QVERIFY2(presses > 0, qPrintable("Tab stays in the task list, now on " + describe(focus())));
        QCOMPARE(visited.size(), list->taskIds().size());
        QVERIFY2(!inScreen(focus()), qPrintable(describe(focus())));
        // Back in from after the list: its last task; out before its first: the print button.
        key(Qt::Key_Tab, Qt::ShiftModifier);
        TaskRow* last = list->rowFor(list->taskIds().last());
        QVERIFY2(last && last->isAncestorOf(focus()), qPrintable(describe(focus())));
        QVERIFY(tabTo([&](QWidget* f) { return !list->isAncestorOf(f); }, true, 200) > 0);
        QVERIFY2(isA(focus(), "PrintButton"), qPrintable(describe(focus())));
    }

    // A project chosen in a screen's own chooser: the keyboard goes on into the project's screen,
    // never by way of the header, to its list where it has one.
    void aProjectChosenTakesTheKeyboardIntoTheScreen()
    {
        const QList<QPair<QString, std::function<bool(QWidget*)>>> cases = {
            {"payapps", [](QWidget* f) { return named(f, "Pay applications"); }},
            {"plans", [](QWidget* f) { return named(f, "Plan sheets"); }},
            {"schedule", [](QWidget* f) { return named(f, "Add Task"); }},
            // The budget's first control: the cost-code picker that adds a line.
            {"budget", [](QWidget* f) { return isA(f, "ThemedChoice") && named(f, "Cost code"); }},
            // The job cost has no list and nothing to edit: its first control, the PDF button.
            {"jobcost", [](QWidget* f) { return isA(f, "TnChromeButton") && named(f, "PDF"); }},
        };
        for (const auto& [id, where] : cases) {
            Nav::shared().setProjectID(QString());
            open(id);
            QVERIFY2(nameOf(focus()).startsWith("001 "), qPrintable(id + ": " + describe(focus())));
            handedOn(id, trail([&] { key(Qt::Key_Space); }), where);
            QVERIFY(!Nav::shared().projectID().isEmpty());
        }
        // Opened on a project, Pay Apps and Plan Sheets start on their lists as well.
        for (const auto& [id, list] : {std::pair<QString, QString>{"payapps", "Pay applications"}, {"plans", "Plan sheets"}}) {
            open("hub");
            open(id);
            QCOMPARE(nameOf(focus()), list);
        }
    }

    // New in each folder's screen: the new record's first field takes the keyboard, its made-up text
    // selected, so that what is typed next names it.
    void newPutsTheKeyboardInTheNewRecord()
    {
        for (const QString id : {"contacts", "documents"}) {
            open(id);
            const int before = int(DB::shared().listRefs(Modules::get(id)->kind).size());
            key(Qt::Key_N, Qt::ControlModifier);
            QCOMPARE(int(DB::shared().listRefs(Modules::get(id)->kind).size()), before + 1);
            auto* field = qobject_cast<QLineEdit*>(focus());
            QVERIFY2(field && field->hasSelectedText() && field->selectedText() == field->text(), qPrintable(id + ": " + describe(focus())));
            QTest::keyClicks(focus(), "Ada Okafor");
            settle();
            const Rec* made = DB::shared().find(Nav::shared().selectedIn(id));
            QVERIFY(made);
            QCOMPARE(made->s(Modules::get(id)->fields.first().key), QString("Ada Okafor"));
        }
        // A pay application: its first field.
        Nav::shared().setProjectID(DB::shared().listRefs("project").first()->id);
        open("payapps");
        QVERIFY(tabTo([](QWidget* f) { return named(f, "New Pay App"); }, true) > 0);
        handedOn("New Pay App", trail([&] { key(Qt::Key_Space); }), [](QWidget* f) {
            auto* detail = qobject_cast<PayAppDetail*>(f->parentWidget());
            for (QWidget* p = f; p && !detail; p = p->parentWidget())
                detail = qobject_cast<PayAppDetail*>(p);
            return detail && detail->id() == Nav::shared().selectedIn("payapps");
        });
    }

    // A delete with the keyboard on the row's button: the row that took its place takes it (its
    // first field), or the row before it for the last, in an estimate's lines, a bid package's bids
    // and the schedule's tasks.
    void aDeleteHandsTheKeyboardToTheNextRow()
    {
        Nav::shared().setProjectID(QString());
        for (const QString id : {"estimates", "bids"}) {
            open(id);
            const ModuleDef& m = *Modules::get(id);
            // The first record with two lines or more.
            QString owner;
            for (const Rec* r : DB::shared().listRefs(m.kind))
                if (DB::shared().listRefs(m.lineKind, std::nullopt, r->id).size() > 1) {
                    owner = r->id;
                    break;
                }
            QVERIFY2(!owner.isEmpty(), qPrintable(id));
            Nav::shared().setSelected(id, owner);
            settle();
            const QList<const Rec*> lines = DB::shared().listRefs(m.lineKind, std::nullopt, owner);
            const QString last = "Line " + QString::number(lines.size());
            const QString before = lines[lines.size() - 2]->id;
            QVERIFY(tabTo([&](QWidget* f) { return nameOf(f).startsWith(last) && nameOf(f).endsWith(": Delete line"); }) > 0);
            handedOn(id, trail([&] { key(Qt::Key_Space); }), [&](QWidget* f) {
                LinesEditor* editor = shown<LinesEditor>();
                LineRow* row = editor ? editor->row(before) : nullptr;
                return row && row->editor(m.lineFields.first().key)->isAncestorOf(f);
            });
            QCOMPARE(DB::shared().listRefs(m.lineKind, std::nullopt, owner).size(), lines.size() - 1);
        }
        Nav::shared().setProjectID(DB::shared().listRefs("project").first()->id);
        open("schedule");
        auto* list = shown<ScheduleTaskList>();
        QVERIFY(list && list->taskIds().size() > 2);
        const QString second = list->taskIds()[1];
        QVERIFY(tabTo([](QWidget* f) { return nameOf(f).endsWith("Delete task"); }) > 0);
        handedOn("schedule", trail([&] { key(Qt::Key_Space); }), [&](QWidget* f) {
            TaskRow* row = list->rowFor(second);
            return row && row->nameField()->isAncestorOf(f);
        });
        QCOMPARE(list->taskIds().first(), second);
    }

    // The same in the money screens and for a whole record: the budget's last line deleted hands
    // the keyboard to the row before it; a record deleted from its editor, to the list (to New when
    // the list is left empty).
    void aDeleteInTheBudgetOrOfARecord()
    {
        Nav::shared().setProjectID(DB::shared().listRefs("project").first()->id);
        open("budget");
        auto* budget = shown<BudgetScreen>();
        QVERIFY(budget);
        QWidget* last = nullptr;
        for (const QString& code : budget->rowOrder())
            if (budget->row(code)->deleteButton())
                last = budget->row(code)->deleteButton();
        QVERIFY(last);
        QVERIFY(tabTo([&](QWidget* f) { return f == last; }) > 0);
        // The row that took the deleted one's place: its budget box, read with its cost code.
        handedOn("budget", trail([&] { key(Qt::Key_Space); }),
                 [](QWidget* f) { return nameOf(f).endsWith(QLatin1String(": Original budget")); });

        open("contacts");
        key(Qt::Key_Down);
        const QString chosen = Nav::shared().selectedIn("contacts");
        QVERIFY(!chosen.isEmpty());
        (*answers)->confirm = [](const TnSystem::Confirmation&) { return true; };
        QVERIFY(tabTo([](QWidget* f) { return isA(f, "TnChromeButton") && named(f, "Delete"); }) > 0);
        handedOn("contact", trail([&] { key(Qt::Key_Space); }), [](QWidget* f) { return named(f, "Contacts"); });
        (*answers)->confirm = nullptr;
        QVERIFY(!DB::shared().find(chosen));
    }

    // The zoom changed on Plan Sheets, which lays its screen out anew: the keyboard stays on the
    // list of sheets.
    void theZoomKeepsTheKeyboardOnThePlanSheets()
    {
        Nav::shared().setProjectID(DB::shared().listRefs("project").first()->id);
        open("plans");
        QCOMPARE(nameOf(focus()), QString("Plan sheets"));
        handedOn("zoom", trail([&] {
            key(Qt::Key_Equal, Qt::ControlModifier);
            settle();
        }), [](QWidget* f) { return named(f, "Plan sheets"); });
        key(Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(nameOf(focus()), QString("Plan sheets"));
    }

    // At 200 % in the window's first size every module opens at its top left with the keyboard in
    // view: the frame not scrolled sideways (the rail in sight), the keyboard on the screen's list
    // where it opens on one, else on its first control in reading order (no control of the screen
    // above it, none left of it on its line), and that control whole in the view (a list larger than
    // the view by its top left part), scrolled to where it stands below the fold. The title is in
    // view with it wherever the view holds both, and so are the title row's controls, and the
    // message of an empty list or of a screen that asks for a project. With a project chosen,
    // opened from the rail; with All projects, by the Go menu after the frame was scrolled to its
    // far corner. A rail button that takes the keyboard is brought into view, at 100 % as well.
    void aScreenOpensWithTheKeyboardInView()
    {
        const QSize was = w->size();
        w->resize(1500, 940);
        TnUI::shared().setZoom(2.0);
        settle();
        QScrollArea* frame = w->scroller();
        // The part of a control the window shows: its rectangle cut by everything around it.
        const auto seen = [](QWidget* c) {
            QRect r(c->mapToGlobal(QPoint(0, 0)), c->size());
            for (QWidget* p = c->parentWidget(); p; p = p->parentWidget())
                r &= QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
            return r;
        };
        const auto whole = [&](QWidget* c) { return seen(c) == QRect(c->mapToGlobal(QPoint(0, 0)), c->size()); };
        // Where a label's words stand (the label may be wider than they are).
        const auto words = [](QLabel* l) {
            const QRect r = l->fontMetrics().boundingRect(l->contentsRect(), int(l->alignment()), l->text());
            return QRect(l->mapToGlobal(r.topLeft()), r.size());
        };
        const auto wordsShown = [&](QLabel* l) { return seen(l).contains(words(l)); };
        const auto where = [](QWidget* c) {
            const QPoint at = c->mapTo(c->window(), QPoint(0, 0));
            return QString(" at %1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(c->width()).arg(c->height());
        };
        auto check = [&](const QString& what) {
            QWidget* f = focus();
            QVERIFY2(inScreen(f), qPrintable(what + ": " + describe(f)));
            QCOMPARE(frame->horizontalScrollBar()->value(), 0);
            const QSize view = frame->viewport()->size();
            // Whole, or by its top left part where it is larger than a third of the view.
            const QRect full(f->mapToGlobal(QPoint(0, 0)), f->size());
            const QRect part(full.topLeft(), QSize(std::min(full.width(), view.width() / 3), std::min(full.height(), view.height() / 3)));
            const QRect in = seen(f);
            QVERIFY2(in.contains(part) && (full.width() > part.width() || in.width() == full.width()) &&
                         (full.height() > part.height() || in.height() == full.height()),
                     qPrintable(what + ": the keyboard is on " + describe(f) + where(f) + ", out of view"));
            auto* title = shown<ScreenTitle>();
            QVERIFY2(title, qPrintable(what));
            QLabel* heading = title->findChild<QLabel*>("screenTitle");
            const auto both = [&](const QRect& r) {
                const QRect u = words(heading).united(r);
                return u.width() <= view.width() && u.height() <= view.height();
            };
            if (both(part)) {
                QVERIFY2(wordsShown(heading), qPrintable(what + ": the title is out of view"));
                for (QWidget* c : title->findChildren<QWidget*>())
                    if ((c->focusPolicy() & Qt::TabFocus) && c->isVisible() && both(QRect(c->mapToGlobal(QPoint(0, 0)), c->size())))
                        QVERIFY2(whole(c), qPrintable(what + ": the title's " + describe(c) + where(c) + " is out of view"));
                for (EmptyState* e : w->area()->findChildren<EmptyState*>())
                    if (e->isVisible())
                        QVERIFY2(wordsShown(e->findChild<QLabel*>("emptyTitle")), qPrintable(what + ": \"" + e->title() + "\" is out of view"));
            }
            QWidget* screen = w->area()->content();
            if (isA(f, "QAbstractItemView") || isA(f, "TnKeyList"))
                return;
            const QRect at(f->mapTo(screen, QPoint(0, 0)), f->size());
            for (QWidget* c : screen->findChildren<QWidget*>()) {
                if (c == f || !(c->focusPolicy() & Qt::TabFocus) || c->focusProxy() || !c->isVisibleTo(screen) ||
                    !c->isEnabled() || c->size().isEmpty())
                    continue;
                const QRect r(c->mapTo(screen, QPoint(0, 0)), c->size());
                const bool onLine = r.top() <= at.bottom() && at.top() <= r.bottom();
                QVERIFY2(r.bottom() >= at.top() && !(onLine && r.left() < at.left()),
                         qPrintable(what + ": " + describe(c) + " comes before " + describe(f)));
            }
        };
        Nav::shared().setProjectID(DB::shared().listRefs("project").first()->id);
        open("projects");
        check("projects");
        for (const ModuleDef& m : Modules::all()) {
            if (m.id == Nav::shared().module())
                continue;
            open(m.id);
            check(m.id);
        }
        Nav::shared().setProjectID(QString());
        for (const ModuleDef& m : Modules::all()) {
            Nav::shared().setModule(m.id == "hub" ? "projects" : "hub");
            settle();
            frame->horizontalScrollBar()->setValue(frame->horizontalScrollBar()->maximum());
            frame->verticalScrollBar()->setValue(frame->verticalScrollBar()->maximum());
            Nav::shared().setModule(m.id);  // as the Go menu does
            settle();
            check(m.id + " (all projects)");
        }
        // Tab to a control out of view brings it in.
        Nav::shared().setProjectID(DB::shared().listRefs("project").first()->id);
        open("hub");
        QVERIFY(named(focus(), "New Project"));
        key(Qt::Key_Tab);
        QVERIFY2(named(focus(), "Daily Log") && whole(focus()), qPrintable(describe(focus())));
        // Shift+Tab from the hub's first control: the rail's last button, brought into view.
        for (const qreal zoom : {2.0, 1.0}) {
            TnUI::shared().setZoom(zoom);
            Nav::shared().setModule("projects");
            settle();
            Nav::shared().setModule("hub");
            settle();
            QVERIFY(named(focus(), "New Project"));
            key(Qt::Key_Tab, Qt::ShiftModifier);
            auto* last = qobject_cast<RailButton*>(focus());
            QVERIFY2(last && last->moduleID() == Modules::all().last().id, qPrintable(describe(focus())));
            QVERIFY2(whole(last), qPrintable(QString::number(zoom) + ": " + describe(last) + where(last) + " is out of view"));
        }
        w->resize(was);
        Nav::shared().setProjectID(DB::shared().listRefs("project").first()->id);
        settle();
    }

    // Small ones: Return on a rail button opens its module as Space does; F1 opens Help, whose
    // page is a named stop between the list and the window's other controls.
    void railReturnAndHelpByKeyboard()
    {
        open("projects");
        QVERIFY(tabTo([](QWidget* f) {
                    auto* b = qobject_cast<RailButton*>(f);
                    return b && b->moduleID() == "contacts";
                }, true) > 0);
        key(Qt::Key_Return);
        QCOMPARE(Nav::shared().module(), QString("contacts"));

        key(Qt::Key_F1);
        QWidget* help = TnHelpWindow::window();
        QVERIFY(help && help->isVisible());
        help->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(help));
        settle();
        const QString page = TnHelpWindow::pages().first().title;
        QStringList unnamed;
        bool onPage = false;
        for (int n = 0; n < 12; ++n) {
            key(Qt::Key_Tab);
            QWidget* f = focus();
            QVERIFY(f && f->window() == help);
            if (nameOf(f).isEmpty())
                unnamed << describe(f);
            onPage = onPage || (isA(f, "QScrollArea") && nameOf(f) == page);
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
        QVERIFY2(onPage, "the page is not reached by Tab");
        help->close();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }

    // No stop of a walk around the whole window on the screens of each folder is a bare area
    // around other controls (the main frame, the rail, an editor's column, the chart), nor a
    // control with no size; and each walk comes back to where it began.
    void noBareAreasOnTheWay()
    {
        Nav::shared().setProjectID(DB::shared().listRefs("project").first()->id);
        for (const QString id : {"estimates", "hub", "payapps", "schedule", "plans"}) {
            open(id);
            if (id == "estimates") {
                key(Qt::Key_Down);
                settle();
            }
            QVERIFY2(walkAround() > 0, qPrintable(id + ": Tab never comes back, now on " + describe(focus())));
        }
        QVERIFY(stops.size() > 20);
        QStringList bare;
        for (QWidget* f : std::as_const(stops)) {
            if (!f)
                continue;
            if ((f->metaObject() == &QScrollArea::staticMetaObject && nameOf(f).isEmpty()) || f->width() < 10 || f->height() < 10)
                bare << describe(f);
        }
        bare.removeDuplicates();
        QVERIFY2(bare.isEmpty(), qPrintable(bare.join(", ")));
    }

    // The ring reads (3:1 against what it covers, along at least half the outline) on every kind of
    // control in every finish: the prominent and plain chrome buttons, an orb, a symbol tool button,
    // an empty money box.
    void theFocusRingShowsInEveryFinish()
    {
        for (const TnTheme& t : TnTheme::all()) {
            TnUI::shared().setTheme(t);
            QWidget host;
            host.setAutoFillBackground(true);
            QPalette pal = host.palette();
            pal.setColor(QPalette::Window, t.panel);
            host.setPalette(pal);
            auto* row = new QHBoxLayout(&host);
            auto* prominent = new TnChromeButton(QStringLiteral("plus"), QStringLiteral("New Project"), true, false);
            auto* plain = new TnChromeButton(QStringLiteral("sun.max.fill"), QStringLiteral("Daily Log"), false, false);
            auto* orb = new TnOrbButton(QStringLiteral("questionmark"), 30, false, QStringLiteral("Help"));
            auto* tool = new QToolButton;
            tool->setAutoRaise(true);
            tool->setFocusPolicy(Qt::TabFocus);
            tool->setIcon(TnIcon::icon(QStringLiteral("minus.circle.fill"), 16, t.dim));
            tool->setFixedSize(22, 22);
            QString stored;
            auto* money = new NumberField(TextBinding::on(&stored), true, QString());
            for (QWidget* c : {static_cast<QWidget*>(prominent), static_cast<QWidget*>(plain), static_cast<QWidget*>(orb),
                               static_cast<QWidget*>(tool), static_cast<QWidget*>(money)})
                row->addWidget(c);
            host.show();
            host.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&host));
            QWidget* box = money->focusProxy() ? money->focusProxy() : money->findChild<QLineEdit*>();
            QVERIFY(box);
            const QList<QPair<const char*, QWidget*>> controls = {
                {"prominent button", prominent}, {"plain button", plain}, {"orb", orb}, {"tool button", tool}, {"money box", box}};
            for (const auto& [what, c] : controls)
                QVERIFY2(ringShown(c, &host) >= 0.5, qPrintable(t.name + ": " + what));
        }
        TnUI::shared().setTheme(TnTheme::all().first());
    }

    void cleanupTestCase() { w.reset(); }
};

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
