#pragma once
// What the hub shows besides the project figures, kept per scope (all projects, or one) between
// readings of one store: the alerts with the days they were worked out for, the field pulse and
// the counters. Each is dropped by a write to a kind it reads (the alerts also by a write to a
// record whose label they show), and all of them by a reload, another company or another user.
// Used on the calling thread only.
#include "hub/alerts.h"
#include "store/db.h"
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <array>
#include <optional>

class HubKept : public QObject {
    Q_OBJECT
public:
    static HubKept& of(const DB& db);

    struct Counters {
        int openPunch = 0, openRFIs = 0, incidents = 0;
    };
    struct Parts {
        std::optional<QList<HubAlert>> alerts;
        QList<QDate> alertDays;   // Alerts::days() of the instant they were worked out at
        QSet<QString> labelled;   // the records whose labels they show
        std::optional<QList<Rec>> pulse;
        std::optional<Counters> counters;
    };
    // What is kept for the scope (none: all projects); fill in what is missing.
    Parts& at(const std::optional<QString>& project);
    void clear() { kept_.clear(); }

private:
    template <class T>
    friend T& perStore(const DB&);
    explicit HubKept(const DB& db);
    void changed(const RecChange& c);

    QHash<QString, Parts> kept_;  // "" for all projects, else the project's id
};

namespace Hub {
// The three counters of the hub: open punch items, open RFIs, safety incidents; and the kinds they
// read, one each, in that order. The list's length is what it holds, and counters() names its
// members one by one: a list of another length does not compile.
inline constexpr std::array counterKinds{QLatin1String("punch"), QLatin1String("rfi"), QLatin1String("safety")};
HubKept::Counters counters(const std::optional<QString>& project, const DB& db);
}  // namespace Hub
