// Calendar start and finish of every task of a project.
//
// The same forward pass as Calc::schedule, worked on positions instead of ids: every predecessor
// id is looked up once, and the pass runs over flat arrays. A plan of thousands of tasks is dated
// on every change while the schedule is on screen, so this path stays lean; the results are those
// of Calc::schedule on the same tasks (the store tests compare the two).
#include "db.h"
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

QHash<QString, Calc::DaySpan> DB::scheduleDates(const QString& projectId) const
{
    static const QString durationKey = QStringLiteral("duration"), lagKey = QStringLiteral("lag"),
                         predsKey = QStringLiteral("preds");
    const QList<const Rec*> tasks = listRefs(QStringLiteral("task"), projectId);
    const qsizetype n = tasks.size();
    const size_t count = size_t(n);

    // The anchor day: the project's start, else the earliest task start, else today.
    std::vector<std::optional<QDate>> fixed(count);
    for (qsizetype k = 0; k < n; ++k)
        fixed[size_t(k)] = dayOf(*tasks[k]);
    std::optional<QDate> anchor;
    if (const Rec* p = projectId.isEmpty() ? nullptr : find(projectId))
        anchor = dayOf(*p);
    if (!anchor) {
        for (const auto& d : fixed)
            if (d && (!anchor || *d < *anchor))
                anchor = d;
    }
    const QDate base = anchor.value_or(QDate::currentDate());

    // Positions by id (ids are unique in the store) and each task's predecessors as positions,
    // in the order written; ids that name no task of the plan are skipped.
    QHash<QStringView, qsizetype> at;
    at.reserve(n);
    for (qsizetype k = 0; k < n; ++k)
        at.insert(QStringView(tasks[k]->id), k);
    std::vector<qsizetype> predFrom(count + 1), preds;
    std::vector<qint64> duration(count), lag(count), start0(count);
    preds.reserve(count * 2);
    for (qsizetype k = 0; k < n; ++k) {
        const Rec& t = *tasks[k];
        predFrom[size_t(k)] = qsizetype(preds.size());
        duration[size_t(k)] = std::max<qint64>(t.i(durationKey), 1);
        lag[size_t(k)] = t.i(lagKey);
        start0[size_t(k)] = fixed[size_t(k)] ? base.daysTo(*fixed[size_t(k)]) : 0;
        const auto p = t.f.constFind(predsKey);
        if (p == t.f.cend())
            continue;
        for (QStringView piece : QStringView(*p).split(u',', Qt::SkipEmptyParts)) {
            const auto hit = at.constFind(piece);
            if (hit != at.cend())
                preds.push_back(*hit);
        }
    }
    predFrom[count] = qsizetype(preds.size());

    // Depth-first with an explicit stack (long chains cannot exhaust the call stack). A predecessor
    // still under evaluation closes a cycle and counts as finishing on day 0.
    enum : quint8 { unseen, evaluating, solved };
    std::vector<quint8> state(count, unseen);
    std::vector<qint64> startOf(count), finishOf(count);
    struct Frame {
        qsizetype task, next;
        qint64 start;
    };
    std::vector<Frame> stack;
    for (qsizetype root = 0; root < n; ++root) {
        if (state[size_t(root)] == solved)
            continue;
        state[size_t(root)] = evaluating;
        stack.push_back({root, predFrom[size_t(root)], start0[size_t(root)]});
        while (!stack.empty()) {
            Frame& f = stack.back();
            const size_t t = size_t(f.task);
            if (f.next < predFrom[t + 1]) {
                const size_t p = size_t(preds[size_t(f.next++)]);
                if (state[p] == solved) {
                    f.start = std::max(f.start, Cents::add(finishOf[p], lag[t]));
                } else if (state[p] == evaluating) {
                    f.start = std::max(f.start, Cents::add(0, lag[t]));
                } else {
                    state[p] = evaluating;
                    stack.push_back({qsizetype(p), predFrom[p], start0[p]});
                }
                continue;
            }
            startOf[t] = f.start;
            finishOf[t] = Cents::add(f.start, duration[t]);
            state[t] = solved;
            stack.pop_back();
            if (!stack.empty()) {
                Frame& parent = stack.back();
                parent.start = std::max(parent.start, Cents::add(finishOf[t], lag[size_t(parent.task)]));
            }
        }
    }

    QHash<QString, Calc::DaySpan> out;
    out.reserve(n);
    for (qsizetype k = 0; k < n; ++k)
        out.insert(tasks[k]->id, {plusDays(base, startOf[size_t(k)]), plusDays(base, finishOf[size_t(k)])});
    return out;
}
