// A working day by keyboard only (key clicks, no pointer), on one screen of each folder of the
// application: a module chosen from the rail with the keyboard going into its screen, a record
// opened and edited, a line added, a grid cell reached in reading order, the hub's cards before its
// alerts, the header's link left by Shift+Tab and its finishes reached by name; no stop on the way
// is a bare area around other controls. And the focus ring that shows where the keyboard is, on
// every kind of control in every finish.
#include "app/headerbar.h"
#include "app/mainwindow.h"
#include "app/modulearea.h"
#include "app/modulerail.h"
#include "app_fixture.h"
#include "exchange/sample.h"
#include "hub/hubwidgets.h"
#include "kit/tncontrols.h"
#include "kit/tnicon.h"
#include "kit/tnpaint.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "money/g703grid.h"
#include "money/moneyrules.h"
#include "records/binding.h"
#include "records/inputs.h"
#include "shell/nav.h"
#include "store/db.h"
#include "store/modules.h"
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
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
        TnSystem::ScopedAnswers* answers = new TnSystem::ScopedAnswers;
        Q_UNUSED(answers);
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

    // The header's link is left by Shift+Tab like any control; its finishes are reached by Tab,
    // named, and Space picks one, which is then the one checked.
    void theHeaderByKeyboard()
    {
        QWidget* link = nullptr;
        QVERIFY(tabTo([&](QWidget* f) {
                    if (!isA(f, "QLabel"))
                        return false;
                    link = f;
                    return true;
                }, true) > 0);
        key(Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY2(focus() != link, "Shift+Tab stays on the header's link");
        key(Qt::Key_Tab);
        QCOMPARE(focus(), link);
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

    // No stop on the way was a bare scroll area around other controls (the main frame, the rail,
    // an editor's column), nor a control with no size. (Screens left on the way are gone.)
    void noBareAreasOnTheWay()
    {
        QVERIFY(stops.size() > 20);
        QStringList bare;
        for (QWidget* f : std::as_const(stops)) {
            if (!f)
                continue;
            if (f->metaObject() == &QScrollArea::staticMetaObject || f->width() < 10 || f->height() < 10)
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
