// The plan-sheet screen: picker or project, the sheet list and selection, tools kept across sheets,
// filing through the pickers, delete, the print job and the old-revision notice.
#include "kit/tnabout.h"
#include "kit/tncontrols.h"
#include "kit/tnkeylist.h"
#include "kit/tnsystem.h"
#include "kit/tnwidgets.h"
#include "output/printcenter.h"
#include "plans_fixture.h"
#include "records/badges.h"
#include "records/inputs.h"
#include "schedule/plansscreen.h"
#include "schedule/planview.h"
#include "shell/nav.h"
#include "shell/screentitle.h"
#include "store/db.h"
#include <QAbstractButton>
#include <QAccessible>
#include <QFile>
#include <QtTest>

using namespace PlansFixture;

namespace {
// Collects every alert the code raises as one "title|message" string, so a test can compare them
// as a plain string list; tests clear it right before the step they check.
QStringList alerts;
void recordAlert(const QString& title, const QString& message) { alerts << title + "|" + message; }
// processEvents alone does not deliver DeferredDelete events, so they are sent explicitly; the
// three rounds let events posted while one round runs be handled by the next.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
}  // namespace

// All tests share the one company and project made in initTestCase, and Nav is a shared singleton,
// so QtTest's declaration order matters: the picker test needs the cleared project id, and later
// tests rely on sheets filed by earlier ones.
class TstPlansScreen : public QObject {
    Q_OBJECT
    QString projectId;

    // Removes any file of that name first, so every call returns a freshly written sample PDF at a
    // known path.
    QString plan(const QString& name)
    {
        const QString path = scratch() + "/" + name;
        QFile::remove(path);
        writeSamplePlan(path);
        return path;
    }
    // Settles first so deferred work posted by the screen has run before the print centre's front
    // job is read.
    std::optional<PrintJob> frontJob()
    {
        settle();
        return PrintCenter::shared().front();
    }

private slots:
    // Alerts are routed to recordAlert instead of being shown; the project name carries angle
    // brackets so the subtitle and caption checks show they are passed through as written.
    void initTestCase()
    {
        TnAlert::setPresenter(recordAlert);
        DB& db = DB::shared();
        db.createCompany("Sheets & Co", "Pat Lee", "CA");
        projectId = db.add("project", "", "", {{"name", "Mesa <Clinic>"}, {"number", "7"}}).id;
        // Starts with no project chosen, which the first test needs to see the picker.
        Nav::shared().setProjectID(QString());
    }

    void pickerUntilAProjectIsChosen()
    {
        PlansScreen screen(*Modules::get("plans"));
        screen.resize(1200, 800);
        screen.show();
        QVERIFY(screen.projectShown().isEmpty());
        QVERIFY(!frontJob());  // no job without a project
        Nav::shared().setProjectID(projectId);
        // The Nav change reaches the screen only after flush.
        screen.flush();
        QCOMPARE(screen.projectShown(), projectId);
        QVERIFY(screen.sheetShown().isEmpty());
        // The empty list stands at the left, where the sheets will be listed.
        settle();
        const QList<TnWell*> wells = screen.findChildren<TnWell*>();
        QCOMPARE(wells.size(), 1);
        // The lone well must sit at the screen's left edge, within 20 pixels, where the sheet list
        // goes.
        QVERIFY(wells[0]->mapTo(&screen, QPoint(0, 0)).x() < 20);
        const auto job = frontJob();
        QVERIFY(job);
        QCOMPARE(job->title, QString("Plan sheet"));
        // A job exists once a project is shown, but with no sheet its make yields nothing.
        QVERIFY(!job->make());  // no sheet: nothing to print
    }

    void fileSelectMarkAndDelete()
    {
        Nav::shared().setProjectID(projectId);
        PlansScreen screen(*Modules::get("plans"));
        screen.resize(1300, 850);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        TnSystem::ScopedAnswers answers;
        const QString a = plan("A-101 Floor Plan.pdf"), b = plan("A-102 Roof.pdf");
        // Only a dialog whose filter contains *.pdf gets the two files; any other filter gets an
        // empty list.
        answers->openFiles = [&](const QString&, const QString& filter) {
            return filter.contains("*.pdf") ? QStringList{a, b} : QStringList{};
        };
        screen.addSheets(*DB::shared().get(projectId));
        screen.flush();
        const QList<Rec> sheets = DB::shared().list("plan_sheet", projectId);
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(screen.sheetShown(), sheets[1].id);  // the last filed is selected
        // The subtitle is the project name and a count of current sheets, 2 here.
        QCOMPARE(screen.findChild<ScreenTitle*>()->subtitleText(), QString("Mesa <Clinic> · 2 current sheets"));
        QVERIFY(screen.view());
        QCOMPARE(screen.view()->document().state(), PlanDocument::State::ready);

        // The tool and colour belong to the screen and reach the next sheet's view.
        const QList<TnSegment*> segs = screen.findChildren<TnSegment*>();
        QVERIFY(segs.size() >= 2);
        // The segment signals are emitted by hand to drive the screen's handlers as a user's
        // choice would; setSelection only sets what the first control shows.
        segs[0]->setSelection("box");
        emit segs[0]->selected(QVariant("box"));
        emit segs[1]->selected(QVariant("Blue"));
        QCOMPARE(screen.view()->tool(), QString("box"));
        // A sheet is chosen through Nav, and the screen follows on flush; the tool must survive
        // the new view.
        Nav::shared().setSelected("plans", sheets[0].id);
        screen.flush();
        QCOMPARE(screen.sheetShown(), sheets[0].id);
        QCOMPARE(screen.view()->tool(), QString("box"));
        // The colour is read from the screen, since it belongs to the screen rather than to one
        // view.
        QCOMPARE(screen.markColor(), SysColor::blue());

        // Typing the title renames the sheet; the field survives the refresh its own save causes.
        settle();
        auto* title = screen.findChild<ThemedTextField*>();
        QVERIFY(title);
        title->setFocus();
        title->setText("Floor Plan & Notes");
        // QLineEdit::setText does not emit textEdited, so the edit signal is sent by hand.
        emit title->textEdited(title->text());
        screen.flush();
        QCOMPARE(DB::shared().get(sheets[0].id)->s("title"), QString("Floor Plan & Notes"));
        // The same pointer shows the title field was kept, not rebuilt, by the refresh its save
        // caused.
        QCOMPARE(screen.findChild<ThemedTextField*>(), title);

        // The print job prints the selected sheet with its caption.
        const auto job = frontJob();
        QVERIFY(job);
        const auto src = job->make();
        QVERIFY(src);
        QCOMPARE(src->kind, PrintSource::Pdf);
        // Only the leading part of the caption is checked: number, new title, revision and
        // project, each joined by " · ".
        QVERIFY(src->caption.startsWith("A-101 Floor Plan & Notes · Rev 0 · Mesa <Clinic> · "));

        // A copy that cannot be opened prints nothing and says why.
        QFile::remove(src->pdfPath);
        // The copy is overwritten with bytes that are not a PDF, so make must fail at reading it.
        QFile broken(src->pdfPath);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a pdf");
        broken.close();
        alerts.clear();
        QVERIFY(!job->make());
        QCOMPARE(alerts, QStringList{"Couldn't print the sheet|This sheet's PDF file cannot be read. It may be damaged "
                                     "or not a PDF."});

        // Deleting the selected sheet falls back to the first current sheet and removes the copy.
        const QString copyPath = src->pdfPath;
        // The sheet being deleted is the selected one, which forces the fallback.
        screen.deleteSheet(sheets[0].id);
        screen.flush();
        QVERIFY(!QFile::exists(copyPath));
        QCOMPARE(screen.sheetShown(), sheets[1].id);
        QCOMPARE(screen.findChild<ScreenTitle*>()->subtitleText(), QString("Mesa <Clinic> · 1 current sheet"));
    }

    // The sheet list by keyboard: one Tab stop; the arrows, Home and End move, Return and Space
    // open the sheet reached as a click does. A screen reader meets a list whose items are named
    // by number, title and revision.
    void sheetListByKeys()
    {
        Nav::shared().setProjectID(projectId);
        PlansScreen screen(*Modules::get("plans"));
        screen.resize(1300, 850);
        screen.show();
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        TnSystem::ScopedAnswers answers;
        const QString a = plan("K-101 Keys Plan.pdf"), b = plan("K-102 Keys Roof.pdf");
        answers->openFiles = [&](const QString&, const QString&) { return QStringList{a, b}; };
        screen.addSheets(*DB::shared().get(projectId));
        screen.flush();
        TnKeyList* list = screen.list();
        QVERIFY(list);
        QVERIFY(list->rows().size() >= 2);
        const QString first = list->rows().first().key, last = list->rows().last().key;
        list->setFocus(Qt::TabFocusReason);
        // On taking focus, the list's cursor starts on the sheet already shown.
        QCOMPARE(list->current(), screen.sheetShown());
        auto press = [&](Qt::Key key) {
            // Keys go to whatever has focus, which must stay the list for each later step to mean
            // anything.
            QTest::keyClick(QApplication::focusWidget(), key);
            screen.flush();
            settle();
        };
        press(Qt::Key_Home);
        QCOMPARE(list->current(), first);
        // Moving the cursor alone does not open a sheet; only Return or Space does.
        QVERIFY(screen.sheetShown() != first);
        press(Qt::Key_Return);
        QCOMPARE(screen.sheetShown(), first);
        // Opening a sheet must not pull focus away from the list.
        QVERIFY(list->hasFocus());
        press(Qt::Key_End);
        press(Qt::Key_Space);
        QCOMPARE(screen.sheetShown(), last);
        press(Qt::Key_Up);
        // Up from the last row lands on the next-to-last.
        QCOMPARE(list->current(), list->rows()[list->rows().size() - 2].key);

        QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(ai->role(), QAccessible::List);
        QCOMPARE(ai->text(QAccessible::Name), QString("Plan sheets"));
        QCOMPARE(ai->childCount(), int(list->rows().size()));
        QStringList names;
        for (int i = 0; i < ai->childCount(); ++i) {
            QCOMPARE(ai->child(i)->role(), QAccessible::ListItem);
            names << ai->child(i)->text(QAccessible::Name);
        }
        QVERIFY2(names.contains("K-101 Keys Plan · Rev 0") && names.contains("K-102 Keys Roof · Rev 0"),
                 qPrintable(names.join(" | ")));
        // Selection and focus are reported apart: the last row stays selected after Space while Up
        // moved focus to the one above.
        QVERIFY(ai->child(ai->childCount() - 1)->state().selected);
        QVERIFY(ai->child(ai->childCount() - 2)->state().focused);
    }

    void oldRevisionShowsItsNotice()
    {
        Nav::shared().setProjectID(projectId);
        PlansScreen screen(*Modules::get("plans"));
        screen.resize(1300, 850);
        screen.show();
        TnSystem::ScopedAnswers answers;
        const QString rev = plan("rev.pdf");
        answers->openFile = [&](const QString&, const QString&) { return rev; };
        // Uses whatever sheet is shown on opening, which exists only because earlier tests filed
        // sheets.
        const Rec current = *DB::shared().get(screen.sheetShown());
        screen.newVersion(current);
        screen.flush();
        // Filing a new revision selects it, leaving the old one unshown until it is chosen again.
        QVERIFY(screen.sheetShown() != current.id);
        Nav::shared().setSelected("plans", current.id);
        screen.flush();
        QCOMPARE(screen.sheetShown(), current.id);
        settle();
        auto* notice = screen.findChild<Notice*>();
        QVERIFY(notice && notice->isVisible());
        QVERIFY(notice->text().startsWith("This is an old revision (Rev 0)."));

        // A file not named .pdf is refused with a message.
        alerts.clear();
        // Everything but the name's ending is as before, and exactly one alert must come of it.
        answers->openFile = [&](const QString&, const QString&) { return scratch() + "/photo.png"; };
        screen.newVersion(current);
        QCOMPARE(alerts.size(), 1);
    }

    void leavingAHeavySheetIsQuick()
    {
        // A sheet the library takes seconds to draw, shown; another sheet chosen while it draws.
        Nav::shared().setProjectID(projectId);
        PlansScreen screen(*Modules::get("plans"));
        screen.resize(1300, 850);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        TnSystem::ScopedAnswers answers;
        const QString heavy = scratch() + "/S-900 Heavy.pdf";
        QVERIFY(writeHeavyPlan(heavy, 24000));
        const QString light = plan("S-901 Light.pdf");
        // The heavy sheet is filed last, so it is the one selected and drawing when the switch
        // happens.
        answers->openFiles = [&](const QString&, const QString&) { return QStringList{light, heavy}; };
        screen.addSheets(*DB::shared().get(projectId));
        screen.flush();
        const QList<Rec> sheets = DB::shared().list("plan_sheet", projectId);
        const auto light1 = std::find_if(sheets.begin(), sheets.end(), [](const Rec& r) { return r.s("number") == "S-901"; });
        QVERIFY(light1 != sheets.end());
        const QString other = light1->id;
        QVERIFY(!screen.sheetShown().isEmpty() && screen.sheetShown() != other);
        // Waits until the view has a render in flight; otherwise the timed switch would not be
        // leaving a sheet mid-draw.
        QTRY_VERIFY(screen.view() && screen.view()->pendingRenders() > 0);
        // Lets the heavy drawing get under way before the clock starts.
        QTest::qWait(300);
        QElapsedTimer clock;
        clock.start();
        Nav::shared().setSelected("plans", other);
        screen.flush();
        settle();
        QCOMPARE(screen.sheetShown(), other);
        // The switch, with its flush and settle, must finish within 500 ms even though the heavy
        // sheet is still drawing.
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString("the switch took %1 ms").arg(clock.elapsed())));
    }
};

// QTEST_MAIN builds the application and runs the private slots in the order they are declared.
QTEST_MAIN(TstPlansScreen)
#include "tst_plansscreen.moc"
