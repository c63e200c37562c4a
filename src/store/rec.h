#pragma once
// One record of any kind, its JSON form and the typed reads of its text fields.
#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QMap>
#include "recfields.h"
#include <QString>
#include <compare>
#include <optional>
#include <string_view>

// Where a record stands in a list: field "sort" read as an integer, then created.
struct ListOrder {
    qint64 sort = 0;
    double created = 0;
    auto operator<=>(const ListOrder&) const = default;
};

struct Rec {
    QString id;       // upper-case UUID text
    QString kind;     // "project", "est_line", ...
    QString company;  // id of the company ("company" records hold their own id)
    QString project;  // "" when none
    QString parent;   // "" when none
    double created = 0;  // seconds since 1970-01-01 UTC, with the fraction
    double updated = 0;
    RecFields f;  // field key -> text value, in key order
    // Field "sort" as i() reads it, made by the store for every record it holds when the record is
    // read or saved, so that ordering a list parses no field. A copy whose fields change keeps the
    // old number until it is saved. Not part of the record's value: records compare without it.
    struct SortNumber {
        qint64 value = 0;
        bool operator==(const SortNumber&) const { return true; }
    } sortNumber;

    // A fresh record: new id, created = updated = now (strictly increasing), no fields.
    static Rec make(const QString& kind);

    // Field text, "" when absent.
    QString s(const QString& key) const { return f.value(key); }
    // Integer read: a decimal integer, else a decimal number truncated toward zero, else 0.
    qint64 i(const QString& key) const;
    // Decimal read in the C locale's strtod syntax, no blanks; anything else (and non-finite) gives 0.
    double d(const QString& key) const;
    // The list order of a record the store holds (see sortNumber).
    ListOrder listOrder() const { return {sortNumber.value, created}; }

    QJsonObject toJson() const;
    // The stored JSON text (UTF-8); empty when the record cannot be encoded (an instant that is
    // not a finite number).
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
// The shortest decimal that reads back as |v| (finite): digits x 10^exponent, so a number typed as
// a decimal is that decimal again ("0.1": 1 x 10^-1, not the double's binary value). The digits
// (at most 17, no trailing zero) are 0 for 0.
struct Decimal {
    unsigned long long digits = 0;
    int exponent = 0;
};
Decimal shortestDecimal(double v);
// A new upper-case UUID text (36 characters).
QString newId();
// The current instant in seconds since 1970, strictly greater than every earlier call in this run
// (microsecond steps: records made in one loop never tie).
double now();

// The place of a member of the JSON form: 0 "id", 1 "kind", 2 "company", 3 "project", 4 "parent",
// 5 "created", 6 "updated", 7 "f"; -1 for any other name.
int memberSlot(std::string_view name);

// The text of valid UTF-8 (ascii when every byte is below 0x80), every character kept: a leading
// U+FEFF is part of the text, not a byte-order mark.
QString textOf(std::string_view utf8, bool ascii);

// Shares one text among equal texts read in one batch (kinds, ids of companies, projects and
// parents), so a loaded book keeps one copy of each.
class Interner {
public:
    Interner();
    ~Interner();
    Interner(const Interner&) = delete;
    Interner& operator=(const Interner&) = delete;
    // The shared text of utf8 (valid UTF-8; ascii when every byte is below 0x80).
    QString get(std::string_view utf8, bool ascii);

private:
    struct Impl;
    Impl* d;
};

// Strict decode of one record's JSON text (UTF-8), the same rules as Rec::fromJsonText;
// pool may be null.
std::optional<Rec> decode(const char* data, size_t size, Interner* pool);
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
// The medium date pattern of the user's locale ("MMM d, yyyy" in United States English).
const QString& mediumPattern();
// The medium date of the user's locale, in mediumPattern().
QString nice(const QDate& day);
// Display form of a stored date: "" stays "", a text beginning with a date shows that date, else unchanged.
QString show(const QString& text);
}
