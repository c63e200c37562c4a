#pragma once
// One record of any kind, its JSON form and the typed reads of its text fields.
#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <optional>

struct Rec {
    QString id;       // upper-case UUID text
    QString kind;     // "project", "est_line", ...
    QString company;  // id of the company ("company" records hold their own id)
    QString project;  // "" when none
    QString parent;   // "" when none
    double created = 0;  // seconds since 1970-01-01 UTC, with the fraction
    double updated = 0;
    QMap<QString, QString> f;  // field key -> text value

    // A fresh record: new id, created = updated = now (strictly increasing), no fields.
    static Rec make(const QString& kind);

    // Field text, "" when absent.
    QString s(const QString& key) const { return f.value(key); }
    // Integer read: a decimal integer, else a decimal number truncated toward zero, else 0.
    qint64 i(const QString& key) const;
    // Decimal read in the C locale's strtod syntax, no blanks; anything else (and non-finite) gives 0.
    double d(const QString& key) const;

    QJsonObject toJson() const;
    QByteArray toJsonText() const;
    // Strict: all eight members with their JSON types, field values strings; extras ignored.
    static std::optional<Rec> fromJson(const QJsonObject& o);
    static std::optional<Rec> fromJsonText(const QByteArray& text);

    bool operator==(const Rec& o) const = default;
};

size_t qHash(const Rec& r, size_t seed = 0);

namespace RecText {
// The number rules of Rec::i and Rec::d on a bare text.
qint64 toInt(const QString& text);
double toDouble(const QString& text);
// Strict C-locale decimal parse; nullopt when the text is not exactly a finite number.
std::optional<double> parseDecimal(const QString& text);
// A new upper-case UUID text (36 characters).
QString newId();
// The current instant in seconds since 1970, strictly greater than every earlier call in this run.
double now();
}

namespace DateFmt {
// "yyyy-MM-dd" of a local calendar day.
QString iso(const QDate& day);
// The day of a stored "yyyy-MM-dd" text; nullopt when it is not a date.
std::optional<QDate> parseIso(const QString& text);
// The local day of an instant (seconds since 1970).
QDate dayOf(double instant);
// Midnight at the start of a local day, in seconds since 1970.
double startOf(const QDate& day);
// Today, as the local calendar day.
QString today();
// The medium date of the user's locale ("MMM d, yyyy" in United States English).
QString nice(const QDate& day);
// Display form of a stored date: "" stays "", a text beginning with a date shows that date, else unchanged.
QString show(const QString& text);
}
