// Renders File > Print's preview of a Daily Logs list whose company, project and texts hold
// "&", "<", '"' and long words, in the finishes and zooms asked for (first and last finish at 85,
// 100 and 200 % unless given), in single-page (also at 400 %) and overview modes, into a folder for
// looking at it.
// Usage: bench_print_look <folder> [finish ids...]   (on a display, or offscreen)
#include "kit/kit.h"
#include "output/previewpages.h"
#include "output/printengine.h"
#include "output/printpreview.h"
#include "output/printreports.h"
#include "records/listlogic.h"
#include "store/db.h"
#include "store/modules.h"
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include "benchenv.h"

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    BenchEnv::privateFolders(tmp, false);
    QApplication app(argc, argv);
    const QString out = BenchEnv::lookFolder(argc, argv);
    TnUI::shared().applyPalette();

    DB& db = DB::shared();
    const Rec company = db.add("company", {}, {},
                               {{"name", "Hale & <Sons> \"Builders\""}, {"address", "12 Quarry Road, Suite <4> & Annex"}});
    db.setCompanyID(company.id);
    const Rec project = db.add("project", {}, {},
                               {{"name", "Riverside <Commons> & \"Lofts\" Phase Two — North Tower Superstructure"},
                                {"number", "P-204"}});
    // One hundred sixty logs: the day cycles through 01 to 28, every third log (i % 3 == 0) has
    // rain, the crew runs from 4 to 20, and the long word repeats 1 to 4 times, so log 5 carries
    // it twice (1 + 5 % 4).
    for (int i = 0; i < 160; ++i)
        db.add("daily_log", project.id, {},
               {{"date", QString("2026-03-%1").arg(1 + i % 28, 2, 10, QChar('0'))},
                {"weather", i % 3 ? "Clear" : "Rain"},
                {"crew", QString::number(4 + i % 17)},
                {"work", QString("Pour <slab> & \"deck\" at grid %1; ").arg(i) +
                             QString("Supercalifragilisticexpialidocious-formwork-adjustment ").repeated(1 + i % 4)}});
    const ModuleDef m = *Modules::get("dailylogs");
    // The job lists the module's rows with no search text only when it is made, and copies each
    // row out of the list's pointers.
    const PrintJob job{"Daily Logs <All> & \"Everything\" Log", [&]() -> std::optional<PrintSource> {
                           QList<Rec> rows;
                           for (const Rec* r : RecordList::rows(m, RecordList::scope(m, QString()), QString())) rows.append(*r);
                           return PrintReports::listSource(m, rows, std::nullopt);
                       }};

    QStringList finishes;
    // Finish ids are read from the third argument on, after the folder.
    for (int i = 2; i < argc; ++i) finishes << QString::fromLocal8Bit(argv[i]);
    if (finishes.isEmpty()) finishes = {TnTheme::all().first().id, TnTheme::all().last().id};
    for (const QString& id : finishes) {
        TnUI::shared().setTheme(id);
        for (const double z : {0.85, 1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            // The preview is found by scanning the visible top-level widgets; if several are
            // visible, the last one in the list is taken, and with none the run ends with 1.
            PrintEngine::run(job);
            PrintPreview* preview = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<PrintPreview*>(w); p && p->isVisible()) preview = p;
            if (!preview) return 1;
            // Above 100 % the window grows from 1000 x 900 to 1500 x 1300.
            preview->resize(z > 1 ? 1500 : 1000, z > 1 ? 1300 : 900);
            QApplication::processEvents();
            // For example, finish id t at 200 % saves as t-200 with the shot's name, such as
            // preview-t-200-close.png.
            const auto save = [&](const char* what) {
                // Events are run first so the last resize, zoom or page change is laid out and
                // painted before the grab.
                QApplication::processEvents();
                const QString file = QString("%1/preview-%2-%3-%4.png").arg(out, id).arg(int(z * 100)).arg(what);
                preview->grab().save(file);
                std::printf("%s\n", qPrintable(file));
            };
            save("first");
            preview->pages()->setZoom(4);
            save("close");
            // The shots build on each other: the close shot keeps zoom 4, then fitting to width
            // replaces it before the last page is shown.
            preview->pages()->setFit(PreviewPages::Fit::Width);
            preview->pages()->showPage(preview->pages()->pageCount());
            save("last");
            preview->pages()->setMode(PreviewPages::Mode::All);
            // Overview mode gets fifty turns of the event loop rather than one, so its many pages
            // can draw before the grab.
            for (int i = 0; i < 50; ++i) QApplication::processEvents();
            save("overview");
            // Deleting the preview keeps the next scan from finding this one instead of the new
            // one.
            delete preview;
        }
    }
    return 0;
}
