#include "store/rectable.h"

#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

// Random inserts and removals on the by-id table, beside a set of the ids it should hold: every
// id ever used is found exactly when it is held, at its own slot, also after removals moved
// entries back along a run of neighbours and after the table grew.
TEST(RecIds, FindsEveryIdItHoldsThroughRemovalsAndGrowth) {
    QRandomGenerator rng(11);
    RecSlots recs;
    RecIds ids;
    QSet<QString> held;
    QStringList everUsed;
    QHash<QString, quint32> slotOf;
    for (int step = 0; step < 20000; ++step) {
        // Mostly adds (ids new or used before) until 3,000 are held, then adds and removals alike.
        const bool add = held.size() < 40 || (held.size() < 3000 && rng.bounded(3) != 0);
        if (add) {
            const QString id = rng.bounded(4) == 0 && !everUsed.isEmpty()
                                   ? everUsed[int(rng.bounded(everUsed.size()))]
                                   : QStringLiteral("ID-%1").arg(step);
            bool found = false;
            quint32& entry = ids.insert(recs, id, &found);
            ASSERT_EQ(found, held.contains(id)) << qPrintable(id);
            if (found) {
                ASSERT_EQ(entry, slotOf.value(id));
                continue;
            }
            Rec r;
            r.id = id;
            recs.push_back(std::move(r));
            entry = quint32(recs.size() - 1);
            slotOf.insert(id, entry);
            held.insert(id);
            everUsed << id;
        } else {
            const QString id = *std::next(held.begin(), int(rng.bounded(held.size())));
            ids.erase(recs, id);
            held.remove(id);
        }
        ASSERT_EQ(ids.size(), held.size());
        if (step % 500 == 0 || step == 19999) {
            for (const QString& id : everUsed)
                ASSERT_EQ(ids.find(recs, id), held.contains(id) ? slotOf.value(id) : RecIds::none) << qPrintable(id);
        }
    }
}
