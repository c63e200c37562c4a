#pragma once
// The alert rules: what in the records of the current company needs attention now. Worked out
// afresh on every call; nothing is stored, acknowledged or dismissed.
#include "store/db.h"
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <array>
#include <optional>

struct HubAlert {
    // The alert's tint; the screen turns it into the platform's signal colour.
    enum class Tint { red, orange, yellow, blue };

    QUuid id;        // new on every evaluation of the rules: an alert has no identity from one to the next
    QString symbol;  // icon-layer symbol name
    QString text;
    Tint tint = Tint::orange;
    QString module;                  // module that holds the record
    QString record;                  // the record the alert is about
    std::optional<QString> project;  // the record's project; none for company-wide kinds
};

namespace Alerts {
// The kinds the rules read (a change order's total reads its lines); a write to any of them may
// change the alerts. The records whose labels the texts show are named one by one (`labelled`).
inline constexpr std::array kinds{QLatin1String("compliance"), QLatin1String("rfi"),       QLatin1String("co"),
                                  QLatin1String("co_line"),    QLatin1String("equipment"), QLatin1String("submittal"),
                                  QLatin1String("bid_package")};
// Every alert of the current company, rule by rule, each rule in list order. `project`: one
// project's id, or none for all projects (certificates and equipment are company-wide and ignore
// it), at the instant `now` (the caller reads it from the kit's clock). `labelled`, when given,
// receives the ids of the records whose labels the texts show (a write to one of them changes the
// alerts).
QList<HubAlert> all(const std::optional<QString>& project, const DB& db, const QDateTime& now,
                    QSet<QString>* labelled = nullptr);
// The days the rules compare dates with at an instant: at two instants with the same days the
// same records give the same alerts.
QList<QDate> days(const QDateTime& now);
}  // namespace Alerts
