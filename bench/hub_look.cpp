// Renders the Command Hub (Owner, Field user, filtered to one project) and the Reports screen of
// the sample company in two finishes at 100 % and 200 % into PNG files, and writes the Dashboard
// Summary, WIP and project report PDFs beside them, for looking at them.
// Usage: bench_hub_look <folder>
#include "exchange/sample.h"
#include "hub/hubscreen.h"
#include "hub/hubsummary.h"
#include "hub/reportsscreen.h"
#include "kit/kit.h"
#include "kit/tnsystem.h"
#include "output/pdfout.h"
#include "shell/nav.h"
#include "store/db.h"
#include "store/modules.h"
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>
#include "benchenv.h"

namespace {
// Puts the screen in a bare window styled by kovaRoot, with a 20-unit margin scaled by tnPx, and
// grabs it at 1600 by 1000. The layout takes ownership of the screen, so both are destroyed when
// the function returns. Three event passes let queued layout and paint events run before the grab.
void shoot(QWidget* screen, const QString& file)
{
    QWidget window;
    kovaRoot(&window);
    auto* lay = new QVBoxLayout(&window);
    lay->setContentsMargins(tnPx(20), tnPx(20), tnPx(20), tnPx(20));
    lay->addWidget(screen);
    window.resize(1600, 1000);
    window.show();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    window.grab().save(file);
    std::printf("%s\n", qPrintable(file));
}

// Each call adds a new user record with this role and makes it the current user, so every pass
// adds two more users to the store.
void setRole(const QString& role)
{
    DB& db = DB::shared();
    const Rec u = db.add("user", {}, {}, {{"name", role + " user"}, {"role", role}});
    db.setUserID(u.id);
}
}  // namespace

int main(int argc, char** argv)
{
    // Declared before the QApplication, so the folder is removed only after the application has
    // been destroyed.
    QTemporaryDir tmp;
    BenchEnv::privateFolders(tmp, false);
    QApplication app(argc, argv);
    const QString out = BenchEnv::lookFolder(argc, argv);
    TnUI::shared().applyPalette();
    Sample::create();
    DB& db = DB::shared();
    const QList<Rec> projects = db.list("project");
    // projects.first() is used below for the filtered Hub and the project report, so a sample with
    // no project exits with 1.
    if (projects.isEmpty())
        return 1;
    const ModuleDef& hub = *Modules::get("hub");
    const ModuleDef& reports = *Modules::get("reports");
    const QList<TnTheme> themes = TnTheme::all();
    // Only the first and last finishes are rendered; a theme "rose-gold" at zoom 2.0 gives the tag
    // "rose-gold-200".
    for (const TnTheme& t : {themes.first(), themes.last()}) {
        TnUI::shared().setTheme(t);
        for (const double z : {1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            const QString tag = QString("%1-%2").arg(t.id).arg(int(z * 100));
            // Set again on every pass because the pass before ended with the Field role.
            setRole("Owner");
            // An empty project ID clears the filter; only the second shot is narrowed to the first
            // project.
            Nav::shared().setProjectID({});
            shoot(new HubScreen(hub), QString("%1/hub-owner-%2.png").arg(out, tag));
            Nav::shared().setProjectID(projects.first().id);
            shoot(new HubScreen(hub), QString("%1/hub-project-%2.png").arg(out, tag));
            Nav::shared().setProjectID({});
            shoot(new ReportsScreen(reports), QString("%1/reports-%2.png").arg(out, tag));
            setRole("Field");
            shoot(new HubScreen(hub), QString("%1/hub-field-%2.png").arg(out, tag));
        }
    }
    setRole("Owner");
    // The saving road of the screens, with the save panel answered.
    TnSystem::ScopedAnswers answers;
    // Before each save, the answered save panel is pointed at out/name.pdf; the three strings the
    // panel receives are ignored.
    const auto pdf = [&](const QString& html, const QString& name) {
        const QString path = out + "/" + name + ".pdf";
        answers->saveFile = [path](const QString&, const QString&, const QString&) { return path; };
        PDFOut::saveHTML(html, name);
        std::printf("%s\n", qPrintable(path));
    };
    pdf(PrintReports::hubHTML(std::nullopt), "dashboard-summary");
    // The WIP report is saved through the screen's own method, so the answer is set directly to a
    // fixed path.
    answers->saveFile = [&](const QString&, const QString&, const QString&) { return out + "/wip.pdf"; };
    ReportsScreen(reports).saveWipPDF();
    std::printf("%s/wip.pdf\n", qPrintable(out));
    pdf(ReportsScreen::projectReport(projects.first()), "project-report");
    return 0;
}
