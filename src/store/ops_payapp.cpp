// Pay-application figures (G703 rows and G702 lines) and the one write of a line's amounts.
#include "db.h"
#include "money.h"
#include <algorithm>

namespace {

using Amounts = QHash<QString, QPair<qint64, qint64>>;  // sov id -> (this period, stored)

const QString kSov = QStringLiteral("sov");
const QString kThis = QStringLiteral("thisPeriod");
const QString kStored = QStringLiteral("stored");
const QString kNumber = QStringLiteral("number");

// The lines of one application by schedule-of-values line; of two lines for one, the first counts.
Amounts ownLines(const DB& db, const QString& appId)
{
    Amounts out;
    for (const Rec* l : db.listRefs(QStringLiteral("pay_line"), std::nullopt, appId)) {
        const QString s = l->s(kSov);
        if (!out.contains(s))
            out.insert(s, {l->i(kThis), l->i(kStored)});
    }
    return out;
}

// Adds the work of every line of one application (duplicates included) to `sums`; fills `own`
// with that application's lines as ownLines() would, when given.
void addWork(const DB& db, const QString& appId, QHash<QString, Cents::Sum>& sums, Amounts* own = nullptr)
{
    for (const Rec* l : db.listRefs(QStringLiteral("pay_line"), std::nullopt, appId)) {
        const QString s = l->s(kSov);
        const qint64 work = l->i(kThis);
        sums[s] += work;
        if (own && !own->contains(s))
            own->insert(s, {work, l->i(kStored)});
    }
}

Calc::PayApp figures(const QList<const Rec*>& sov, const Amounts& own, const QHash<QString, Cents::Sum>& previous,
                     const Rec& pa, qint64 l1, qint64 l2, qint64 l7)
{
    QList<Calc::PayLine> lines;
    lines.reserve(sov.size());
    for (const Rec* s : sov) {
        const auto cur = own.value(s->id, {0, 0});
        lines.append({s->i(QStringLiteral("scheduled")), previous.value(s->id).value(), cur.first, cur.second});
    }
    return Calc::payApp(lines, pa.d(QStringLiteral("retWork")), pa.d(QStringLiteral("retMat")), l1, l2, l7);
}

}  // namespace

DB::PayAppData DB::payAppData(const Rec& pa, int depth) const
{
    const QList<const Rec*> sov = listRefs(QStringLiteral("sov_line"), pa.project);
    const QList<const Rec*> apps = listRefs(QStringLiteral("pay_app"), pa.project);
    qint64 l1 = 0, l2 = 0;
    if (const Rec* project = pa.project.isEmpty() ? nullptr : find(pa.project)) {
        l1 = project->i(QStringLiteral("contract"));
        l2 = contract(*project).approved;
    }

    // The previous application: the highest number below this one's; the first in list order on a tie.
    const qint64 number = pa.i(kNumber);
    const Rec* prev = nullptr;
    qint64 prevNumber = 0;
    for (const Rec* app : apps) {
        const qint64 n = app->i(kNumber);
        if (n < number && (!prev || n > prevNumber)) {
            prev = app;
            prevNumber = n;
        }
    }

    // Work billed before: every application numbered below this one. Those numbered below the
    // previous one are also the previous application's own "previous" column; line 6 of the
    // previous application never depends on its line 7, so one level is the whole nesting.
    QHash<QString, Cents::Sum> beforePrev;
    QHash<QString, Cents::Sum> earlier;
    Amounts prevOwn;
    if (prev) {
        for (const Rec* app : apps)
            if (app->i(kNumber) < prevNumber)
                addWork(*this, app->id, beforePrev);
        earlier = beforePrev;
        for (const Rec* app : apps)
            if (app->i(kNumber) == prevNumber)
                addWork(*this, app->id, earlier, app == prev ? &prevOwn : nullptr);
    }
    qint64 l7 = 0;
    if (prev && depth < 200)
        l7 = figures(sov, prevOwn, beforePrev, *prev, l1, l2, 0).g702.l6;

    PayAppData out{figures(sov, ownLines(*this, pa.id), earlier, pa, l1, l2, l7), {}};
    out.sov.reserve(sov.size());
    for (const Rec* s : sov)
        out.sov.append(*s);
    return out;
}

void DB::setPayLine(const Rec& app, const QString& sov, std::optional<qint64> thisPeriod, std::optional<qint64> stored)
{
    std::optional<Rec> line;
    for (const Rec* l : listRefs(QStringLiteral("pay_line"), std::nullopt, app.id))
        if (l->s(QStringLiteral("sov")) == sov) {
            line = *l;
            break;
        }
    if (!line) {
        line = Rec::make(QStringLiteral("pay_line"));
        line->company = app.company;
        line->project = app.project;
        line->parent = app.id;
        line->f.insert(QStringLiteral("sov"), sov);
    }
    if (thisPeriod)
        line->f.insert(QStringLiteral("thisPeriod"), QString::number(*thisPeriod));
    if (stored)
        line->f.insert(QStringLiteral("stored"), QString::number(*stored));
    save(*line);
}

DB::LineBilling DB::billedOn(const QString& projectId, const QString& sovId) const
{
    Cents::Sum amount;
    QSet<QString> billing;
    for (const Rec* l : listRefs(QStringLiteral("pay_line"), projectId)) {
        if (l->s(kSov) != sovId)
            continue;
        const qint64 work = l->i(kThis), stored = l->i(kStored);
        if (work == 0 && stored == 0)
            continue;
        amount += work;
        amount += stored;
        billing.insert(l->parent);
    }
    LineBilling out;
    out.amount = amount.value();
    for (const Rec* a : listRefs(QStringLiteral("pay_app"), projectId))
        if (billing.contains(a->id))
            out.apps.append(*a);
    std::stable_sort(out.apps.begin(), out.apps.end(),
                     [](const Rec& a, const Rec& b) { return a.i(kNumber) < b.i(kNumber); });
    return out;
}

void DB::setPayLines(const Rec& app, const QList<QPair<QString, qint64>>& thisPeriod)
{
    QHash<QString, const Rec*> first;  // sov id -> the application's first pay line for it
    for (const Rec* l : listRefs(QStringLiteral("pay_line"), std::nullopt, app.id)) {
        const QString s = l->s(kSov);
        if (!first.contains(s))
            first.insert(s, l);
    }
    QList<Rec> out;
    QHash<QString, qsizetype> made;  // sov id -> index in out of a line made here
    out.reserve(thisPeriod.size());
    for (const auto& [sov, amount] : thisPeriod) {
        if (const auto it = made.constFind(sov); it != made.constEnd()) {
            out[*it].f.insert(kThis, QString::number(amount));
            continue;
        }
        Rec line;
        if (const Rec* l = first.value(sov)) {
            line = *l;
        } else {
            line = Rec::make(QStringLiteral("pay_line"));
            line.company = app.company;
            line.project = app.project;
            line.parent = app.id;
            line.f.insert(kSov, sov);
        }
        line.f.insert(kThis, QString::number(amount));
        made.insert(sov, out.size());
        out.append(line);
    }
    if (!out.isEmpty())
        saveAll(out);
}

DB::ProjectPayApps DB::payAppsData(const QString& projectId) const
{
    ProjectPayApps out;
    const QList<const Rec*> sov = listRefs(QStringLiteral("sov_line"), projectId);
    out.sov.reserve(sov.size());
    for (const Rec* s : sov)
        out.sov.append(*s);
    if (projectId.isEmpty())
        return out;
    qint64 l1 = 0, l2 = 0;
    if (const Rec* project = find(projectId)) {
        l1 = project->i(QStringLiteral("contract"));
        l2 = contract(*project).approved;
    }

    // Applications by number; equal numbers keep list order (the first of them is the "previous"
    // application of the next number, as in payAppData).
    QList<const Rec*> apps = listRefs(QStringLiteral("pay_app"), projectId);
    std::stable_sort(apps.begin(), apps.end(),
                     [](const Rec* a, const Rec* b) { return a->i(kNumber) < b->i(kNumber); });

    QHash<QString, Cents::Sum> before;  // work of every application numbered below the current group
    qint64 prevL6 = 0;
    bool hasPrev = false;
    for (qsizetype i = 0; i < apps.size();) {
        const qint64 number = apps[i]->i(kNumber);
        qsizetype end = i;
        while (end < apps.size() && apps[end]->i(kNumber) == number)
            ++end;
        qint64 groupL6 = 0;
        for (qsizetype k = i; k < end; ++k) {
            const Rec& app = *apps[k];
            Calc::PayApp calc = figures(sov, ownLines(*this, app.id), before, app, l1, l2, hasPrev ? prevL6 : 0);
            if (k == i)
                groupL6 = calc.g702.l6;
            out.byApp.insert(app.id, std::move(calc));
        }
        for (qsizetype k = i; k < end; ++k)
            addWork(*this, apps[k]->id, before);
        prevL6 = groupL6;
        hasPrev = true;
        i = end;
    }
    return out;
}
