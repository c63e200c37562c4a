#pragma once
// One object of a kind per record store, made on first use and deleted with the store: what the
// hub keeps between readings of that store.
#include "store/db.h"
#include <QHash>

template <class T>
T& perStore(const DB& db)
{
    // Never freed: the shared store is destroyed among the process's statics at exit, and its
    // objects leave this table then.
    static auto* all = new QHash<const DB*, T*>;
    T*& made = (*all)[&db];
    if (!made) {
        made = new T(db);
        QObject::connect(&db, &QObject::destroyed, [key = &db] { delete all->take(key); });
    }
    return *made;
}
