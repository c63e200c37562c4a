#pragma once
// The catalogue of the 37 modules: every record kind, its fields and its list.
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

struct FT {
    enum Kind { choice, ref, refIn, text, longText, money, number, percent, date, time, boolean };
    Kind kind = text;
    QStringList options;  // choice
    QString refKind;      // ref, refIn
    bool operator==(const FT&) const = default;
};

struct FD {
    QString key;
    QString label;
    FT type;
    bool operator==(const FD&) const = default;
};

struct ModuleDef {
    QString id;
    QString title;
    QString symbol;
    QString group;
    QString kind;  // "" for a module that keeps no records of its own
    bool perProject = false;
    QList<FD> fields;
    QStringList columns;
    QString lineKind;  // "" when none
    QList<FD> lineFields;
    bool numbered = false;
    QString screen;  // "" when the generic record screen serves the module
    QString blurb;
    bool money = false;
    bool ownerOnly = false;
    bool subVisible = false;
    QMap<QString, QString> defaults;

    const FD* field(const QString& key) const;
};

namespace Modules {
const QList<ModuleDef>& all();
const ModuleDef* get(const QString& id);
const QStringList& groups();
const QStringList& projectTypes();
const QStringList& contactTypes();
}

namespace Roles {
const QStringList& all();
// Whether a role is offered a module: owner-only modules to "Owner" alone; "Field" the modules
// without money; "Subcontractor" those visible to subcontractors; every other role every module.
bool offered(const ModuleDef& m, const QString& role);
}

namespace Calc {
// The four lien-waiver kinds: code and label, in order.
const QList<QPair<QString, QString>>& waiverKinds();
}
