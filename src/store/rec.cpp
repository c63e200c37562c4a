/*
 * Parses and formats the numbers, JSON text and dates of records. Field numbers are read strictly
 * in the C locale from ASCII text, with overflow rejected and underflow read as zero. toJsonText
 * writes the eight members in a fixed order with shortest round-trip numbers. decode runs Reader
 * over the whole text, which must be one JSON object holding each of the eight members with its
 * type, and may share repeated texts through an Interner. putUtf8 turns lone surrogates into
 * U+FFFD, as Reader's escape decoding does, so written text is valid UTF-8 that Reader's byte
 * check accepts. Dates go through local calendar days and a locale pattern built once.
 */
#include "rec.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QLocale>
#include <QUuid>

#include <charconv>
#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Number reads

namespace {

// Copies an all-ASCII text into buf; false when the text holds anything else or is too long.
bool asciiCopy(const QString& text, std::string& buf) {
    // Cleared first, so a thread's reused buffer holds only this text.
    buf.clear();
    buf.reserve(size_t(text.size()));
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // A NUL fails the copy as well as any code unit from 0x80 up, so a text with an Arabic
        // decimal separator is no number.
        if (u == 0 || u >= 0x80) return false;
        buf.push_back(char(u));
    }
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "[+-]?digits+"
bool integerSyntax(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // Empty text or a lone sign fails here: "" and "-" give false.
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (!isDigit(s[i])) return false;
    return true;
}

// "[+-]? (digits [. digits?] | . digits) ([eE][+-]?digits)?"
bool decimalSyntax(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // digits counts both sides of the point, so "5." and ".5" pass while "." and "+" fail.
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) { ++i; ++digits; }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) { ++i; ++digits; }
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t ed = 0;
        while (i < s.size() && isDigit(s[i])) { ++i; ++ed; }
        // "1e" and "1e+" fail, because the exponent needs at least one digit.
        if (ed == 0) return false;
    }
    // Any trailing byte fails, such as the blank in "1 ".
    return i == s.size();
}

// The power of ten of the first significant digit of a text of decimalSyntax ("120" 2, "0.05" -2,
// "3e-7" -7), the exponent saturated far beyond any double; 0 when every digit is zero.
long long decimalOrder(std::string_view s) {
    // s is never empty here: callers pass only text that passed decimalSyntax, which needs a
    // digit.
    size_t i = (s.front() == '+' || s.front() == '-') ? 1 : 0;
    long long order = 0;
    bool found = false;
    long long whole = 0;  // integer digits from the first significant one
    while (i < s.size() && isDigit(s[i])) {
        // Leading zeros of the integer part are not counted: "007.5" gives whole 1 and order 0.
        if (found || s[i] != '0') found = true;
        if (found) ++whole;
        ++i;
    }
    if (found) {
        order = whole - 1;
    } else if (i < s.size() && s[i] == '.') {
        long long zeros = 0;
        for (++i; i < s.size() && s[i] == '0'; ++i) ++zeros;
        // "0.000" and "00." hold no significant digit, so the order is 0.
        if (i == s.size() || !isDigit(s[i])) return 0;
        order = -(zeros + 1);
    } else {
        return 0;
    }
    while (i < s.size() && s[i] != 'e' && s[i] != 'E') ++i;
    if (i == s.size()) return order;
    ++i;
    const bool negative = s[i] == '-';
    if (s[i] == '+' || s[i] == '-') ++i;
    long long exponent = 0;
    // Capping at 10^12 keeps exponent * 10 + 9 inside long long however many digits follow, while
    // staying far past any double's range: "1e99999999999999999999" gives order 10^12.
    for (; i < s.size(); ++i) exponent = std::min(exponent * 10 + (s[i] - '0'), 1000000000000LL);
    return order + (negative ? -exponent : exponent);
}

std::optional<double> parseDecimalAscii(std::string_view s) {
    if (!decimalSyntax(s)) return std::nullopt;
    if (s.front() == '+') s.remove_prefix(1);  // from_chars takes no plus sign
    double v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // Checked before the error code, so a text from_chars reads only in part is refused whatever
    // ec says.
    if (ptr != s.data() + s.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Overflow is not a finite number; underflow reads as zero, as strtod gives. Which of the
        // two it is follows from the value, not the exponent's sign: "1" and 500 zeros "e-100" is
        // far too large, "0." and 400 zeros "1" far too small.
        if (decimalOrder(s) > 0) return std::nullopt;
        // The sign is kept: "-1e-400" reads as -0.0.
        return (s.front() == '-') ? -0.0 : 0.0;
    }
    // Any other error, or a value that is not finite, gives no number.
    if (ec != std::errc() || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace

namespace RecText {

std::optional<double> parseDecimal(const QString& text) {
    // One buffer per thread keeps its capacity between calls, and reads on different threads each
    // use their own.
    thread_local std::string buf;
    if (text.isEmpty() || !asciiCopy(text, buf)) return std::nullopt;
    return parseDecimalAscii(buf);
}

// "abc", "" and "1e400" all give 0.0; "-1e-400" gives -0.0.
double toDouble(const QString& text) { return parseDecimal(text).value_or(0.0); }

Decimal shortestDecimal(double v) {
    // The shortest round-trip form in exponent notation, "d.ddde+XX", read back as whole numbers.
    char buf[64];
    // fabs keeps the sign out of the digits; scientific format without a precision gives the
    // shortest form that reads back to the same double.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    Decimal d;
    int fractionDigits = 0;
    const char* p = buf;
    // Trace: 123.45 prints "1.2345e+02", giving digits 12345 with four fraction digits, so
    // exponent 2 - 4 = -2; 0.1 prints "1e-01", giving digits 1 and exponent -1; 0 prints "0e+00",
    // giving 0 and 0.
    for (bool point = false; p < res.ptr && *p != 'e'; ++p) {
        if (*p == '.') {
            point = true;
            continue;
        }
        d.digits = d.digits * 10 + static_cast<unsigned>(*p - '0');
        if (point) ++fractionDigits;
    }
    int exponent = 0;
    // A '+' is skipped because from_chars for int takes none; a '-' is read as part of the
    // exponent.
    if (p < res.ptr) std::from_chars(p[1] == '+' ? p + 2 : p + 1, res.ptr, exponent);
    d.exponent = exponent - fractionDigits;
    return d;
}

qint64 toInt(const QString& text) {
    thread_local std::string buf;
    if (text.isEmpty() || !asciiCopy(text, buf)) return 0;
    std::string_view s(buf);
    // Plain integer text is read exactly as qint64, with no rounding through double.
    if (integerSyntax(s)) {
        std::string_view t = s.front() == '+' ? s.substr(1) : s;
        qint64 v = 0;
        auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        // An integer too large for qint64, such as "99999999999999999999", fails here and goes on
        // to the decimal path.
        if (ec == std::errc() && ptr == t.data() + t.size()) return v;
    }
    // "12.9" gives 12, "-7.9" gives -7 and "1e3" gives 1000; a text that is no number gives 0.
    const auto d = parseDecimalAscii(s);
    if (!d) return 0;
    const double t = std::trunc(*d);
    // The range of qint64 is [-2^63, 2^63); both bounds are exact doubles.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return 0;
    return qint64(t);
}

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

double now() {
    // Shared by every call in the process; it holds the last value returned.
    static double last = 0;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    double t = double(us) / 1e6;
    // A clock that stands still or steps back still yields a later value, one microsecond past the
    // last.
    if (t <= last) t = last + 1e-6;
    // If last is so large that adding 1e-6 rounds back to it, the next representable double is
    // taken, so the order stays strict.
    if (t <= last) t = std::nextafter(last, INFINITY);
    last = t;
    return t;
}

}  // namespace RecText

// ---------------------------------------------------------------------------------------------
// Rec

Rec Rec::make(const QString& kind) {
    Rec r;
    r.id = RecText::newId();
    r.kind = kind;
    // One now() call sets both, so a new record's created equals its updated.
    r.created = r.updated = RecText::now();
    return r;
}

qint64 Rec::i(const QString& key) const {
    const auto it = f.constFind(key);
    // An absent key gives 0 without parsing; a present text follows toInt's rules.
    return it == f.constEnd() ? 0 : RecText::toInt(*it);
}

double Rec::d(const QString& key) const {
    const auto it = f.constFind(key);
    return it == f.constEnd() ? 0.0 : RecText::toDouble(*it);
}

size_t qHash(const Rec& r, size_t seed) {
    // Every member that operator== compares is mixed in except sortNumber, whose == always holds,
    // so equal records hash equal; fields are mixed in f's iteration order.
    QtPrivate::QHashCombine hash;
    seed = hash(seed, r.id);
    seed = hash(seed, r.kind);
    seed = hash(seed, r.company);
    seed = hash(seed, r.project);
    seed = hash(seed, r.parent);
    seed = hash(seed, r.created);
    seed = hash(seed, r.updated);
    for (auto it = r.f.constBegin(); it != r.f.constEnd(); ++it) {
        seed = hash(seed, it.key());
        seed = hash(seed, it.value());
    }
    return seed;
}

QJsonObject Rec::toJson() const {
    QJsonObject fo;
    // Field values become JSON strings.
    for (auto it = f.constBegin(); it != f.constEnd(); ++it) fo.insert(it.key(), it.value());
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("kind"), kind);
    o.insert(QStringLiteral("company"), company);
    o.insert(QStringLiteral("project"), project);
    o.insert(QStringLiteral("parent"), parent);
    o.insert(QStringLiteral("created"), created);
    o.insert(QStringLiteral("updated"), updated);
    o.insert(QStringLiteral("f"), fo);
    return o;
}

std::optional<Rec> Rec::fromJson(const QJsonObject& o) {
    // A missing member and a non-string member both fail: "project": null is refused where ""
    // passes.
    auto text = [&](const char* key, QString& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString()) return false;
        out = v.toString();
        return true;
    };
    auto number = [&](const char* key, double& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isDouble()) return false;
        out = v.toDouble();
        // NaN or an infinity in created or updated rejects the record.
        return std::isfinite(out);
    };
    Rec r;
    // Checking stops at the first member that fails.
    if (!text("id", r.id) || !text("kind", r.kind) || !text("company", r.company) ||
        !text("project", r.project) || !text("parent", r.parent) || !number("created", r.created) ||
        !number("updated", r.updated))
        return std::nullopt;
    const QJsonValue fv = o.value(QLatin1String("f"));
    if (!fv.isObject()) return std::nullopt;
    const QJsonObject fo = fv.toObject();
    for (auto it = fo.constBegin(); it != fo.constEnd(); ++it) {
        // One non-string field value rejects the whole record, not just that field.
        if (!it.value().isString()) return std::nullopt;
        r.f.insert(it.key(), it.value().toString());
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// JSON text: a writer and a strict reader for the eight-member shape, used on every save and
// at every load. The reader accepts exactly the JSON grammar (RFC 8259) and rejects what the
// record decoding rejects; members other than the eight are checked and skipped.

namespace {

void putUtf8(QByteArray& out, const QString& s) {
    // QChar is one UTF-16 code unit, so the text is walked as char16_t.
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const char16_t* e = p + s.size();
    for (; p < e; ++p) {
        char32_t c = *p;
        if (c < 0x80) {
            switch (c) {
            case '"': out.append("\\\"", 2); break;
            case '\\': out.append("\\\\", 2); break;
            case '\n': out.append("\\n", 2); break;
            case '\r': out.append("\\r", 2); break;
            case '\t': out.append("\\t", 2); break;
            case '\b': out.append("\\b", 2); break;
            case '\f': out.append("\\f", 2); break;
            default:
                if (c < 0x20) {
                    static const char hex[] = "0123456789abcdef";
                    const char esc[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                    out.append(esc, 6);
                } else {
                    out.append(char(c));
                }
            }
            continue;
        }
        // A valid pair joins into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600, written in four bytes.
        if (c >= 0xD800 && c <= 0xDBFF && p + 1 < e && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        char b[4];
        int n;
        // c is at least 0x80 here, so the shortest form takes two bytes.
        if (c < 0x800) {
            b[0] = char(0xC0 | (c >> 6)); b[1] = char(0x80 | (c & 0x3F)); n = 2;
        } else if (c < 0x10000) {
            b[0] = char(0xE0 | (c >> 12)); b[1] = char(0x80 | ((c >> 6) & 0x3F));
            b[2] = char(0x80 | (c & 0x3F)); n = 3;
        } else {
            b[0] = char(0xF0 | (c >> 18)); b[1] = char(0x80 | ((c >> 12) & 0x3F));
            b[2] = char(0x80 | ((c >> 6) & 0x3F)); b[3] = char(0x80 | (c & 0x3F)); n = 4;
        }
        out.append(b, n);
    }
}

void putString(QByteArray& out, const QString& s) {
    out.append('"');
    putUtf8(out, s);
    out.append('"');
}

// Without a format, to_chars writes the shortest text that reads back to the same double, so
// numberValue restores v exactly: 0.1 is written as "0.1".
bool putNumber(QByteArray& out, double v) {
    if (!std::isfinite(v)) return false;
    char buf[64];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return false;
    out.append(buf, int(ptr - buf));
    return true;
}

// Walks one JSON text byte by byte with p_ over [data, data + size), failing at the first error;
// the string buffers are reused from member to member to keep their capacity.
class Reader {
public:
    Reader(const char* data, size_t size, RecText::Interner* pool)
        : p_(data), end_(data + size), pool_(pool) {}

    std::optional<Rec> record() {
        Rec r;
        // A repeated member is accepted and its later value replaces the earlier one.
        bool has[8] = {};
        ws();
        if (!eat('{')) return std::nullopt;
        ws();
        if (eat('}')) return std::nullopt;  // no members at all
        for (;;) {
            ws();
            if (!string(key_)) return std::nullopt;
            ws();
            if (!eat(':')) return std::nullopt;
            ws();
            const int slot = RecText::memberSlot(key_);
            bool ok = true;
            switch (slot) {
            // The id stays as UTF-8 bytes in id_ and is handed to fields_.build at the end;
            // nothing else in record sets r.id.
            case 0: ok = string(id_); break;
            case 1: ok = textValue(r.kind); break;
            case 2: ok = textValue(r.company); break;
            case 3: ok = textValue(r.project); break;
            case 4: ok = textValue(r.parent); break;
            case 5: ok = numberValue(r.created); break;
            case 6: ok = numberValue(r.updated); break;
            case 7: ok = fieldsValue(); break;
            // Unknown members are still checked against the grammar, so a malformed one rejects
            // the record.
            default: ok = skipValue(0); break;
            }
            if (!ok) return std::nullopt;
            if (slot >= 0) has[slot] = true;
            ws();
            if (eat(',')) continue;
            if (eat('}')) break;
            // Anything other than ',' or '}' after a value fails, such as a missing comma.
            return std::nullopt;
        }
        ws();
        // Only whitespace may follow the closing brace: "{...}x" fails.
        if (p_ != end_) return std::nullopt;
        for (bool h : has)
            if (!h) return std::nullopt;
        // Reached only after every member is present and the text is fully read.
        fields_.build(id_, r.id, r.f);
        return r;
    }

private:
    const char* p_;
    const char* end_;
    RecText::Interner* pool_;
    std::string key_;
    std::string val_;
    std::string id_;
    RecFields::Builder fields_;

    // Only the four JSON whitespace bytes; other blanks fail.
    void ws() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }
    bool eat(char c) {
        if (p_ < end_ && *p_ == c) { ++p_; return true; }
        return false;
    }
    bool peek(char c) const { return p_ < end_ && *p_ == c; }

    static int hexVal(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    bool hex4(unsigned& out) {
        // Exactly four hex digits are needed; p_ moves only when all four are valid.
        if (end_ - p_ < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hexVal(p_[i]);
            if (h < 0) return false;
            out = (out << 4) | unsigned(h);
        }
        p_ += 4;
        return true;
    }
    static void appendUtf8(std::string& s, char32_t c) {
        if (c < 0x80) {
            s.push_back(char(c));
        } else if (c < 0x800) {
            s.push_back(char(0xC0 | (c >> 6)));
            s.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            s.push_back(char(0xE0 | (c >> 12)));
            s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            s.push_back(char(0x80 | (c & 0x3F)));
        } else {
            s.push_back(char(0xF0 | (c >> 18)));
            s.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            s.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            s.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    // One valid UTF-8 sequence starting at p_ (first byte >= 0x80), copied to out.
    bool utf8Seq(std::string& out) {
        const auto b0 = static_cast<unsigned char>(*p_);
        int n;
        char32_t c, min;
        // Lead bytes 0xC0 and 0xC1 are left out since they start only overlong forms; leads above
        // 0xF4 would go past U+10FFFF.
        if (b0 >= 0xC2 && b0 <= 0xDF) { n = 1; c = b0 & 0x1F; min = 0x80; }
        else if (b0 >= 0xE0 && b0 <= 0xEF) { n = 2; c = b0 & 0x0F; min = 0x800; }
        else if (b0 >= 0xF0 && b0 <= 0xF4) { n = 3; c = b0 & 0x07; min = 0x10000; }
        else return false;
        // The lead must be followed by n continuation bytes, n + 1 bytes in all.
        if (end_ - p_ <= n) return false;
        for (int i = 1; i <= n; ++i) {
            const auto b = static_cast<unsigned char>(p_[i]);
            if ((b & 0xC0) != 0x80) return false;
            c = (c << 6) | (b & 0x3F);
        }
        // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), code points past U+10FFFF
        // and encoded surrogates; C3 A9 decodes to 0xE9 and its bytes are copied unchanged.
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        out.append(p_, size_t(n + 1));
        p_ += n + 1;
        return true;
    }
    // A JSON string into out as UTF-8; ascii tells whether every byte is below 0x80.
    bool string(std::string& out, bool* ascii = nullptr) {
        out.clear();
        bool onlyAscii = true;
        if (!eat('"')) return false;
        for (;;) {
            // Runs of plain ASCII are copied with one append each.
            const char* run = p_;
            while (p_ < end_) {
                const auto c = static_cast<unsigned char>(*p_);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++p_;
            }
            out.append(run, size_t(p_ - run));
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                if (ascii) *ascii = onlyAscii;
                return true;
            }
            // JSON requires control bytes to be escaped, so a literal newline inside a string
            // fails.
            if (c < 0x20) return false;
            if (c >= 0x80) {
                onlyAscii = false;
                if (!utf8Seq(out)) return false;
                continue;
            }
            // escape
            ++p_;
            if (p_ == end_) return false;
            const char e = *p_++;
            switch (e) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                unsigned u;
                if (!hex4(u)) return false;
                char32_t cp = u;
                if (u >= 0xD800 && u <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
                    const char* save = p_;
                    p_ += 2;
                    unsigned lo;
                    if (hex4(lo) && lo >= 0xDC00 && lo <= 0xDFFF)
                        cp = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                    else
                        p_ = save;
                }
                if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // lone surrogate
                if (cp >= 0x80) onlyAscii = false;
                appendUtf8(out, cp);
                break;
            }
            // Any other escape letter, such as \x or \', fails.
            default: return false;
            }
        }
    }

    bool textValue(QString& out) {
        bool ascii = true;
        if (!string(val_, &ascii)) return false;
        // An empty string becomes a null QString and never goes to the pool.
        if (val_.empty())
            out = QString();
        else
            out = pool_ ? pool_->get(val_, ascii) : RecText::textOf(val_, ascii);
        return true;
    }

    // Follows JSON's number grammar: no leading '+' or '.', and a leading 0 takes no further
    // integer digits, so for "01" only "0" is taken and the caller then fails on "1".
    bool numberSpan(const char*& start) {
        start = p_;
        if (peek('-')) ++p_;
        if (peek('0')) {
            ++p_;
        } else {
            if (!(p_ < end_ && *p_ >= '1' && *p_ <= '9')) return false;
            while (p_ < end_ && isDigit(*p_)) ++p_;
        }
        if (peek('.')) {
            ++p_;
            // "1." and "1.e5" fail, because a digit must follow the point.
            if (!(p_ < end_ && isDigit(*p_))) return false;
            while (p_ < end_ && isDigit(*p_)) ++p_;
        }
        if (peek('e') || peek('E')) {
            ++p_;
            if (peek('+') || peek('-')) ++p_;
            if (!(p_ < end_ && isDigit(*p_))) return false;
            while (p_ < end_ && isDigit(*p_)) ++p_;
        }
        return true;
    }

    bool numberValue(double& out) {
        const char* start;
        if (!numberSpan(start)) return false;
        // Unlike parseDecimal, both overflow and underflow are refused here: "1e400" and "1e-400"
        // give result_out_of_range and fail.
        auto [ptr, ec] = std::from_chars(start, p_, out, std::chars_format::general);
        return ec == std::errc() && ptr == p_ && std::isfinite(out);
    }

    bool fieldsValue() {
        // Cleared first, so a repeated "f" member keeps only the pairs of its last object.
        fields_.clear();
        if (!eat('{')) return false;
        ws();
        // An empty "f" object is allowed.
        if (eat('}')) return true;
        for (;;) {
            ws();
            if (!string(key_)) return false;
            ws();
            if (!eat(':')) return false;
            ws();
            // Field values must be strings; a number or null fails the record.
            if (!string(val_)) return false;
            // The key goes through RecFields::keyOf; the value is handed over as UTF-8 bytes.
            fields_.add(RecFields::keyOf(key_), val_);
            ws();
            if (eat(',')) continue;
            return eat('}');
        }
    }

    bool skipValue(int depth) {
        // The depth limit bounds the recursion: nesting inside a skipped member fails once a value
        // sits 257 levels down.
        if (depth > 256 || p_ == end_) return false;
        switch (*p_) {
        // The string is decoded into val_ only to be checked; its content is dropped.
        case '"': return string(val_);
        case '{': {
            ++p_;
            ws();
            if (eat('}')) return true;
            for (;;) {
                ws();
                if (!string(val_)) return false;
                ws();
                if (!eat(':')) return false;
                ws();
                if (!skipValue(depth + 1)) return false;
                ws();
                if (eat(',')) continue;
                return eat('}');
            }
        }
        case '[': {
            ++p_;
            ws();
            if (eat(']')) return true;
            for (;;) {
                ws();
                if (!skipValue(depth + 1)) return false;
                ws();
                if (eat(',')) continue;
                return eat(']');
            }
        }
        case 't': return word("true");
        case 'f': return word("false");
        case 'n': return word("null");
        // Any other byte goes to numberSpan, which fails unless it is '-' or a digit.
        default: {
            const char* start;
            return numberSpan(start);
        }
        }
    }
    bool word(const char* w) {
        const size_t n = std::strlen(w);
        // The literal must match exactly: "tru" or "nul" fail, and a letter after "true" fails in
        // the caller.
        if (size_t(end_ - p_) < n || std::memcmp(p_, w, n) != 0) return false;
        p_ += n;
        return true;
    }
};

}  // namespace

namespace RecText {

int memberSlot(std::string_view k) {
    // Switching on length first compares each name with at most four literals; names are
    // case-sensitive, so "Id" gives -1.
    switch (k.size()) {
    case 1: return k[0] == 'f' ? 7 : -1;
    case 2: return k == "id" ? 0 : -1;
    case 4: return k == "kind" ? 1 : -1;
    case 6: return k == "parent" ? 4 : -1;
    case 7:
        if (k == "company") return 2;
        if (k == "project") return 3;
        if (k == "created") return 5;
        if (k == "updated") return 6;
        return -1;
    default: return -1;
    }
}

QString textOf(std::string_view utf8, bool ascii) {
    // Below 0x80 Latin-1 and UTF-8 agree, so fromLatin1 gives the same text without UTF-8
    // decoding.
    if (ascii) return QString::fromLatin1(utf8.data(), qsizetype(utf8.size()));
    // Qt's UTF-8 reader drops a byte-order mark at the start; here it is a character of the text.
    static constexpr std::string_view bom = "\xEF\xBB\xBF";
    qsizetype marks = 0;
    while (utf8.substr(size_t(marks) * 3, 3) == bom) ++marks;
    if (marks == 0) return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    const std::string_view rest = utf8.substr(size_t(marks) * 3);
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(rest.data(), qsizetype(rest.size()));
}

// Open addressing over one byte arena: no allocation per text, one probe in the common case.
struct Interner::Impl {
    // offset and length locate the text's bytes in bytes, so a lookup compares raw bytes without
    // building a QString; text is the shared copy handed out.
    struct Slot {
        quint64 hash = 0;
        quint32 offset = 0;
        quint32 length = 0;
        QString text;
        bool used = false;
    };
    // The size starts at 1024 and only doubles, so it stays a power of two and masking the hash
    // picks a slot.
    std::vector<Slot> table = std::vector<Slot>(1024);
    std::string bytes;
    // The number of used slots; grow keeps it at most half the table.
    size_t count = 0;

    static quint64 hashOf(std::string_view s) {
        quint64 h = 0xcbf29ce484222325ULL ^ s.size();
        size_t i = 0;
        // Mixes eight bytes at a time, then the remaining bytes one at a time; the length is
        // folded in at the start.
        for (; i + 8 <= s.size(); i += 8) {
            quint64 w;
            std::memcpy(&w, s.data() + i, 8);
            h = (h ^ w) * 0x100000001b3ULL;
            h ^= h >> 29;
        }
        for (; i < s.size(); ++i) h = (h ^ static_cast<unsigned char>(s[i])) * 0x100000001b3ULL;
        h ^= h >> 32;
        return h * 0x9E3779B97F4A7C15ULL;
    }
    void grow() {
        std::vector<Slot> old(table.size() * 2);
        // After the swap, old holds the previous slots and table is the empty, doubled one.
        old.swap(table);
        const size_t mask = table.size() - 1;
        for (Slot& s : old) {
            if (!s.used) continue;
            // Same index rule and linear probing as get, so moved texts are found again; offsets
            // stay valid because bytes is not touched.
            size_t k = size_t(s.hash >> 20) & mask;
            while (table[k].used) k = (k + 1) & mask;
            table[k] = std::move(s);
        }
    }
};

Interner::Interner() : d(new Impl) {}
Interner::~Interner() { delete d; }

QString Interner::get(std::string_view utf8, bool ascii) {
    const quint64 h = Impl::hashOf(utf8);
    const size_t mask = d->table.size() - 1;
    size_t k = size_t(h >> 20) & mask;
    // Probing ends at an empty slot, which always exists because the table is never more than half
    // full.
    for (;; k = (k + 1) & mask) {
        Impl::Slot& s = d->table[k];
        if (!s.used) break;
        // Hash and length are checked before memcmp, so most mismatches cost no byte compare.
        if (s.hash == h && s.length == utf8.size() &&
            std::memcmp(d->bytes.data() + s.offset, utf8.data(), utf8.size()) == 0)
            return s.text;
    }
    // On a miss, k is the empty slot where the probe stopped, and the new text goes there.
    QString text = textOf(utf8, ascii);
    Impl::Slot& s = d->table[k];
    s.used = true;
    s.hash = h;
    s.offset = quint32(d->bytes.size());
    s.length = quint32(utf8.size());
    s.text = text;
    d->bytes.append(utf8);
    // Growth follows the insert: the 513th distinct text in a 1024-slot table makes it 2048.
    if (++d->count * 2 > d->table.size()) d->grow();
    return text;
}

std::optional<Rec> decode(const char* data, size_t size, Interner* pool) {
    // Null data fails at once; non-null data with size 0 fails at the opening brace.
    if (!data) return std::nullopt;
    // A fresh Reader per call, so its buffers live only for this record.
    return Reader(data, size, pool).record();
}

}  // namespace RecText

QByteArray Rec::toJsonText() const {
    QByteArray out;
    // A rough size guess; out grows past it when needed.
    out.reserve(256 + int(f.size()) * 48);
    // Members are written in the order of memberSlot's numbers; the reader accepts them in any
    // order.
    out.append("{\"id\":");
    putString(out, id);
    out.append(",\"kind\":");
    putString(out, kind);
    out.append(",\"company\":");
    putString(out, company);
    out.append(",\"project\":");
    putString(out, project);
    out.append(",\"parent\":");
    putString(out, parent);
    out.append(",\"created\":");
    // A non-finite instant gives an empty array, never partial text.
    if (!putNumber(out, created)) return QByteArray();
    out.append(",\"updated\":");
    if (!putNumber(out, updated)) return QByteArray();
    out.append(",\"f\":{");
    bool first = true;
    // Fields are written in f's iteration order.
    for (auto it = f.constBegin(); it != f.constEnd(); ++it) {
        if (!first) out.append(',');
        first = false;
        putString(out, it.key());
        out.append(':');
        putString(out, it.value());
    }
    out.append("}}");
    return out;
}

std::optional<Rec> Rec::fromJsonText(const QByteArray& text) {
    // Without a pool, every record's texts are separate copies.
    return RecText::decode(text.constData(), size_t(text.size()), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Dates

namespace DateFmt {

QString iso(const QDate& day) {
    if (!day.isValid()) return QString();
    // Each part is zero-padded: year 987, month 3, day 5 give "0987-03-05".
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QDate> parseIso(const QString& text) {
    // Exact length and dash positions: "2024-3-5" fails.
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-') return std::nullopt;
    auto num = [&](int from, int n) {
        int v = 0;
        for (int k = from; k < from + n; ++k) {
            const char16_t c = text[k].unicode();
            // Signs and blanks are not digits, so "+024-03-05" fails.
            if (c < u'0' || c > u'9') return -1;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    const int y = num(0, 4), m = num(5, 2), d = num(8, 2);
    if (y < 0 || m < 0 || d < 0) return std::nullopt;
    const QDate day(y, m, d);
    // QDate refuses impossible days: "2023-02-30" and "2024-13-01" give nullopt.
    if (!day.isValid()) return std::nullopt;
    return day;
}

QDate dayOf(double instant) {
    if (!std::isfinite(instant)) return QDate();
    // floor moves a fraction toward the earlier millisecond, so -0.0005 s falls in the millisecond
    // before the epoch.
    const double ms = std::floor(instant * 1000.0);
    // A millisecond count outside this window gives an invalid QDate, as non-finite instants do.
    if (!(ms > -8.64e15 && ms < 8.64e15)) return QDate();
    // fromMSecsSinceEpoch converts in local time, so the day is the local calendar day.
    return QDateTime::fromMSecsSinceEpoch(qint64(ms)).date();
}

double startOf(const QDate& day) {
    return double(day.startOfDay().toMSecsSinceEpoch()) / 1000.0;
}

QString today() { return iso(QDate::currentDate()); }

namespace {
QString makeMediumPattern() {
    const QLocale loc;
    // United States English gets a fixed pattern rather than its long format.
    if (loc.language() == QLocale::English && loc.territory() == QLocale::UnitedStates)
        return QStringLiteral("MMM d, yyyy");
    QString p = loc.dateFormat(QLocale::LongFormat);
    const qsizetype w = p.indexOf(QLatin1String("dddd"));
    // The weekday goes with the separators after it: "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy",
    // then "MMM d, yyyy".
    if (w >= 0) {
        qsizetype e = w + 4;
        while (e < p.size() && (p[e] == u',' || p[e] == u' ' || p[e] == u'.')) ++e;
        qsizetype s = w;
        // A weekday at the end takes the comma and blanks before it instead: "d MMMM yyyy, dddd"
        // becomes "d MMM yyyy".
        if (e == p.size())
            while (s > 0 && (p[s - 1] == u',' || p[s - 1] == u' ')) --s;
        p.remove(s, e - s);
    }
    // Every "MMMM" becomes "MMM", the short month name.
    p.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
    p = p.trimmed();
    // When no month or year is left, the United States pattern is used.
    if (!p.contains(u'M') || !p.contains(u'y')) return QStringLiteral("MMM d, yyyy");
    return p;
}
}  // namespace

// The long pattern of the user's locale without the weekday and with the short month name; read once.
const QString& mediumPattern() {
    static const QString pattern = makeMediumPattern();
    return pattern;
}

// A default QLocale, so month names follow the user's locale.
QString nice(const QDate& day) { return QLocale().toString(day, mediumPattern()); }

QString show(const QString& text) {
    if (text.isEmpty()) return QString();
    // Only the first ten characters are tried, so a text such as "2024-03-05T10:00" shows its
    // date; a text that is no date comes back as it is.
    if (const auto day = parseIso(text.left(10))) return nice(*day);
    return text;
}

}  // namespace DateFmt
