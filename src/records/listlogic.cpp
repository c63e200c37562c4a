#include "listlogic.h"
#include "records/lowermatch.h"
#include "shell/nav.h"
#include "store/db.h"
#include <QSet>

namespace RecordList {

std::optional<QString> scope(const ModuleDef& m, const QString& projectFilter) {
    if (!m.perProject || projectFilter.isEmpty()) return std::nullopt;
    return projectFilter;
}

bool matches(const Rec& r, const QString& lowerQuery) {
    if (lowerQuery.isEmpty()) return true;
    for (auto it = r.f.cbegin(); it != r.f.cend(); ++it)
        if (LowerMatch::contains(it.value(), lowerQuery)) return true;
    return false;
}

bool shows(const ModuleDef& m, const std::optional<QString>& scope, const QString& lowerQuery, const Rec& r) {
    if (r.kind != m.kind) return false;
    // The store's list rule: every company record, else those of the current company.
    if (m.kind != QLatin1String("company") && r.company != DB::shared().companyID()) return false;
    if (scope && r.project != *scope) return false;
    return matches(r, lowerQuery);
}

QList<const Rec*> rows(const ModuleDef& m, const std::optional<QString>& scope, const QString& search) {
    const QString q = search.toLower();
    QList<const Rec*> all = DB::shared().listRefs(m.kind, scope);
    if (q.isEmpty()) return all;
    QList<const Rec*> out;
    for (const Rec* r : all)
        if (matches(*r, q)) out.append(r);
    return out;
}

EmptyText emptyText(const ModuleDef& m, const QString& search, bool anyRecords, bool anyProject) {
    if (!search.isEmpty() && anyRecords) {
        // The search as typed (blanks included), cut where a long one would push the list apart.
        constexpr qsizetype kShown = 40;
        QString shown = search;
        if (shown.size() > kShown) {
            qsizetype end = kShown;
            if (shown[end - 1].isHighSurrogate()) --end;
            shown = shown.left(end) + QStringLiteral("\u2026");
        }
        return {QStringLiteral("Nothing matches \u201C") + shown + QStringLiteral("\u201D"),
                QStringLiteral("Try other words, or clear the search to see every record.")};
    }
    const QString lower = m.title.toLower();
    return {QStringLiteral("No ") + lower + QStringLiteral(" yet"),
            m.perProject && !anyProject ? QStringLiteral("Create a project first, then add ") + lower + QLatin1Char('.')
                                        : QStringLiteral("Click New to add the first one.")};
}

QList<const Rec*> Search::rows(const ModuleDef& m, const std::optional<QString>& scope, const QString& search) {
    const QString& company = DB::shared().companyID();
    if (!known_ || kind_ != m.kind || scope_ != scope || company_ != company) {
        forget();
        kind_ = m.kind;
        scope_ = scope;
        company_ = company;
        known_ = true;
    }
    const QString q = search.toLower();
    if (const auto it = answers_.constFind(q); it != answers_.cend()) return it->rows;
    // Enough answers kept for a few searches typed and taken back; past that, start again.
    constexpr qsizetype kKept = 256;
    if (answers_.size() >= kKept) {
        const Answer all = answers_.value(QString());
        answers_.clear();
        if (!all.rows.isEmpty()) answers_.insert(QString(), all);
    }
    if (!answers_.contains(QString())) answers_.insert(QString(), {DB::shared().listRefs(m.kind, scope), {}});
    if (q.isEmpty()) return answers_.value(QString()).rows;
    // Every row of q holds each shorter query q holds: the smallest such answer is enough to search.
    const Answer* base = nullptr;
    bool prefix = false;
    for (auto it = answers_.cbegin(); it != answers_.cend(); ++it)
        if (q.contains(it.key()) && (!base || it->rows.size() < base->rows.size())) {
            base = &*it;
            prefix = q.startsWith(it.key());
        }
    // No field before the one where the shorter query first matched holds q; within that field a
    // match of q starts no earlier than the shorter query's when q begins with it.
    Answer out;
    out.rows.reserve(base->rows.size());
    out.where.reserve(base->rows.size());
    const qsizetype n = base->rows.size();
    for (qsizetype k = 0; k < n; ++k) {
        // Each record's fields and texts sit in a block of their own: asking for the records and
        // the first lines of their blocks some rows ahead keeps the scan from waiting on memory at
        // every row (the rest of a block then streams in).
        if (k + 16 < n) __builtin_prefetch(&base->rows[k + 16]->f);
        if (k + 8 < n && !base->rows[k + 8]->f.isEmpty()) {
            const char* block = reinterpret_cast<const char*>(&base->rows[k + 8]->f.cbegin().value());
            for (int line = 0; line < 12; ++line) __builtin_prefetch(block + 64 * line);
        }
        const Rec& r = *base->rows[k];
        const Where from = base->where.isEmpty() ? Where() : base->where[k];
        qint32 field = from.field;
        for (auto it = r.f.cbegin() + field; it != r.f.cend(); ++it, ++field) {
            const qsizetype skip = field == from.field && prefix ? from.at : 0;
            const qsizetype at = LowerMatch::find(QStringView(it.value()).mid(skip), q);
            if (at < 0) continue;
            out.rows.append(&r);
            out.where.append({field, skip + at});
            break;
        }
    }
    return answers_.insert(q, std::move(out))->rows;
}

void Search::forget() {
    answers_.clear();
    known_ = false;
}

QList<FD> columns(const ModuleDef& m, const std::optional<QString>& scope) {
    QList<FD> out;
    if (m.perProject && !scope) out.append({QStringLiteral("__project"), QStringLiteral("Project"), FT{}});
    for (const QString& key : m.columns) {
        if (key == QLatin1String("number")) {
            out.append({QStringLiteral("number"), QStringLiteral("#"), FT{}});
            continue;
        }
        if (const FD* fd = m.field(key)) out.append(*fd);
    }
    return out;
}

QString singularNoun(const ModuleDef& m) {
    QString t = m.title.toLower();
    if (t.endsWith(QLatin1Char('s'))) t.chop(1);
    return t;
}

QMap<QString, QString> newFields(const ModuleDef& m, const QString& project) {
    DB& db = DB::shared();
    QMap<QString, QString> f = m.defaults;
    const QString today = DateFmt::today();
    for (const FD& fd : m.fields)
        if (fd.type.kind == FT::date && fd.key == QLatin1String("date") && !f.contains(fd.key)) f.insert(fd.key, today);
    if (m.numbered) f.insert(QStringLiteral("number"), QString::number(db.nextNumber(m.kind, project)));
    if (m.kind == QLatin1String("waiver")) {
        if (const auto company = db.company()) {
            f.insert(QStringLiteral("claimant"), company->s(QStringLiteral("name")));
            f.insert(QStringLiteral("through"), today);
            if (const auto p = db.get(project)) {
                f.insert(QStringLiteral("state"), p->s(QStringLiteral("state")));
                f.insert(QStringLiteral("customer"), db.label(p->s(QStringLiteral("client"))));
            }
        }
    }
    if (m.kind == QLatin1String("timecard")) {
        if (const auto user = db.user()) {
            f.insert(QStringLiteral("worker"), user->id);
            f.insert(QStringLiteral("rate"), user->s(QStringLiteral("rate")));
        }
    }
    if (m.kind == QLatin1String("project")) {
        const auto count = db.listRefs(QStringLiteral("project")).size();
        f.insert(QStringLiteral("number"), QString::asprintf("%03lld", static_cast<long long>(count + 1)));
        f.insert(QStringLiteral("start"), today);
    }
    if (!m.fields.isEmpty()) {
        const FD& first = m.fields.first();
        if (first.type.kind == FT::text && !f.contains(first.key))
            f.insert(first.key, QStringLiteral("New ") + singularNoun(m));
    }
    return f;
}

std::optional<QString> create(const ModuleDef& m, Nav& nav) {
    DB& db = DB::shared();
    QString project = scope(m, nav.projectID()).value_or(QString());
    if (m.perProject && project.isEmpty()) {
        const auto projects = db.listRefs(QStringLiteral("project"));
        if (!projects.isEmpty()) project = projects.first()->id;
    }
    if (m.perProject && project.isEmpty()) {
        nav.setNewProject(true);
        return std::nullopt;
    }
    if (!m.perProject) project.clear();
    Rec r = Rec::make(m.kind);
    r.company = db.companyID();
    r.project = project;
    r.f = newFields(m, project);
    const QString id = r.id;
    db.save(r);
    nav.setSelected(m.id, id);
    return id;
}

void moveToProject(const QString& id, const QString& project) {
    DB& db = DB::shared();
    const auto r = db.get(id);
    if (!r) return;
    QList<Rec> batch;
    Rec moved = *r;
    moved.project = project;
    batch.append(moved);
    // Everything below the record goes with it (line items, bids, photos and their own children).
    QList<QString> queue{id};
    QSet<QString> seen{id};
    while (!queue.isEmpty()) {
        const QString p = queue.takeFirst();
        for (const Rec* c : db.children(p)) {
            if (seen.contains(c->id)) continue;
            seen.insert(c->id);
            queue.append(c->id);
            if (c->project == project) continue;
            Rec cc = *c;
            cc.project = project;
            batch.append(cc);
        }
    }
    db.saveAll(batch);
    // A change order's schedule-of-values line belongs to its project: it moves with the order,
    // under the id the order remembers, so that moved back it brings back what was billed on it.
    if (moved.kind == QLatin1String("co")) db.refreshCOLine(id);
}

}  // namespace RecordList
