#pragma once
// Money is a signed 64-bit whole number of cents.
#include <QString>
#include <QtGlobal>

namespace Money {
enum class ParseError { invalid, tooLarge };

struct Parsed {
    bool ok = false;
    qint64 cents = 0;
    ParseError error = ParseError::invalid;
};

// "-$1,234.56": minus before the dollar sign, comma groups, two decimals.
QString fmt(qint64 cents, bool symbol = true);
// What an amount beyond the range reads ("Too large"), and so does any share worked out from one.
QString tooLarge();
// What the user typed in a money box, to cents or one of the two errors.
Parsed parseChecked(const QString& text);
// The user-facing words of the two errors.
QString message(ParseError e);

constexpr qint64 boxLimit = 100000000000LL;  // cents; amounts typed must stay below it
}

// What the user typed in a number box (a quantity, hours, days, a percentage), read as a money box
// reads an amount: blanks around it, an optional sign, "," only between groups of three digits, at
// most one "." and no exponent ("1,23" and "1e3" are no numbers); a "%" after it only in a
// percentage box.
namespace Typed {
struct Number {
    bool ok = false;
    bool blank = false;  // nothing but blanks was typed (ok, value 0)
    double value = 0;    // the nearest double to the typed digits
};
Number number(const QString& text, bool percent);
}

// Checked 64-bit arithmetic: saturates instead of overflowing.
namespace Cents {

// A sum of amounts that keeps what saturated arithmetic produced. A term at a bound of the 64-bit
// range stands for an amount beyond it, so it is not pulled back into the range by the ordinary
// terms added to it: while terms at one bound outnumber those at the other, the sum is that bound.
// Otherwise the sum is the exact total, held at the bounds. The order of the terms never matters,
// so a column total is the sum of the rows as they are shown.
class Sum {
public:
    Sum() = default;
    Sum& operator+=(qint64 v);
    Sum& operator-=(qint64 v);
    qint64 value() const;

private:
    __int128 exact_ = 0;
    qint64 bounds_ = 0;  // terms at the upper bound less terms at the lower one
};

qint64 add(qint64 a, qint64 b);
qint64 sub(qint64 a, qint64 b);
qint64 mul(qint64 a, qint64 b);
// Round half away from zero to a whole number; saturates outside the 64-bit range, 0 for NaN.
qint64 round(double v);
// (amount × percent) / 100, rounded half away from zero, in that order; beyond the range (a bound)
// for an amount beyond it and a percent other than 0.
qint64 pct(qint64 amount, double percent);
}
