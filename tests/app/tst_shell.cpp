// The main window's behaviour: the role gate and the rail, the Go menu, the header menus, the
// creation sheets and the redraw rules (identity, typing through a store refresh).
#include "shell/emptystate.h"
#include "app/headerbar.h"
#include "app/mainwindow.h"
#include "app/modulearea.h"
#include "app/modulerail.h"
#include "shell/nav.h"
#include "app/sheets.h"
#include "app_fixture.h"
#include "kit/tncontrols.h"
#include "output/printcenter.h"
#include "kit/tnpaint.h"
#include "kit/tnui.h"
#include "store/db.h"
#include "store/money.h"
#include "store/settings.h"
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <map>

namespace {
// Returns the first action whose text() matches exactly, or null when none does. text() keeps the
// doubled "&&" of a label with an ampersand, so callers must search for the escaped form.
QAction* entry(QMenu* m, const QString& text)
{
    for (QAction* a : m->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Flattens a menu into its labels, with each separator written as "-", so a whole menu layout can
// be checked in one QCOMPARE.
QStringList entries(QMenu* m)
{
    QStringList l;
    for (QAction* a : m->actions())
        l << (a->isSeparator() ? QString("-") : a->text());
    return l;
}
}  // namespace

// One main window is built once and shared by every test function. Most functions start with
// becomeRole and end by restoring the Owner, so each starts from a known company, user and module
// state.
class TestShell : public QObject {
    Q_OBJECT
    QrMainWindow* w = nullptr;
    // The company created in initTestCase; becomeRole switches back to it after tests that move to
    // or remove other companies.
    Rec company;
    // Maps each role text to the user holding it. The empty key maps to a user whose record has no
    // "role" field at all.
    QHash<QString, QString> userOfRole;  // role text -> user id

    DB& db() { return DB::shared(); }
    Nav& nav() { return Nav::shared(); }
    // Runs the fixture's settle and then flushes the module area, so pending area rebuilds have
    // landed before a test compares identity() or content().
    void settle()
    {
        AppFixture::settle();
        w->area()->flush();
    }
    // Keyboard shortcuts and focus checks need the window active; tests that send key presses to w
    // call this first.
    void activate()
    {
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
    // Resets the company before picking the user, which undoes a switch to another company made
    // earlier. An unknown role gives QHash::value's empty string as the user id.
    void becomeRole(const QString& role)
    {
        db().setCompanyID(company.id);
        db().setUserID(userOfRole.value(role));
        settle();
    }

private slots:
    // The user current right after createCompany is recorded as the Owner. One user is added per
    // role text, including a lower-case "field" and an unrecognised "Estimator", to show that only
    // exact role texts narrow the rail.
    void initTestCase()
    {
        AppFixture::isolate();
        AppFixture::applyLook();
        company = db().createCompany("Alder Works", "Olive Owner", "CO");
        userOfRole.insert("Owner", db().userID());
        for (const char* role : {"Project Manager", "Accounting", "Field", "Subcontractor", "field", "Estimator"})
            userOfRole.insert(role, db().add("user", "", "", {{"name", QString(role) + " Person"}, {"role", role}}).id);
        userOfRole.insert("", db().add("user", "", "", {{"name", "No Role"}}).id);
        // Constructed only after every user exists, so the person menu and the role gate see the
        // full set.
        w = new QrMainWindow(db(), nav());
        kovaRoot(w);
        w->show();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
    void cleanupTestCase() { delete w; }

    // Each row gives a role, the number of modules the rail should offer and the group headings it
    // should show. Lower-case "field", "Estimator" and no role all expect the same 36 modules as
    // Project Manager and Accounting. Subcontractor keeps every heading while offering only 14
    // modules.
    void roleGate_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QStringList>("groups");
        const QStringList all{"Command", "Core", "Sales & Money", "Field", "Project Management",
                              "Bidding, Civil & Reports"};
        // Field is the only row that loses a whole heading.
        QStringList noMoney = all;
        noMoney.removeAll("Sales & Money");
        QTest::newRow("owner") << "Owner" << 37 << all;
        QTest::newRow("pm") << "Project Manager" << 36 << all;
        QTest::newRow("accounting") << "Accounting" << 36 << all;
        QTest::newRow("field") << "Field" << 19 << noMoney;
        QTest::newRow("sub") << "Subcontractor" << 14 << all;
        QTest::newRow("lower-case field") << "field" << 36 << all;
        QTest::newRow("other text") << "Estimator" << 36 << all;
        QTest::newRow("no role field") << "" << 36 << all;
    }
    // For every module the area must build the screen exactly when the rail offers it, and refuse
    // it otherwise. The refusal text names the role exactly as stored. For the empty role it reads
    // "not available to the  role.", with two spaces.
    void roleGate()
    {
        QFETCH(QString, role);
        QFETCH(int, shown);
        QFETCH(QStringList, groups);
        becomeRole(role);
        QCOMPARE(db().role(), role);
        QCOMPARE(w->rail()->shownModules().size(), shown);
        QCOMPARE(w->rail()->shownGroups(), groups);
        // The area refuses exactly what the rail leaves out, naming the module and the role.
        for (const ModuleDef& m : Modules::all()) {
            // Navigation goes through Nav even to refused modules; the area, not Nav, does the
            // refusing.
            nav().setModule(m.id);
            settle();
            const bool offered = w->rail()->shownModules().contains(m.id);
            QCOMPARE(w->area()->identity(), (offered ? "screen:" : "refused:") + m.id);
            if (!offered) {
                auto* es = qobject_cast<EmptyState*>(w->area()->content());
                QVERIFY(es);
                QCOMPARE(es->title(), QString("Not available for your role"));
                QCOMPARE(es->text(), m.title + " is not available to the " + role +
                                         " role. Ask the owner to change your role in Team & Roles.");
                // A refused module has no rail button, so button() returns null rather than an
                // unlit button.
                QVERIFY(!w->rail()->button(m.id));  // no button is lit
            } else {
                QVERIFY(w->rail()->button(m.id)->on());
            }
        }
    }

    void fieldAndSubcontractorRails()
    {
        becomeRole("Field");
        // modulesFor is asked per heading and role without the window. It gives the Field subset
        // of two headings in rail order.
        QCOMPARE(ModuleRail::modulesFor("Core", "Field"), (QStringList{"projects", "contacts", "documents"}));
        QCOMPARE(ModuleRail::modulesFor("Bidding, Civil & Reports", "Field"),
                 (QStringList{"compliance", "qtylogs", "tickets"}));
        becomeRole("Subcontractor");
        QCOMPARE(w->rail()->shownModules(),
                 (QStringList{"hub", "projects", "documents", "payapps", "waivers", "dailylogs", "punch", "safety",
                              "schedule", "rfis", "submittals", "plans", "meetings", "compliance"}));
        // Pay applications sit under Sales & Money, yet the Subcontractor gets that screen.
        nav().setModule("payapps");
        settle();
        QCOMPARE(w->area()->identity(), QString("screen:payapps"));
    }

    void unknownModuleShowsTheHub()
    {
        becomeRole("Owner");
        // An id outside Modules::all() falls back to the hub screen instead of a refusal.
        nav().setModule("no-such-module");
        settle();
        QCOMPARE(w->area()->identity(), QString("screen:hub"));
    }

    void noCompanyOffersNewCompany()
    {
        becomeRole("Field");
        nav().setModule("estimates");
        // Clearing the company after choosing a module shows that the missing company outranks
        // both the module and the Field role's gate.
        db().setCompanyID(QString());
        settle();
        QCOMPARE(w->area()->identity(), QString("company"));
        auto* es = qobject_cast<EmptyState*>(w->area()->content());
        QVERIFY(es && es->action());
        QCOMPARE(es->title(), QString("No company yet"));
        QCOMPARE(es->text(), QString("Create your company to start."));
        QCOMPARE(w->header()->companyMenu()->title(), QString("No company"));
        // The empty state's action only sets Nav's newCompany flag; the sheet appears through the
        // event loop, hence the QTRY.
        static_cast<QAbstractButton*>(es->action())->click();
        QVERIFY(nav().newCompany());
        QTRY_VERIFY(w->companySheet() && w->companySheet()->isVisible());
        // Escape both closes the sheet and clears the flag, so the next setNewCompany(true)
        // reopens it.
        QTest::keyClick(w->companySheet(), Qt::Key_Escape);
        QTRY_VERIFY(!w->companySheet());
        QVERIFY(!nav().newCompany());
        becomeRole("Owner");
    }

    void goMenuAndShortcuts()
    {
        becomeRole("Field");
        activate();
        // The Go menu lists all 37 modules even for a Field user whose rail shows 19, then a
        // separator and the sample-company entry.
        const QStringList items = entries(w->goMenu());
        QCOMPARE(items.size(), 37 + 2);
        QCOMPARE(items.at(37), QString("-"));
        QCOMPARE(items.at(38), QString("Load Sample Company"));
        for (int k = 1; k <= 9; ++k) {
            // Leaving for Reports before each press makes every Ctrl+digit a real change of
            // module. For example Ctrl+3 must land on the third entry of Modules::all().
            nav().setModule("reports");
            QTest::keyClick(w, Qt::Key(Qt::Key_0 + k), Qt::ControlModifier);
            QCOMPARE(nav().module(), Modules::all().at(k - 1).id);
        }
        // Only the first nine entries carry Ctrl+digit shortcuts.
        QVERIFY(w->goMenu()->actions().at(9)->shortcut().isEmpty());
        // Ctrl+4 opens the fourth module, Team & Roles, which the area then refuses for this role.
        QTest::keyClick(w, Qt::Key_4, Qt::ControlModifier);  // Team & Roles as a Field user
        settle();
        QCOMPARE(w->area()->identity(), QString("refused:team"));
        // Ctrl+Shift+N raises the project sheet over the current module without navigating away.
        QTest::keyClick(w, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(nav().newProject());
        QCOMPARE(nav().module(), QString("team"));
        QTRY_VERIFY(w->projectSheet());
        w->projectSheet()->reject();
        QTRY_VERIFY(!nav().newProject());
        becomeRole("Owner");
    }

    // The lit rail item's title reads on what is drawn under it (the capsule over its own glow
    // over the rail) on every finish, measured on the drawn window next to the letters.
    void litRailTitleReadsOnEveryFinish()
    {
        becomeRole("Owner");
        nav().setModule("projects");
        // For each theme the window is grabbed and two pixel rows, tnPx(4) inside the lit button's
        // top and bottom edges, are sampled every 4 px. Sampling starts tnPx(41) from the button's
        // left and stops tnPx(20) before its right. The mean ground is composited under the title
        // colour, and the result must reach a contrast of at least 4.5.
        for (const TnTheme& t : TnTheme::all()) {
            TnUI::shared().setTheme(t);
            settle();
            RailButton* b = w->rail()->button("projects");
            QVERIFY(b && b->on());
            const QImage shot = w->grab().toImage();
            const QPoint at = b->mapTo(w, QPoint(0, 0));
            const int x0 = at.x() + tnPx(8 + 24 + 9), x1 = at.x() + b->width() - tnPx(20);
            QList<QColor> ground;
            for (int y : {at.y() + tnPx(4), at.y() + b->height() - 1 - tnPx(4)})
                for (int x = x0; x < x1; x += 4)
                    ground << shot.pixelColor(x, y);
            const QColor under = TnPaint::mean(ground);
            // over() lays the lit title colour, which may carry alpha, onto the sampled ground
            // before contrast is measured.
            const QColor label = TnPaint::over(RailButton::litTitleColor(t), under);
            QVERIFY2(TnPaint::contrast(label, under) >= 4.5,
                     qPrintable(QString("%1: %2 on %3").arg(t.name).arg(TnPaint::contrast(label, under)).arg(under.name())));
        }
        // Restores a fixed theme so later tests do not run under whichever theme came last in the
        // list.
        TnUI::shared().setTheme(TnTheme::named("gunmetal-blue"));
        settle();
    }

    // Names with "&" read as written in the Go menu and the header's menus (no mnemonic).
    void menusShowAmpersandsAsWritten()
    {
        becomeRole("Owner");
        const QList<ModuleDef>& all = Modules::all();
        const QList<QAction*> go = w->goMenu()->actions();
        // iconText() drops mnemonic escapes, so a module title with "&" must come back unchanged.
        for (int k = 0; k < all.size(); ++k)
            QCOMPARE(go.at(k)->iconText(), all.at(k).title);
        const Rec p = db().add("project", "", "", {{"name", "Glade Park Residence & Pool"}, {"number", "004"}});
        // The test owns the menu buildMenu returns and deletes it through unique_ptr.
        std::unique_ptr<QMenu> pm(w->header()->projectMenu()->buildMenu());
        // The entry's text is escaped to "&&" so Qt shows a literal ampersand with no mnemonic,
        // while iconText keeps the single "&".
        QVERIFY(entries(pm.get()).contains("004 Glade Park Residence && Pool"));
        for (QAction* a : pm->actions())
            if (a->text().contains("Glade"))
                QCOMPARE(a->iconText(), QString("004 Glade Park Residence & Pool"));
        db().remove(p.id);
    }

    void headerMenusSwitchCompanyProjectPerson()
    {
        becomeRole("Owner");
        const Rec p1 = db().add("project", "", "", {{"name", "Main Street"}, {"number", "001"}});
        const Rec p2 = db().add("project", "", "", {{"name", "No Number"}});
        HeaderBar* h = w->header();
        std::unique_ptr<QMenu> pm(h->projectMenu()->buildMenu());
        // Projects appear as "number name" between two separators. A project without a number
        // keeps the separating space, giving " No Number". "New Project…" closes the menu.
        QCOMPARE(entries(pm.get()),
                 (QStringList{"All projects", "-", "001 Main Street", " No Number", "-", QStringLiteral("New Project…")}));
        entry(pm.get(), "001 Main Street")->trigger();
        settle();
        QCOMPARE(nav().projectID(), p1.id);
        // The project title shows the name alone, without the number.
        QCOMPARE(h->projectMenu()->title(), QString("Main Street"));

        // The person menu changes the user alone.
        std::unique_ptr<QMenu> people(h->personMenu()->buildMenu());
        // Person entries read "name — role". Choosing one changes the user but keeps the project
        // filter chosen above.
        entry(people.get(), QStringLiteral("Field Person — Field"))->trigger();
        settle();
        QCOMPARE(db().userID(), userOfRole.value("Field"));
        QCOMPARE(nav().projectID(), p1.id);
        // The caption is the role in upper case.
        QCOMPARE(h->personMenu()->caption(), QString("FIELD"));
        QCOMPARE(h->personMenu()->title(), QString("Field Person"));

        // Choosing a company (even the current one) takes its first user and clears the filter.
        std::unique_ptr<QMenu> cm(h->companyMenu()->buildMenu());
        // Picking the already current company still resets the user to the company's first user,
        // the Owner, and clears the filter in Nav and in the "qr.project" setting.
        entry(cm.get(), "Alder Works")->trigger();
        settle();
        QCOMPARE(db().userID(), userOfRole.value("Owner"));
        QCOMPARE(nav().projectID(), QString());
        QCOMPARE(AppSettings::open().value("qr.project").toString(), QString());
        QCOMPARE(h->projectMenu()->title(), QString("All projects"));

        // A company without users: no current user, role Owner, an empty person menu.
        const Rec bare = db().add("company", "", "", {{"name", "Bare Co"}});
        // A fresh menu is built so it includes the company just added; the list must still end
        // with the separator and "New Company…".
        cm.reset(h->companyMenu()->buildMenu());
        QCOMPARE(entries(cm.get()).mid(entries(cm.get()).size() - 2), (QStringList{"-", QStringLiteral("New Company…")}));
        entry(cm.get(), "Bare Co")->trigger();
        settle();
        QCOMPARE(db().companyID(), bare.id);
        // A company with no users leaves no current user. The header shows "—" with an OWNER
        // caption, and the person menu is empty.
        QCOMPARE(db().userID(), QString());
        QCOMPARE(h->personMenu()->title(), QStringLiteral("—"));
        QCOMPARE(h->personMenu()->caption(), QString("OWNER"));
        people.reset(h->personMenu()->buildMenu());
        QVERIFY(people->actions().isEmpty());
        db().remove(bare.id);
        db().remove(p1.id);
        db().remove(p2.id);
        // Bare Co was removed while current, so becomeRole is what puts the test company back.
        becomeRole("Owner");
    }

    // The header bar, the rail and the module area follow the records they show (the company, the
    // filtered project, the current user and role) and stay still while other records are written,
    // as on every keystroke in an editor.
    void chromeFollowsOnlyTheRecordsItShows()
    {
        becomeRole("Owner");
        nav().setModule("contacts");
        settle();
        QWidget* screen = w->area()->content();
        const Rec p = db().add("project", "", "", {{"name", "Harbour"}});
        nav().setProjectID(p.id);
        settle();
        HeaderBar* h = w->header();
        // operator[] starts an unseen widget at 0, so a widget never painted compares equal to 0.
        std::map<QWidget*, int> paints;
        struct Counter : QObject {
            std::map<QWidget*, int>* paints;
            // Counts paint events per widget and returns false, so painting itself goes ahead
            // unchanged.
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    ++(*paints)[static_cast<QWidget*>(o)];
                return false;
            }
        } counter;
        counter.paints = &paints;
        for (QWidget* x : {static_cast<QWidget*>(h), static_cast<QWidget*>(h->swatches()),
                           static_cast<QWidget*>(w->rail())})
            x->installEventFilter(&counter);
        // Three saves of a contact stand in for keystrokes in an editor. None of them touches a
        // record the header, swatches or rail show, so none of those may repaint, and the area
        // must keep the same content widget.
        Rec c = db().add("contact", "", "", {{"name", "Dana"}});
        for (const char* name : {"Dan", "Dana K", "Dana Kim"}) {
            c.f["name"] = name;
            db().save(c);
            settle();
        }
        QCOMPARE(paints[h], 0);
        QCOMPARE(paints[h->swatches()], 0);
        QCOMPARE(paints[w->rail()], 0);
        QCOMPARE(w->area()->content(), screen);

        // Their own records are followed: names, and a role that closes the screen.
        Rec co = *db().company();
        co.f["name"] = "Alder Works Ltd";
        db().save(co);
        // The filtered project is read back by id so its rename goes through the same save path as
        // the company's.
        Rec pr = *db().get(p.id);
        pr.f["name"] = "Harbour Wall";
        db().save(pr);
        settle();
        QCOMPARE(h->companyMenu()->title(), QString("Alder Works Ltd"));
        QCOMPARE(h->projectMenu()->title(), QString("Harbour Wall"));
        Rec owner = *db().user();
        // Demoting the current user to Subcontractor must narrow the rail to 14 modules and swap
        // the contacts screen for a refusal in place.
        owner.f["role"] = "Subcontractor";
        db().save(owner);
        settle();
        QCOMPARE(h->personMenu()->caption(), QString("SUBCONTRACTOR"));
        QCOMPARE(w->rail()->shownModules().size(), 14);
        QVERIFY(!w->rail()->shownModules().contains("contacts"));
        QVERIFY(w->area()->content() != screen);
        QVERIFY(qobject_cast<EmptyState*>(w->area()->content()));

        owner.f["role"] = "Owner";
        db().save(owner);
        co.f["name"] = "Alder Works";
        db().save(co);
        // Removing the filtered project clears Nav's project filter. The contacts screen comes
        // back under its identity name, and the rail returns to the full 37 modules.
        db().remove(p.id);
        db().remove(c.id);
        settle();
        QCOMPARE(nav().projectID(), QString());
        QCOMPARE(h->projectMenu()->title(), QString("All projects"));
        QCOMPARE(w->area()->content()->objectName(), QString("screen:contacts"));
        QCOMPARE(w->rail()->shownModules().size(), 37);
    }

    void newProjectSheet()
    {
        becomeRole("Owner");
        nav().setModule("contacts");
        // The project count is captured before the sheet opens, so every later count and number is
        // checked against it.
        const int before = int(db().list("project").size());

        // Cancel and Escape store nothing.
        nav().setNewProject(true);
        QTRY_VERIFY(w->projectSheet() && w->projectSheet()->isVisible());
        // Raising the sheet leaves Nav on Contacts.
        QCOMPARE(nav().module(), QString("contacts"));  // raised over the module
        w->projectSheet()->cancelButton()->click();
        QTRY_VERIFY(!w->projectSheet());
        QVERIFY(!nav().newProject());
        nav().setNewProject(true);
        QTRY_VERIFY(w->projectSheet());
        QTest::keyClicks(w->projectSheet()->nameField(), "Discarded");
        QTest::keyClick(w->projectSheet()->nameField(), Qt::Key_Escape);
        QTRY_VERIFY(!w->projectSheet());
        // Neither Cancel nor Escape stores a record, even with a name typed.
        QCOMPARE(int(db().list("project").size()), before);

        // A bad amount keeps the sheet open with the money message; a good one is stored.
        nav().setNewProject(true);
        QTRY_VERIFY(w->projectSheet());
        NewProjectSheet* s = w->projectSheet();
        // Each raise builds a new sheet, so the earlier "Discarded" text is gone and the type is
        // back to Commercial.
        QCOMPARE(s->nameField()->text(), QString());  // fresh every time
        QCOMPARE(s->type(), QString("Commercial"));
        // A name of three spaces is accepted and stored as typed, without trimming or the default
        // name.
        QTest::keyClicks(s->nameField(), "   ");
        // "12,34" fails to parse and "1000000000" is too large. In both cases the click leaves the
        // sheet open, shows Money's message and stores nothing.
        QTest::keyClicks(s->contractField(), "12,34");
        s->createButton()->click();
        QVERIFY(w->projectSheet());
        QVERIFY(s->contractMessage()->isVisible());
        QCOMPARE(s->contractMessage()->text(), Money::message(Money::ParseError::invalid));
        QCOMPARE(int(db().list("project").size()), before);
        s->contractField()->clear();
        QTest::keyClicks(s->contractField(), "1000000000");
        s->createButton()->click();
        QCOMPARE(s->contractMessage()->text(), Money::message(Money::ParseError::tooLarge));
        s->contractField()->clear();
        QTest::keyClicks(s->contractField(), "$1,234.56");
        // Typing a new amount hides the earlier message before any submit.
        QVERIFY(!s->contractMessage()->isVisible());
        // The segment's visible selection is set and its selected signal emitted before Return in
        // the contract field submits the sheet.
        s->typeSegment()->setSelection("Heavy Civil");
        emit s->typeSegment()->selected("Heavy Civil");
        QTest::keyClick(s->contractField(), Qt::Key_Return);
        QTRY_VERIFY(!w->projectSheet());

        const QList<Rec> projects = db().list("project");
        QCOMPARE(int(projects.size()), before + 1);
        const Rec p = projects.last();
        QCOMPARE(p.s("name"), QString("   "));
        QCOMPARE(p.s("type"), QString("Heavy Civil"));
        QCOMPARE(p.s("status"), QString("Active"));
        QCOMPARE(p.s("retainage"), QString("10"));
        // "$1,234.56" is stored as the whole number of cents, "123456".
        QCOMPARE(p.s("contract"), QString("123456"));
        // The number is the project count plus one, zero-padded to three digits. With 4 projects
        // before, the new one is "005".
        QCOMPARE(p.s("number"), QString::asprintf("%03d", before + 1));
        QCOMPARE(p.s("start"), DateFmt::iso(QDate::currentDate()));
        QCOMPARE(p.company, db().companyID());
        // Creating a project filters to it, selects it in Projects, navigates there and persists
        // it as "qr.project".
        QCOMPARE(nav().projectID(), p.id);
        QCOMPARE(nav().selectedIn("projects"), p.id);
        QCOMPARE(nav().module(), QString("projects"));
        QCOMPARE(AppSettings::open().value("qr.project").toString(), p.id);

        // Nothing typed: "New Project", Commercial, contract 0.
        nav().setNewProject(true);
        QTRY_VERIFY(w->projectSheet());
        // Submitting an untouched sheet stores the defaults: name "New Project", Commercial,
        // contract "0" and the next number.
        w->projectSheet()->createButton()->click();
        QTRY_VERIFY(!w->projectSheet());
        const Rec q = db().list("project").last();
        QCOMPARE(q.s("name"), QString("New Project"));
        QCOMPARE(q.s("type"), QString("Commercial"));
        QCOMPARE(q.s("contract"), QString("0"));
        QCOMPARE(q.s("number"), QString::asprintf("%03d", before + 2));
    }

    void newCompanySheet()
    {
        nav().setModule("contacts");
        // A bogus project filter is set first to show that creating a company clears it.
        nav().setProjectID("SOMETHING");
        nav().setNewCompany(true);
        QTRY_VERIFY(w->companySheet());
        // Return in an empty name field submits the defaults. These are "My Company" in state CO,
        // plus a user named "Owner" with the Owner role, and the hub as the open module.
        QTest::keyClick(w->companySheet()->nameField(), Qt::Key_Return);
        QTRY_VERIFY(!w->companySheet());
        const std::optional<Rec> c = db().company();
        QVERIFY(c);
        QCOMPARE(c->s("name"), QString("My Company"));
        QCOMPARE(c->s("state"), QString("CO"));
        QCOMPARE(db().user()->s("name"), QString("Owner"));
        QCOMPARE(db().role(), QString("Owner"));
        QCOMPARE(nav().projectID(), QString());
        QCOMPARE(nav().module(), QString("hub"));
        QVERIFY(!nav().newCompany());
        db().remove(c->id);
        becomeRole("Owner");
    }

    void screenIdentityAndTyping()
    {
        // A screen with an editor that follows the store, as the record editors do.
        ModuleArea::setScreenFactory("hub", [](const ModuleDef&, QWidget* parent) {
            auto* screen = new QWidget(parent);
            auto* edit = new QLineEdit(screen);
            edit->setObjectName("probe");
            auto* col = new QVBoxLayout(screen);
            col->addWidget(edit);
            QObject::connect(edit, &QLineEdit::textEdited, edit, [](const QString& t) {
                Rec r = *DB::shared().company();
                r.f["note"] = t;
                DB::shared().save(r);
            });
            return screen;
        });
        becomeRole("Owner");
        // Leaving the hub and returning makes the area build a new hub screen from the probe
        // factory.
        nav().setModule("projects");
        settle();
        nav().setModule("hub");
        settle();
        QWidget* hub = w->area()->content();
        auto* edit = hub->findChild<QLineEdit*>("probe");
        QVERIFY(edit);
        activate();
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        // Four keystrokes mean four saves, and Left then puts the cursor at 3. A rebuilt screen
        // would have lost the focus, the text or the cursor position.
        QTest::keyClicks(edit, "abcd");
        QTest::keyClick(edit, Qt::Key_Left);
        settle();
        // Every keystroke saved; the screen and its editor stayed as they were.
        QCOMPARE(db().company()->s("note"), QString("abcd"));
        QCOMPARE(w->area()->content(), hub);
        QVERIFY(edit->hasFocus());
        QCOMPARE(edit->text(), QString("abcd"));
        QCOMPARE(edit->cursorPosition(), 3);
        // Several saves at once refresh once and keep the screen.
        QList<Rec> many;
        for (int i = 0; i < 5; ++i)
            many << db().add("contact", "", "", {{"name", QString::number(i)}});
        // Five records saved together must leave the hub screen and its focus untouched.
        db().saveAll(many);
        settle();
        QCOMPARE(w->area()->content(), hub);
        QVERIFY(edit->hasFocus());

        // A change of role that keeps the gate result keeps the screen; a module switch makes a new one.
        db().setUserID(userOfRole.value("Project Manager"));
        settle();
        QCOMPARE(w->area()->content(), hub);
        nav().setModule("contacts");
        settle();
        QWidget* contacts = w->area()->content();
        QVERIFY(contacts != hub);
        // Each module switch builds a new screen, even between two offered modules.
        nav().setModule("equipment");
        settle();
        QVERIFY(w->area()->content() != contacts);
        // A refusal keeps its message widget across roles that both refuse, with the new role named.
        nav().setModule("estimates");
        becomeRole("Field");
        QWidget* refused = w->area()->content();
        db().setUserID(userOfRole.value("Subcontractor"));
        settle();
        QCOMPARE(w->area()->content(), refused);
        QVERIFY(qobject_cast<EmptyState*>(refused)->text().contains("the Subcontractor role"));
        becomeRole("Owner");
    }

    void printFollowsTheScreenOnDisplay()
    {
        becomeRole("Owner");
        // The hub is still the probe screen from the previous test, which has no print job.
        nav().setModule("hub");  // a screen without a print job
        settle();
        QTRY_VERIFY(!w->printAction()->isEnabled());
        // A Printable parented to the shown screen is enough to enable Print.
        new Printable(w->area()->content(), 1, PrintJob{"Probe", {}});
        QTRY_VERIFY(w->printAction()->isEnabled());
        QStringList ran;
        // The runner is swapped to record job titles instead of printing, then set back to empty
        // after one trigger.
        PrintCenter::shared().setRunner([&](const PrintJob& j) { ran << j.title; });
        w->printAction()->trigger();
        QCOMPARE(ran, QStringList{"Probe"});
        PrintCenter::shared().setRunner({});
        nav().setModule("projects");
        settle();
        // The Printable went away with the old hub screen, so Print turns off again.
        nav().setModule("hub");  // a fresh screen: the probe left with the old one
        settle();
        QTRY_VERIFY(!w->printAction()->isEnabled());

        // A screen registered with its print job gets it while shown.
        ModuleArea::setScreenFactory(
            "reports", [](const ModuleDef&, QWidget* parent) { return new QWidget(parent); }, "WIP Report",
            [] { return std::optional<PrintSource>(PrintSource::fromHtml("<p>wip</p>")); });
        nav().setModule("reports");
        settle();
        QTRY_VERIFY(w->printAction()->isEnabled());
        QCOMPARE(PrintCenter::shared().front()->title, QString("WIP Report"));
        QCOMPARE(PrintCenter::shared().front()->make()->html, QString("<p>wip</p>"));
        nav().setModule("hub");
        settle();
        QTRY_VERIFY(!w->printAction()->isEnabled());
    }

    void headerArrangementFollowsWidthAndZoom()
    {
        HeaderBar* h = w->header();
        // Arrangement 1 is taken at 3000 px and 3 at 200 px. Even when nothing fits, the most
        // compact arrangement is returned.
        QCOMPARE(h->arrangementFor(3000), 1);
        QCOMPARE(h->arrangementFor(200), 3);  // nothing fits: still compact
        const int wide = h->arrangementFor(1500);
        // Doubling the zoom makes the same 1500 px width need a more compact arrangement.
        TnUI::shared().setZoom(2.0);
        settle();
        QVERIFY(h->arrangementFor(1500) > wide);
        QCOMPARE(h->zoomText(), QString("200%"));
        // Zoom in at 2.0 and zoom out at 0.85 change nothing, so those are the ends of the range.
        h->zoomInButton()->click();
        QCOMPARE(TnUI::shared().zoom(), 2.0);
        TnUI::shared().setZoom(0.85);
        h->zoomOutButton()->click();
        QCOMPARE(TnUI::shared().zoom(), 0.85);
        settle();
        QCOMPARE(h->zoomText(), QString("85%"));
        TnUI::shared().setZoom(1.33);
        settle();
        QCOMPARE(h->zoomText(), QString("133%"));
        // The buttons step to the next level rather than adding a fixed amount: from 1.33, in
        // gives 1.4 and out gives 1.25.
        h->zoomInButton()->click();
        QCOMPARE(TnUI::shared().zoom(), 1.4);
        TnUI::shared().setZoom(1.33);
        h->zoomOutButton()->click();
        QCOMPARE(TnUI::shared().zoom(), 1.25);
        TnUI::shared().setZoom(1.0);
        settle();

        // A swatch picks its finish; the current one again changes nothing.
        ThemeSwatches* sw = h->swatches();
        // Counts the window's direct QLabel children; the theme fade adds a cover label while it
        // runs.
        const auto labels = [this] { return w->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).size(); };
        const auto labelsBefore = labels();
        // The centre of swatch 2's rectangle must hit swatch 2.
        QCOMPARE(sw->swatchAt(sw->swatchRect(2).center()), 2);
        QTest::mouseClick(sw->swatch(2), Qt::LeftButton);
        QCOMPARE(TnUI::shared().theme().id, TnTheme::all().at(2).id);
        // Clicking the current swatch again keeps the theme and its check mark.
        QTest::mouseClick(sw->swatch(2), Qt::LeftButton);
        QCOMPARE(TnUI::shared().theme().id, TnTheme::all().at(2).id);
        QVERIFY(sw->swatch(2)->isChecked());
        // The label count drops back once the fade's cover is gone.
        QTRY_COMPARE(labels(), labelsBefore);  // the fade has ended and its cover is gone

        // The compact finish menu lists every finish with one check mark.
        std::unique_ptr<QMenu> fm(h->themeMenu()->buildMenu());
        QCOMPARE(fm->actions().size(), TnTheme::all().size());
        int checks = 0;
        for (QAction* a : fm->actions())
            checks += a->text().endsWith(QStringLiteral("  ✓"));
        QCOMPARE(checks, 1);
        fm->actions().last()->trigger();
        QCOMPARE(TnUI::shared().theme().id, TnTheme::all().last().id);
        // Leaves the first theme set; the next test checks sizes only.
        TnUI::shared().setTheme(TnTheme::all().first());
    }

    void frameScrollsOnlyWhenTooSmall()
    {
        // The content is at least 1400 x 680 (x zoom) and scrolls only when the window is smaller.
        w->resize(1100, 700);
        settle();
        QTRY_VERIFY(w->scroller()->horizontalScrollBar()->maximum() > 0);
        QVERIFY(w->content()->width() >= 1400);
        // At 1600 x 1000 both scroll ranges are zero, and the rail is 232 px wide at zoom 1.0.
        w->resize(1600, 1000);
        settle();
        QTRY_COMPARE(w->scroller()->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(w->scroller()->verticalScrollBar()->maximum(), 0);
        QCOMPARE(w->rail()->width(), 232);
    }
};

// Creates the application and runs the private slots in declaration order. Several tests rely on
// state left by earlier ones, such as the hub factory and the zoom.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
