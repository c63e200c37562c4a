// Every menu item the application makes, walked on every screen with records whose names hold
// "&": an item shows the name as written, never with its "&" taken as a keyboard mnemonic.
#include "app/headerbar.h"
#include "app/mainwindow.h"
#include "app/modulearea.h"
#include "app_fixture.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "schedule/scheduletasklist.h"
#include "shell/nav.h"
#include "store/db.h"
#include "store/modules.h"
#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <memory>

namespace {
// Records the text of every action put into (or changed in) any menu of the application.
class MenuTexts : public QObject {
public:
    QStringList texts;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* menu = qobject_cast<QMenu*>(o);
        if (!menu || (e->type() != QEvent::ActionAdded && e->type() != QEvent::ActionChanged))
            return false;
        // A submenu's title ("&Go" in the menu bar's overflow, "Theme") is a fixed literal with its mnemonic.
        if (QAction* a = static_cast<QActionEvent*>(e)->action(); a && !a->isSeparator() && !a->menu())
            texts << a->text();
        return false;
    }
};

// Whether Qt shows the text as written: every "&" doubled.
bool literal(QString text) { return !text.remove(QStringLiteral("&&")).contains(QLatin1Char('&')); }
}  // namespace

class TestMenuText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        AppFixture::isolate();
        AppFixture::applyLook();
    }

    void everyMenuItemShowsAmpersandsAsWritten()
    {
        DB& db = DB::shared();
        Nav& nav = Nav::shared();
        db.createCompany("Smith & Sons", "Pat & Lee", "CO");
        const Rec p = db.add("project", "", "", {{"name", "Main & 2nd"}, {"number", "004"}});
        db.add("task", p.id, "", {{"name", "Mobilize & layout"}, {"duration", "3"}});
        db.add("task", p.id, "", {{"name", "Pour & finish"}, {"duration", "2"}});
        nav.setProjectID(p.id);

        MenuTexts seen;
        qApp->installEventFilter(&seen);
        TnSystem::ScopedAnswers answers;  // nothing a walk might open waits for a person
        QrMainWindow w(db, nav);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        HeaderBar* h = w.header();
        for (ChromeMenu* m : {h->companyMenu(), h->projectMenu(), h->personMenu()})
            std::unique_ptr<QMenu>(m->buildMenu());
        for (const ModuleDef& m : Modules::all()) {
            nav.setModule(m.id);
            AppFixture::settle();
            w.area()->flush();
            for (AfterButton* after : w.findChildren<AfterButton*>()) {
                if (!after->isVisible())
                    continue;
                after->click();
                if (QWidget* popup = QApplication::activePopupWidget())
                    popup->close();
            }
        }
        qApp->removeEventFilter(&seen);

        for (const char* marker : {"Smith", "Main", "Pat", "Mobilize", "Pour"})
            QVERIFY2(!seen.texts.filter(marker).isEmpty(), qPrintable(marker));
        for (const QString& t : std::as_const(seen.texts))
            QVERIFY2(literal(t), qPrintable(t));
    }
};

QTEST_MAIN(TestMenuText)
#include "tst_menutext.moc"
