#include "records/lowermatch.h"
#include <QString>
#include <array>
#include <memory>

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

bool plain(QStringView text, QStringView lowerQuery) { return text.toString().toLower().contains(lowerQuery); }

}  // namespace

bool contains(QStringView text, QStringView q)
{
    const qsizetype m = q.size();
    if (m == 0)
        return true;
    const auto& low = table();
    const char16_t* t = text.utf16();
    const char16_t* qs = q.utf16();
    // A query holding surrogates (or U+FFFF, the table's mark) is compared the plain way.
    for (qsizetype k = 0; k < m; ++k)
        if (qs[k] == kSpecial || (qs[k] >= 0xD800 && qs[k] <= 0xDFFF))
            return plain(text, q);
    const qsizetype n = text.size();
    const char16_t first = qs[0];
    const qsizetype lastStart = n - m;
    qsizetype i = 0;
    for (; i <= lastStart; ++i) {
        const char16_t c = low[t[i]];
        if (c != first) {
            if (c == kSpecial)
                return plain(text, q);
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
            return true;
    }
    // No match among the starts that fit one unit per character; a longer lower case further on
    // could still make room for one.
    for (i = std::max<qsizetype>(i, 0); i < n; ++i)
        if (low[t[i]] == kSpecial)
            return plain(text, q);
    return false;
}

}  // namespace LowerMatch
