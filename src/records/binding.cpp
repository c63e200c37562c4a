/*
 * Keeps inputs and the store in step. A TextBinding is a getter and setter, on caller-owned text,
 * on two functions, or on a stored record field. A field write skips unchanged text and sends a
 * change order's status to setCOStatus; any other write runs Hooks::didChange on a copy, saves it
 * once and refreshes the change order's schedule-of-values line. RecWatch hears the store's change
 * signals and marks the watched ids and kinds a write named. Through its coalescer it runs their
 * callbacks once per turn, skipping records whose updated stamp did not move.
 */
#include "binding.h"
#include "store/db.h"
#include <algorithm>
#include <utility>

// Both lambdas keep the raw pointer, so the text must outlive every copy of the binding.
TextBinding TextBinding::on(QString* text) {
    TextBinding b;
    b.get = [text] { return *text; };
    b.set = [text](const QString& t) { *text = t; };
    return b;
}

TextBinding TextBinding::of(std::function<QString()> get, std::function<void(const QString&)> set) {
    TextBinding b;
    b.get = std::move(get);
    b.set = std::move(set);
    return b;
}

namespace {

void writeField(const QString& id, const QString& key, const QString& t) {
    if (id.isEmpty()) return;
    DB& db = DB::shared();
    const Rec* stored = db.find(id);
    if (!stored) return;
    // Unchanged means equal text with the key already stored; an empty write to a missing key also
    // counts as unchanged, so clearing a never-set field saves nothing.
    if (stored->f.value(key) == t && (stored->f.contains(key) || t.isEmpty())) return;
    if (stored->kind == QLatin1String("co") && key == QLatin1String("status")) {
        // A status write goes only through setCOStatus, on a copy taken out of the store; no hook
        // or plain save runs for it.
        const Rec co = *stored;
        db.setCOStatus(co, t);
        return;
    }
    Rec r = *stored;
    r.f.insert(key, t);
    // Hooks fill dependent fields into this same copy, so the field and what follows from it go
    // out in one save.
    Hooks::didChange(r, key);
    const QString kind = r.kind;
    const QString parent = r.parent;
    db.save(r);
    // A change order's schedule-of-values line follows its fields and its lines, updated in place.
    if (kind == QLatin1String("co")) {
        db.refreshCOLine(id);
    } else if (kind == QLatin1String("co_line") && !parent.isEmpty()) {
        const Rec* owner = db.find(parent);
        if (owner && owner->kind == QLatin1String("co")) db.refreshCOLine(parent);
    }
}

}  // namespace

TextBinding recBinding(const QString& id, const QString& key) {
    TextBinding b;
    b.recId = id;
    b.key = key;
    // Looks the record up on every read, giving "" when the id is empty or the record is gone.
    b.get = [id, key]() -> QString {
        if (id.isEmpty()) return {};
        const Rec* r = DB::shared().find(id);
        return r ? r->f.value(key) : QString();
    };
    b.set = [id, key](const QString& t) { writeField(id, key, t); };
    return b;
}

namespace Hooks {

void didChange(Rec& r, const QString& key) {
    DB& db = DB::shared();
    // The chosen pay application's calc.g702.l8 figure becomes amount and its periodTo becomes
    // through; state and customer come from the project only when they are blank.
    if (r.kind == QLatin1String("waiver") && key == QLatin1String("payApp")) {
        const auto pa = db.get(r.f.value(QStringLiteral("payApp")));
        if (!pa) return;
        const qint64 due = db.payAppData(*pa, 0).calc.g702.l8;
        r.f.insert(QStringLiteral("amount"), QString::number(due));
        const auto project = db.get(pa->project);
        // With no project, amount is already written but through, state and customer stay as they
        // were.
        if (!project) return;
        r.f.insert(QStringLiteral("through"), pa->f.value(QStringLiteral("periodTo")));
        if (r.f.value(QStringLiteral("state")).isEmpty())
            r.f.insert(QStringLiteral("state"), project->f.value(QStringLiteral("state")));
        if (r.f.value(QStringLiteral("customer")).isEmpty())
            r.f.insert(QStringLiteral("customer"), db.label(project->f.value(QStringLiteral("client"))));
        return;
    }
    if (r.kind == QLatin1String("timecard") && key == QLatin1String("worker")) {
        const auto user = db.get(r.f.value(QStringLiteral("worker")));
        if (!user) return;
        // A blank or zero rate takes the worker's, so rate "0" with a worker rate of "45" becomes
        // "45"; a non-zero rate stays.
        if (r.f.value(QStringLiteral("rate")).isEmpty() || r.i(QStringLiteral("rate")) == 0)
            r.f.insert(QStringLiteral("rate"), user->f.value(QStringLiteral("rate")));
    }
}

}  // namespace Hooks

// ---------------------------------------------------------------------------------------------

RecWatch& RecWatch::shared() {
    // Created on first use and never deleted.
    static RecWatch* w = new RecWatch;
    return *w;
}

RecWatch::RecWatch() {
    connect(&DB::shared(), &DB::changed, this, &RecWatch::changed);
    connect(&DB::shared(), &DB::companyIDChanged, this, &RecWatch::changedAll);
}

namespace {
double stampOf(const QString& id) {
    const Rec* r = DB::shared().find(id);
    // A missing record gives -1, so a record that appears or goes away no longer matches its last
    // stamp.
    return r ? r->updated : -1.0;
}
}  // namespace

void RecWatch::watch(QObject* owner, const QString& id, std::function<void()> fn) {
    if (id.isEmpty() || !owner) return;
    // The stamp is taken only when the id is first watched; later watchers of that id share it.
    if (!stamp_.contains(id)) stamp_.insert(id, stampOf(id));
    byId_[id].append({QPointer<QObject>(owner), std::move(fn)});
}

void RecWatch::watchAll(QObject* owner, std::function<void()> fn) {
    if (!owner) return;
    all_.append({QPointer<QObject>(owner), std::move(fn)});
}

void RecWatch::watchKinds(QObject* owner, const QStringList& kinds, std::function<void()> fn) {
    if (!owner) return;
    byKind_.append({{QPointer<QObject>(owner), std::move(fn)}, kinds});
}

void RecWatch::changed(const RecChange& change) {
    if (change.reload) {
        changedAll();
        return;
    }
    bool watched = false;
    for (const RecChange::Item& item : change.items)
        if (byId_.contains(item.id)) {
            touched_.insert(item.id);
            watched = true;
        }
    for (KindEntry& k : byKind_)
        if (!k.due && std::any_of(k.kinds.cbegin(), k.kinds.cend(), [&](const QString& kind) { return change.touches(kind); }))
            watched = k.due = true;
    // With any watchAll callback registered, every change schedules a pass; otherwise only a
    // change that touched a watched id or kind does.
    if (watched || !all_.isEmpty()) pending_.schedule();
}

void RecWatch::changedAll() {
    everything_ = true;
    for (KindEntry& k : byKind_) k.due = true;
    pending_.schedule();
}

void RecWatch::prune() {
    for (auto it = byId_.begin(); it != byId_.end();) {
        auto& list = it.value();
        list.erase(std::remove_if(list.begin(), list.end(), [](const Entry& e) { return e.owner.isNull(); }),
                   list.end());
        if (list.isEmpty()) {
            stamp_.remove(it.key());
            // The stamp goes with the id's last watcher, so a later watch() reads a fresh one.
            it = byId_.erase(it);
        } else {
            ++it;
        }
    }
    all_.erase(std::remove_if(all_.begin(), all_.end(), [](const Entry& e) { return e.owner.isNull(); }),
               all_.end());
    byKind_.erase(std::remove_if(byKind_.begin(), byKind_.end(), [](const KindEntry& k) { return k.entry.owner.isNull(); }),
                  byKind_.end());
}

void RecWatch::flush() { pending_.flush(); }

void RecWatch::notify() {
    prune();
    // Collect first: a callback may register or drop watchers.
    QList<std::function<void()>> calls;
    QList<QPointer<QObject>> owners;
    auto collect = [&](const QString& id, const QList<Entry>& entries) {
        const double now = stampOf(id);
        auto stamp = stamp_.find(id);
        // Callbacks are queued only when the stamp moved: a stored 5.0 against a current 7.0
        // queues them and stores 7.0, and another pass at 7.0 queues nothing.
        if (stamp == stamp_.end() || *stamp == now) return;
        *stamp = now;
        for (const Entry& e : entries) {
            calls.append(e.fn);
            owners.append(e.owner);
        }
    };
    if (std::exchange(everything_, false)) {
        for (auto it = byId_.cbegin(); it != byId_.cend(); ++it) collect(it.key(), it.value());
    } else {
        for (const QString& id : std::as_const(touched_)) {
            const auto it = byId_.constFind(id);
            if (it != byId_.cend()) collect(id, it.value());
        }
    }
    touched_.clear();
    for (KindEntry& k : byKind_)
        if (std::exchange(k.due, false)) {
            calls.append(k.entry.fn);
            owners.append(k.entry.owner);
        }
    for (const Entry& e : all_) {
        calls.append(e.fn);
        owners.append(e.owner);
    }
    // A callback earlier in this pass may destroy a later owner, so each owner is checked again
    // right before its call.
    for (int i = 0; i < calls.size(); ++i)
        if (!owners[i].isNull()) calls[i]();
}
