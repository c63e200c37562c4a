// The schedule screen: picker or schedule by the project filter, its print job, the printed page,
// and the sample company's first project.
#include "exchange/sample.h"
#include "kit/tncontrols.h"
#include "kit/tnsystem.h"
#include "output/printcenter.h"
#include "output/pdfout.h"
#include "output/printreports.h"
#include "schedule/ganttchart.h"
#include "schedule/ganttview.h"
#include "schedule/scheduleprint.h"
#include "schedule/schedulescreen.h"
#include "schedule_fixture.h"
#include "shell/nav.h"
#include "shell/screentitle.h"
#include <QtTest>

using namespace SchedFixture;

class ScheduleScreenTest : public QObject {
    Q_OBJECT

    DB& db() { return DB::shared(); }
    static const ModuleDef& schedule() { return *Modules::get("schedule"); }
    static std::optional<PrintJob> frontJob() { return PrintCenter::shared().front(); }

private slots:
    void init() { freshCompany(); }

    // The filter decides: the picker without a project, the schedule with one; a deleted project
    // or another company brings the picker back. The job follows the project's name.
    void pickerOrSchedule()
    {
        const Rec p = project("Harbor & Co");
        ScheduleScreen s(schedule());
        s.resize(1200, 700);
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        QVERIFY(s.picker() && !s.gantt());

        Nav::shared().setProjectID(p.id);
        s.flush();
        settle();
        QVERIFY(s.gantt() && !s.picker());
        QCOMPARE(s.gantt()->projectId(), p.id);
        QVERIFY(frontJob());
        QCOMPARE(frontJob()->title, QString("Schedule Harbor & Co"));

        Rec renamed = *db().get(p.id);
        renamed.f["name"] = "";
        db().save(renamed);
        settle();
        QCOMPARE(frontJob()->title, QString("Schedule "));

        db().remove(p.id);
        settle();
        s.flush();
        settle();
        QVERIFY(s.picker() && !s.gantt());

        const Rec q = project("Quay");
        Nav::shared().setProjectID(q.id);
        settle();
        QVERIFY(s.gantt());
        freshCompany();
        settle();
        QVERIFY(s.picker() && !s.gantt());
    }

    // The printed page, byte for byte, with escaping and a vanished predecessor.
    void printout()
    {
        const Rec p = project("Pier <2>", {{"start", "2025-03-03"}});
        const Rec a = db().add("task", p.id, "", {{"name", "Dig & <shore>"}, {"duration", "5"}, {"progress", "100"}, {"sort", "1"}, {"start", "2025-03-03"}});
        const Rec gone = db().add("task", p.id, "", {{"name", "Gone"}, {"duration", "1"}, {"sort", "2"}});
        const Rec b = db().add("task", p.id, "", {{"name", "Pour"}, {"duration", "15"}, {"progress", "abc"}, {"sort", "3"},
                                                {"preds", "," + a.id + ",," + gone.id + ","}});
        db().remove(gone.id);
        const QString want = PDFOut::header("Schedule", *db().get(p.id)) + PrintReports::dateLine()
            + PDFOut::table({"Task", "Start", "Finish", "Days", "Depends on", "% done"},
                            {{"Dig & <shore>", "Mar 3, 2025", "Mar 8, 2025", "5", "", "100"},
                             {"Pour", "Mar 8, 2025", "Mar 23, 2025", "15", "Dig & <shore>, ", "abc"}})
            + "<h3>Gantt chart</h3><p style='font-size:8pt'>Mar 3, 2025 → Mar 23, 2025</p>"
              "<table width='100%' cellspacing=0 cellpadding=1 border=1 style='border-collapse:collapse'>"
            + row("Dig &amp; &lt;shore&gt;", 0, 10) + row("Pour", 10, 40) + "</table>";
        QCOMPARE(ScheduleOut::scheduleHTML(*db().get(p.id)), want);

        // No tasks: header, date line and the bare table; no chart.
        const Rec empty = project("");
        QCOMPARE(ScheduleOut::scheduleHTML(empty),
                 PDFOut::header("Schedule", empty) + PrintReports::dateLine()
                     + PDFOut::table({"Task", "Start", "Finish", "Days", "Depends on", "% done"}, {}));
    }

    // The PDF button asks for the file without the busy cursor, then writes and opens the file and
    // leaves no busy cursor behind.
    void savePdf()
    {
        const Rec p = project("Dock & \"B\"", {{"start", "2025-03-03"}});
        db().add("task", p.id, "", {{"name", "Frame"}, {"duration", "3"}, {"sort", "1"}, {"start", "2025-03-03"}});
        GanttView v(schedule(), p.id);
        QTemporaryDir dir;
        const QString file = dir.path() + "/schedule.pdf";
        TnSystem::ScopedAnswers answers;
        bool busyAtPanel = true;
        answers->saveFile = [&](const QString&, const QString&, const QString&) {
            busyAtPanel = QGuiApplication::overrideCursor() != nullptr;
            return file;
        };
        v.pdfButton()->click();
        QVERIFY(!busyAtPanel);
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(QFileInfo(file).size() > 0);
        QCOMPARE(answers->opened.size(), 1);
    }

    // The sample's first project: 9 tasks finishing 56 days after the build day; its first task
    // fills the first two cells of the printed chart.
    void sampleProject()
    {
        Sample::create();
        const Rec p = db().list("project").first();
        GanttView v(schedule(), p.id);
        QCOMPARE(v.chart()->plan().rows.size(), 9);
        QVERIFY(v.title()->subtitleText().endsWith(
            "9 tasks · finish " + DateFmt::nice(QDate::currentDate().addDays(56))));
        const QString html = ScheduleOut::scheduleHTML(p);
        QVERIFY(html.contains(row("Mobilize &amp; layout", 0, 2)));
    }

private:
    static QString row(const QString& name, int s, int e)
    {
        QString r = "<tr><td width='28%' style='font-size:7.5pt'>" + name + "</td>";
        for (int i = 0; i < 40; ++i)
            r += s <= i && i < e ? "<td bgcolor='#555555' style='font-size:6pt'>&nbsp;</td>"
                                 : "<td style='font-size:6pt'>&nbsp;</td>";
        return r + "</tr>";
    }
};

QTEST_MAIN(ScheduleScreenTest)
#include "tst_schedulescreen.moc"
