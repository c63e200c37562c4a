#include "records/lowermatch.h"
#include <QString>
#include <array>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace LowerMatch {
namespace {

// Lower case of every UTF-16 unit that lowers to exactly one unit by itself; kSpecial marks the
// rest (surrogate halves and the characters whose lower case is longer). Made once, from
// QString::toLower() itself, so the two can never disagree.
constexpr char16_t kSpecial = 0xFFFF;

struct Table {
    std::array<char16_t, 0x10000> lower{};
    Table()
    {
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) {
                lower[c] = kSpecial;
                continue;
            }
            const QString l = QString(QChar(char16_t(c))).toLower();
            lower[c] = l.size() == 1 && l[0].unicode() != kSpecial ? l[0].unicode() : kSpecial;
        }
        lower[kSpecial] = kSpecial;  // U+FFFF lowers to itself: the plain road gives that too
    }
};

const std::array<char16_t, 0x10000>& table()
{
    static const std::unique_ptr<Table> t = std::make_unique<Table>();
    return t->lower;
}

qsizetype plain(QStringView text, QStringView lowerQuery)
{
    // Lowered from a named copy, as the plain road lowers a field: a temporary is lowered in place,
    // and in place this Qt turns a lone surrogate into U+FFFD when a character whose lower case is
    // longer (U+0130) comes with it.
    const QString copy = text.toString();
    return copy.toLower().contains(lowerQuery) ? 0 : -1;
}

// The ASCII units that lower to a query unit: itself and its capital. A unit beyond ASCII has
// none (no ASCII unit lowers beyond ASCII): then 0x80 stands in, which no ASCII unit equals, and
// only the units beyond ASCII, which the table judges, are looked at.
struct AsciiPair {
    char16_t a, b;
    explicit AsciiPair(char16_t q) : a(q), b(q)
    {
        if (q >= 0x80)
            a = b = 0x80;
        else if (q >= u'a' && q <= u'z')
            b = char16_t(q - u'a' + u'A');
    }
};

// The first place at or after i (and before end) where a match may begin: a unit of the first
// query unit's pair with, `last` units further on, one of the last query unit's pair (for a query
// of two units or more), or a unit beyond ASCII in either place (which the table judges). Every
// place passed over starts with plain ASCII that cannot begin a match; end when none. The units up
// to end + last - 1 are read.
inline qsizetype nextCandidate(const char16_t* t, qsizetype i, qsizetype end, AsciiPair first,
                               const AsciiPair* second, qsizetype last)
{
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    const __m128i a0 = _mm_set1_epi16(short(first.a)), b0 = _mm_set1_epi16(short(first.b));
    // Units beyond ASCII in v, or v's units equal to a or b.
    auto beyond = [&](__m128i v) { return _mm_cmpeq_epi16(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero), zero); };
    auto either = [](__m128i v, __m128i a, __m128i b) { return _mm_or_si128(_mm_cmpeq_epi16(v, a), _mm_cmpeq_epi16(v, b)); };
    if (second) {
        const __m128i a1 = _mm_set1_epi16(short(second->a)), b1 = _mm_set1_epi16(short(second->b));
        for (; i + 8 <= end; i += 8) {
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i + last));
            const __m128i pair = _mm_and_si128(either(v0, a0, b0), either(v1, a1, b1));
            const int mask = _mm_movemask_epi8(_mm_or_si128(pair, _mm_or_si128(beyond(v0), beyond(v1))));
            if (mask)
                return i + __builtin_ctz(unsigned(mask)) / 2;
        }
    } else {
        for (; i + 8 <= end; i += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
            const int mask = _mm_movemask_epi8(_mm_or_si128(either(v, a0, b0), beyond(v)));
            if (mask)
                return i + __builtin_ctz(unsigned(mask)) / 2;
        }
    }
#endif
    for (; i < end; ++i) {
        const char16_t c = t[i];
        if (c >= 0x80 || ((c == first.a || c == first.b) &&
                          (!second || t[i + last] >= 0x80 || t[i + last] == second->a || t[i + last] == second->b)))
            return i;
    }
    return end;
}

}  // namespace

qsizetype find(QStringView text, QStringView q)
{
    const qsizetype m = q.size();
    if (m == 0)
        return 0;
    const auto& low = table();
    const char16_t* t = text.utf16();
    const char16_t* qs = q.utf16();
    // A query holding surrogates (or U+FFFF, the table's mark) is compared the plain way.
    for (qsizetype k = 0; k < m; ++k)
        if (qs[k] == kSpecial || (qs[k] >= 0xD800 && qs[k] <= 0xDFFF))
            return plain(text, q);
    const qsizetype n = text.size();
    const char16_t first = qs[0];
    const AsciiPair pair0(first);
    // The last unit is checked with the first: far fewer places hold both than either, also for
    // common beginnings ("in", "th").
    const AsciiPair pairLast(qs[m - 1]);
    const AsciiPair* second = m > 1 ? &pairLast : nullptr;
    const qsizetype lastStart = n - m;
    qsizetype i = 0;
    while ((i = nextCandidate(t, i, lastStart + 1, pair0, second, m - 1)) <= lastStart) {
        const char16_t c = low[t[i]];
        if (c != first) {
            if (c == kSpecial)
                return plain(text, q);
            ++i;
            continue;
        }
        qsizetype k = 1;
        for (; k < m; ++k) {
            const char16_t d = low[t[i + k]];
            if (d != qs[k]) {
                if (d == kSpecial)
                    return plain(text, q);
                break;
            }
        }
        if (k == m)
            return i;
        ++i;
    }
    // No match among the starts that fit one unit per character; a longer lower case further on
    // could still make room for one. The units passed over above are plain ASCII.
    for (i = std::max<qsizetype>(i, 0); i < n; ++i)
        if (t[i] >= 0x80 && low[t[i]] == kSpecial)
            return plain(text, q);
    return -1;
}

bool contains(QStringView text, QStringView q) { return find(text, q) >= 0; }

}  // namespace LowerMatch
