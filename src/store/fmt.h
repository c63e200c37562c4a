#pragma once
// Display formatting of stored field texts and of computed numbers.
#include "store/modules.h"
#include "store/rec.h"
#include <QString>

// The text with its first character upper-cased when that character is lower case (full case
// mapping: a leading sharp s gives "SS"); anything else unchanged. How choice values show.
QString capitalizedIfLower(const QString& text);

namespace Fmt {
// The display text of one field of one record, by the field's type.
QString value(const Rec& r, const FD& fd);
// A quantity in the user's decimal style: at most two fraction digits, no trailing zeros,
// halves to even ("1,234.5", "3", "2.12").
QString qty(double v);
// A stored number as shown in full ("1234.125" gives "1,234.125", "1e+300" gives "1,000,…,000"):
// every digit it holds, in the user's decimal style, never in exponent form; a text that is no
// number is shown as stored.
QString storedNumber(const QString& stored);
// A stored percentage as shown: storedNumber and "%"; the empty text stays empty.
QString percent(const QString& stored);
// The same in a label ("Tax 7.25%"), where an empty text still shows its "%".
QString percentLabel(const QString& stored);
// A whole percentage, every digit in the same style ("9,223,372,036,854,775,807%").
QString wholePercent(qint64 v);
// A computed percentage with that many fraction digits, in the same style ("45.0%", "1,250.5%").
QString percent(double v, int decimals);
// The stored text of a number: integer digits for whole values below 10^15, else the shortest
// round-trip decimal (exponent form below 0.0001: "1e-05"); "nan", "inf", "-inf".
QString num(double v);
// The same number written out in full, as a box shows it to be typed again: the shortest decimal
// digits that read back as `v`, never in exponent form, "." for the point and no grouping ("1e+23"
// gives "100000000000000000000000", "1e-05" gives "0.00001"); "nan", "inf", "-inf" as num().
QString plainNumber(double v);
// A compact dollar text: "$1.2M", "$45K", "$999" (halves to even, "." always).
QString shortDollars(double dollars);
// A count with its noun, given in the singular: "1 current sheet", "0 tasks", "3 tasks" (the
// noun takes an "s" for every count but 1).
QString count(qint64 n, const QString& noun);
// The parts that are not empty, joined with " · " (type and address, "Commercial" alone when
// there is no address).
QString dotted(const QStringList& parts);
// Items as a list in a sentence: "A", "A and B", "A, B and C".
QString listed(const QStringList& items);
// The label of a lien-waiver kind code; the code itself when it is none.
QString waiverKindLabel(const QString& code, bool* known = nullptr);
}
