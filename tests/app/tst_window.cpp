// The main window: closing it ends the application (a backup under way stops first), arrangement
// of the header, scrolling frame, and (with QR_SHOT_DIR set) grabs of the window in several
// finishes and zoom steps for looking at.
#include "app/headerbar.h"
#include "app/mainwindow.h"
#include "app/modulearea.h"
#include "app/modulerail.h"
#include "shell/nav.h"
#include "app/qrapp.h"
#include "shell/emptystate.h"
#include "shell/screentitle.h"
#include <QLabel>
#include <QMenu>
#include "app/sheets.h"
#include "app_fixture.h"
#include "kit/tnabout.h"
#include "kit/tnhelp.h"
#include "kit/tnsystem.h"
#include "diskfault.h"
#include "kit/tnui.h"
#include <QTimer>
#include "store/db.h"
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QMenuBar>
#include <QSignalSpy>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include "output/printcenter.h"

class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        AppFixture::isolate();
        AppFixture::applyLook();
        QrApp::launch();
    }

    void closingTheMainWindowEndsTheApplication()
    {
        // Help stays open, yet closing the launched main window ends the run loop.
        auto* w = new QrMainWindow(DB::shared(), Nav::shared());
        w->setQuitOnClose(true);
        w->show();
        TnHelpWindow::show("hub");
        QVERIFY(TnHelpWindow::window() && TnHelpWindow::window()->isVisible());
        bool timedOut = false;
        QTimer::singleShot(0, w, [w] { w->close(); });
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [&] {
            timedOut = true;
            QCoreApplication::quit();
        });
        guard.start(5000);
        QCoreApplication::exec();
        QVERIFY(!timedOut);
        TnHelpWindow::window()->hide();
        delete w;
    }

    // The main window closed while a backup runs (its Quit, or any close that reaches it): the
    // backup stops as its Cancel stops it, leaving no archive, says so, and the application then
    // quits.
    void closingTheMainWindowDuringABackupStopsItThenQuits()
    {
        auto* w = new QrMainWindow(DB::shared(), Nav::shared());
        w->setQuitOnClose(true);
        w->show();
        // A few megabytes that do not pack smaller, written slowly: the backup runs until closed.
        const QString survey = DB::shared().fileURL("survey.bin");
        {
            QByteArray noise(3 << 20, Qt::Uninitialized);
            QRandomGenerator(49).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
            QFile f(survey);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(noise);
        }
        QTemporaryDir out;
        const QString target = out.filePath("backup.zip");
        DiskFault::Scope slowDisk;
        DiskFault::slow(20, "backup.zip");
        TnSystem::ScopedAnswers a;
        a->saveFile = [&](const QString&, const QString&, const QString&) { return target; };
        // A clock that jumps 0.3 s at every look: the progress window is up at once, and the main
        // window is closed under it.
        qint64 t = 0;
        int quitsAtClose = -1;
        a->now = [&] {
            if (QApplication::activeModalWidget() && w->isVisible()) {
                w->close();
                quitsAtClose = a->quits;
            }
            return QDateTime::fromMSecsSinceEpoch(t += 300);
        };
        const QList<QAction*> file = w->fileMenu()->actions();
        const auto backUp = std::find_if(file.begin(), file.end(),
                                         [](QAction* x) { return x->text() == "Back Up Everything…"; });
        QVERIFY(backUp != file.end());
        static QStringList told;
        told.clear();
        TnAlert::setPresenter([](const QString& title, const QString& message) { told << title + u'\n' + message; });
        (*backUp)->trigger();
        TnAlert::setPresenter(nullptr);
        QCOMPARE(quitsAtClose, 0);  // held until the backup has stopped
        QCOMPARE(a->quits, 1);
        QCOMPARE(told, QStringList{"Backup stopped\nThe backup was stopped because the application is quitting. No "
                                   "archive was made."});
        QVERIFY(!w->isVisible());
        QVERIFY(a->shownInFileManager.isEmpty());
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QFile::remove(survey);
        delete w;
    }

    // At launch the window stands before the store has been read: until open() it shows a notice,
    // and no menu entry that reads or changes records can be used; open() makes the rest at its
    // size, once, and gives those entries back.
    void windowShownBeforeTheStoreIsOpenedOnIt()
    {
        Nav::shared().setModule("hub");
        QrMainWindow w;
        w.show();
        AppFixture::settle();
        QVERIFY(!w.isOpen());
        QVERIFY(w.openingNotice() && w.openingNotice()->isVisible());
        QVERIFY(!w.area() && w.rail()->shownModules().isEmpty());
        const QList<ChromeMenu*> menus{w.header()->companyMenu(), w.header()->projectMenu(), w.header()->personMenu()};
        for (ChromeMenu* m : menus)
            QVERIFY2(!m->isEnabled() && m->title() == "—", qPrintable(m->objectName()));
        QList<QAction*> records = w.fileMenu()->actions() + w.goMenu()->actions();
        QAction* quit = w.fileMenu()->actions().last();
        QCOMPARE(quit->text(), QString("Quit"));
        QVERIFY(quit->isEnabled());
        records.removeOne(quit);
        QVERIFY(records.size() > 20);
        for (QAction* a : records)
            QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
        for (QAction* m : w.menuBar()->actions())
            if (m->menu() != w.fileMenu() && m->menu() != w.goMenu())
                QVERIFY2(m->isEnabled() && m->menu()->actions().first()->isEnabled(), qPrintable(m->text()));

        QSignalSpy opened(&w, &QrMainWindow::opened);
        w.open(DB::shared(), Nav::shared());
        QCOMPARE(opened.count(), 1);
        QVERIFY(!w.openingNotice());
        // Placed before the first paint: the screen is not first laid out and painted at another size.
        QVERIFY(w.area()->isVisible());
        const QRect area = w.area()->geometry();
        AppFixture::settle();
        QCOMPARE(w.area()->geometry(), area);
        QVERIFY(w.rail()->shownModules().contains("hub"));
        QCOMPARE(w.area()->content()->objectName(), QString("screen:hub"));
        for (ChromeMenu* m : menus)
            QVERIFY2(m->isEnabled(), qPrintable(m->objectName()));
        QCOMPARE(w.header()->companyMenu()->title(), DB::shared().company()->s("name"));
        for (QAction* a : records)
            if (a != w.printAction())
                QVERIFY2(a->isEnabled(), qPrintable(a->text()));
        QCOMPARE(w.printAction()->isEnabled(), PrintCenter::shared().hasJob());

        w.open(DB::shared(), Nav::shared());
        QCOMPARE(opened.count(), 1);
        QCOMPARE(w.findChildren<HeaderBar*>().size(), 1);
    }

    // The notice stands in the middle of what can be seen, at any zoom: the module area's room
    // (wider than the window at 200 %) is not asked for before there is a module area.
    void openingNoticeCentredInView()
    {
        for (const double zoom : {1.0, 2.0}) {
            TnUI::shared().setZoom(zoom);
            QrMainWindow w;
            w.resize(1600, 1000);
            w.show();
            AppFixture::settle();
            QScrollArea* scroll = w.scroller();
            QWidget* notice = w.openingNotice();
            QVERIFY(scroll && notice);
            const QPoint centre = notice->mapTo(scroll->viewport(), notice->rect().center());
            QVERIFY2(scroll->viewport()->rect().contains(centre), qPrintable(QString::number(zoom)));
            w.open(DB::shared(), Nav::shared());
            QCOMPARE(scroll->widget()->minimumSize(), QSize(tnPx(1400), tnPx(680)));  // then it is
        }
        TnUI::shared().setZoom(1.0);
    }

    void titleAndEmptyState()
    {
        const ModuleDef& m = *Modules::get("contacts");
        ScreenTitle blurb(m);
        QCOMPARE(blurb.titleText(), m.title);
        QCOMPARE(blurb.subtitleText(), m.blurb);
        ScreenTitle empty(m, QString(""));
        QCOMPARE(empty.subtitleText(), QString());  // an empty subtitle is not the blurb
        empty.setSubtitle(std::nullopt);
        QCOMPARE(empty.subtitleText(), m.blurb);

        EmptyState shortText("tray", "Nothing here", "Short.");
        EmptyState longText("tray", "Nothing here", QString("A long explanation. ").repeated(20));
        shortText.resize(900, 500);
        longText.resize(900, 500);
        shortText.show();
        longText.show();
        auto textLabel = [](EmptyState& e) {
            for (QLabel* l : e.findChildren<QLabel*>())
                if (l->text() == e.text())
                    return l;
            return static_cast<QLabel*>(nullptr);
        };
        QVERIFY(textLabel(shortText)->width() < 200);
        QCOMPARE(textLabel(longText)->width(), 460);
        QVERIFY(textLabel(longText)->height() > 3 * textLabel(shortText)->height());
        TnUI::shared().setZoom(2.0);
        QCOMPARE(textLabel(longText)->width(), 920);
        QCOMPARE(blurb.findChildren<QWidget*>().first()->size(), QSize(80, 80));  // the disc
        TnUI::shared().setZoom(1.0);
        QCOMPARE(blurb.findChildren<QWidget*>().first()->size(), QSize(40, 40));
    }

    void shots()
    {
        const QString dir = qEnvironmentVariable("QR_SHOT_DIR");
        if (dir.isEmpty())
            QSKIP("set QR_SHOT_DIR to write grabs");
        QrMainWindow w(DB::shared(), Nav::shared());
        kovaRoot(&w);
        w.resize(1500, 940);
        w.show();
        struct Shot {
            QString theme;
            double zoom;
            int width;
            QString module;
        };
        const QList<Shot> shots{{"", 1.0, 1500, "hub"},      {"", 2.0, 1500, "hub"},
                                {"", 1.0, 1100, "contacts"}, {"", 1.0, 1500, "team"}};
        int n = 0;
        for (const TnTheme& t : {TnTheme::all().first(), TnTheme::all().at(3)}) {
            for (const Shot& s : shots) {
                TnUI::shared().setTheme(t);
                TnUI::shared().setZoom(s.zoom);
                Nav::shared().setModule(s.module);
                w.resize(s.width, 940);
                AppFixture::settle();
                QTest::qWait(50);
                w.grab().save(QString("%1/shot-%2-%3-%4-%5.png").arg(dir).arg(n++).arg(t.id).arg(s.zoom).arg(s.module));
            }
        }
        // The sheets, the refusal and the compact header.
        TnUI::shared().setZoom(1.0);
        w.resize(1500, 940);
        Nav::shared().setNewProject(true);
        QTRY_VERIFY(w.projectSheet());
        QTest::keyClicks(w.projectSheet()->contractField(), "12,34");
        AppFixture::settle();
        w.projectSheet()->grab().save(dir + "/sheet-project.png");
        w.projectSheet()->reject();
        QMenu* menu = w.header()->companyMenu()->buildMenu(&w);
        menu->popup(w.mapToGlobal(QPoint(300, 80)));
        AppFixture::settle();
        menu->grab().save(dir + "/menu-company.png");
        menu->close();
        w.fileMenu()->popup(w.mapToGlobal(QPoint(10, 30)));
        AppFixture::settle();
        w.fileMenu()->grab().save(dir + "/menu-file.png");
        w.fileMenu()->close();
        Nav::shared().setNewCompany(true);
        QTRY_VERIFY(w.companySheet());
        w.companySheet()->grab().save(dir + "/sheet-company.png");
        w.companySheet()->reject();
        DB& db = DB::shared();
        const Rec field = db.add("user", "", "", {{"name", "Frank Field"}, {"role", "Field"}});
        db.setUserID(field.id);
        Nav::shared().setModule("estimates");
        AppFixture::settle();
        QTest::qWait(50);
        w.grab().save(dir + "/refused.png");
        w.resize(1100, 700);
        TnUI::shared().setZoom(2.0);
        AppFixture::settle();
        QTest::qWait(50);
        w.grab().save(dir + "/compact.png");
        TnUI::shared().setZoom(1.0);
        TnUI::shared().setTheme(TnTheme::all().first());
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
