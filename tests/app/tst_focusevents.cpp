// What a screen reader hears as the keyboard moves, at a user's pace: a client listening to focus
// events while screens are switched through the Go menu by keys, records are deleted through their
// Delete button and its question, a project is made in the New Project sheet, and the header's
// project menu is set to all projects. Each focus event must name something the user can see: an
// object that is still there once the work the step started has run, shown (itself and every window
// and widget around it), with a place on the screen, and under the name it has then.
#include "app/headerbar.h"
#include "app/mainwindow.h"
#include "app/modulearea.h"
#include "app/qrhelp.h"
#include "app_fixture.h"
#include "exchange/sample.h"
#include "kit/tnconfirm.h"
#include "kit/tncontrols.h"
#include "kit/tnhelp.h"
#include "records/editor.h"
#include "records/screen.h"
#include "shell/nav.h"
#include "store/db.h"
#include "store/modules.h"
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// One focus event as a client hears it: the object (an item of it for a menu's entries), what it
// was called and whether it could be seen when the event came.
struct Heard {
    QPointer<QObject> object;
    int child = -1;
    QString said;
    QString notShownThen;
};

QAccessibleInterface* interfaceOf(QObject* o, int child)
{
    QAccessibleInterface* i = o ? QAccessible::queryAccessibleInterface(o) : nullptr;
    return i && child >= 0 ? i->child(child) : i;
}

QString describe(QAccessibleInterface* i)
{
    if (!i)
        return QStringLiteral("nothing");
    return QStringLiteral("role %1 '%2'").arg(int(i->role())).arg(i->text(QAccessible::Name));
}

// Why the object is not what a user sees now, or nothing when it is.
QString notShown(QObject* o, int child)
{
    if (!o)
        return QStringLiteral("gone");
    if (auto* w = qobject_cast<QWidget*>(o)) {
        if (!w->isVisible())
            return QStringLiteral("hidden");
        for (QWidget* p = w; p; p = p->parentWidget())
            if (p->isHidden())
                return QStringLiteral("inside a hidden widget");
    }
    QAccessibleInterface* i = interfaceOf(o, child);
    if (!i || !i->isValid())
        return QStringLiteral("no interface");
    if (i->state().invisible || i->state().offscreen)
        return QStringLiteral("said not showing");
    if (i->rect().isEmpty())
        return QStringLiteral("no extents");
    if (i->text(QAccessible::Name).trimmed().isEmpty())
        return QStringLiteral("unnamed");
    return {};
}

std::vector<Heard>* heard = nullptr;

void listen(QAccessibleEvent* e)
{
    if (!heard || e->type() != QAccessible::Focus)
        return;
    Heard h;
    h.object = e->object();
    h.child = e->child();
    QAccessibleInterface* i = interfaceOf(e->object(), e->child());
    h.said = describe(i);
    h.notShownThen = notShown(e->object(), e->child());
    heard->push_back(h);
}

}  // namespace

class TestFocusEvents : public QObject {
    Q_OBJECT

    std::unique_ptr<QrMainWindow> w_;
    std::vector<Heard> events_;
    QStringList faults_;
    bool asking_ = false;  // inside a question's own loop

    // Where a key goes: an open menu, the window a question or sheet holds, the focused control.
    QWidget* keyTarget() const
    {
        if (QWidget* p = QApplication::activePopupWidget())
            return p;
        if (QWidget* f = QApplication::focusWidget())
            return f;
        if (QWidget* m = QApplication::activeModalWidget())
            return m;
        return w_.get();
    }

    // One key, then what it started has run; every focus event it caused is checked as the client
    // hears it and as the client reads it afterwards.
    void press(const QString& step, int key, Qt::KeyboardModifiers mods = {})
    {
        QTest::keyClick(keyTarget(), Qt::Key(key), mods);
        if (!asking_)
            windowManager();
        settle();
        check(step);
    }

    // What the window manager does once a question or sheet is gone, at the program's next turn
    // (before the work the answer queued): the main window is active again and the control it
    // holds has the keyboard back.
    void windowManager()
    {
        if (!QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
            QApplication::activeWindow() != w_.get())
            QApplication::setActiveWindow(w_.get());
    }

    void settle()
    {
        AppFixture::settle();
        w_->area()->flush();
        QTest::qWait(20);
        AppFixture::settle();
    }

    void check(const QString& step)
    {
        for (const Heard& h : events_) {
            if (!h.notShownThen.isEmpty())
                faults_ << step + ": " + h.said + " heard while " + h.notShownThen;
            else if (const QString now = notShown(h.object, h.child); !now.isEmpty())
                faults_ << step + ": " + h.said + " heard, then " + now;
            else if (const QString said = describe(interfaceOf(h.object, h.child)); said != h.said)
                faults_ << step + ": " + h.said + " heard, then called " + said;
        }
        events_.clear();
    }

    QStringList takeFaults()
    {
        QStringList out;
        out.swap(faults_);
        return out;
    }

    // Go > the module, by keys: Alt+G, down the menu to its title, Return.
    void goByKeys(const QString& module)
    {
        const QString title = Modules::get(module)->title;
        press("Alt+G for " + title, Qt::Key_G, Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY2(menu == w_->goMenu(), qPrintable(title));
        for (int k = 0; k < 60 && (!menu->activeAction() || menu->activeAction()->text() != tnMenuTextOf(title)); ++k)
            press("Down to " + title, Qt::Key_Down);
        QVERIFY2(menu->activeAction(), qPrintable(title));
        press("Return on " + title, Qt::Key_Return);
        QCOMPARE(Nav::shared().module(), module);
    }

    // The focused control, reached by keys as a user reaches it (Tab until it has the keyboard).
    void tabTo(QWidget* control)
    {
        for (int k = 0; k < 200 && !control->hasFocus(); ++k)
            QTest::keyClick(keyTarget(), Qt::Key_Tab);
        QVERIFY2(control->hasFocus(), qPrintable(describe(QAccessible::queryAccessibleInterface(control))));
        settle();
        events_.clear();
    }

    // While `opening` runs (a question's own loop), `answer` is given once the question is up.
    void whileAsked(const std::function<void()>& opening, const std::function<void(QDialog*)>& answer)
    {
        bool answered = false;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, &poll, [&] {
            auto* question = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!question || !question->isVisible() || answered)
                return;
            poll.stop();
            answered = true;
            asking_ = true;
            settle();
            check(QStringLiteral("the question up"));
            answer(question);
            asking_ = false;
        });
        poll.start();
        opening();
        QTRY_VERIFY(answered);
    }

    static QString tnMenuTextOf(QString t) { return t.replace('&', QStringLiteral("&&")); }

private slots:
    void initTestCase()
    {
        AppFixture::isolate();
        AppFixture::applyLook();
        // As when a screen reader comes: Qt then tells of every change (offscreen, to the handler).
        heard = &events_;
        AppFixture::hearAccessibility(listen);
        DB& db = DB::shared();
        Sample::create();
        Nav::shared().setProjectID(db.listRefs("project").first()->id);
        TnHelpWindow::setAppName(QString::fromLatin1(QrHelp::appName));
        TnHelpWindow::setPages(QrHelp::pages());
        w_ = std::make_unique<QrMainWindow>(db, Nav::shared());
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
        QApplication::setActiveWindow(w_.get());
        QVERIFY(QTest::qWaitForWindowActive(w_.get()));
        settle();
        events_.clear();
    }

    void cleanupTestCase()
    {
        AppFixture::hearAccessibility(nullptr);
        heard = nullptr;
        w_.reset();
    }

    // Screens switched through the Go menu by keys: the client hears the screen opened, never the
    // one left.
    void goMenuSwitches()
    {
        for (const char* m : {"contacts", "budget", "team", "estimates", "hub", "schedule", "reports", "jobcost",
                              "payapps", "qb", "plans", "contacts"})
            goByKeys(QString::fromLatin1(m));
        const QStringList faults = takeFaults();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // The open record deleted: its Delete pressed (by keys: Tab to it and Space; or by a screen
    // reader through the accessibility interface, the keyboard left where it was), then in
    // "Delete this …?" Tab to Delete and Space.
    void deleteOpenRecord(const QString& module, bool byReader = false)
    {
        if (!w_->findChild<RecordEditor*>())
            press(module + ": Down to a record", Qt::Key_Down);
        RecordEditor* editor = w_->findChild<RecordEditor*>();
        QVERIFY2(editor && editor->isVisible(), qPrintable(module));
        TnChromeButton* del = nullptr;
        for (TnChromeButton* b : editor->findChildren<TnChromeButton*>())
            if (b->toolTip() == QLatin1String("Delete"))
                del = b;
        QVERIFY(del);
        if (!byReader)
            tabTo(del);
        const QString id = editor->id();
        whileAsked(
            [&] {
                if (byReader)
                    QAccessible::queryAccessibleInterface(del)->actionInterface()->doAction(
                        QAccessibleActionInterface::pressAction());
                else
                    press(module + ": Space on Delete", Qt::Key_Space);
            },
            [&](QDialog* question) {
                auto* ask = qobject_cast<TnConfirmDialog*>(question);
                QVERIFY(ask);
                for (int k = 0; k < 4 && !ask->acceptButton()->hasFocus(); ++k)
                    press(module + ": Tab in the question", Qt::Key_Tab);
                QVERIFY(ask->acceptButton()->hasFocus());
                press(module + ": Space on the question's Delete", Qt::Key_Space);
            });
        windowManager();
        settle();
        check(module + ": the question answered");
        QVERIFY2(!DB::shared().find(id), qPrintable(module));
    }

    RecordScreen* shownScreen() const
    {
        for (RecordScreen* s : w_->findChildren<RecordScreen*>())
            if (s->isVisible())
                return s;
        return nullptr;
    }

    // Records deleted by keys: the keyboard goes on into the list; the client never hears the
    // Delete that went with the editor.
    void deletesByTheDeleteButton()
    {
        for (const char* m : {"contacts", "contacts", "rfis", "estimates", "punch", "equipment"}) {
            const QString module = QString::fromLatin1(m);
            if (Nav::shared().module() != module)
                goByKeys(module);
            deleteOpenRecord(module);
            if (QTest::currentTestFailed())
                return;
        }
        const QStringList faults = takeFaults();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // The last record of a list deleted, by keys from its Delete, or by a screen reader's press
    // while the keyboard is on the list: the list gives way to its empty message and the keyboard
    // goes to the screen's New, the client hearing neither the list going nor a filler.
    void deletingTheLastRecord_data()
    {
        QTest::addColumn<bool>("byReader");
        QTest::newRow("by keys") << false;
        QTest::newRow("by a reader, the keyboard on the list") << true;
    }
    void deletingTheLastRecord()
    {
        QFETCH(bool, byReader);
        const QString module = QStringLiteral("equipment");
        const QString kind = Modules::get(module)->kind;
        goByKeys(module);
        const QString kept = DB::shared().add(kind, {}, {}, {{"name", "Scissor lift"}}).id;
        for (const Rec* r : DB::shared().listRefs(kind))
            if (r->id != kept)
                DB::shared().remove(r->id);
        Nav::shared().setSelected(module, kept);
        settle();
        RecordScreen* screen = shownScreen();
        QVERIFY(screen && screen->listView()->isVisible());
        if (byReader)
            tabTo(screen->listView());
        events_.clear();
        deleteOpenRecord(module, byReader);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(DB::shared().listRefs(kind).isEmpty());
        QVERIFY(screen->isVisible() && !screen->listView()->isVisible());
        QWidget* f = QApplication::focusWidget();
        auto* newButton = qobject_cast<TnChromeButton*>(f);
        QVERIFY2(newButton && newButton->text() == QLatin1String("New") && screen->isAncestorOf(newButton),
                 qPrintable(describe(QAccessible::queryAccessibleInterface(f))));
        const QStringList faults = takeFaults();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // A project made from the hub: Space on its New Project, the name typed, Return.
    void newProjectFromTheHub()
    {
        goByKeys(QStringLiteral("hub"));
        TnChromeButton* hubNew = nullptr;
        for (TnChromeButton* b : w_->area()->content()->findChildren<TnChromeButton*>())
            if (b->text() == QLatin1String("New Project"))
                hubNew = b;
        QVERIFY(hubNew);
        tabTo(hubNew);
        press("Space on New Project", Qt::Key_Space);
        QTRY_VERIFY(w_->projectSheet() && w_->projectSheet()->isVisible());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Round Trip Job"));
        settle();
        events_.clear();
        press("Return in the sheet", Qt::Key_Return);
        QTRY_VERIFY(!w_->projectSheet());
        settle();
        check("the sheet closed");
        QCOMPARE(Nav::shared().module(), QStringLiteral("projects"));
        const QStringList faults = takeFaults();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // PROJECT › All projects by keys: the menu opens on its first item, and the chip is heard
    // under the choice made, not the one left.
    void allProjectsFromTheHeader()
    {
        goByKeys(QStringLiteral("hub"));
        Nav::shared().setProjectID(DB::shared().listRefs("project").first()->id);
        settle();
        ChromeMenu* chip = w_->header()->projectMenu();
        tabTo(chip);
        press("Space on the project menu", Qt::Key_Space);
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QTRY_VERIFY(menu->activeAction());
        QCOMPARE(menu->activeAction()->text(), QStringLiteral("All projects"));
        press("Return on All projects", Qt::Key_Return);
        QVERIFY(Nav::shared().projectID().isEmpty());
        QTRY_COMPARE(chip->title(), QStringLiteral("All projects"));
        const QStringList faults = takeFaults();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }
};

QTEST_MAIN(TestFocusEvents)
#include "tst_focusevents.moc"
