// Every money figure of every project of the largest company of a 100,000-record book, one full
// pass: contract, budget, job cost and the figures of every pay application. Prints the timings
// and checks each result against a plain, index-free computation of the same definitions.
//
// Two books: the shared benchmark book (book.h; its largest company's projects given a budget,
// schedule of values, pay applications, equipment hours and sub change orders on top), and a
// dense book whose largest company holds half of the 100,000 records.
//
//   bench_figures_bench [passes] [nocheck]
#include "store/calc.h"
#include "store/db.h"
#include "store/money.h"
#include "store/rec.h"

#include "figures_book.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

using namespace FigBook;

namespace {

// ------------------------------------------------------------------------------------ one pass

struct Figures {
    QList<Calc::ContractSummary> contracts;
    QList<Calc::BudgetSummary> budgets;
    QList<Calc::JobCost> jobCosts;
    QList<Calc::PayApp> payApps;
};

Figures fullPass(const DB& db, const Scenario& book)
{
    Figures f;
    for (const QString& pid : book.projects) {
        f.contracts.append(db.contract(*db.find(pid)));
        f.budgets.append(db.budget(pid));
        f.jobCosts.append(db.jobCost(pid));
        for (const Rec* pa : db.listRefs(QStringLiteral("pay_app"), pid))
            f.payApps.append(db.payAppData(*pa).calc);
    }
    return f;
}

}  // namespace

namespace {

using Clock = std::chrono::steady_clock;

// Times `passes` full passes over one book and checks the last against the plain definitions.
int run(const char* title, DB& db, const Scenario& book, int passes, bool check)
{
    qsizetype mine = 0;
    for (const Rec& r : db.recs())
        mine += r.company == book.company;
    std::printf("%s: %lld records, largest company %lld records, %lld projects\n", title, (long long)db.recs().size(),
                (long long)mine, (long long)book.projects.size());

    std::vector<double> ms;
    Figures f;
    for (int i = 0; i < passes; ++i) {
        const auto t0 = Clock::now();
        f = fullPass(db, book);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("  full pass (%lld contracts, budgets and job costs, %lld pay applications): min %.2f ms, median %.2f ms, max %.2f ms over %d passes\n",
                (long long)f.contracts.size(), (long long)f.payApps.size(), ms.front(), ms[ms.size() / 2], ms.back(), passes);
    if (!check)
        return 0;

    // The same figures by the plain definitions.
    const Plain plain(db);
    int diff = 0;
    qsizetype k = 0;
    qint64 due = 0;
    for (qsizetype i = 0; i < book.projects.size(); ++i) {
        const QString& pid = book.projects[i];
        diff += !(plain.contract(*db.find(pid)) == f.contracts[i]);
        diff += !same(plain.budget(pid), f.budgets[i]);
        diff += !same(plain.jobCost(pid), f.jobCosts[i]);
        for (const Rec* pa : plain.list("pay_app", pid)) {
            diff += !same(plain.payApp(*pa), f.payApps[k]);
            due = Cents::add(due, f.payApps[k].g702.l8);
            ++k;
        }
    }
    std::printf("  check against the plain definitions: %s (%d differences); current payments due add up to %s\n",
                diff ? "FAILED" : "identical", diff, qPrintable(Money::fmt(due)));
    return diff ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        qputenv(var, home.path().toUtf8());
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const int passes = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const bool check = !(argc > 2 && QByteArray(argv[2]) == "nocheck");

    int failed = 0;
    {
        DB db(home.filePath(QStringLiteral("shared.sqlite")));
        const Scenario book = makeSharedBook(db);
        failed |= run("shared book", db, book, passes, check);
    }
    {
        DB db(home.filePath(QStringLiteral("dense.sqlite")));
        const Scenario book = makeDenseBook(db);
        failed |= run("dense book", db, book, passes, check);
    }
    return failed;
}
