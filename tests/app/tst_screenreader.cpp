// What a screen reader does, done in the running program: every window the program shows (each
// question, prompt, alert and notice, the sheets, the print preview and the print dialog, the
// save and open pickers, the progress window, Help, About, the File and Go menus, a tooltip, a
// choice's open list) and every module screen is read whole, each object asked its state, names,
// role, place, actions and children, as a reader asks when a window opens or the keyboard moves.
// No label is a Tab stop. The header's menus are found and chosen from as the menu bar's are;
// Help's shortcut keys read as text.
// An object of a screen that went, reached by its id, answers as gone.
// What a reader can do while a question waits: press controls or rows of the window the question
// blocks, or have the screen that asked rebuilt under it. And what a reader sets in a field is
// stored as typing is.
#include "app/headerbar.h"
#include "app/mainwindow.h"
#include "app/modulearea.h"
#include "app/modulerail.h"
#include "app/qrhelp.h"
#include "app_fixture.h"
#include "exchange/sample.h"
#include "kit/tnabout.h"
#include "kit/tnaccess.h"
#include "kit/tnconfirm.h"
#include "kit/tncontrols.h"
#include "kit/tnhelp.h"
#include "kit/tnprogress.h"
#include "kit/tnsystem.h"
#include "output/printcenter.h"
#include "output/printengine.h"
#include "output/printpreview.h"
#include "records/editor.h"
#include "records/fieldeditor.h"
#include "records/documentpanel.h"
#include "records/inputs.h"
#include "records/screen.h"
#include "shell/nav.h"
#include "store/db.h"
#include "store/modules.h"
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <functional>
#include <memory>

namespace {

// Asks one object all a screen reader asks, then its children, down the tree. A child index the
// object does not have gives nothing. Faults are said with the path of roles and names.
struct Reader {
    QSet<QAccessible::Id> seen;
    QStringList faults;
    int asked = 0;

    void read(QAccessibleInterface* i, const QString& path, int depth = 0)
    {
        if (!i || !i->isValid() || depth > 60)
            return;
        const QAccessible::Id id = QAccessible::uniqueId(i);
        if (seen.contains(id))
            return;
        seen.insert(id);
        ++asked;
        const QAccessible::State state = i->state();
        QString name;
        for (const QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value,
                                          QAccessible::Help, QAccessible::Accelerator})
            if (t == QAccessible::Name)
                name = i->text(t);
            else
                (void)i->text(t);
        const QString here = path + " > " + QString::number(i->role()) + ":" + name.left(30);
        (void)i->rect();
        (void)i->window();
        (void)i->parent();
        if (QAccessibleActionInterface* a = i->actionInterface())
            (void)a->actionNames();
        const int n = i->childCount();
        // The kit answers for every widget; Qt's interfaces of other things (a menu's items) are
        // asked only for the children they say they have.
        if (i->object() && i->object()->isWidgetType() && (i->child(n) || i->child(-1)))
            faults << here + QStringLiteral(": a child beyond its %1").arg(n);
        if (const auto* w = qobject_cast<const QWidget*>(i->object());
            w && w->isVisible() && (w->focusPolicy() & Qt::TabFocus) &&
            (i->role() == QAccessible::StaticText || i->role() == QAccessible::Link))
            faults << here + ": a label is a Tab stop";
        if (i->object() && i->object()->isWidgetType() && static_cast<QWidget*>(i->object())->isWindow() &&
            static_cast<QWidget*>(i->object())->isVisible() && (state.offscreen || state.invisible))
            faults << here + ": a window in view said not showing";
        for (int k = 0; k < n; ++k)
            read(i->child(k), here, depth + 1);
    }

    // The application as a reader finds it, and every window shown (a menu and a tooltip are
    // windows of their own): each is found there, a menu included wherever it was opened from.
    void readAll()
    {
        read(QAccessible::queryAccessibleInterface(qApp), QStringLiteral("app"));
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            const QString name = QString::fromLatin1(top->metaObject()->className());
            QAccessibleInterface* i = QAccessible::queryAccessibleInterface(top);
            if (!seen.contains(QAccessible::uniqueId(i)))
                faults << name + ": not found from the application";
            read(i, name);
        }
    }
};

// A reader that is told of every change and asks the object it is told of, as one listening on
// the accessibility bus does. How many events it was told of: a listener that hears nothing
// checks nothing.
int heardEvents = 0;
void listening(QAccessibleEvent* e)
{
    ++heardEvents;
    if (e->type() == QAccessible::ObjectDestroyed)
        return;
    if (QAccessibleInterface* i = e->accessibleInterface(); i && i->isValid()) {
        (void)i->state();
        (void)i->text(QAccessible::Name);
        (void)i->role();
        (void)i->rect();
        if (QAccessibleInterface* p = i->parent()) {
            (void)p->role();
            (void)p->indexOfChild(i);
        }
    }
}

QWidget* newWindow(const QSet<QWidget*>& before)
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !before.contains(top))
            return top;
    return nullptr;
}

QSet<QWidget*> shownWindows()
{
    QSet<QWidget*> out;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible())
            out.insert(top);
    return out;
}

void closeWindow(QWidget* w)
{
    if (auto* d = qobject_cast<QDialog*>(w))
        d->reject();
    else if (w->windowType() == Qt::ToolTip)
        QToolTip::hideText();
    else
        w->close();
}

}  // namespace

class TestScreenReader : public QObject {
    Q_OBJECT

    std::unique_ptr<QrMainWindow> w_;

    void open(const QString& module)
    {
        const ModuleDef& m = *Modules::get(module);
        DB& db = DB::shared();
        Nav::shared().setModule(m.id);
        const QList<const Rec*> recs = db.listRefs(m.kind);
        if (!m.kind.isEmpty() && !recs.isEmpty())
            Nav::shared().setSelected(m.id, recs.first()->id);
        AppFixture::settle();
        w_->area()->flush();
        AppFixture::settle();
    }

    // Runs `opening`, which shows a window (and, for a modal one, returns once it has closed):
    // while the window is up everything shown is read, then the window is closed. `passing` steps
    // through a window on the way to the one read (it does what opens the next one, queued, and
    // says so); a window passed is closed after. What the reading found, or that no window came.
    QStringList readWhileOpen(const char* what, const std::function<void()>& opening,
                              const std::function<bool(QWidget*)>& passing = {})
    {
        QSet<QWidget*> before = shownWindows();
        const QSet<QWidget*> shownBefore = before;
        QStringList found;
        bool read = false;
        auto readAndClose = [&] {
            QWidget* w = newWindow(before);
            if (!w || read)
                return false;
            if (passing && passing(w)) {
                before.insert(w);
                return false;
            }
            read = true;
            QTest::qWait(50);  // laid out, a tooltip placed
            Reader r;
            r.readAll();
            for (const QString& f : std::as_const(r.faults))
                found << QString(what) + ": " + f;
            if (r.asked < 5)
                found << QString(what) + QStringLiteral(": only %1 objects read").arg(r.asked);
            closeWindow(w);
            return true;
        };
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, &poll, [&] {
            if (readAndClose())
                poll.stop();
        });
        poll.start();
        opening();
        const bool came = QTest::qWaitFor([&read] { return read; });
        poll.stop();
        if (!came)
            found << QString(what) + ": no window came";
        AppFixture::settle();
        for (QWidget* w : shownWindows() - shownBefore)
            closeWindow(w);
        AppFixture::settle();
        return found;
    }

    RecordScreen* shownScreen()
    {
        for (RecordScreen* s : w_->findChildren<RecordScreen*>())
            if (s->isVisible())
                return s;
        return nullptr;
    }

    QMenu* menu(const QString& title)
    {
        for (QAction* a : w_->menuBar()->actions())
            if (a->text() == title)
                return a->menu();
        return nullptr;
    }

    QAction* fileAction(const QString& text)
    {
        for (QAction* a : menu(QStringLiteral("&File"))->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        AppFixture::isolate();
        AppFixture::applyLook();
        AppFixture::hearAccessibility(listening);
        DB& db = DB::shared();
        Sample::create();
        Nav::shared().setProjectID(db.listRefs("project").first()->id);
        TnHelpWindow::setAppName(QString::fromLatin1(QrHelp::appName));
        TnHelpWindow::setPages(QrHelp::pages());
        w_ = std::make_unique<QrMainWindow>(db, Nav::shared());
        w_->resize(1600, 1000);
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        QApplication::setActiveWindow(w_.get());
    }

    void cleanupTestCase()
    {
        w_.reset();
        AppFixture::hearAccessibility(nullptr);
        QVERIFY2(heardEvents > 0, "the listener was told of no event");
    }

    // Every kind of window, read whole while it is open.
    void everyWindowReadsWhole()
    {
        open("contacts");
        QStringList faults;
        const auto confirm = [this](bool destructive) {
            return [this, destructive] {
                TnSystem::Confirmation c;
                c.title = destructive ? QStringLiteral("Delete this contact?") : QStringLiteral("Go ahead?");
                c.accept = destructive ? QStringLiteral("Delete") : QStringLiteral("Go Ahead");
                c.destructive = destructive;
                TnSystem::confirm(w_.get(), c);
            };
        };
        struct Case {
            const char* what;
            std::function<void()> opening;
        };
        const QList<Case> cases{
            {"question", confirm(false)},
            {"delete question", confirm(true)},
            {"prompt",
             [this] {
                 TnSystem::Prompt p;
                 p.title = QStringLiteral("Markup note");
                 TnSystem::prompt(w_.get(), p);
             }},
            {"alert", [] { TnAlert::show(QStringLiteral("Export failed"), QStringLiteral("Why.")); }},
            {"notice", [] { TnAlert::notice(QStringLiteral("Backup saved"), QStringLiteral("Where.")); }},
            {"New Project sheet", [this] { fileAction(QStringLiteral("New Project…"))->trigger(); }},
            {"New Company sheet", [this] { fileAction(QStringLiteral("New Company…"))->trigger(); }},
            {"Restore From Backup", [this] { fileAction(QStringLiteral("Restore From Backup…"))->trigger(); }},
            {"Page Setup", [this] { fileAction(QStringLiteral("Page Setup…"))->trigger(); }},
            {"print preview",
             [] {
                 PrintEngine::run({"Read", [] { return std::optional<PrintSource>(PrintSource::fromHtml("<p>A page</p>")); }});
             }},
            {"progress window",
             [this] {
                 TnSystem::ScopedAnswers clock;
                 qint64 t = 0;
                 clock->now = [&t] { return QDateTime::fromMSecsSinceEpoch(t += 100); };
                 TnProgress road(w_.get(), QStringLiteral("Working"));
                 for (int i = 0; i < 400 && !road.cancelled(); ++i) {
                     road.step(i);
                     QTest::qWait(1);
                 }
             }},
            {"Help", [] { TnHelpWindow::show(QStringLiteral("companies")); }},
            {"About", [] { TnAbout::show(QString::fromLatin1(QrHelp::appName)); }},
            {"File menu", [this] { menu(QStringLiteral("&File"))->popup(w_->mapToGlobal(QPoint(20, 30))); }},
            {"Go menu", [this] { menu(QStringLiteral("&Go"))->popup(w_->mapToGlobal(QPoint(120, 30))); }},
            {"save picker", [this] { fileAction(QStringLiteral("Back Up Everything…"))->trigger(); }},
            {"open picker", [this] { fileAction(QStringLiteral("Set Company Logo for Printouts…"))->trigger(); }},
            {"tooltip",
             [this] { QToolTip::showText(w_->mapToGlobal(QPoint(200, 200)), QStringLiteral("A tip"), w_.get()); }},
            {"choice's open list",
             [this] {
                 for (ThemedChoice* c : w_->findChildren<ThemedChoice*>())
                     if (c->isVisible() && c->isEnabled()) {
                         QAccessible::queryAccessibleInterface(c)->actionInterface()->doAction(
                             QAccessibleActionInterface::showMenuAction());
                         return;
                     }
             }},
        };
        for (const Case& c : cases)
            faults << readWhileOpen(c.what, c.opening);
        // The print dialog, from File > Print… and the preview's Print.
        faults << readWhileOpen("print dialog", [this] { fileAction(QStringLiteral("Print…"))->trigger(); },
                                [](QWidget* w) {
                                    if (!qobject_cast<PrintPreview*>(w))
                                        return false;
                                    for (QAction* a : w->findChildren<QAction*>())
                                        if (a->text() == QLatin1String("Print"))
                                            QTimer::singleShot(0, a, &QAction::trigger);
                                    return true;
                                });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // Every module's screen, with its first record open, read whole.
    void everyModuleScreenReadsWhole()
    {
        QStringList faults;
        for (const ModuleDef& m : Modules::all()) {
            open(m.id);
            Reader r;
            r.readAll();
            for (const QString& f : std::as_const(r.faults))
                faults << m.id + ": " + f;
            if (r.asked < 20)
                faults << m.id + QStringLiteral(": only %1 objects read").arg(r.asked);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // A reader reads an event's source after the event was queued: by then a screen switch may
    // have taken the screen away, and the object reached by its id is one of the screen that went
    // (made for it as its teardown announced it, or kept from before). Every question of every
    // interface on each such object is answered as for a gone object, and the program runs on.
    void objectsOfAScreenGoneAnswerAsGone()
    {
        int kept = 0;
        for (const char* module : {"contacts", "budget", "jobcost", "payapps", "hub"}) {
            open(QString::fromLatin1(module));
            QWidget* screen = w_->area()->content();
            QVERIFY(screen);
            Reader before;
            before.read(QAccessible::queryAccessibleInterface(screen), QString::fromLatin1(module));
            QList<QAccessible::Id> ids(before.seen.cbegin(), before.seen.cend());
            QList<QWidget*> widgets = screen->findChildren<QWidget*>();
            widgets.prepend(screen);
            for (QWidget* w : std::as_const(widgets))
                connect(w, &QObject::destroyed, w, [&ids](QObject* o) {
                    if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o))
                        ids << QAccessible::uniqueId(i);
                });
            QPointer<QWidget> gone = screen;
            open(QStringLiteral("reports"));
            QVERIFY(QTest::qWaitFor([&gone] { return gone.isNull(); }));
            kept += int(ids.size());
            for (const QAccessible::Id id : std::as_const(ids)) {
                QAccessibleInterface* i = QAccessible::accessibleInterface(id);
                if (!i)
                    continue;
                QVERIFY2(!i->isValid(), module);
                QVERIFY(i->state().invalid);
                (void)i->rect();
                (void)i->role();
                (void)i->window();
                (void)i->parent();
                (void)i->focusChild();
                (void)i->relations();
                (void)i->childAt(10, 10);
                (void)i->indexOfChild(nullptr);
                for (int k : {-1, 0, 1})
                    (void)i->child(k);
                QCOMPARE(i->childCount(), 0);
                for (const QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value,
                                                  QAccessible::Help, QAccessible::Accelerator})
                    QVERIFY(i->text(t).isEmpty());
                i->setText(QAccessible::Value, QStringLiteral("Smith Hall"));
                QVERIFY(!i->actionInterface() && !i->textInterface() && !i->editableTextInterface() &&
                        !i->valueInterface() && !i->tableInterface());
            }
        }
        QVERIFY(kept > 100);
        // And runs on: the screen shown reads whole.
        Reader r;
        r.readAll();
        QVERIFY2(r.faults.isEmpty(), qPrintable(r.faults.join('\n')));
    }

    // While "Delete this contact?" waits, a screen reader presses a rail button or another
    // contact's row in the list (neither does anything: the question blocks the window), or the
    // Contacts screen is rebuilt under it. Delete in the question then removes the record only
    // where the editor that asked is still there, and the list still shows that record chosen.
    void answerAfterTheAskingScreenWent()
    {
        QPointer<RecordEditor> editor;
        QString id;
        auto hub = [this] { return w_->findChild<ModuleRail*>()->button(QStringLiteral("hub")); };
        struct Case {
            const char* what;
            std::function<void()> whileAsked;
            std::function<bool()> carriedOut;  // what was asked has been done, or refused
            bool deleted;
        };
        const QList<Case> cases{
            {"a rail button pressed through the accessibility interface",
             [hub] {
                 QAccessible::queryAccessibleInterface(hub())->actionInterface()->doAction(
                     QAccessibleActionInterface::pressAction());
             },
             [hub] { return !hub()->isDown(); },  // a press is carried out after the call
             true},
            {"another row of the list toggled through the accessibility interface",
             [this, &id] {
                 RecordScreen* screen = shownScreen();
                 const int other = screen->model()->rowOf(id) == 0 ? 1 : 0;
                 QAccessible::queryAccessibleInterface(screen->listView())->child(other)->actionInterface()->doAction(
                     QAccessibleActionInterface::toggleAction());
             },
             [this, &id] {
                 RecordScreen* screen = shownScreen();
                 const QModelIndexList chosen = screen->listView()->selectionModel()->selectedRows();
                 return chosen.size() == 1 && screen->model()->idAt(chosen.first().row()) == id &&
                        Nav::shared().selectedIn(QStringLiteral("contacts")) == id;
             },
             true},
            {"the screen rebuilt", [] { Nav::shared().setModule(QStringLiteral("hub")); },
             [&editor] { return !editor; }, false},
        };
        for (const Case& c : cases) {
            open("contacts");
            editor = nullptr;
            for (RecordEditor* e : w_->findChildren<RecordEditor*>())
                if (e->isVisible())
                    editor = e;
            QVERIFY(editor);
            id = editor->id();
            TnChromeButton* del = nullptr;
            for (TnChromeButton* b : editor->findChildren<TnChromeButton*>())
                if (b->toolTip() == QLatin1String("Delete"))
                    del = b;
            QVERIFY(del);
            bool answered = false, carriedOut = false;
            QTimer poll;
            poll.setInterval(5);
            connect(&poll, &QTimer::timeout, &poll, [&] {
                auto* question = qobject_cast<TnConfirmDialog*>(QApplication::activeModalWidget());
                if (!question || !question->isVisible())
                    return;
                poll.stop();
                c.whileAsked();
                carriedOut = QTest::qWaitFor(c.carriedOut);
                if (QApplication::activeModalWidget() == question)
                    question->acceptButton()->click();
                answered = true;
            });
            poll.start();
            del->click();
            QVERIFY2(answered, c.what);
            QVERIFY2(carriedOut, c.what);
            AppFixture::settle();
            QVERIFY2(!DB::shared().find(id) == c.deleted, c.what);
            QCOMPARE(Nav::shared().module(), c.deleted ? QStringLiteral("contacts") : QStringLiteral("hub"));
        }
    }

    // Pressed through the accessibility interface, a command that opens a modal window answers
    // before the window opens, which comes once the program's events run: File > Page Setup… and
    // Back Up Everything… (its save picker answered), the print preview's Print and Page setup
    // (their dialogs answered). A question that opens between the call and the press blocks the
    // press as it blocks a click: no window comes, then or once the question has closed.
    void pressAnswersBeforeTheWindowItOpens()
    {
        TnSystem::ScopedAnswers answers;
        bool inCall = false;
        QStringList came;  // each window that came, and whether the call that asked for it was still running
        const auto comes = [&came, &inCall](const QString& window) {
            came << window + (inCall ? QStringLiteral(" inside the call") : QString());
        };
        answers->saveFile = [&comes](const QString& title, const QString&, const QString&) {
            comes(title);
            return QString();
        };
        PrintPreview::setPrintChooser([&comes](QPrinter&, int, QWidget*) {
            comes(QStringLiteral("Print"));
            return false;
        });
        PrintPreview::setPaperChooser([&comes](QPrinter&, QWidget*) {
            comes(QStringLiteral("Paper"));
            return false;
        });
        const auto realDialogs = qScopeGuard([] {
            PrintPreview::setPrintChooser({});
            PrintPreview::setPaperChooser({});
        });
        // File > Page Setup… opens the real dialog: seen, then closed.
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, &poll, [&comes] {
            if (auto* d = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget())) {
                comes(QStringLiteral("Page Setup"));
                d->reject();
            }
        });
        poll.start();
        const auto pressed = [&inCall](QAccessibleInterface* i) {
            QVERIFY(i && i->actionInterface());
            inCall = true;
            i->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            inCall = false;
        };
        // An item of the File menu as a reader reaches it, through the menu bar.
        const auto fileItem = [this](const QString& name) -> QAccessibleInterface* {
            QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(w_->menuBar());
            for (int k = 0; k < bar->childCount(); ++k) {
                if (bar->child(k)->text(QAccessible::Name) != QLatin1String("File"))
                    continue;
                QAccessibleInterface* menu = bar->child(k)->child(0);
                for (int j = 0; menu && j < menu->childCount(); ++j)
                    if (menu->child(j)->text(QAccessible::Name) == name)
                        return menu->child(j);
            }
            return nullptr;
        };
        // A tool of the print preview, pressed once the preview is up; the preview then closed.
        const auto inPreview = [&](const QString& tool) {
            bool done = false;
            QTimer up;
            up.setInterval(5);
            connect(&up, &QTimer::timeout, &up, [&] {
                auto* preview = qobject_cast<PrintPreview*>(QApplication::activeModalWidget());
                if (!preview)
                    return;
                up.stop();
                auto* bar = preview->findChild<QToolBar*>();
                for (QAction* a : bar->actions())
                    if (a->text() == tool)
                        pressed(QAccessible::queryAccessibleInterface(bar->widgetForAction(a)));
                QVERIFY(QTest::qWaitFor([&] { return !came.isEmpty(); }));
                preview->reject();
                done = true;
            });
            up.start();
            PrintEngine::run({"Read", [] { return std::optional<PrintSource>(PrintSource::fromHtml("<p>A page</p>")); }});
            QVERIFY(QTest::qWaitFor([&done] { return done; }));
        };
        // A command of the File menu.
        const auto inFileMenu = [&](const QString& name) {
            pressed(fileItem(name));
            QVERIFY(QTest::qWaitFor([&] { return !came.isEmpty(); }));
        };
        const QList<std::pair<std::function<void()>, QString>> cases{
            {[&] { inFileMenu(QStringLiteral("Page Setup…")); }, QStringLiteral("Page Setup")},
            {[&] { inFileMenu(QStringLiteral("Back Up Everything…")); }, QStringLiteral("Back Up Everything")},
            {[&] { inPreview(QStringLiteral("Print")); }, QStringLiteral("Print")},
            {[&] { inPreview(QStringLiteral("Page setup")); }, QStringLiteral("Paper")},
        };
        open("contacts");
        for (const auto& [pressing, window] : cases) {
            came.clear();
            pressing();
            QCOMPARE(came, QStringList{window});
        }

        // Pressed, then a question before the program's events run.
        came.clear();
        pressed(fileItem(QStringLiteral("Page Setup…")));
        {
            QDialog question(w_.get());
            question.setWindowModality(Qt::ApplicationModal);
            question.show();
            QTest::qWait(300);
        }
        QTest::qWait(300);
        QCOMPARE(came, QStringList());
    }

    // A header chip's menu, open on its own (not from the menu bar): a reader finds it among the
    // application's windows, a menu of menu items each named and in its place, as the menu bar's
    // are; an item pressed there chooses what a click on it chooses.
    void headerMenusReadAndChosen()
    {
        DB& db = DB::shared();
        HeaderBar* header = w_->header();
        const QString sample = db.companyID();
        const QString sampleName = db.company()->s("name");
        const Rec other = db.add("company", "", "", {{"name", "Alder Works Ltd"}});
        const auto removeOther = qScopeGuard([&] { db.remove(other.id); });
        const Rec project = *db.listRefs("project").first();
        QString fieldUser, owner;
        for (const Rec& u : db.list("user")) {
            if (u.s("role") == QLatin1String("Field"))
                fieldUser = u.id;
            if (u.s("role") == QLatin1String("Owner"))
                owner = u.id;
        }
        const auto name = [&db](const QString& id) { return db.find(id)->s("name"); };
        struct Case {
            ChromeMenu* chip;
            QString item;
            std::function<bool()> chosen;
        };
        const QList<Case> cases{
            {header->companyMenu(), QStringLiteral("Alder Works Ltd"), [&] { return db.companyID() == other.id; }},
            {header->companyMenu(), sampleName, [&] { return db.companyID() == sample; }},
            {header->projectMenu(), project.s("number") + " " + project.s("name"),
             [&] { return Nav::shared().projectID() == project.id; }},
            {header->projectMenu(), QStringLiteral("All projects"), [] { return Nav::shared().projectID().isEmpty(); }},
            {header->personMenu(), name(fieldUser) + QStringLiteral(" — Field"), [&] { return db.userID() == fieldUser; }},
            {header->personMenu(), name(owner) + QStringLiteral(" — Owner"), [&] { return db.userID() == owner; }},
        };
        QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
        for (const Case& c : cases) {
            const QByteArray what = (c.chip->objectName() + " › " + c.item).toUtf8();
            const int windows = app->childCount();
            c.chip->click();
            QTRY_VERIFY2(qobject_cast<QMenu*>(QApplication::activePopupWidget()), what);
            auto* open = static_cast<QMenu*>(QApplication::activePopupWidget());
            QCOMPARE(app->childCount(), windows + 1);
            QAccessibleInterface* menu = nullptr;
            for (int k = 0; k < app->childCount() && !menu; ++k)
                if (QAccessibleInterface* i = app->child(k); i && i->role() == QAccessible::PopupMenu) {
                    menu = i;
                    QCOMPARE(app->indexOfChild(menu), k);
                }
            QVERIFY2(menu, what);
            QCOMPARE(menu->object(), open);
            QCOMPARE(menu->parent(), app);
            QVERIFY(!menu->state().invisible);
            QStringList items;
            QAccessibleInterface* wanted = nullptr;
            for (int j = 0; j < menu->childCount(); ++j) {
                QAccessibleInterface* item = menu->child(j);
                QVERIFY(item);
                QCOMPARE(item->parent(), menu);
                QCOMPARE(menu->indexOfChild(item), j);
                if (item->role() == QAccessible::Separator)
                    continue;
                QCOMPARE(item->role(), QAccessible::MenuItem);
                items << item->text(QAccessible::Name);
                if (item->text(QAccessible::Name) == c.item)
                    wanted = item;
            }
            QStringList shown;
            for (QAction* a : open->actions())
                if (!a->isSeparator())
                    shown << a->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
            QCOMPARE(items, shown);
            QVERIFY2(wanted, what);
            QVERIFY(wanted->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
            wanted->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QTRY_VERIFY2(c.chosen(), what);
            QTRY_VERIFY2(!QApplication::activePopupWidget(), what);  // closed, as Return closes it
            AppFixture::settle();
            QTRY_COMPARE(app->childCount(), windows);
        }
    }

    // A menu the program waits on while it is open (a choice's list, a button's menu) takes a reader's
    // press on an item as Return takes it: the menu closes and the program gets the item chosen.
    void waitedMenusChosenByPress()
    {
        DB& db = DB::shared();
        QAccessibleInterface* app = QAccessible::queryAccessibleInterface(qApp);
        // The menu's wait runs inside this test's: the reader presses the item named from a timer once
        // the menu is among the application's windows; a menu still open a while later is closed,
        // so that the wait ends.
        QString pressed;
        QObject timers;
        const auto pressWhenOpen = [app, &pressed, &timers](const QString& name) {
            pressed.clear();
            auto* timer = new QTimer(&timers);
            QElapsedTimer since;
            since.start();
            QObject::connect(timer, &QTimer::timeout, timer, [=, &pressed, in = QPointer<QWidget>()]() mutable {
                if (in && in->isVisible() && since.elapsed() > 3000)
                    in->close();
                if (in && in->isVisible())
                    return;
                if (in || since.elapsed() > 3000) {
                    timer->deleteLater();
                    return;
                }
                for (int k = 0; k < app->childCount(); ++k)
                    if (QAccessibleInterface* menu = app->child(k); menu && menu->role() == QAccessible::PopupMenu)
                        for (int j = 0; j < menu->childCount(); ++j)
                            if (QAccessibleInterface* item = menu->child(j); item && item->text(QAccessible::Name) == name) {
                                in = qobject_cast<QWidget*>(menu->object());
                                item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                                pressed = name;
                                return;
                            }
            });
            timer->start(10);
        };

        // Daily Logs' weather, its list opened by the reader and an item pressed.
        open(QStringLiteral("dailylogs"));
        const QString log = Nav::shared().selectedIn(QStringLiteral("dailylogs"));
        ThemedChoice* weather = nullptr;
        for (ThemedChoice* c : w_->findChildren<ThemedChoice*>())
            for (const ChoiceOption& o : c->options())
                if (o.value == QLatin1String("Snow") && c->isVisible())
                    weather = c;
        QVERIFY(weather);
        weather->choose(QStringLiteral("Clear"));
        QCOMPARE(db.find(log)->s("weather"), QStringLiteral("Clear"));
        pressWhenOpen(QStringLiteral("Snow"));
        QElapsedTimer took;
        took.start();
        QAccessible::queryAccessibleInterface(weather)->actionInterface()->doAction(
            QAccessibleActionInterface::showMenuAction());
        QTRY_COMPARE(pressed, QStringLiteral("Snow"));
        QTRY_COMPARE(db.find(log)->s("weather"), QStringLiteral("Snow"));
        QVERIFY2(took.elapsed() < 2000, "the list stayed open after the press");
        QVERIFY(!QApplication::activePopupWidget());
        AppFixture::settle();

        // A document's Template button: its menu closes, the button's wait on it ends, and the
        // template's question is asked.
        open(QStringLiteral("documents"));
        auto* panel = w_->findChild<Panels::DocumentPanel*>();
        QVERIFY(panel && !panel->templateMenu()->actions().isEmpty());
        TnSystem::ScopedAnswers answers;
        QStringList asked;
        answers->confirm = [&asked](const TnSystem::Confirmation& c) {
            asked << c.title;
            return false;
        };
        const QString first =
            panel->templateMenu()->actions().first()->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
        pressWhenOpen(first);
        took.start();
        panel->templateButton()->showMenu();
        QCOMPARE(pressed, first);
        QVERIFY2(took.elapsed() < 2000, "the menu stayed open after the press");
        QVERIFY(!QApplication::activePopupWidget());
        QTRY_COMPARE(asked, QStringList{QStringLiteral("Replace this document's text with the template?")});
    }

    // The Keyboard Shortcuts page reads each key as text, just before what it does.
    void helpReadsTheKeys()
    {
        TnHelpWindow::show(QStringLiteral("keys"));
        QWidget* window = TnHelpWindow::window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const auto closeHelp = qScopeGuard([window] { window->close(); });
        QStringList read;  // the texts, in reading order
        const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* i) {
            if (!i || i->state().invisible)
                return;
            if (i->role() == QAccessible::StaticText)
                read << i->text(QAccessible::Name);
            for (int k = 0; k < i->childCount(); ++k)
                walk(i->child(k));
        };
        walk(QAccessible::queryAccessibleInterface(window));
        int keys = 0;
        for (const HelpPage& page : TnHelpWindow::pages())
            if (page.id == QLatin1String("keys"))
                for (const HelpBlock& b : page.blocks)
                    if (b.kind == HelpBlock::Key) {
                        ++keys;
                        const qsizetype at = read.indexOf(b.values[0]);
                        QVERIFY2(at >= 0, qPrintable(b.values[0] + " is not read"));
                        QCOMPARE(read.value(at + 1), b.values[1]);
                    }
        QVERIFY(keys > 5);
    }

    // A screen reader sets a contact's fields (as its "set text contents" does): each is stored,
    // and shown again after a switch to another screen and back. A date field reads as its date
    // and takes a date set as text. On a window a question blocks, a field takes nothing.
    void readerSetsFieldsThatAreStored()
    {
        auto field = [this](const QString& key) -> QWidget* {
            RecordScreen* screen = shownScreen();
            FieldEditor* f = screen && screen->editor() ? screen->editor()->editor(key) : nullptr;
            if (!f)
                return nullptr;
            auto* date = qobject_cast<ThemedDate*>(f->input());
            return date ? date->picker() : f->input();
        };
        auto setText = [](QWidget* w, const QString& text) {
            QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
            i->editableTextInterface()->replaceText(0, i->textInterface()->characterCount(), text);
        };
        auto shown = [](QWidget* w) {
            QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
            return i->textInterface()->text(0, i->textInterface()->characterCount());
        };
        const QList<std::pair<QString, QString>> typed{{"name", "Rosa Diaz"},     {"company", "Diaz Masonry"},
                                                       {"trade", "Masonry"},      {"phone", "555-0142"},
                                                       {"email", "rosa@example.com"}, {"address", "12 Elm St"}};
        open("contacts");
        const QString id = shownScreen()->editor()->id();
        for (const auto& [key, text] : typed)
            setText(field(key), text);
        open("hub");
        open("contacts");
        for (const auto& [key, text] : typed) {
            QCOMPARE(DB::shared().find(id)->s(key), text);
            QCOMPARE(shown(field(key)), text);
        }
        {
            QDialog question(w_.get());
            question.setWindowModality(Qt::ApplicationModal);
            question.show();
            QVERIFY(QTest::qWaitForWindowExposed(&question));
            setText(field("name"), "Nobody");
            QAccessible::queryAccessibleInterface(field("phone"))->setText(QAccessible::Value, "000");
        }
        QCOMPARE(shown(field("name")), QStringLiteral("Rosa Diaz"));
        QCOMPARE(shown(field("phone")), QStringLiteral("555-0142"));
        QCOMPARE(DB::shared().find(id)->s("name"), QStringLiteral("Rosa Diaz"));

        for (const auto& [module, key] : {std::pair{"dailylogs", "date"}, std::pair{"rfis", "due"}}) {
            open(module);
            const QString rec = shownScreen()->editor()->id();
            Rec r = *DB::shared().find(rec);
            r.f[key] = QStringLiteral("2024-05-01");
            DB::shared().save(r);
            AppFixture::settle();
            auto* picker = qobject_cast<QDateEdit*>(field(key));
            QVERIFY2(picker, module);
            QAccessibleInterface* i = QAccessible::queryAccessibleInterface(picker);
            QVERIFY2(!i->valueInterface(), module);
            QCOMPARE(i->text(QAccessible::Value), QDate(2024, 5, 1).toString(DateFmt::mediumPattern()));
            setText(picker, QDate(2024, 6, 3).toString(DateFmt::mediumPattern()));
            open("hub");
            open(module);
            QCOMPARE(DB::shared().find(rec)->s(key), QStringLiteral("2024-06-03"));
            QCOMPARE(shown(field(key)), QDate(2024, 6, 3).toString(DateFmt::mediumPattern()));
        }
    }
};

QTEST_MAIN(TestScreenReader)
#include "tst_screenreader.moc"
