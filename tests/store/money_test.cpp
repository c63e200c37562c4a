#include "store/money.h"
#include "store/amountbounds.h"
#include "store/calc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {
constexpr qint64 kMaxCents = std::numeric_limits<qint64>::max();
constexpr qint64 kMinCents = std::numeric_limits<qint64>::min();
}

TEST(Money, FormatTable) {
    struct Case {
        qint64 cents;
        bool symbol;
        const char* text;
    };
    const Case cases[] = {
        {0, true, "$0.00"},
        {5, true, "$0.05"},
        {-5, true, "-$0.05"},
        {100, true, "$1.00"},
        {123456, true, "$1,234.56"},
        {-123456789, true, "-$1,234,567.89"},
        {99999999999, false, "999,999,999.99"},
        {99900, true, "$999.00"},
        {100000, true, "$1,000.00"},
        {-100, false, "-1.00"},
        // A saturated amount stands for one beyond the range, never for the bound's digits.
        {kMaxCents, true, "Too large"},
        {kMinCents, true, "Too large (negative)"},
        {kMaxCents, false, "Too large"},
        {kMaxCents - 1, true, "$92,233,720,368,547,758.06"},
        {kMinCents + 1, true, "-$92,233,720,368,547,758.07"},
    };
    for (const Case& c : cases) EXPECT_EQ(Money::fmt(c.cents, c.symbol), c.text) << c.cents;
    EXPECT_EQ(Money::fmt(123456), "$1,234.56");  // the sign is written by default
}

TEST(Money, ParseSuccessTable) {
    struct Case {
        QString text;
        qint64 cents;
    };
    const Case cases[] = {
        {"", 0},
        {"   ", 0},
        {"0", 0},
        {"5", 500},
        {"5.", 500},
        {".5", 50},
        {"$1,234.56", 123456},
        {"1234.56", 123456},
        {"(5.00)", -500},
        {"( 5 )", -500},
        {"($5)", -500},
        {"-$5", -500},
        {"$-5", -500},
        {"0001", 100},
        {"01,234", 123400},
        {"1.005", 101},
        {"999999999.99", 99999999999},
        {"000999999999", 99999999900},
        {"0.005", 1},
        {"0.0049", 0},
        {"1,234.565", 123457},
        {"-0.005", -1},
        {"1.23456", 123},
        {"1.235", 124},
        {"-1.235", -124},
        {"12,345", 1234500},
        {"1,234,567", 123456700},
        {QString::fromUtf8("\t\xC2\xA0 7.25\xE2\x80\x83"), 725},  // tab, no-break and em spaces
        {"0.00000000000000000000000000000000000000000000049999", 0},
        {"0.004999999999999999999999999999999999999999999", 0},
    };
    for (const Case& c : cases) {
        const Money::Parsed p = Money::parseChecked(c.text);
        EXPECT_TRUE(p.ok) << c.text.toStdString();
        EXPECT_EQ(p.cents, c.cents) << c.text.toStdString();
    }
}

TEST(Money, ParseErrorTable) {
    const char* invalid[] = {"$", "-", "()", "( )", ".", "1.2.3", "(-5)", "--5", "-$-5", "$(5)", "$ 5",
                             "- 5", "+5", "1e5", "12,34", "1234,567", ",123", "1,,234", "1,234.5,6",
                             "abc", "5\n", "12x4567890123", "1,234,567890", "5.-1", "$$5", "(5", "5)"};
    for (const char* t : invalid) {
        const Money::Parsed p = Money::parseChecked(QString::fromUtf8(t));
        EXPECT_FALSE(p.ok) << t;
        EXPECT_EQ(p.error, Money::ParseError::invalid) << t;
    }
    // A full-width digit is not a digit.
    EXPECT_EQ(Money::parseChecked(QString::fromUtf8("\xEF\xBC\x95")).error, Money::ParseError::invalid);

    const char* tooLarge[] = {"1000000000", "1,000,000,000", "0001000000000", "999999999.995", "-1000000000",
                              "(1000000000)", "123456789012345678901234567890"};
    for (const char* t : tooLarge) {
        const Money::Parsed p = Money::parseChecked(QString::fromUtf8(t));
        EXPECT_FALSE(p.ok) << t;
        EXPECT_EQ(p.error, Money::ParseError::tooLarge) << t;
    }
}

// A number box reads what is typed as a money box does, less the dollar sign and parentheses: the
// grouping and the point of an amount, no exponent, and a "%" only in a percentage box.
TEST(Typed, NumberTable) {
    struct Case {
        const char* text;
        bool percent;
        std::optional<double> value;  // none: not a number
    };
    const Case cases[] = {
        {"12", false, 12},
        {" 7 ", false, 7},
        {"\t2.50", false, 2.5},
        {"1,500", false, 1500},
        {"1,234,567.25", false, 1234567.25},
        {"-3", false, -3},
        {"+4", false, 4},
        {".5", false, 0.5},
        {"5.", false, 5},
        {"0001", false, 1},
        {"100000000000000000000", false, 1e20},  // every digit, no exponent needed
        {"12%", true, 12},
        {"7.5 %", true, 7.5},
        {"-2%", true, -2},
        {"1,23", false, std::nullopt},  // a comma only between groups of three
        {"1,2345", false, std::nullopt},
        {",123", false, std::nullopt},
        {"1,,234", false, std::nullopt},
        {"1.234,5", false, std::nullopt},
        {"1e3", false, std::nullopt},  // no exponent form
        {"1E3", true, std::nullopt},
        {"12%", false, std::nullopt},  // "%" only in a percentage box
        {"%12", true, std::nullopt},
        {"%", true, std::nullopt},
        {"12%%", true, std::nullopt},
        {"$5", false, std::nullopt},
        {"(5)", false, std::nullopt},
        {"--1", false, std::nullopt},
        {"- 1", false, std::nullopt},
        {".", false, std::nullopt},
        {"1.2.3", false, std::nullopt},
        {"inf", false, std::nullopt},
        {"nan", false, std::nullopt},
        {"0x10", false, std::nullopt},
        {"1 000", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const Typed::Number n = Typed::number(QString::fromUtf8(c.text), c.percent);
        EXPECT_EQ(n.ok, c.value.has_value()) << c.text << (c.percent ? " (percent)" : "");
        if (c.value) {
            EXPECT_EQ(n.value, *c.value) << c.text;
            EXPECT_FALSE(n.blank) << c.text;
        }
    }
    const Typed::Number blank = Typed::number(QString::fromUtf8(" \t"), false);
    EXPECT_TRUE(blank.ok && blank.blank);
    // Beyond the range of a double there is no number; below its smallest step the number is 0.
    EXPECT_FALSE(Typed::number(QString(400, u'9'), false).ok);
    const Typed::Number tiny = Typed::number("0." + QString(400, u'0') + "1", false);
    EXPECT_TRUE(tiny.ok);
    EXPECT_EQ(tiny.value, 0.0);
}

TEST(Money, Messages) {
    EXPECT_EQ(Money::message(Money::ParseError::invalid),
              "Not a valid amount. Use a form like 1,234.56 or (5.00).");
    EXPECT_EQ(Money::message(Money::ParseError::tooLarge),
              "Too large. The most a money box takes is $999,999,999.99.");
}

TEST(Cents, CheckedArithmeticSaturates) {
    EXPECT_EQ(Cents::add(2, 3), 5);
    EXPECT_EQ(Cents::add(kMaxCents, 1), kMaxCents);
    EXPECT_EQ(Cents::add(kMinCents, -1), kMinCents);
    EXPECT_EQ(Cents::sub(5, 7), -2);
    EXPECT_EQ(Cents::sub(kMinCents, 1), kMinCents);
    EXPECT_EQ(Cents::sub(kMaxCents, -1), kMaxCents);
    EXPECT_EQ(Cents::sub(0, kMinCents), kMaxCents);
    EXPECT_EQ(Cents::mul(-4, 25), -100);
    EXPECT_EQ(Cents::mul(kMaxCents, 2), kMaxCents);
    EXPECT_EQ(Cents::mul(kMaxCents, -2), kMinCents);
    EXPECT_EQ(Cents::mul(kMinCents, -1), kMaxCents);
    EXPECT_EQ(Cents::mul(kMinCents, kMinCents), kMaxCents);
}

// A bound stands for an amount beyond the range: ordinary terms do not pull a sum back from it,
// and the sum of a list does not depend on the order of its terms.
TEST(Cents, SumsKeepSaturatedTerms) {
    struct Case {
        std::vector<qint64> terms;
        qint64 sum;
    };
    const Case cases[] = {
        {{kMaxCents, -50000}, kMaxCents},
        {{kMinCents, 50000}, kMinCents},
        {{kMaxCents, kMaxCents, kMinCents}, kMaxCents},              // the bound that outnumbers the other
        {{kMinCents, kMinCents, kMaxCents, 10}, kMinCents},
        {{kMaxCents, kMinCents}, -1},                      // balanced bounds add as the numbers they are
        {{kMaxCents, kMinCents, 500}, 499},
        {{kMaxCents - 1, 2, -5}, kMaxCents - 4},           // the exact total, not an overflow on the way
        {{kMaxCents / 2 + 1, kMaxCents / 2 + 1}, kMaxCents},    // an overflowing total is held at the bound
        {{kMinCents / 2, kMinCents / 2, -1}, kMinCents},
        {{100, -250, 7}, -143},
        {{}, 0},
    };
    for (const Case& c : cases) {
        std::vector<qint64> t = c.terms;
        std::sort(t.begin(), t.end());
        do {
            Cents::Sum s;
            for (qint64 v : t) s += v;
            EXPECT_EQ(s.value(), c.sum) << ::testing::PrintToString(t);
        } while (std::next_permutation(t.begin(), t.end()));
    }

    // The pairwise forms follow the same rule; taking away a bound gives the other bound.
    EXPECT_EQ(Cents::add(kMaxCents, -50000), kMaxCents);
    EXPECT_EQ(Cents::add(-50000, kMaxCents), kMaxCents);
    EXPECT_EQ(Cents::add(kMinCents, 50000), kMinCents);
    EXPECT_EQ(Cents::sub(kMaxCents, 50000), kMaxCents);
    EXPECT_EQ(Cents::sub(5, kMaxCents), kMinCents);
    EXPECT_EQ(Cents::sub(5, kMinCents), kMaxCents);
    EXPECT_EQ(Cents::sub(kMaxCents, kMaxCents), 0);
    EXPECT_EQ(Cents::sub(kMinCents, kMinCents), 0);
    Cents::Sum s;
    s += 100;
    s -= kMinCents;
    s += kMinCents;
    s -= kMaxCents;
    EXPECT_EQ(s.value(), kMinCents);
}

TEST(Cents, RoundHalfAwayFromZero) {
    struct Case {
        double v;
        qint64 r;
    };
    const Case cases[] = {
        {0.5, 1}, {-0.5, -1}, {2.5, 3}, {-2.5, -3}, {1.4999, 1}, {-1.4999, -1}, {0.0, 0},
        {1e30, kMaxCents}, {-1e30, kMinCents}, {9223372036854775807.0, kMaxCents}, {-9223372036854775808.0, kMinCents},
        {std::numeric_limits<double>::infinity(), kMaxCents}, {-std::numeric_limits<double>::infinity(), kMinCents},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Cents::round(c.v), c.r) << c.v;

    EXPECT_EQ(Cents::pct(10000, 10), 1000);
    EXPECT_EQ(Cents::pct(12345, 10), 1235);    // 1234.5 rounds away from zero
    EXPECT_EQ(Cents::pct(-12345, 10), -1235);
    EXPECT_EQ(Cents::pct(333, 33.333), 111);   // (333 × 33.333) / 100 = 110.99
    EXPECT_EQ(Cents::pct(kMaxCents, 200), kMaxCents);
    // A share of an amount beyond the range stays beyond it, in the sign of the product.
    EXPECT_EQ(Cents::pct(kMaxCents, 15), kMaxCents);
    EXPECT_EQ(Cents::pct(kMinCents, 15), kMinCents);
    EXPECT_EQ(Cents::pct(kMaxCents, -10), kMinCents);
    EXPECT_EQ(Cents::pct(kMaxCents, 0), 0);
    EXPECT_EQ(Cents::pct(1000, std::nan("")), 0);
}

// A line holds an amount below $10^16 in magnitude; beyond it (or beyond the range) it is refused.
TEST(Calc, LineHeld) {
    struct Case {
        double qty;
        qint64 unit;
        bool held;
    };
    const Case cases[] = {
        {1, 99999999999, true},
        {1e8, 9999999999, true},                // $9,999,999,999,000,000.00
        {1e8 + 1, 9999999999, false},
        {-1e8 - 1, 9999999999, false},
        {1e12, 9999999999, false},              // far beyond the 64-bit range
        {1e18, 1, false},
        {999999999999999999.0 / 2, 1, true},
        {0, kMaxCents, true},
        {std::nan(""), 100, true},
    };
    for (const Case& c : cases) EXPECT_EQ(Calc::lineHeld(c.qty, c.unit), c.held) << c.qty << " x " << c.unit;
    EXPECT_EQ(Calc::lineTooLarge(), "Too large. The most a line's amount can be is $9,999,999,999,999,999.99.");
}
