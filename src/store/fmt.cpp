#include "store/fmt.h"
#include "store/db.h"
#include "store/money.h"
#include <QLocale>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

QString capitalizedIfLower(const QString& text) {
    if (text.isEmpty()) return text;
    // The first letter is found in a leading part: the boundary finder reads all it is given, and
    // a value may hold megabytes. Only a letter that runs to the end of the part is looked for in
    // the whole text.
    int end = -1;
    for (const qsizetype part : {qsizetype(64), text.size()}) {
        const QString head = text.left(part);
        QTextBoundaryFinder bf(QTextBoundaryFinder::Grapheme, head);
        end = int(bf.toNextBoundary());
        if (end < head.size() || head.size() == text.size()) break;
    }
    if (end <= 0) end = int(text.size());
    const QString first = text.left(end);
    const QList<uint> cps = first.toUcs4();
    bool lower = false;
    if (cps.size() == 1 && QChar::isLower(char32_t(cps[0]))) {
        lower = true;
    } else {
        // Cased and unchanged by lower-casing.
        const bool cased = first.toUpper() != first || first.toLower() != first;
        lower = cased && first.toLower() == first;
    }
    if (!lower) return text;
    return first.toUpper() + text.mid(end);
}

namespace {

// The shortest decimal digits that read back as |v| (finite), written out without an exponent:
// 1e300 gives "1" and three hundred zeros, not the binary value's own long tail of digits.
void plainDigits(double v, std::string& ip, std::string& fp) {
    const RecText::Decimal d = RecText::shortestDecimal(v);
    const std::string digits = std::to_string(d.digits);
    const int point = int(digits.size()) + d.exponent;  // digits before the decimal point
    if (point <= 0) {
        ip.assign(1, '0');  // not `= "0"`: GCC 12's optimiser warns of an overlap there, wrongly
        fp = std::string(size_t(-point), '0') + digits;
    } else if (size_t(point) >= digits.size()) {
        ip = digits + std::string(size_t(point) - digits.size(), '0');
        fp.clear();
    } else {
        ip = digits.substr(0, size_t(point));
        fp = digits.substr(size_t(point));
    }
    while (!fp.empty() && fp.back() == '0') fp.pop_back();
}

// Rounds the decimal digits of |v| (shortest round-trip form) to `places` fraction digits, halves
// to even; gives integer and fraction digit strings.
void roundDecimal(double v, int places, std::string& intPart, std::string& frac) {
    std::string ip, fp;
    plainDigits(v, ip, fp);
    if (int(fp.size()) > places) {
        const std::string keep = fp.substr(0, places);
        const std::string rest = fp.substr(places);
        bool up = false;
        if (rest[0] > '5') up = true;
        else if (rest[0] == '5') {
            const bool more = rest.find_first_not_of('0', 1) != std::string::npos;
            if (more) up = true;
            else {
                const char last = keep.empty() ? ip.back() : keep.back();
                up = (last - '0') % 2 == 1;
            }
        }
        std::string digits = ip + keep;
        if (up) {
            int i = int(digits.size()) - 1;
            while (i >= 0) {
                if (digits[i] == '9') {
                    digits[i] = '0';
                    --i;
                } else {
                    ++digits[i];
                    break;
                }
            }
            if (i < 0) digits.insert(digits.begin(), '1');
        }
        ip = digits.substr(0, digits.size() - keep.size());
        fp = digits.substr(digits.size() - keep.size());
    }
    while (!fp.empty() && fp.back() == '0') fp.pop_back();
    if (ip.empty()) ip.push_back('0');
    intPart = ip;
    frac = fp;
}

}  // namespace

namespace Fmt {

QString count(qint64 n, const QString& noun) {
    return QString::number(n) + QLatin1Char(' ') + noun + (n == 1 ? QString() : QStringLiteral("s"));
}

QString dotted(const QStringList& parts) {
    QStringList shown;
    for (const QString& part : parts)
        if (!part.isEmpty()) shown << part;
    return shown.join(QStringLiteral(" \u00B7 "));
}

QString listed(const QStringList& items) {
    if (items.size() < 2) return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + items.last();
}

QString waiverKindLabel(const QString& code, bool* known) {
    for (const auto& k : Calc::waiverKinds()) {
        if (k.first == code) {
            if (known) *known = true;
            return k.second;
        }
    }
    if (known) *known = false;
    return code;
}

QString value(const Rec& r, const FD& fd) {
    const QString v = r.f.value(fd.key);
    switch (fd.type.kind) {
    case FT::ref:
    case FT::refIn:
        return DB::shared().label(v);
    case FT::money:
        return v.isEmpty() ? QString() : Money::fmt(r.i(fd.key), true);
    case FT::number:
        return v.isEmpty() ? QString() : qty(r.d(fd.key));
    case FT::percent:
        return percent(v);
    case FT::date:
        return DateFmt::show(v);
    case FT::boolean:
        return v == QLatin1String("1") ? QStringLiteral("Yes") : QStringLiteral("No");
    case FT::choice:
        if (fd.key == QLatin1String("kind")) {
            bool known = false;
            const QString label = waiverKindLabel(v, &known);
            if (known) return label;
        }
        return capitalizedIfLower(v);
    case FT::text:
    case FT::longText:
    case FT::time:
        return v;
    }
    return v;
}

namespace {
// Integer and fraction digits in the user's decimal style: the group separator every three
// places, the decimal point, a minus sign unless every digit is zero.
QString grouped(const std::string& ip, const std::string& fp, bool negative) {
    const QLocale loc;
    QString group = loc.groupSeparator();
    QString point = loc.decimalPoint();
    if (loc.language() == QLocale::C) {
        group = QStringLiteral(",");
        point = QStringLiteral(".");
    }
    QString out;
    const int n = int(ip.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += group;
        out += QLatin1Char(ip[i]);
    }
    if (!fp.empty()) out += point + QString::fromStdString(fp);
    const bool zero = (ip + fp).find_first_not_of('0') == std::string::npos;
    if (negative && !zero) out.prepend(QLatin1Char('-'));
    return out;
}

}  // namespace

QString qty(double v) {
    if (!std::isfinite(v)) return num(v);
    std::string ip, fp;
    roundDecimal(v, 2, ip, fp);
    return grouped(ip, fp, v < 0);
}

QString storedNumber(const QString& stored) {
    const std::optional<double> v = RecText::parseDecimal(stored);
    if (!v) return stored;
    std::string ip, fp;
    plainDigits(*v, ip, fp);
    return grouped(ip, fp, *v < 0);
}

QString percent(const QString& stored) { return stored.isEmpty() ? QString() : storedNumber(stored) + QLatin1Char('%'); }

QString percentLabel(const QString& stored) { return stored.isEmpty() ? QStringLiteral("%") : percent(stored); }

QString wholePercent(qint64 v) {
    const unsigned long long magnitude = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    return grouped(std::to_string(magnitude), std::string(), v < 0) + QLatin1Char('%');
}

QString percent(double v, int decimals) {
    if (!std::isfinite(v)) return num(v) + QLatin1Char('%');
    std::string ip, fp;
    if (std::fabs(v) < 1e15) {
        // Within a double's exact digits: rounded as printf rounds.
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, decimals);
        const std::string s(buf, res.ptr);
        const auto dot = s.find('.');
        ip = s.substr(0, dot);
        if (dot != std::string::npos) fp = s.substr(dot + 1);
    } else {
        plainDigits(v, ip, fp);  // no fraction digits this large
        fp = std::string(size_t(std::max(decimals, 0)), '0');
    }
    return grouped(ip, fp, v < 0) + QLatin1Char('%');
}

QString num(double v) {
    if (std::isnan(v)) return QStringLiteral("nan");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    const double a = std::fabs(v);
    if (std::round(v) == v && a < 1e15) {
        const long long n = std::llround(v);
        return QString::number(n);  // -0.0 rounds to 0
    }
    char buf[64];
    std::to_chars_result res;
    if (a >= 1e-4 && a < 1e15) res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    else if (a < 1e-4) res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    else res = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

QString plainNumber(double v) {
    if (!std::isfinite(v)) return num(v);
    std::string ip, fp;
    plainDigits(v, ip, fp);
    const bool zero = (ip + fp).find_first_not_of('0') == std::string::npos;
    std::string out = v < 0 && !zero ? "-" + ip : ip;
    if (!fp.empty()) out += '.' + fp;
    return QString::fromStdString(out);
}

QString shortDollars(double a) {
    if (std::isnan(a)) return QStringLiteral("$nan");
    char buf[64];
    const double m = std::fabs(a);
    if (m >= 1e6) std::snprintf(buf, sizeof buf, "$%.1fM", a / 1e6);
    else if (m >= 1e3) std::snprintf(buf, sizeof buf, "$%.0fK", a / 1e3);
    else std::snprintf(buf, sizeof buf, "$%.0f", a);
    // The C library may follow the user's numeric locale: the point is always ".".
    return QString::fromLatin1(buf).replace(QLatin1Char(','), QLatin1Char('.'));
}

}  // namespace Fmt
