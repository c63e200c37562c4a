#pragma once
// What the record list screen derives from the store, the navigation state and its search text,
// and the creation of a new record: plain functions, tested without widgets.
#include "store/modules.h"
#include "store/rec.h"
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class Nav;

namespace RecordList {
// The project that narrows the list: the filter for a per-project module, else none.
std::optional<QString> scope(const ModuleDef& m, const QString& projectFilter);
// The records shown: the module's kind in the scope, in list order, kept when some field value
// contains the lower-cased search (not trimmed).
QList<const Rec*> rows(const ModuleDef& m, const std::optional<QString>& scope, const QString& search);
// Whether a record is one of rows(m, scope, search) (lowerQuery is the search lower-cased).
bool shows(const ModuleDef& m, const std::optional<QString>& scope, const QString& lowerQuery, const Rec& r);
// Whether one record matches the lower-cased query.
bool matches(const Rec& r, const QString& lowerQuery);

// rows(), remembered between keystrokes of one search: a query that holds an earlier one (typing
// on) is looked for among that one's rows only, and a query seen before (backspacing) is answered
// again, so a keystroke rarely reads every field of every record. Typing on also starts each row
// where the shorter query first matched it: a longer query cannot match before. Its answers point
// into the store: forget() whenever the store changes; a new module, scope or company starts afresh.
class Search {
public:
    QList<const Rec*> rows(const ModuleDef& m, const std::optional<QString>& scope, const QString& search);
    void forget();

private:
    // Where a query first matched one record: its field (in key order) and the place in that
    // field's text no match starts before.
    struct Where {
        qint32 field = 0;
        qsizetype at = 0;
    };
    struct Answer {
        QList<const Rec*> rows;
        QList<Where> where;  // where[i] for rows[i]; empty: from the start of every record
    };
    QString kind_, company_;
    std::optional<QString> scope_;
    bool known_ = false;
    QHash<QString, Answer> answers_;  // by lower-cased query, "" for the whole list
};
// What the list shows in place of rows when it has none. With a search that matches none of the
// records in scope it says so, naming the search; with no record in scope at all it says "No …
// yet" and how to add the first (a per-project module of a company without projects asks for a
// project first).
struct EmptyText {
    QString title, text;
};
EmptyText emptyText(const ModuleDef& m, const QString& search, bool anyRecords, bool anyProject);
// The list columns: "number" as "#", field keys by their definitions, unknown keys dropped, and a
// leading "Project" column ("__project") for a per-project module without scope.
QList<FD> columns(const ModuleDef& m, const std::optional<QString>& scope);
// "change order", "assemblie", "rfi": the title lower-cased with one final "s" removed.
QString singularNoun(const ModuleDef& m);
// The fields of a new record (defaults, today's date, number, waiver and timecard details,
// project number, provisional name) for the chosen project.
QMap<QString, QString> newFields(const ModuleDef& m, const QString& project);
// Creates, stores and selects a new record of the module (Ctrl+N). For a per-project module
// without any project it opens the New Project sheet instead and gives none.
std::optional<QString> create(const ModuleDef& m, Nav& nav);
// Moves a record, with everything below it (lines, bids, photos), to another project in one write.
void moveToProject(const QString& id, const QString& project);
}
