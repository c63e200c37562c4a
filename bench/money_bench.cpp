// The money screens on the 100,000-record book plus one project with a schedule of values of 300
// lines and 36 pay applications billing every line (and, reported too, 1,000 lines x 60
// applications). Each measure prints its floor, taken in the same run:
//   pay-application screen recompute (every amount due, the grid, the G702)   floor: payAppData of one application
//   one typed G703 amount, key press to settled screen (p50, p95)            floor: setPayLine alone
//   budget and job-cost screens of the largest project                        floor: DB::budget / DB::jobCost
//   payHTML of the 1,000-line application                                      floor: the money texts of its cells
//   Fill on 1,000 lines (one transaction)                                     floor: saveAll of 1,000 pay lines
// Run a Release build: bench_money_bench
#include "benchenv.h"
#include "money/budgetscreen.h"
#include "money/g703grid.h"
#include "money/jobcostscreen.h"
#include "money/payappdetail.h"
#include "money/payappscreen.h"
#include "records/inputs.h"
#include "shell/nav.h"
#include "store/db.h"
#include "store/money.h"

#include "book.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
double percentile(QList<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const qsizetype k = std::min(v.size() - 1, qsizetype(p * double(v.size() - 1) + 0.5));
    return v[k];
}

template <class F>
double bestOf(int n, F f)
{
    double best = 1e300;
    for (int i = 0; i < n; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// A project of `company` with `lines` schedule-of-values lines and `apps` applications billing
// every line; gives the project.
Rec billedProject(DB& db, const QString& company, int lines, int apps)
{
    QList<Rec> all;
    Rec p = Rec::make("project");
    p.company = company;
    p.f = {{"name", QString("Billing %1x%2").arg(lines).arg(apps)}, {"contract", QString::number(qint64(lines) * 10000000)},
           {"retainage", "10"}};
    all.append(p);
    QList<Rec> sov;
    for (int i = 0; i < lines; ++i) {
        Rec s = Rec::make("sov_line");
        s.company = company;
        s.project = p.id;
        s.f = {{"item", QString::number(i + 1)}, {"description", QString("Line %1 & work").arg(i + 1)},
               {"scheduled", "10000000"}, {"sort", QString::number(i + 1)}};
        sov.append(s);
    }
    all += sov;
    for (int a = 0; a < apps; ++a) {
        Rec app = Rec::make("pay_app");
        app.company = company;
        app.project = p.id;
        app.f = {{"number", QString::number(a + 1)}, {"status", a + 1 < apps ? "paid" : "draft"}, {"retWork", "10"},
                 {"retMat", "5"}};
        all.append(app);
        for (const Rec& s : sov) {
            Rec l = Rec::make("pay_line");
            l.company = company;
            l.project = p.id;
            l.parent = app.id;
            l.f = {{"sov", s.id}, {"thisPeriod", QString::number(10000 + a)}, {"stored", "500"}};
            all.append(l);
        }
    }
    db.saveAll(all);
    return p;
}

void payApps(DB& db, const Rec& p, const char* label)
{
    Nav::shared().setProjectID(p.id);
    Nav::shared().setSelected("payapps", QString());
    QWidget window;
    window.resize(1600, 1000);
    auto* screen = new PayAppScreen(&window);
    screen->resize(1600, 1000);
    window.show();
    QElapsedTimer first;
    first.start();
    screen->flush();
    QApplication::processEvents();
    const double firstMs = first.nsecsElapsed() / 1e6;

    // Recompute: the store says a pay line changed; the screen refreshes (figures, list, grid, G702).
    const double recompute = bestOf(7, [&] {
        db.changed(RecChange{{{QString(), QString("pay_line"), RecChange::Op::changed}}, false});
        screen->flush();
    });
    const Rec last = *db.get(screen->detail()->id());
    const double floor = bestOf(7, [&] { (void)db.payAppData(last, 0); });
    const double perApp = bestOf(3, [&] {
        for (const Rec& a : db.list("pay_app", p.id))
            (void)db.payAppData(a, 0);
    });
    std::printf("| %s | screen recompute %.2f ms (first show %.0f ms) | payAppData of one application %.2f ms | %.2fx | "
                "< 16 ms |\n",
                label, recompute, firstMs, floor, recompute / floor);
    std::printf("  (payAppData once per application, the way without the batch: %.1f ms)\n", perApp);

    // Typing: one amount, key by key, in the first row's This period field.
    const Rec sov0 = db.list("sov_line", p.id).value(0);
    NumberField* f = screen->detail()->grid()->row(sov0.id)->thisPeriod();
    f->box()->setFocus();
    f->box()->selectAll();
    QList<double> keys;
    const QString text = "1234567.89";
    for (int round = 0; round < 4; ++round) {
        for (QChar c : text) {
            QElapsedTimer t;
            t.start();
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(f->box(), &press);
            QApplication::processEvents();
            keys.append(t.nsecsElapsed() / 1e6);
        }
        f->box()->selectAll();
    }
    QList<double> saves;
    for (int i = 0; i < 40; ++i) {
        QElapsedTimer t;
        t.start();
        db.setPayLine(last, sov0.id, 1000 + i, std::nullopt);
        saves.append(t.nsecsElapsed() / 1e6);
    }
    QApplication::processEvents();
    std::printf("| %s | keystroke to settled p50 %.2f ms, p95 %.2f ms | setPayLine alone p95 %.2f ms | %.2fx | "
                "p95 < 50 ms |\n",
                label, percentile(keys, 0.5), percentile(keys, 0.95), percentile(saves, 0.95),
                percentile(keys, 0.95) / percentile(saves, 0.95));

    // The printout of the selected application.
    const DB::PayAppData data = db.payAppData(last, 0);
    const double html = bestOf(5, [&] { (void)PayAppDetail::payHTML(last, data); });
    const double htmlFloor = bestOf(5, [&] {
        QString s;
        for (const Calc::PayRow& r : data.calc.rows)
            for (qint64 v : {r.line.scheduled, r.line.previous, r.line.thisPeriod, r.line.stored, r.completed,
                             r.balance, r.retWork + r.retMat})
                s += Money::fmt(v, true);
    });
    std::printf("| %s | payHTML %.2f ms | money texts alone %.2f ms | %.2fx | < 50 ms (1,000 lines) |\n", label, html,
                htmlFloor, html / htmlFloor);

    // Fill to 100 %: one transaction.
    QElapsedTimer fill;
    fill.start();
    screen->detail()->billBalanceOfThisPeriod(data);
    const double fillMs = fill.nsecsElapsed() / 1e6;
    QList<Rec> again = db.list("pay_line", std::nullopt, last.id);
    QElapsedTimer save;
    save.start();
    db.saveAll(again);
    const double saveMs = save.nsecsElapsed() / 1e6;
    std::printf("| %s | Fill %.1f ms | saveAll of its %lld pay lines %.1f ms | %.2fx | < 200 ms (1,000 lines) |\n", label,
                fillMs, static_cast<long long>(again.size()), saveMs, fillMs / saveMs);
    QApplication::processEvents();
}
}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir tmp;
    BenchEnv::privateFolders(tmp);
    QApplication app(argc, argv);
    DB& db = DB::shared();
    const QList<Rec> book = Book::make();
    db.saveAll(book);
    // The largest company of the book.
    QHash<QString, int> count;
    for (const Rec& r : book)
        ++count[r.company];
    QString company;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (company.isEmpty() || it.value() > count.value(company))
            company = it.key();
    db.setCompanyID(company);
    std::printf("book: %lld records\n", static_cast<long long>(db.recs().size()));

    payApps(db, billedProject(db, company, 300, 36), "300 lines x 36 apps");
    payApps(db, billedProject(db, company, 1000, 60), "1,000 lines x 60 apps");

    // Budget and job cost of the company's largest project.
    QHash<QString, int> perProject;
    for (const Rec& r : book)
        if (r.company == company && !r.project.isEmpty())
            ++perProject[r.project];
    QString largest;
    for (auto it = perProject.cbegin(); it != perProject.cend(); ++it)
        if (largest.isEmpty() || it.value() > perProject.value(largest))
            largest = it.key();
    Nav::shared().setProjectID(largest);
    const RecChange any{{{QString(), QString("expense"), RecChange::Op::changed},
                         {QString(), QString("budget_line"), RecChange::Op::changed}},
                        false};
    {
        BudgetScreen budget;
        budget.resize(1600, 1000);
        budget.show();
        budget.flush();
        const double ms = bestOf(7, [&] {
            db.changed(any);
            budget.flush();
        });
        const double floor = bestOf(7, [&] { (void)db.budget(largest); });
        std::printf("| budget, largest project (%d records) | screen refresh %.2f ms | DB::budget %.3f ms | %.1fx | < 16 ms |\n",
                    perProject.value(largest), ms, floor, ms / floor);
    }
    {
        JobCostScreen jobCost;
        jobCost.resize(1600, 1000);
        jobCost.show();
        jobCost.flush();
        const double ms = bestOf(7, [&] {
            db.changed(any);
            jobCost.flush();
        });
        const double floor = bestOf(7, [&] { (void)db.jobCost(largest); });
        std::printf("| job cost, largest project | screen refresh %.2f ms | DB::jobCost %.3f ms | %.1fx | < 16 ms |\n", ms,
                    floor, ms / floor);
    }
    return 0;
}
