// Pay-application figures (G703 rows and G702 lines) and the one write of a line's amounts.
#include "db.h"
#include "money.h"

namespace {

struct Context {
    QList<Rec> sov;   // the project's schedule-of-values lines, in list order
    QList<Rec> apps;  // the project's pay applications, in list order
    qint64 l1 = 0;
    qint64 l2 = 0;
};

// Figures of one application with line 7 given. Line 6 never depends on line 7, so the previous
// application's line 6 comes from the same function without going further back.
Calc::PayApp figures(const DB& db, const Context& ctx, const Rec& pa, qint64 l7)
{
    const QString kSov = QStringLiteral("sov");
    const QString kThis = QStringLiteral("thisPeriod");
    const QString kStored = QStringLiteral("stored");
    const qint64 number = pa.i(QStringLiteral("number"));

    QHash<QString, QPair<qint64, qint64>> current;  // sov id -> (this period, stored); first line wins
    for (const Rec* l : db.listRefs(QStringLiteral("pay_line"), std::nullopt, pa.id)) {
        const QString s = l->s(kSov);
        if (!current.contains(s))
            current.insert(s, {l->i(kThis), l->i(kStored)});
    }
    QHash<QString, qint64> previous;  // sov id -> work billed in every earlier application
    for (const Rec& app : ctx.apps) {
        if (app.i(QStringLiteral("number")) >= number)
            continue;
        for (const Rec* l : db.listRefs(QStringLiteral("pay_line"), std::nullopt, app.id)) {
            qint64& p = previous[l->s(kSov)];
            p = Cents::add(p, l->i(kThis));
        }
    }
    QList<Calc::PayLine> lines;
    lines.reserve(ctx.sov.size());
    for (const Rec& s : ctx.sov) {
        const auto cur = current.value(s.id, {0, 0});
        lines.append({s.i(QStringLiteral("scheduled")), previous.value(s.id, 0), cur.first, cur.second});
    }
    return Calc::payApp(lines, pa.d(QStringLiteral("retWork")), pa.d(QStringLiteral("retMat")), ctx.l1, ctx.l2, l7);
}

}  // namespace

DB::PayAppData DB::payAppData(const Rec& pa, int depth) const
{
    Context ctx;
    ctx.sov = list(QStringLiteral("sov_line"), pa.project);
    ctx.apps = list(QStringLiteral("pay_app"), pa.project);
    if (const Rec* project = pa.project.isEmpty() ? nullptr : find(pa.project)) {
        ctx.l1 = project->i(QStringLiteral("contract"));
        ctx.l2 = contract(*project).approved;
    }

    // The previous application: the highest number below this one's; the first in list order on a tie.
    const qint64 number = pa.i(QStringLiteral("number"));
    const Rec* prev = nullptr;
    qint64 prevNumber = 0;
    for (const Rec& app : std::as_const(ctx.apps)) {
        const qint64 n = app.i(QStringLiteral("number"));
        if (n < number && (!prev || n > prevNumber)) {
            prev = &app;
            prevNumber = n;
        }
    }
    const qint64 l7 = (prev && depth < 200) ? figures(*this, ctx, *prev, 0).g702.l6 : 0;
    return {figures(*this, ctx, pa, l7), ctx.sov};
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
