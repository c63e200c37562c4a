// Renders the plan-sheet screen of the sample company into PNG files for looking at them: A-101
// marked with every tool in two colours, in two finishes at 100 % and 200 %, zoomed on its title
// block; a superseded revision, a project without sheets and a sheet whose copy is not a PDF. The
// marked copy itself is left beside them for a look through pdftoppm.
// Usage: bench_plans_look <folder>
#include "exchange/sample.h"
#include "kit/kit.h"
#include "kit/tnsystem.h"
#include "schedule/plansheets.h"
#include "schedule/plansscreen.h"
#include "schedule/planview.h"
#include "shell/nav.h"
#include "store/db.h"
#include "store/modules.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <cstdio>
#include "benchenv.h"

namespace {

// Lets renders arrive until none is outstanding; widgets given up are deleted as the event loop
// would.
void settle(PlansScreen& screen)
{
    for (int round = 0; round < 400; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
        if (round > 5 && (!screen.view() || screen.view()->pendingRenders() == 0))
            break;
    }
    QApplication::processEvents();
}

void shoot(QWidget& window, PlansScreen& screen, const QString& file)
{
    settle(screen);
    window.grab().save(file);
    std::printf("%s\n", qPrintable(file));
}

void mouse(QWidget* w, QEvent::Type type, const QPointF& at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A gesture from one point of the page to another, both 0-1 of the page as shown.
void drag(PlanView* view, const QPointF& from, const QPointF& to)
{
    const QRectF page = view->pageRect(0);
    auto at = [&](const QPointF& n) { return QPointF(page.left() + n.x() * page.width(), page.top() + n.y() * page.height()); };
    QWidget* vp = view->viewport();
    mouse(vp, QEvent::MouseButtonPress, at(from));
    for (int i = 1; i <= 12; ++i) {
        const double t = i / 12.0;
        // A slight bow, so a pen stroke reads as drawn by hand.
        const QPointF n = from + (to - from) * t + QPointF(0, 0.03 * std::sin(t * 3.14159));
        mouse(vp, QEvent::MouseMove, at(n));
    }
    mouse(vp, QEvent::MouseButtonRelease, at(to));
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir tmp;
    BenchEnv::privateFolders(tmp, false);
    QApplication app(argc, argv);
    const QString out = BenchEnv::lookFolder(argc, argv);
    TnUI::shared().applyPalette();
    Sample::create();
    DB& db = DB::shared();
    Nav& nav = Nav::shared();
    QString projectId;
    for (const Rec& s : db.list("plan_sheet"))
        projectId = s.project;
    if (projectId.isEmpty())
        return 1;
    nav.setProjectID(projectId);

    QWidget window;
    kovaRoot(&window);
    auto* lay = new QVBoxLayout(&window);
    lay->setContentsMargins(20, 20, 20, 20);
    auto* screen = new PlansScreen(*Modules::get("plans"), &window);
    lay->addWidget(screen);
    window.resize(1500, 940);
    window.show();
    settle(*screen);

    // Every tool in two colours, the note with an ampersand and quotes.
    TnSystem::ScopedAnswers answers;
    answers->prompt = [](const TnSystem::Prompt&) -> std::optional<QString> {
        return QStringLiteral("Check beam & \"B-2\" size");
    };
    PlanView* view = screen->view();
    const QList<std::pair<QString, QColor>>& colours = PlansScreen::colors();
    for (int c = 0; c < 2; ++c) {
        view->setMarkColor(colours.value(c == 0 ? 0 : 2).second);
        const double dy = c * 0.4;
        view->setTool(QStringLiteral("pen"));
        drag(view, {0.10, 0.15 + dy}, {0.30, 0.20 + dy});
        view->setTool(QStringLiteral("box"));
        drag(view, {0.35, 0.12 + dy}, {0.50, 0.30 + dy});
        view->setTool(QStringLiteral("highlight"));
        drag(view, {0.55, 0.15 + dy}, {0.70, 0.22 + dy});
        view->setTool(QStringLiteral("text"));
        const QRectF page = view->pageRect(0);
        const QPointF at(page.left() + 0.72 * page.width(), page.top() + (0.30 + dy) * page.height());
        mouse(view->viewport(), QEvent::MouseButtonPress, at);
        mouse(view->viewport(), QEvent::MouseButtonRelease, at);
    }
    view->document().waitForSaves();

    const TnTheme first = TnTheme::all().first(), second = TnTheme::all().value(3);
    for (const TnTheme& t : {first, second}) {
        TnUI::shared().setTheme(t);
        for (const double z : {1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            shoot(window, *screen, QString("%1/plans-%2-%3.png").arg(out, t.id).arg(int(z * 100)));
        }
    }
    TnUI::shared().setTheme(first);
    TnUI::shared().setZoom(1.0);
    settle(*screen);

    // The title block, bottom right of the sheet, zoomed in.
    view = screen->view();
    const QRectF page = view->pageRect(0);
    view->setZoom(5, QPointF(page.left() + 0.9 * page.width(), page.top() + 0.9 * page.height()));
    shoot(window, *screen, out + "/plans-title-block.png");

    // The marked copy, for pdftoppm.
    const Rec sheet = *db.get(screen->sheetShown());
    QFile::copy(PlanSheets::filePath(db, sheet), out + "/plans-marked.pdf");

    // A superseded revision: a new version filed, the old one selected.
    const QString again = tmp.path() + "/A-101 Floor Plan rev.pdf";
    QFile::copy(PlanSheets::filePath(db, sheet), again);
    PlanSheets::newVersion(db, nav, sheet, again);
    nav.setSelected(QStringLiteral("plans"), sheet.id);
    screen->flush();
    shoot(window, *screen, out + "/plans-superseded.png");

    // A sheet whose copy is not a PDF.
    const QString bad = tmp.path() + "/S-900 Not a drawing.pdf";
    QFile f(bad);
    if (f.open(QIODevice::WriteOnly))
        f.write("this is a note, not a drawing");
    f.close();
    PlanSheets::addSheets(db, nav, *db.get(projectId), {bad});
    screen->flush();
    shoot(window, *screen, out + "/plans-bad-file.png");

    // A project without sheets.
    const Rec empty = db.add("project", {}, {}, {{"name", "Empty & \"quiet\" lot"}});
    nav.setProjectID(empty.id);
    screen->flush();
    shoot(window, *screen, out + "/plans-empty-project.png");
    return 0;
}
