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
    return text.toString().toLower().contains(lowerQuery) ? 0 : -1;
}

// The first place at or after i (and before end) where a unit may begin a match: one of the two
// ASCII units that lower to the query's first unit, or any unit beyond ASCII (which the table
// judges). Every unit passed over is plain ASCII that lowers to something else; end when none.
inline qsizetype nextCandidate(const char16_t* t, qsizetype i, qsizetype end, char16_t a, char16_t b)
{
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(short(a));
    const __m128i vb = _mm_set1_epi16(short(b));
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= end; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, high), zero);
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb));
        const int mask = _mm_movemask_epi8(_mm_or_si128(hit, _mm_andnot_si128(ascii, _mm_set1_epi16(-1))));
        if (mask)
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; i < end; ++i) {
        const char16_t c = t[i];
        if (c == a || c == b || c >= 0x80)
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
    // The ASCII units that lower to the first unit: itself and its capital; none when it is not
    // ASCII (no ASCII unit lowers beyond ASCII), and then only the units beyond ASCII are looked at.
    char16_t a = first, b = first;
    if (first >= 0x80)
        a = b = 0x80;  // matches no ASCII unit
    else if (first >= u'a' && first <= u'z')
        b = char16_t(first - u'a' + u'A');
    const qsizetype lastStart = n - m;
    qsizetype i = 0;
    while ((i = nextCandidate(t, i, lastStart + 1, a, b)) <= lastStart) {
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
