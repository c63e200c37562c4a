// Calendar start and finish of every task of a project.
//
// The same forward pass as Calc::schedule, worked on positions instead of ids: every predecessor
// id is looked up once, and the pass runs over flat arrays. A plan of thousands of tasks is dated
// on every change while the schedule is on screen, so this path stays lean; the results are those
// of Calc::schedule on the same tasks (the store tests compare the two).
#include "db.h"
#include "scheduleinputs.h"
#include "money.h"
#include <QStringView>
#include <vector>

namespace {

std::optional<QDate> dayOf(const Rec& r)
{
    static const QString key = QStringLiteral("start");
    const auto it = r.f.constFind(key);
    if (it == r.f.cend() || it->isEmpty())
        return std::nullopt;
    return DateFmt::parseIso(it->left(10));
}

// The day `offset` days after `base`; no date (invalid) when that lies beyond any calendar.
QDate plusDays(const QDate& base, qint64 offset)
{
    constexpr qint64 limit = qint64(1) << 40;
    if (offset > limit || offset < -limit)
        return QDate();
    return base.addDays(offset);
}

}  // namespace

ScheduleInputs::ScheduleInputs(const QList<const Rec*>& tasks, const Rec* project)
{
    if (project)
        projectStart_ = dayOf(*project);
    const qsizetype n = tasks.size();
    // Positions by id first (ids are unique in the store): predecessors are read as positions.
    ids_.reserve(n);
    at_.reserve(n);
    for (qsizetype k = 0; k < n; ++k) {
        ids_.append(tasks[k]->id);
        at_.insert(QStringView(ids_.last()), k);
    }
    fixed_.resize(size_t(n));
    duration_.resize(size_t(n));
    lag_.resize(size_t(n));
    preds_.resize(size_t(n));
    for (qsizetype k = 0; k < n; ++k)
        read(k, *tasks[k]);
}

void ScheduleInputs::reread(qsizetype k, const Rec& task)
{
    if (k >= 0 && k < size())
        read(k, task);
}

void ScheduleInputs::read(qsizetype k, const Rec& t)
{
    static const QString durationKey = QStringLiteral("duration"), lagKey = QStringLiteral("lag"),
                         predsKey = QStringLiteral("preds");
    const size_t i = size_t(k);
    fixed_[i] = dayOf(t);
    duration_[i] = std::max<qint64>(t.i(durationKey), 1);
    lag_[i] = t.i(lagKey);
    Preds& out = preds_[i];
    out.clear();
    const auto p = t.f.constFind(predsKey);
    if (p == t.f.cend())
        return;
    for (QStringView piece : QStringView(*p).split(u',', Qt::SkipEmptyParts)) {
        const auto hit = at_.constFind(piece);
        if (hit != at_.cend())
            out.push_back(*hit);
    }
}

QList<Calc::DaySpan> ScheduleInputs::dates() const
{
    const qsizetype n = size();
    const size_t count = size_t(n);

    // The anchor day: the project's start, else the earliest task start, else today.
    std::optional<QDate> anchor = projectStart_;
    if (!anchor) {
        for (const auto& d : fixed_)
            if (d && (!anchor || *d < *anchor))
                anchor = d;
    }
    const QDate base = anchor.value_or(QDate::currentDate());

    // Depth-first with an explicit stack (long chains cannot exhaust the call stack). A predecessor
    // still under evaluation closes a cycle and counts as finishing on day 0.
    enum : quint8 { unseen, evaluating, solved };
    std::vector<quint8> state(count, unseen);
    std::vector<qint64> startOf(count), finishOf(count);
    auto start0 = [&](size_t t) { return fixed_[t] ? base.daysTo(*fixed_[t]) : qint64(0); };
    struct Frame {
        size_t task;
        qsizetype next;
        qint64 start;
    };
    std::vector<Frame> stack;
    for (size_t root = 0; root < count; ++root) {
        if (state[root] == solved)
            continue;
        state[root] = evaluating;
        stack.push_back({root, 0, start0(root)});
        while (!stack.empty()) {
            Frame& f = stack.back();
            const size_t t = f.task;
            const Preds& ps = preds_[t];
            if (f.next < ps.size()) {
                const size_t p = size_t(ps[f.next++]);
                if (state[p] == solved) {
                    f.start = std::max(f.start, Cents::add(finishOf[p], lag_[t]));
                } else if (state[p] == evaluating) {
                    f.start = std::max(f.start, Cents::add(0, lag_[t]));
                } else {
                    state[p] = evaluating;
                    stack.push_back({p, 0, start0(p)});
                }
                continue;
            }
            startOf[t] = f.start;
            finishOf[t] = Cents::add(f.start, duration_[t]);
            state[t] = solved;
            stack.pop_back();
            if (!stack.empty()) {
                Frame& parent = stack.back();
                parent.start = std::max(parent.start, Cents::add(finishOf[t], lag_[parent.task]));
            }
        }
    }

    QList<Calc::DaySpan> out;
    out.reserve(n);
    for (size_t k = 0; k < count; ++k)
        out.append({plusDays(base, startOf[k]), plusDays(base, finishOf[k])});
    return out;
}

QHash<QString, Calc::DaySpan> DB::scheduleDates(const QString& projectId) const
{
    const QList<const Rec*> tasks = listRefs(QStringLiteral("task"), projectId);
    const ScheduleInputs in(tasks, projectId.isEmpty() ? nullptr : find(projectId));
    const QList<Calc::DaySpan> days = in.dates();
    QHash<QString, Calc::DaySpan> out;
    out.reserve(tasks.size());
    for (qsizetype k = 0; k < tasks.size(); ++k)
        out.insert(tasks[k]->id, days[k]);
    return out;
}
