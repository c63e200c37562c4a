#include "hub/figurecache.h"
#include "hub/hubdata.h"
#include "hub/perstore.h"
#include <atomic>
#include <thread>
#include <vector>

namespace {

// From this many projects to work out on, the work is spread over threads: each project's figures
// read its own records and every result lands in its own place, so the figures are those of one
// thread.
constexpr qsizetype kSpreadFrom = 16;

// Filed under the project: the first four also have lines, filed under them as their parent.
const std::array<QString, 10> kFiled{QStringLiteral("co"),         QStringLiteral("invoice"),  QStringLiteral("po"),
                                     QStringLiteral("pay_app"),    QStringLiteral("sov_line"), QStringLiteral("payment"),
                                     QStringLiteral("budget_line"), QStringLiteral("expense"), QStringLiteral("timecard"),
                                     QStringLiteral("equip_log")};
constexpr int kWithLines = 4;
const std::array<QString, 4> kLines{QStringLiteral("co_line"), QStringLiteral("inv_line"), QStringLiteral("po_line"),
                                    QStringLiteral("pay_line")};

int filedIndex(const QString& kind)
{
    for (int k = 0; k < int(kFiled.size()); ++k)
        if (kFiled[size_t(k)] == kind)
            return k;
    return -1;
}

bool isLine(const QString& kind) { return std::find(kLines.begin(), kLines.end(), kind) != kLines.end(); }

}  // namespace

FigureCache& FigureCache::of(const DB& db) { return perStore<FigureCache>(db); }

FigureCache::FigureCache(const DB& db) : db_(db)
{
    connect(&db, &DB::changed, this, &FigureCache::changed);
    connect(&db, &DB::companyIDChanged, this, &FigureCache::clear);
    connect(&db, &DB::userIDChanged, this, &FigureCache::clear);
}

void FigureCache::clear()
{
    kept_.clear();
    equipment_.clear();
}

FigureCache::Entry FigureCache::read(const Rec& p, const DB& db)
{
    static_assert(std::tuple_size_v<decltype(kFiled)> == kFiledKinds);
    Entry e;
    e.f = ProjectFigures::of(p, db);
    for (int k = 0; k < kFiledKinds; ++k)
        e.filed[size_t(k)] = db.countFiled(p.id, kFiled[size_t(k)]);
    for (int k = 0; k < kWithLines; ++k)
        for (const Rec* r : db.filedUnordered(p.id, kFiled[size_t(k)]))
            e.parents.append({r->id, db.countChildren(r->id)});
    const QString kEquipment = QStringLiteral("equipment");
    for (const Rec* g : db.filedUnordered(p.id, QStringLiteral("equip_log"))) {
        const QString id = g->s(kEquipment);
        if (!id.isEmpty() && !e.equipment.contains(id))
            e.equipment.append(id);
    }
    return e;
}

QList<ProjectRow> FigureCache::rows(const QList<const Rec*>& projects, unsigned helpers)
{
    const qsizetype n = projects.size();
    std::vector<ProjectFigures> figures(static_cast<size_t>(n));
    std::vector<qsizetype> missing;
    std::vector<bool> keep(static_cast<size_t>(n), false);
    for (qsizetype i = 0; i < n; ++i) {
        const Rec* p = projects[i];
        // Figures are kept for the store's own record only: a copy older or newer than it (a
        // project being edited) is worked out as it stands and not kept.
        const Rec* stored = db_.find(p->id);
        keep[size_t(i)] = stored && (stored == p || *stored == *p);
        const auto it = keep[size_t(i)] ? kept_.constFind(p->id) : kept_.cend();
        if (it != kept_.cend())
            figures[size_t(i)] = it->f;
        else
            missing.push_back(i);
    }
    const qsizetype m = qsizetype(missing.size());
    std::vector<Entry> fresh(static_cast<size_t>(m));
    std::atomic<qsizetype> next{0};
    auto work = [&] {
        for (qsizetype i = next++; i < m; i = next++)
            fresh[size_t(i)] = read(*projects[missing[size_t(i)]], db_);
    };
    {
        std::vector<std::jthread> others;
        if (m >= kSpreadFrom)
            for (unsigned k = 0; k < std::min<qsizetype>(helpers, m / 8); ++k)
                others.emplace_back(work);
        work();
    }
    for (qsizetype i = 0; i < m; ++i) {
        const qsizetype at = missing[size_t(i)];
        Entry& e = fresh[size_t(i)];
        figures[size_t(at)] = e.f;
        if (!keep[size_t(at)])
            continue;
        for (const QString& id : std::as_const(e.equipment))
            equipment_.insert(id);
        kept_.insert(projects[at]->id, std::move(e));
    }
    QList<ProjectRow> out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.append({*projects[i], figures[size_t(i)]});
    return out;
}

void FigureCache::changed(const RecChange& c)
{
    if (kept_.isEmpty())
        return;
    if (c.reload) {
        clear();
        return;
    }
    // Kept projects a write leaves alone keep their figures; each item drops the projects it may
    // concern where it is now, and the counts find those it left.
    std::array<bool, kFiledKinds> leftFiled{};
    bool leftParent = false;
    auto drop = [this](const QString& project) {
        if (!project.isEmpty())
            kept_.remove(project);
    };
    for (const RecChange::Item& item : c.items) {
        if (equipment_.contains(item.id) || item.kind == QLatin1String("equipment")) {
            // An equipment rate may be read by any project's logs.
            clear();
            return;
        }
        if (item.kind == QLatin1String("project")) {
            drop(item.id);
            continue;
        }
        const Rec* r = item.op == RecChange::Op::removed ? nullptr : db_.find(item.id);
        if (const int k = filedIndex(item.kind); k >= 0) {
            if (r)
                drop(r->project);
            // Lines follow the record they hang under: where it went is dropped here, where it
            // left is found by its count.
            leftFiled[size_t(k)] = leftFiled[size_t(k)] || item.op != RecChange::Op::added;
        } else if (isLine(item.kind)) {
            if (r)
                if (const Rec* parent = db_.find(r->parent))
                    drop(parent->project);
            leftParent = leftParent || item.op != RecChange::Op::added;
        }
        if (kept_.isEmpty())
            return;
    }
    // A record removed, or moved to another project or parent: the place it left counts one less.
    for (auto it = kept_.begin(); it != kept_.end();) {
        bool stale = false;
        for (int k = 0; k < kFiledKinds && !stale; ++k)
            stale = leftFiled[size_t(k)] && db_.countFiled(it.key(), kFiled[size_t(k)]) != it->filed[size_t(k)];
        if (leftParent)
            for (qsizetype i = 0; i < it->parents.size() && !stale; ++i)
                stale = db_.countChildren(it->parents[i].first) != it->parents[i].second;
        it = stale ? kept_.erase(it) : std::next(it);
    }
}
