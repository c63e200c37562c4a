// Unordered counts and reads of the indexes, for readers that keep what they worked out between
// writes: a count that moved tells them a record left a project or a parent.
#include "db.h"
#include "readprobe.h"
#include <algorithm>

qsizetype DB::countFiled(const QString& projectId, const QString& kind) const {
    ReadProbe::note(kind);
    if (projectId.isEmpty()) return 0;
    const auto p = byProjectKind_.constFind(projectId);
    if (p == byProjectKind_.cend()) return 0;
    const auto k = p->constFind(kind);
    return k == p->cend() ? 0 : k->size();
}

qsizetype DB::countChildren(const QString& parentId, std::initializer_list<QLatin1String> kinds) const {
    for (QLatin1String k : kinds) ReadProbe::note(k);
    if (parentId.isEmpty()) return 0;
    const auto p = byParent_.constFind(parentId);
    if (p == byParent_.cend()) return 0;
    qsizetype n = 0;
    for (quint32 slot : *p) {
        const QString& kind = at(slot).kind;
        n += std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    }
    return n;
}

QList<const Rec*> DB::filedUnordered(const QString& projectId, const QString& kind) const {
    ReadProbe::note(kind);
    QList<const Rec*> out;
    if (projectId.isEmpty()) return out;
    const auto p = byProjectKind_.constFind(projectId);
    if (p == byProjectKind_.cend()) return out;
    const auto k = p->constFind(kind);
    if (k == p->cend()) return out;
    out.reserve(k->size());
    for (quint32 slot : *k) out.append(&at(slot));
    return out;
}
