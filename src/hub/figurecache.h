#pragma once
// The figures of each project kept between readings of one store, so that the hub, the reports
// and their printouts work out again only the projects a write touched. A project's figures read
// only the records filed under it (and the lines of those records), its own record and the
// equipment its equipment logs name; every write is looked at as it happens, and a kept project
// whose records it may have touched is dropped. A reload, another company or another user drops
// everything.
#include "hub/projectfigures.h"
#include "store/db.h"
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <array>

struct ProjectRow;

class FigureCache : public QObject {
    Q_OBJECT
public:
    // The cache of that store, made on first use and gone with the store.
    static FigureCache& of(const DB& db);

    // Each project with its figures, in the given order: kept figures as they are, the others
    // worked out and kept. With many to work out, up to `helpers` threads besides the calling one
    // share the work (the store is only read meanwhile: the caller waits for them).
    QList<ProjectRow> rows(const QList<const Rec*>& projects, unsigned helpers);

    // How many projects have figures kept (tests).
    qsizetype kept() const { return kept_.size(); }
    void clear();

private:
    template <class T>
    friend T& perStore(const DB&);
    explicit FigureCache(const DB& db);

    // The kinds filed under a project that its figures read (FigureKinds::filed).
    static constexpr int kFiledKinds = int(FigureKinds::filed.size());
    struct Entry {
        ProjectFigures f;
        // What the figures were read from, to notice a record leaving: the count of each filed
        // kind, and the records with lines (with their counts of lines while being read).
        std::array<qsizetype, kFiledKinds> filed{};
        QStringList parents;
        QList<qsizetype> counts;
        QStringList equipment;  // the ids its equipment logs name
    };
    struct Parent {
        QString project;
        qsizetype count = 0;  // of lines, when the project's figures were read
    };
    static Entry read(const Rec& p, const DB& db);
    void changed(const RecChange& c);
    // Drops a project's figures (and its records with lines).
    void forget(const QString& project);

    const DB& db_;
    QHash<QString, Entry> kept_;     // project id -> its figures
    QHash<QString, Parent> parents_;  // the records with lines of kept projects, by id
    QSet<QString> equipment_;        // ids named by the equipment logs of kept projects
};
