#pragma once
// The two-way text binding every input edits through, the record-field binding that saves at
// once, the field-change hooks, and RecWatch: refreshes keyed by record id, coalesced.
#include "kit/tnrefresh.h"
#include "store/rec.h"
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

struct RecChange;

// A read and a write of one text. A binding made by recBinding() also names its record and key,
// so its input can refresh itself when (and only when) that record changes in the store.
struct TextBinding {
    std::function<QString()> get;
    std::function<void(const QString&)> set;
    QString recId;  // "" when not bound to a record field
    QString key;

    QString read() const { return get ? get() : QString(); }
    void write(const QString& t) const {
        if (set) set(t);
    }
    bool isRecordField() const { return !recId.isEmpty(); }

    // A binding on a text owned by the caller (which must outlive the binding's users).
    static TextBinding on(QString* text);
    // A binding from two functions.
    static TextBinding of(std::function<QString()> get, std::function<void(const QString&)> set);
};

// The binding of the field `key` of the stored record `id` (DB::shared()). Reads the stored text
// ("" when the record or field is missing); a write skips an unchanged value, sends a change
// order's "status" to the approval operation, runs Hooks::didChange, saves once, and re-approves an
// approved change order so its schedule-of-values line follows.
TextBinding recBinding(const QString& id, const QString& key);

namespace Hooks {
// Fills the fields that follow from the field `key` just written into `r` (in place):
// a lien waiver's pay application -> amount, through, state, customer; a timecard's worker -> rate.
void didChange(Rec& r, const QString& key);
}

// One connection to DB::shared()'s change signal for every input: after the store changed, once per
// turn of the event loop (a TnCoalescer), it calls the callbacks registered for the
// records whose `updated` stamp changed (or that appeared or went away), and the "any change"
// callbacks. Only the records a write names are looked at (all of them after a reload or a change
// of company). Callbacks are dropped with their owner.
class RecWatch : public QObject {
    Q_OBJECT
public:
    static RecWatch& shared();
    // fn runs after the record `id` changed in the store.
    void watch(QObject* owner, const QString& id, std::function<void()> fn);
    // fn runs after any change of the store (e.g. figures drawn from many kinds).
    void watchAll(QObject* owner, std::function<void()> fn);
    // fn runs after a write that touched a record of one of these kinds (e.g. the labels of
    // referenced records), after a reload and after a change of company.
    void watchKinds(QObject* owner, const QStringList& kinds, std::function<void()> fn);
    // Runs the pending refresh now (tests, and callers that must be current before they draw).
    void flush();

private:
    RecWatch();
    struct Entry {
        QPointer<QObject> owner;
        std::function<void()> fn;
    };
    void changed(const RecChange& change);
    void changedAll();
    void prune();
    void notify();
    QHash<QString, QList<Entry>> byId_;
    QHash<QString, double> stamp_;  // last seen `updated` per watched id; -1 when absent
    QList<Entry> all_;
    struct KindEntry {
        Entry entry;
        QStringList kinds;
        bool due = false;
    };
    QList<KindEntry> byKind_;
    QSet<QString> touched_;  // watched ids the writes since the last notify named
    bool everything_ = false;  // look at every watched id (a reload, another company)
    TnCoalescer pending_{this, [this] { notify(); }};
};
