#include "money.h"

#include "amountbounds.h"

#include <QList>
#include <charconv>
#include <optional>
#include <string>
#include <cmath>
#include <limits>

namespace Money {

QString tooLarge() { return QStringLiteral("Too large"); }

QString fmt(qint64 cents, bool symbol) {
    // A saturated amount (Cents::beyond) stands for one beyond the range: the bound's digits would
    // read as a real amount, so every screen, printout and total says "Too large" instead.
    if (Cents::beyond(cents))
        return cents < 0 ? tooLarge() + QStringLiteral(" (negative)") : tooLarge();
    const bool negative = cents < 0;
    // The magnitude in unsigned arithmetic: defined for the most negative value too.
    const quint64 mag = negative ? quint64(0) - quint64(cents) : quint64(cents);
    const quint64 dollars = mag / 100;
    const unsigned rest = unsigned(mag % 100);

    char digits[24];
    int n = 0;
    quint64 v = dollars;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);

    QString out;
    out.reserve(n + n / 3 + 6);
    if (negative) out += u'-';
    if (symbol) out += u'$';
    for (int k = n - 1; k >= 0; --k) {
        out += QLatin1Char(digits[k]);
        if (k > 0 && k % 3 == 0) out += u',';
    }
    out += u'.';
    out += QLatin1Char(char('0' + rest / 10));
    out += QLatin1Char(char('0' + rest % 10));
    return out;
}

namespace {

bool blank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

QStringView trimBlanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

bool allDigits(QStringView s) {
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

Parsed failure(ParseError e) {
    Parsed p;
    p.ok = false;
    p.error = e;
    return p;
}

// The digits of a typed number, as every money and number box reads them.
struct Digits {
    QString whole;          // the integer digits, grouping commas dropped (may be empty)
    QStringView fraction;   // the digits after the point (may be empty)
};

// An integer part and an optional fraction after one ".", digits only; the integer part either
// ungrouped or grouped by "," with 1 to 3 digits in the first group and exactly 3 in every later
// one ("1,234,567"; not "1234,567", "12,34", ",123" or "1,,234"). Nothing else: no exponent, no
// blanks inside. None when the text is not of that form or holds no digit at all.
std::optional<Digits> readDigits(QStringView t) {
    const qsizetype dot = t.indexOf(u'.');
    const QStringView intPart = dot < 0 ? t : t.left(dot);
    Digits d;
    d.fraction = dot < 0 ? QStringView() : t.mid(dot + 1);
    if (d.fraction.contains(u'.') || !allDigits(d.fraction)) return std::nullopt;
    if (intPart.isEmpty() && d.fraction.isEmpty()) return std::nullopt;
    if (intPart.contains(u',')) {
        const auto groups = intPart.split(u',');
        for (qsizetype g = 0; g < groups.size(); ++g) {
            const qsizetype len = groups[g].size();
            if (g == 0 ? (len < 1 || len > 3) : len != 3) return std::nullopt;
            d.whole += groups[g];
        }
    } else {
        d.whole = intPart.toString();
    }
    if (!allDigits(d.whole)) return std::nullopt;
    return d;
}

}  // namespace

Parsed parseChecked(const QString& text) {
    QStringView t = trimBlanks(text);
    if (t.isEmpty()) return Parsed{true, 0, ParseError::invalid};

    bool negative = false;
    if (t.size() >= 2 && t.front() == u'(' && t.back() == u')') {
        t = trimBlanks(t.mid(1, t.size() - 2));
        if (t.startsWith(u'-')) return failure(ParseError::invalid);
        negative = true;
    } else if (t.startsWith(u'-')) {
        t = t.mid(1);
        negative = true;
    }
    if (t.startsWith(u'$')) t = t.mid(1);
    if (t.startsWith(u'-')) {
        if (negative) return failure(ParseError::invalid);
        t = t.mid(1);
        negative = true;
    }
    if (t.isEmpty()) return failure(ParseError::invalid);

    const auto read = readDigits(t);
    if (!read) return failure(ParseError::invalid);
    const QString& plain = read->whole;
    const QStringView fracPart = read->fraction;

    qsizetype lead = 0;
    while (lead < plain.size() && plain[lead] == u'0') ++lead;
    const QStringView digits = QStringView(plain).mid(lead);
    if (digits.size() >= 10) return failure(ParseError::tooLarge);

    // Exact decimal: at most nine whole-dollar digits, then the fraction rounded half up at the
    // third digit (the value is not negative here).
    qint64 cents = 0;
    for (QChar c : digits) cents = cents * 10 + (c.unicode() - u'0');
    cents *= 100;
    if (fracPart.size() >= 1) cents += 10 * (fracPart[0].unicode() - u'0');
    if (fracPart.size() >= 2) cents += fracPart[1].unicode() - u'0';
    if (fracPart.size() >= 3 && fracPart[2] >= u'5') cents += 1;

    if (cents >= boxLimit) return failure(ParseError::tooLarge);
    return Parsed{true, negative ? -cents : cents, ParseError::invalid};
}

QString message(ParseError e) {
    switch (e) {
    case ParseError::tooLarge:
        return QStringLiteral("Too large. The most a money box takes is $999,999,999.99.");
    case ParseError::invalid:
    default:
        return QStringLiteral("Not a valid amount. Use a form like 1,234.56 or (5.00).");
    }
}

}  // namespace Money

namespace Typed {

Number number(const QString& text, bool percent) {
    using Money::readDigits;
    using Money::trimBlanks;
    QStringView t = trimBlanks(text);
    if (t.isEmpty()) return Number{true, true, 0};
    // A percentage box takes its sign after the number: "12%", "7.5 %".
    if (percent && t.endsWith(u'%')) t = trimBlanks(t.chopped(1));
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.front() == u'-';
        t = t.mid(1);
    }
    const auto d = readDigits(t);
    if (!d) return {};
    // Read exactly, as the C locale reads a point: the nearest double to the typed digits.
    std::string ascii = d->whole.isEmpty() ? std::string("0") : d->whole.toStdString();
    if (!d->fraction.isEmpty()) ascii += '.' + d->fraction.toString().toStdString();
    double v = 0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v, std::chars_format::fixed);
    // A number beyond the range of a double reads as no number; one too small to tell from 0 is 0.
    if (res.ptr != ascii.data() + ascii.size()) return {};
    if (res.ec == std::errc::result_out_of_range) {
        for (QChar c : d->whole)
            if (c != u'0') return {};
        v = 0;
    } else if (res.ec != std::errc() || !std::isfinite(v)) {
        return {};
    }
    return Number{true, false, negative ? -v : v};
}

}  // namespace Typed

namespace Cents {

namespace {
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
}

Sum& Sum::operator+=(qint64 v) {
    exact_ += v;
    if (v == kMax) ++bounds_;
    else if (v == kMin) --bounds_;
    return *this;
}

Sum& Sum::operator-=(qint64 v) {
    exact_ -= v;
    // Taking away an amount beyond one bound gives an amount beyond the other.
    if (v == kMax) --bounds_;
    else if (v == kMin) ++bounds_;
    return *this;
}

qint64 Sum::value() const {
    if (bounds_ > 0) return kMax;
    if (bounds_ < 0) return kMin;
    if (exact_ > kMax) return kMax;
    if (exact_ < kMin) return kMin;
    return qint64(exact_);
}

qint64 add(qint64 a, qint64 b) {
    qint64 r;
    if (a != kMax && a != kMin && b != kMax && b != kMin && !__builtin_add_overflow(a, b, &r)) return r;
    Sum s;
    s += a;
    s += b;
    return s.value();
}

qint64 sub(qint64 a, qint64 b) {
    qint64 r;
    if (a != kMax && a != kMin && b != kMax && b != kMin && !__builtin_sub_overflow(a, b, &r)) return r;
    Sum s;
    s += a;
    s -= b;
    return s.value();
}

qint64 mul(qint64 a, qint64 b) {
    qint64 r;
    if (__builtin_mul_overflow(a, b, &r)) return ((a < 0) != (b < 0)) ? kMin : kMax;
    return r;
}

qint64 round(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::round(v);  // halves away from zero
    if (r >= 9223372036854775808.0) return kMax;
    if (r < -9223372036854775808.0) return kMin;
    return qint64(r);
}

qint64 pct(qint64 amount, double percent) {
    // A share of an amount beyond the range is beyond it too, in the sign of the product: worked
    // out from the bound's digits it would read as a real amount (a markup of $13.8 quadrillion
    // on a subtotal that reads "Too large").
    if (Cents::beyond(amount) && percent != 0 && !std::isnan(percent))
        return (amount < 0) != (percent < 0) ? kMin : kMax;
    return round(double(amount) * percent / 100.0);
}

}  // namespace Cents
