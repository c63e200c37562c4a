// The navigation state and the print-job registry.
#include "shell/nav.h"
#include "app_fixture.h"
#include "output/printcenter.h"
#include "store/db.h"
#include "store/settings.h"
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

// Each slot makes its own Nav or PrintCenter, but the shared DB and the stored settings last
// across slots, so a filter written in one slot is what a Nav built later reads back.
class TestNav : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppFixture::isolate(); }

    void startsOnHubWithoutFilter()
    {
        Nav nav;
        QCOMPARE(nav.module(), QString("hub"));
        QCOMPARE(nav.projectID(), QString());
        QVERIFY(!nav.project());
        QVERIFY(!nav.newProject() && !nav.newCompany());
    }

    void projectResolvesOnlyOwnProjects()
    {
        DB& db = DB::shared();
        const Rec a = db.add("company", "", "", {{"name", "A"}});
        const Rec b = db.add("company", "", "", {{"name", "B"}});
        db.setCompanyID(a.id);
        const Rec pa = db.add("project", "", "", {{"name", "PA"}});
        const Rec contact = db.add("contact", "", "", {{"name", "C"}});
        // The last argument files PB under company B while A is current.
        const Rec pb = db.add("project", "", "", {{"name", "PB"}}, b.id);

        Nav nav;
        struct Case {
            QString id;
            bool resolves;
        } cases[] = {{pa.id, true}, {pb.id, false}, {contact.id, false}, {"NO-SUCH-ID", false}, {"", false}};
        for (const Case& c : cases) {
            nav.setProjectID(c.id);
            QCOMPARE(nav.projectID(), c.id);  // kept as text, whatever it names
            QCOMPARE(nav.project().has_value(), c.resolves);
        }
        nav.setProjectID(pb.id);
        // Making B current lets PB resolve without touching the filter, so resolution happens on
        // each call against the current company.
        db.setCompanyID(b.id);
        QVERIFY(nav.project() && nav.project()->id == pb.id);
        // Once PB is deleted the filter still holds its id, but nothing resolves.
        db.remove(pb.id);
        QVERIFY(!nav.project());
        QCOMPARE(nav.projectID(), pb.id);
    }

    void filterIsStoredOnEveryWriteAndRestored()
    {
        Nav nav;
        // Writing "P1" twice emits once, yet the second write still replaces the outside change in
        // settings: storage happens on every write, the signal only on a change.
        QSignalSpy changed(&nav, &Nav::projectIDChanged);
        nav.setProjectID("P1");
        QCOMPARE(AppSettings::open().value("qr.project").toString(), QString("P1"));
        AppSettings::open().setValue("qr.project", "other");
        nav.setProjectID("P1");  // the same value is written again
        QCOMPARE(AppSettings::open().value("qr.project").toString(), QString("P1"));
        QCOMPARE(changed.count(), 1);
        nav.setModule("estimates");
        // A new Nav reads the filter back from settings, while the module starts again at the hub.
        Nav next;  // a later launch: the filter comes back, the module does not
        QCOMPARE(next.projectID(), QString("P1"));
        QCOMPARE(next.module(), QString("hub"));
    }

    void openSetsFilterSelectionThenModule()
    {
        Nav nav;
        nav.setProjectID("KEEP");
        QStringList order;
        QString selectionAtModule;
        connect(&nav, &Nav::projectIDChanged, this, [&] { order << "project"; });
        connect(&nav, &Nav::selectedChanged, this, [&] { order << "selected"; });
        connect(&nav, &Nav::moduleChanged, this, [&] {
            order << "module";
            // The selection is captured as moduleChanged fires, to show it was set before the
            // module changed.
            selectionAtModule = nav.selectedIn(nav.module());
        });
        nav.open("waivers", QString("R1"));
        QCOMPARE(nav.projectID(), QString("KEEP"));
        QCOMPARE(nav.selectedIn("waivers"), QString("R1"));
        QCOMPARE(nav.module(), QString("waivers"));
        QCOMPARE(selectionAtModule, QString("R1"));  // selected before the module was set
        nav.setSelected("projects", "R0");
        order.clear();
        // With no selection given, the stored "R0" is kept and selectedChanged does not fire; the
        // project change is signalled before the module change.
        nav.open("projects", std::nullopt, QString("P9"));
        QCOMPARE(order, (QStringList{"project", "module"}));
        QCOMPARE(nav.selectedIn("projects"), QString("R0"));
        QCOMPARE(AppSettings::open().value("qr.project").toString(), QString("P9"));
    }

    void printFrontByLevelThenRecency()
    {
        PrintCenter pc;
        auto job = [](const QString& t) { return PrintJob{t, [] { return std::optional<PrintSource>(); }}; };
        QVERIFY(!pc.front());
        const QUuid list = QUuid::createUuid(), record = QUuid::createUuid(), other = QUuid::createUuid();
        // Levels: record 2, list and other 1. The highest level leads; among equal levels the most
        // recently added job leads.
        pc.add(list, 1, job("list"));
        pc.add(record, 2, job("record"));
        pc.add(other, 1, job("other"));
        QCOMPARE(pc.front()->title, QString("record"));
        pc.remove(record);
        QCOMPARE(pc.front()->title, QString("other"));  // the later of two level-1 jobs
        pc.add(list, 1, job("list"));                   // shown again: newer than "other"
        QCOMPARE(pc.front()->title, QString("list"));
        QStringList ran;
        // The runner replaces real printing, so printFront hands the front job to this lambda.
        pc.setRunner([&](const PrintJob& j) { ran << j.title; });
        pc.printFront();
        QCOMPARE(ran, QStringList{"list"});
    }

    void hasJobTrailsByOneTurn()
    {
        PrintCenter pc;
        QSignalSpy spy(&pc, &PrintCenter::hasJobChanged);
        const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
        // hasJob changes one event-loop turn after the registry does; QTRY_VERIFY runs the loop
        // until it does. Two adds emit once (false to true) and two removes emit once more.
        pc.add(a, 1, PrintJob{"a", {}});
        QVERIFY(!pc.hasJob());  // not during the registration
        pc.add(b, 1, PrintJob{"b", {}});
        QTRY_VERIFY(pc.hasJob());
        QCOMPARE(spy.count(), 1);
        pc.remove(a);
        pc.remove(b);
        QTRY_VERIFY(!pc.hasJob());
        QCOMPARE(spy.count(), 2);
    }

    void printableFollowsTheWidget()
    {
        PrintCenter pc;
        auto* top = new QWidget;
        auto* screen = new QWidget(top);
        // The job is registered only while the screen is actually on display, whether the screen
        // or its window is hidden.
        auto* p = new Printable(screen, 1, PrintJob{"Log", {}}, &pc);
        QVERIFY(pc.jobs().isEmpty());  // not on display yet
        top->show();
        QVERIFY(p->registered());
        QCOMPARE(pc.jobs().size(), 1);
        // seq is the registration order; showing the screen again gives a higher seq, and that is
        // what makes a job shown again the newest.
        const int first = pc.jobs().value(p->id()).seq;
        screen->hide();
        QVERIFY(pc.jobs().isEmpty());
        screen->show();
        QVERIFY(pc.jobs().value(p->id()).seq > first);
        top->hide();  // the window leaving takes the screen off display too
        QVERIFY(pc.jobs().isEmpty());
        top->show();
        QCOMPARE(pc.jobs().size(), 1);
        // Deleting the window deletes the screen and the Printable with it, and the job goes from
        // the registry.
        delete top;  // destroyed while shown
        QVERIFY(pc.jobs().isEmpty());
    }
};

QTEST_MAIN(TestNav)
#include "tst_nav.moc"
