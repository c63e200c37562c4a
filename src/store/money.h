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
// What the user typed in a money box, to cents or one of the two errors.
Parsed parseChecked(const QString& text);
// The user-facing words of the two errors.
QString message(ParseError e);

constexpr qint64 boxLimit = 100000000000LL;  // cents; amounts typed must stay below it
}

// Checked 64-bit arithmetic: saturates instead of overflowing.
namespace Cents {
qint64 add(qint64 a, qint64 b);
qint64 sub(qint64 a, qint64 b);
qint64 mul(qint64 a, qint64 b);
// Round half away from zero to a whole number; saturates outside the 64-bit range, 0 for NaN.
qint64 round(double v);
// (amount × percent) / 100, rounded half away from zero, in that order.
qint64 pct(qint64 amount, double percent);
}
