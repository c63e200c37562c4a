#pragma once
// Amounts beyond what the books can hold. Saturated arithmetic (Cents) keeps such an amount at a
// bound of the 64-bit range, where it stands for "more than can be held", never for the bound's
// own digits. A priced line is held to a round limit well inside that range, so the sums of a
// document's lines stay real amounts.
#include <QString>
#include <QtGlobal>
#include <limits>

namespace Cents {
// Whether an amount is a saturated one: it stands for an amount beyond the range.
constexpr bool beyond(qint64 cents)
{
    return cents == std::numeric_limits<qint64>::max() || cents == std::numeric_limits<qint64>::min();
}
}

namespace Calc {
// A line's amount (quantity x price) stays below this many cents in magnitude:
// $9,999,999,999,999,999.99 at most.
constexpr qint64 lineLimit = 1000000000000000000LL;
// Whether the amount of a line of this quantity and price is one a line can hold.
bool lineHeld(double qty, qint64 unit);
// The first part of the message refusing an entry that would make a line's amount too large.
QString lineTooLarge();
}
