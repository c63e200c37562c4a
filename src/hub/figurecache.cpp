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

// The kinds the figures read (FigureKinds), as text the store's counts take.
template <size_t N>
std::array<QString, N> texts(const std::array<QLatin1String, N>& kinds)
{
    std::array<QString, N> out;
    for (size_t i = 0; i < N; ++i)
        out[i] = kinds[i];
    return out;
}
const std::array<QString, FigureKinds::filed.size()> kFiled = texts(FigureKinds::filed);

// Only lines count: a record of another kind under the same parent neither changes the figures nor
// may hide a line that left.
qsizetype linesOf(const DB& db, const QString& parent)
{
    static_assert(FigureKinds::lines.size() == 4);
    const auto& l = FigureKinds::lines;
    return db.countChildren(parent, {l[0], l[1], l[2], l[3]});
}

int filedIndex(const QString& kind)
{
    for (int k = 0; k < int(kFiled.size()); ++k)
        if (kFiled[size_t(k)] == kind)
            return k;
    return -1;
}

bool isLine(const QString& kind)
{
    return std::find(FigureKinds::lines.begin(), FigureKinds::lines.end(), kind) != FigureKinds::lines.end();
}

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
    parents_.clear();
    equipment_.clear();
}

FigureCache::Entry FigureCache::read(const Rec& p, const DB& db)
{
    Entry e;
    e.f = ProjectFigures::of(p, db);
    for (int k = 0; k < kFiledKinds; ++k)
        e.filed[size_t(k)] = db.countFiled(p.id, kFiled[size_t(k)]);
    for (int k = 0; k < FigureKinds::withLines; ++k)
        for (const Rec* r : db.filedUnordered(p.id, kFiled[size_t(k)])) {
            e.parents.append(r->id);
            e.counts.append(linesOf(db, r->id));
        }
    const QString kEquipment = FigureKinds::equipment;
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
        const QString& id = projects[at]->id;
        forget(id);
        for (const QString& eq : std::as_const(e.equipment))
            equipment_.insert(eq);
        for (qsizetype k = 0; k < e.parents.size(); ++k)
            parents_.insert(e.parents[k], {id, e.counts[k]});
        e.counts = {};
        kept_.insert(id, std::move(e));
    }
    QList<ProjectRow> out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.append({*projects[i], figures[size_t(i)]});
    return out;
}

void FigureCache::forget(const QString& project)
{
    const auto it = kept_.constFind(project);
    if (it == kept_.cend())
        return;
    for (const QString& id : it->parents)
        parents_.remove(id);
    kept_.erase(it);
}

void FigureCache::changed(const RecChange& c)
{
    if (kept_.isEmpty())
        return;
    if (c.reload) {
        clear();
        return;
    }
    // Kept projects a write leaves alone keep their figures. Each item drops the project it may
    // concern where it is now; where it was (a record removed, or moved to another project or
    // parent) is found by the count of the place it left, which is one less.
    std::array<bool, kFiledKinds> leftFiled{};
    bool leftParent = false;
    // First, before anything is dropped: a line changed in place under a kept record whose count
    // of lines is as it was came from nowhere else (had it come from another, a line leaving this
    // one would be in the same write, and be looked at too).
    for (const RecChange::Item& item : c.items) {
        if (!isLine(item.kind) || item.op == RecChange::Op::added)
            continue;
        const Rec* r = item.op == RecChange::Op::removed ? nullptr : db_.find(item.id);
        const auto parent = r ? parents_.constFind(r->parent) : parents_.cend();
        leftParent = leftParent || parent == parents_.cend() || linesOf(db_, r->parent) != parent->count;
    }
    for (const RecChange::Item& item : c.items) {
        if (equipment_.contains(item.id) || item.kind == FigureKinds::equipment) {
            // An equipment rate may be read by any project's logs.
            clear();
            return;
        }
        if (item.kind == FigureKinds::project) {
            forget(item.id);
            continue;
        }
        const Rec* r = item.op == RecChange::Op::removed ? nullptr : db_.find(item.id);
        if (const int k = filedIndex(item.kind); k >= 0) {
            if (r)
                forget(r->project);
            // Lines follow the record they hang under: where it went is dropped here, where it
            // left by the counts below.
            leftFiled[size_t(k)] = leftFiled[size_t(k)] || item.op != RecChange::Op::added;
        } else if (isLine(item.kind) && r) {
            if (const Rec* parent = db_.find(r->parent))
                forget(parent->project);
        }
        if (kept_.isEmpty())
            return;
    }
    QSet<QString> stale;
    if (std::find(leftFiled.begin(), leftFiled.end(), true) != leftFiled.end())
        for (auto it = kept_.cbegin(); it != kept_.cend(); ++it)
            for (int k = 0; k < kFiledKinds; ++k)
                if (leftFiled[size_t(k)] && db_.countFiled(it.key(), kFiled[size_t(k)]) != it->filed[size_t(k)]) {
                    stale.insert(it.key());
                    break;
                }
    if (leftParent)
        for (auto it = parents_.cbegin(); it != parents_.cend(); ++it)
            if (linesOf(db_, it.key()) != it->count)
                stale.insert(it->project);
    for (const QString& project : std::as_const(stale))
        forget(project);
}
