// Return, and the keypad's Enter, on a button that has the keyboard in the main window press it as
// Space does, on every kind of button the screens and the header show: the kit's capsule and orb
// buttons, the header's menus and finish swatches, painted cards and rows, a line's symbol button,
// a change order's status chips, a flat push button that opens a menu. Controls where Return means
// something of their own keep it.
#include "app/mainwindow.h"
#include "app/headerbar.h"
#include "app/modulearea.h"
#include "app/modulerail.h"
#include "app_fixture.h"
#include "exchange/sample.h"
#include "hub/hubscreen.h"
#include "hub/hubwidgets.h"
#include "kit/tncontrols.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "schedule/scheduletasklist.h"
#include "shell/nav.h"
#include "store/db.h"
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <functional>

class TestButtonKeys : public QObject {
    Q_OBJECT
    std::unique_ptr<QrMainWindow> w;
    TnSystem::ScopedAnswers* answers = nullptr;  // lives as long as the test

    void settle()
    {
        AppFixture::settle();
        w->area()->flush();
        AppFixture::settle();
    }
    // The screen of `module` for `project` ("" all projects), with `record` open in it when given.
    void show(const QString& module, const std::optional<QString>& record = std::nullopt, const QString& project = {})
    {
        Nav::shared().setModule(QStringLiteral("hub"));
        settle();
        Nav::shared().open(module, record, project);
        settle();
    }
    // The first shown button of type T in the module area for which `is` holds.
    template <class T>
    T* shownButton(const std::function<bool(T*)>& is = {}) const
    {
        for (T* b : w->area()->findChildren<T*>())
            if (b->isVisible() && (!is || is(b)))
                return b;
        return nullptr;
    }
    static QString popup()
    {
        auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return m ? QStringLiteral("menu open") : QStringLiteral("no menu");
    }
    static void closePopup()
    {
        if (QWidget* m = QApplication::activePopupWidget())
            m->close();
    }

private slots:
    void initTestCase()
    {
        AppFixture::isolate();
        AppFixture::applyLook();
        answers = new TnSystem::ScopedAnswers;
        Sample::create();
        Nav::shared().setProjectID(QString());
        Nav::shared().setModule("hub");
        w = std::make_unique<QrMainWindow>(DB::shared(), Nav::shared());
        w->resize(1600, 1000);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        settle();
    }

    // Each kind of button, the keyboard put on it and the key pressed there.
    void returnPressesTheFocusedButton()
    {
        QString estimate;
        for (const Rec* e : DB::shared().listRefs(QStringLiteral("estimate")))
            if (DB::shared().list(QStringLiteral("est_line"), std::nullopt, e->id).size() >= 4)
                estimate = e->id;
        QVERIFY(!estimate.isEmpty());
        const auto lines = [&] { return DB::shared().list(QStringLiteral("est_line"), std::nullopt, estimate).size(); };
        const QString co = DB::shared().listRefs(QStringLiteral("co")).value(0)->id;
        qsizetype linesBefore = 0;
        double zoomBefore = 1;
        QPointer<TnChromeButton> chip;
        struct Case {
            const char* what;
            std::function<QAbstractButton*()> find;  // shows its screen, gives the button
            std::function<QString()> after;          // what the press did
            QString pressed;                         // what it says once pressed
            std::function<void()> undo;
        };
        const QList<Case> cases{
            {"capsule button: the hub's New Project",
             [&]() -> QAbstractButton* {
                 show("hub");
                 return shownButton<TnChromeButton>([](TnChromeButton* b) { return b->text() == "New Project"; });
             },
             [] { return QString(Nav::shared().newProject() ? "sheet asked" : "no sheet"); }, "sheet asked",
             [&] { Nav::shared().setNewProject(false); }},
            {"orb: the header's zoom in",
             [&]() -> QAbstractButton* {
                 zoomBefore = TnUI::shared().zoom();
                 return w->header()->zoomInButton();
             },
             [&] { return QString(TnUI::shared().zoom() > zoomBefore ? "zoomed in" : "same zoom"); }, "zoomed in",
             [&] { TnUI::shared().setZoom(zoomBefore); }},
            {"header menu: the project chip", [&]() -> QAbstractButton* { return w->header()->projectMenu(); },
             [] { return popup(); }, "menu open", [] { closePopup(); }},
            {"painted card: a project on the hub",
             [&]() -> QAbstractButton* {
                 show("hub");
                 return shownButton<ProjectCard>();
             },
             [] { return Nav::shared().module(); }, "projects", [] {}},
            {"painted row: an alert on the hub",
             [&]() -> QAbstractButton* {
                 show("hub");
                 return shownButton<HubRow>();
             },
             [] { return QString(Nav::shared().module() == "hub" ? "hub" : "opened"); }, "opened", [] {}},
            {"symbol button: an estimate line's Delete",
             [&]() -> QAbstractButton* {
                 show("estimates", estimate);
                 linesBefore = lines();
                 return shownButton<QToolButton>([](QToolButton* b) { return b->toolTip() == "Delete line"; });
             },
             [&] { return QString(lines() == linesBefore - 1 ? "line deleted" : "lines as they were"); }, "line deleted",
             [] {}},
            {"swatch: a finish in the header",
             [&]() -> QAbstractButton* {
                 show("hub");
                 return w->header()->swatches()->swatch(2);
             },
             [&] { return QString(TnUI::shared().theme().name == TnTheme::all().at(2).name ? "finish picked" : "same finish"); },
             "finish picked", [&] { TnUI::shared().setTheme(TnTheme::all().first()); }},
            {"status chip: a change order's status",
             [&]() -> QAbstractButton* {
                 show("cos", co);
                 chip = shownButton<TnChromeButton>([](TnChromeButton* b) { return b->isCheckable() && !b->isChecked(); });
                 return chip;
             },
             [&] {
                 const bool set = chip && DB::shared().get(co)->s("status").compare(chip->text(), Qt::CaseInsensitive) == 0;
                 return QString(set ? "status set" : "status as it was");
             },
             "status set", [] {}},
            {"flat push button: a task's After",
             [&]() -> QAbstractButton* {
                 show("schedule", std::nullopt, DB::shared().listRefs(QStringLiteral("task")).value(0)->project);
                 return shownButton<AfterButton>();
             },
             [] { return popup(); }, "menu open", [] { closePopup(); }},
        };
        QStringList got, want;
        for (const Case& c : cases)
            for (const QKeyCombination k : {QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter)}) {
                const QString what = QString(c.what) + (k.key() == Qt::Key_Return ? ", Return" : ", keypad Enter");
                w->activateWindow();  // back from the sheet or menu the last press opened
                QVERIFY(QTest::qWaitForWindowActive(w.get()));
                QAbstractButton* b = c.find();
                QVERIFY2(b && b->isVisible(), qPrintable(what + ": not shown"));
                b->setFocus(Qt::TabFocusReason);
                QVERIFY2(QApplication::focusWidget() == b, qPrintable(what + ": the keyboard is not on it"));
                QTest::keyClick(QApplication::focusWidget(), k.key(), k.keyboardModifiers());
                settle();
                got << what + ": " + c.after();
                want << what + ": " + c.pressed;
                c.undo();
                settle();
            }
        QCOMPARE(got, want);
    }

    // A switch is a choice, not a button: Return leaves it as it is. A rail button opens its module
    // on Return as it did, once per press.
    void returnKeepsItsMeaningElsewhere()
    {
        const Rec* rfi = DB::shared().listRefs(QStringLiteral("rfi")).value(0);
        QVERIFY(rfi);
        show("rfis", rfi->id);
        TnSwitch* s = shownButton<TnSwitch>();
        QVERIFY(s);
        const bool on = s->isOn();
        s->setFocus(Qt::TabFocusReason);
        QTest::keyClick(s, Qt::Key_Return);
        settle();
        QCOMPARE(s->isOn(), on);

        show("hub");
        RailButton* contacts = nullptr;
        for (RailButton* r : w->rail()->findChildren<RailButton*>())
            if (r->moduleID() == "contacts")
                contacts = r;
        QVERIFY(contacts);
        int opened = 0;
        const auto c = connect(&Nav::shared(), &Nav::moduleChanged, this, [&opened] { ++opened; });
        contacts->setFocus(Qt::TabFocusReason);
        QTest::keyClick(contacts, Qt::Key_Return);
        disconnect(c);
        QCOMPARE(Nav::shared().module(), QString("contacts"));
        QCOMPARE(opened, 1);
    }
};

QTEST_MAIN(TestButtonKeys)
#include "tst_buttonkeys.moc"
