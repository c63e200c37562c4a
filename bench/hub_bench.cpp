// The Command Hub and the reports on the largest company of a 100,000-record book: one hub compute
// (project rows with their figures, the five sums, the alerts, the field-pulse selection and the
// counters), with nothing kept from an earlier one and with what the hub keeps between readings,
// one WIP row list, the three pages and the hub's whole refresh after a store change.
// Each compute is checked against a plain evaluation of the same definitions (lists by scanning
// every record of a kind, a full stable sort for the field pulse), and timed against its floor:
// walking the records it reads through the store's indexes without computing anything.
// The hub compute is also timed on the dense book (one company of about 50,000 records), per
// 1,000 records read, to show that it grows linearly.
//
// Then, each in a process of its own, a book of one big company (bench/book.h: 10,000 / 100,000 /
// 300,000 records, one project per 328 records) in the application's main window: the hub compute
// (nothing kept, and kept) against its floor, and the switch from the rail to the Command Hub and to Reports (module set,
// screen made, laid out and painted) against the same switch to a screen that makes nothing, paired
// run by run; then the page scrolled a step at a time to its end, each frame painted.
//
//   bench_hub_bench [passes]          everything
//   bench_hub_bench --company N       the one-company measures on a book of N records only
#include "hub/hubdata.h"
#include "hub/hubscreen.h"
#include "hub/hubsummary.h"
#include "hub/reportsscreen.h"
#include "app/mainwindow.h"
#include "app/modulearea.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "shell/nav.h"
#include "store/modules.h"

#include "book.h"
#include "figures_book.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <cstring>

using namespace FigBook;

namespace {

using Clock = std::chrono::steady_clock;

const QStringList kRead{"project",   "pay_app",   "pay_line",  "sov_line",    "invoice",   "inv_line", "payment",
                        "budget_line", "co",      "co_line",   "po",          "po_line",   "expense",  "timecard",
                        "equip_log", "equipment", "compliance", "rfi",        "submittal", "bid_package", "daily_log",
                        "punch",     "safety"};

struct Stats {
    double min = 0, median = 0, p95 = 0, max = 0;
};

template <class F>
Stats time(int passes, F f)
{
    std::vector<double> ms;
    for (int i = 0; i < passes; ++i) {
        const auto t0 = Clock::now();
        f();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))], ms.back()};
}

void print(const char* what, const Stats& s, const Stats* floor = nullptr)
{
    std::printf("  %-44s min %7.2f ms  median %7.2f ms  p95 %7.2f ms  max %7.2f ms", what, s.min, s.median, s.p95, s.max);
    if (floor && floor->median > 0)
        std::printf("  (%.1fx its floor of %.2f ms)", s.median / floor->median, floor->median);
    std::printf("\n");
}

// The floor: every record of every kind the hub reads, walked through the indexes, one field read.
// What the hub works out for all active projects, at the kit's current instant.
HubData hubReading(const DB& db = DB::shared())
{
    return HubData::compute(std::nullopt, db, TnSystem::now());
}

QList<HubAlert> allAlerts() { return Alerts::all(std::nullopt, DB::shared(), TnSystem::now()); }

qsizetype walk(const DB& db)
{
    qsizetype n = 0;
    for (const QString& k : kRead)
        for (const Rec* r : db.listRefs(k))
            n += r->f.size() > 0;
    return n;
}

// Alert-rule records on top of the book for its largest company: certificates, equipment service
// dates, bid packages, safety records and due dates on the RFIs and submittals.
void addAlertRecords(DB& db, const Scenario& book)
{
    std::mt19937 rng(5);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto day = [&](int lo, int hi) { return DateFmt::iso(QDate(2026, 3, 10).addDays(pick(lo, hi))); };
    QList<Rec> out;
    const QList<const Rec*> contacts = db.listRefs("contact");
    auto make = [&](const QString& kind, const QString& project, QMap<QString, QString> f) {
        Rec r = Rec::make(kind);
        r.company = book.company;
        r.project = project;
        r.f = std::move(f);
        out.append(r);
    };
    for (int i = 0; i < 300; ++i)
        make("compliance", "", {{"contact", contacts.isEmpty() ? QString() : contacts[pick(0, int(contacts.size()) - 1)]->id},
                                {"docType", "General liability"}, {"expires", day(-60, 90)}});
    for (int i = 0; i < 40; ++i)
        make("equipment", "", {{"name", "Rig " + QString::number(i)}, {"service", day(-20, 60)}});
    for (const QString& p : book.projects) {
        for (int i = 0; i < 6; ++i)
            make("bid_package", p, {{"title", "Package " + QString::number(i)}, {"status", pick(0, 2) ? "Open" : "Awarded"}, {"due", day(-10, 30)}});
        for (int i = 0; i < 10; ++i)
            make("safety", p, {{"type", pick(0, 3) ? "Toolbox talk" : "Incident"}});
    }
    for (const char* kind : {"rfi", "submittal"})
        for (const Rec* r : db.listRefs(kind)) {
            Rec c = *r;
            c.f.insert("due", day(-30, 30));
            if (kind == QLatin1String("submittal") && pick(0, 1))
                c.f.insert("status", "Pending");
            out.append(c);
        }
    db.saveAll(out);
}

// ----------------------------------------------------------------------- the plain evaluation

ProjectFigures plainFigures(const Plain& plain, const Rec& p)
{
    ProjectFigures f;
    f.contract = plain.contract(p);
    const Rec* latest = nullptr;
    for (const Rec* a : plain.list("pay_app", p.id))
        if (!latest || a->i("number") > latest->i("number"))
            latest = a;
    if (latest) {
        const Calc::G702 g = plain.payApp(*latest).g702;
        f.billed = g.l4;
        f.retainage = g.l5;
    }
    for (const Rec* inv : plain.list("invoice", p.id)) {
        if (inv->s("status") == "Void")
            continue;
        QList<Calc::Line> lines;
        for (const Rec* l : plain.list("inv_line", std::nullopt, inv->id))
            lines.append({l->d("qty"), l->i("unitPrice")});
        f.billed = Cents::add(f.billed, Calc::invoiceTotals(lines, inv->d("tax"), inv->d("ret")).subtotal);
    }
    for (const Rec* pay : plain.list("payment", p.id))
        if (pay->s("direction") == "Received")
            f.paid = Cents::add(f.paid, pay->i("amount"));
    const Calc::JobCost jc = plain.jobCost(p.id);
    f.cost = jc.total.actual;
    f.budget = jc.total.budget;
    return f;
}

QStringList plainAlertTexts(const Plain& plain, const DB& db, double now)
{
    QStringList out;
    const double today = DateFmt::startOf(DateFmt::dayOf(now));
    auto date = [](const Rec* r, const char* key) -> std::optional<double> {
        const auto d = DateFmt::parseIso(r->s(key).left(10));
        return d ? std::optional<double>(DateFmt::startOf(*d)) : std::nullopt;
    };
    auto label = [&](const QString& id) {
        for (const Rec& r : db.recs())
            if (r.id == id)
                return db.label(id);
        return QString();
    };
    for (const Rec* c : plain.list("compliance", std::nullopt)) {
        const Calc::Compliance st = Calc::complianceStatus(date(c, "expires"), now, 30);
        const QString who = label(c->s("contact")) + ": " + c->s("docType");
        if (st.status == "expired")
            out.append(who + " EXPIRED " + QString::number(-st.days) + "d ago");
        else if (st.status == "expiring")
            out.append(who + " expires in " + QString::number(st.days) + "d");
    }
    for (const Rec* r : plain.list("rfi", std::nullopt))
        if (r->s("status") == "Open" && date(r, "due") && *date(r, "due") < today)
            out.append("RFI #" + r->s("number") + " overdue: " + r->s("subject"));
    for (const Rec* co : plain.list("co", std::nullopt))
        if (co->s("status") == "pending")
            out.append("CO #" + co->s("number") + " pending: " + co->s("title") + " (" + Money::fmt(plain.coTotal(*co), true) + ")");
    for (const Rec* e : plain.list("equipment", std::nullopt))
        if (date(e, "service") && *date(e, "service") - now < 1209600.0)
            out.append(e->s("name") + " service due " + DateFmt::show(e->s("service")));
    for (const Rec* s : plain.list("submittal", std::nullopt))
        if ((s->s("status") == "Pending" || s->s("status") == "Submitted") && date(s, "due") && *date(s, "due") < now)
            out.append("Submittal #" + s->s("number") + " late: " + s->s("title"));
    for (const Rec* b : plain.list("bid_package", std::nullopt))
        if (b->s("status") == "Open" && date(b, "due") && *date(b, "due") - now < 604800.0)
            out.append("Bids due " + DateFmt::show(b->s("due")) + ": " + b->s("title"));
    return out;
}

int check(const DB& db, const HubData& h, const QList<ProjectRow>& wip, double now)
{
    const Plain plain(db);
    int diff = 0;
    QList<const Rec*> active;
    for (const Rec* p : plain.list("project", std::nullopt))
        if (p->s("status") != "Complete")
            active.append(p);
    diff += active.size() != h.rows.size();
    for (qsizetype i = 0; i < std::min(active.size(), h.rows.size()); ++i)
        diff += !(plainFigures(plain, *active[i]) == h.rows[i].f) || active[i]->id != h.rows[i].p.id;
    const QList<const Rec*> all = plain.list("project", std::nullopt);
    diff += all.size() != wip.size();
    for (qsizetype i = 0; i < std::min(all.size(), wip.size()); ++i)
        diff += !(plainFigures(plain, *all[i]) == wip[i].f);
    QStringList texts;
    for (const HubAlert& a : h.alerts)
        texts.append(a.text);
    diff += texts != plainAlertTexts(plain, db, now);
    QList<const Rec*> logs = plain.list("daily_log", std::nullopt);
    std::stable_sort(logs.begin(), logs.end(), [](const Rec* a, const Rec* b) { return a->s("date") > b->s("date"); });
    for (qsizetype i = 0; i < std::min<qsizetype>(5, logs.size()); ++i)
        diff += i >= h.pulse.size() || h.pulse[i].id != logs[i]->id;
    int punch = 0, rfis = 0, incidents = 0;
    for (const Rec* r : plain.list("punch", std::nullopt))
        punch += r->s("status") != "Closed";
    for (const Rec* r : plain.list("rfi", std::nullopt))
        rfis += r->s("status") == "Open";
    for (const Rec* r : plain.list("safety", std::nullopt))
        incidents += r->s("type") == "Incident";
    diff += punch != h.openPunch || rfis != h.openRFIs || incidents != h.incidents;
    std::printf("  check against the plain evaluation: %s (%d differences); %lld rows, %lld alerts, counters %d/%d/%d\n",
                diff ? "FAILED" : "identical", diff, (long long)h.rows.size(), (long long)h.alerts.size(), h.openPunch,
                h.openRFIs, h.incidents);
    return diff;
}

qsizetype recordsOf(const DB& db, const QString& company)
{
    qsizetype n = 0;
    for (const Rec& r : db.recs())
        n += r.company == company;
    return n;
}

// Lets the posted work of a switch or a scroll run: the coalesced refreshes, the layouts and the
// paint of the window.
void settle()
{
    for (int turn = 0; turn < 3; ++turn)
        QApplication::processEvents();
}

// The scroll area of a screen that moves its content (the hub's page, the reports' rows): the
// tallest one found.
QScrollArea* pageScroll(QWidget* screen)
{
    QScrollArea* best = nullptr;
    for (QScrollArea* s : screen->findChildren<QScrollArea*>())
        if (s->verticalScrollBar()->maximum() > 0 && (!best || s->verticalScrollBar()->maximum() > best->verticalScrollBar()->maximum()))
            best = s;
    return best;
}

QByteArray loadAverage()
{
    QFile f("/proc/loadavg");
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

template <class F>
double msOf(F f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

Stats statsOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2], ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))], ms.back()};
}

// One big company of `records` records in the main window.
int companyBench(int records, int passes)
{
    DB& db = DB::shared();
    const Book::Options o{records, 1, std::max(1, records / 328)};
    db.saveAll(Book::make(o));
    const QString company = db.list("company").first().id;
    db.setCompanyID(company);
    const qsizetype projects = db.listRefs("project").size();
    std::printf("one company of %d records, %lld projects (load average %s)\n", records, (long long)projects,
                loadAverage().constData());
    const Stats floor = time(passes, [&] { walk(db); });
    print("floor: walk every record the hub reads", floor);
    HubData h;
    print("hub compute, nothing kept (as after a launch)", time(passes, [&] {
              Hub::forgetKept();
              h = hubReading();
          }), &floor);
    print("hub compute", time(passes, [&] { h = hubReading(); }), &floor);
    print("  of which the project rows", time(passes, [] { Hub::projectRows(std::nullopt); }), &floor);
    print("  of which the project rows, nothing kept", time(passes, [] {
              Hub::forgetKept();
              Hub::projectRows(std::nullopt);
          }), &floor);
    print("  of which Alerts::all", time(passes, [] { allAlerts(); }), &floor);
    print("  of which the field-pulse selection", time(passes, [] { Hub::fieldPulse(std::nullopt); }), &floor);
    // For a profiler: HUB_BENCH_REPEAT=compute|hub|reports repeats that one measure.
    const QByteArray repeat = qgetenv("HUB_BENCH_REPEAT");
    if (repeat == "compute") {
        time(passes * 20, [&] {
            Hub::forgetKept();
            h = hubReading();
        });
        return 0;
    }
    int failed = check(db, h, ReportsScreen::rows(), double(TnSystem::now().toMSecsSinceEpoch()) / 1000.0);

    // What keeping costs a write: the save of a change-order line with every project's figures
    // kept (the line's place is looked at), against the same save with nothing kept.
    {
        const QList<const Rec*> lines = db.listRefs("co_line");
        int k = 0;
        auto saveLine = [&] {
            Rec l = *lines[k % lines.size()];
            l.f.insert("amount", QString::number(1000 + k++));
            db.save(l);
        };
        std::vector<double> kept, bare;
        for (int i = 0; i < passes * 2; ++i) {
            hubReading();
            kept.push_back(msOf(saveLine));
            hubReading();
            Hub::forgetKept();
            bare.push_back(msOf(saveLine));
        }
        const Stats floorSave = statsOf(bare);
        print("save of a line, everything kept", statsOf(kept), &floorSave);
        std::printf("  (its floor: the same save with nothing kept)\n");
        hubReading();
    }

    TnUI::shared().applyPalette();
    Nav& nav = Nav::shared();
    nav.setModule("contacts");
    QrMainWindow window(db, nav);
    window.resize(1500, 940);
    window.show();
    settle();
    auto switchTo = [&](const QString& module) {
        nav.setModule("contacts");
        settle();
        return msOf([&] {
            nav.setModule(module);
            settle();
        });
    };
    // The real makers, and the floor's: a screen that makes nothing, in the same place.
    const ModuleArea::Factory hubMaker = [](const ModuleDef& m, QWidget* parent) -> QWidget* { return new HubScreen(m, parent); };
    const ModuleArea::Factory reportsMaker = [](const ModuleDef& m, QWidget* parent) -> QWidget* { return new ReportsScreen(m, parent); };
    const ModuleArea::Factory nothing = [](const ModuleDef&, QWidget* parent) -> QWidget* { return new QWidget(parent); };
    if (!repeat.isEmpty()) {
        for (int i = 0; i < passes * 3; ++i)
            switchTo(QString::fromLatin1(repeat));
        return 0;
    }
    for (const auto& [module, maker] : {std::pair{QStringLiteral("hub"), hubMaker}, std::pair{QStringLiteral("reports"), reportsMaker}}) {
        std::vector<double> real, bare;
        for (int i = 0; i < std::max(5, passes / 3); ++i) {
            ModuleArea::setScreenFactory(module, maker);
            real.push_back(switchTo(module));
            ModuleArea::setScreenFactory(module, nothing);
            bare.push_back(switchTo(module));
        }
        ModuleArea::setScreenFactory(module, maker);
        const QString what = QStringLiteral("rail -> ") + Modules::get(module)->title;
        const Stats floorSwitch = statsOf(bare);
        print(qPrintable(what), statsOf(real), &floorSwitch);
        std::printf("  (its floor: the same switch to a screen that makes nothing)\n");

        // Scrolled to the end a step at a time, each frame painted; for reference, the whole
        // window painted again without a move (a scroll repaints only the page's view).
        switchTo(module);
        QWidget* screen = window.area()->findChild<QWidget*>(QStringLiteral("screen:") + module);
        QScrollArea* scroll = screen ? pageScroll(screen) : nullptr;
        if (!scroll) {
            std::printf("  (nothing to scroll on %s)\n", qPrintable(module));
            continue;
        }
        QScrollBar* bar = scroll->verticalScrollBar();
        std::vector<double> frames, still;
        for (int round = 0; round < 2; ++round) {
            bar->setValue(0);
            settle();
            for (int v = 0; v < bar->maximum(); v += 120) {
                frames.push_back(msOf([&] {
                    bar->setValue(v + 120);
                    settle();
                }));
                still.push_back(msOf([&] { window.repaint(); }));
            }
        }
        print(qPrintable(QStringLiteral("scroll %1, %2 frames of 120 px").arg(module).arg(frames.size())), statsOf(frames));
        std::printf("  (goal: p95 <= 16 ms; the whole window painted again: median %.2f ms)\n", statsOf(still).median);
    }
    return failed;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--company") == 0) {
        QTemporaryDir home;
        for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            qputenv(var, home.path().toUtf8());
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        TnUI::loadFonts();
        TnSystem::ScopedAnswers answers;
        answers->now = [] { return QDateTime(QDate(2026, 3, 10), QTime(9, 0)); };
        return companyBench(std::atoi(argv[2]), 15);
    }

    QTemporaryDir home;
    for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        qputenv(var, home.path().toUtf8());
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const int passes = argc > 1 ? std::max(5, atoi(argv[1])) : 30;
    TnSystem::ScopedAnswers answers;
    answers->now = [] { return QDateTime(QDate(2026, 3, 10), QTime(9, 0)); };
    const double now = double(answers->now().toMSecsSinceEpoch()) / 1000.0;
    int failed = 0;

    // The shared book, in the store the screens use.
    DB& db = DB::shared();
    const Scenario book = makeSharedBook(db);
    addAlertRecords(db, book);
    const qsizetype read = walk(db);
    std::printf("shared book: %lld records, largest company %lld records (%lld read by the hub), %lld projects\n",
                (long long)db.recs().size(), (long long)recordsOf(db, book.company), (long long)read, (long long)book.projects.size());
    HubData h;
    QList<ProjectRow> wip;
    const Stats floor = time(passes, [&] { walk(db); });
    print("floor: walk every record the hub reads", floor);
    const Stats hub = time(passes, [&] {
        Hub::forgetKept();
        h = hubReading();
    });
    print("hub compute, nothing kept", hub, &floor);
    print("hub compute", time(passes, [&] { h = hubReading(); }), &floor);
    print("  of which Alerts::all", time(passes, [] { allAlerts(); }), &floor);
    print("  of which the field-pulse selection", time(passes, [] { Hub::fieldPulse(std::nullopt); }), &floor);
    const Stats rows = time(passes, [&] {
        Hub::forgetKept();
        wip = ReportsScreen::rows();
    });
    print("WIP row list, nothing kept", rows, &floor);
    failed |= check(db, h, wip, now);
    print("Dashboard Summary (hubHTML)", time(passes, [] { PrintReports::hubHTML(std::nullopt); }));
    print("WIP printout (wipHTML)", time(passes, [] { ReportsScreen::wipHTML(); }));
    const Rec first = *db.find(book.projects.first());
    print("project report", time(passes, [&] { ReportsScreen::projectReport(first); }));

    // The hub's whole refresh after a store change: a cost saved, then everything the screen shows.
    {
        QWidget window;
        window.resize(1500, 1000);
        auto* lay = new QVBoxLayout(&window);
        auto* screen = new HubScreen(*Modules::get("hub"), &window);
        lay->addWidget(screen);
        window.show();
        QApplication::processEvents();
        const QList<const Rec*> costs = db.listRefs("expense", book.projects.first());
        int k = 0;
        const Stats refresh = time(passes, [&] {
            Rec e = *costs[k++ % costs.size()];
            e.f.insert("amount", QString::number(1000 + k));
            db.save(e);
            screen->flush();
        });
        const Stats save = time(passes, [&] {
            Rec e = *costs[k++ % costs.size()];
            e.f.insert("amount", QString::number(1000 + k));
            db.save(e);
        });
        QApplication::processEvents();
        print("hub refresh after a save (save included)", refresh, &save);
        std::printf("  (its floor here is the save alone)\n");
    }

    // The dense book: the hub compute grows with the records read.
    {
        DB dense(home.filePath(QStringLiteral("dense.sqlite")));
        const Scenario b = makeDenseBook(dense);
        const qsizetype denseRead = walk(dense);
        std::printf("dense book: %lld records, largest company %lld records (%lld read by the hub), %lld projects\n",
                    (long long)dense.recs().size(), (long long)recordsOf(dense, b.company), (long long)denseRead,
                    (long long)b.projects.size());
        const Stats f2 = time(passes, [&] { walk(dense); });
        print("floor: walk every record the hub reads", f2);
        const Stats h2 = time(passes, [&] {
            Hub::forgetKept(dense);
            hubReading(dense);
        });
        print("hub compute, nothing kept", h2, &f2);
        std::printf("  per 1,000 records read: shared book %.3f ms, dense book %.3f ms\n", hub.median * 1000 / double(read),
                    h2.median * 1000 / double(denseRead));
    }

    // One company, one process per size so that each has a store of its own.
    for (const char* n : {"10000", "100000", "300000"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QFileInfo("/proc/self/exe").canonicalFilePath(), {"--company", n});
        child.waitForFinished(-1);
        failed |= child.exitCode();
    }
    return failed;
}
