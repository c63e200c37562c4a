// Display formatting, the status pill colours and the compliance badge days.
#include "records/badges.h"
#include "kit/tnpaint.h"
#include "kit/tnui.h"
#include "store/fmt.h"
#include "records_fixture.h"
#include "store/modules.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {
// Builds the minimal field definition the formatter needs: the label repeats the key and only the
// kind is set, so any output difference between cases comes from the kind and the key alone.
FD field(const QString& key, FT::Kind kind) {
    FD fd;
    fd.key = key;
    fd.label = key;
    fd.type.kind = kind;
    return fd;
}
// A null value leaves the key out of the record altogether, while an empty string stores it as
// present but blank; the two checks after the table depend on that difference.
QString show(const QString& value, FT::Kind kind, const QString& key = QStringLiteral("v")) {
    Rec r;
    if (!value.isNull()) r.f.insert(key, value);
    return Fmt::value(r, field(key, kind));
}
}  // namespace

// Money is stored in cents and only the whole part counts: "12.7" is 12 cents, so $0.12, and text
// that is no number reads as $0.00. A number shows at most two places ("0.125" gives "0.12"). A
// percent keeps the stored digits but adds separators. A boolean is "Yes" only for "1". Choice
// labels depend on the key: "conditional_final" gives the long waiver name under "kind" but only a
// capitalised first letter under "type". A date with a time part shows the date alone.
TEST(Format, ValueByFieldType) {
    struct Case {
        const char* value;
        FT::Kind kind;
        const char* key;
        const char* shown;
    } cases[] = {
        {"", FT::money, "v", ""},
        {"0", FT::money, "v", "$0.00"},
        {"5", FT::money, "v", "$0.05"},
        {"123456789", FT::money, "v", "$1,234,567.89"},
        {"-150", FT::money, "v", "-$1.50"},
        {"12.7", FT::money, "v", "$0.12"},
        {"abc", FT::money, "v", "$0.00"},
        {"", FT::number, "v", ""},
        {"1234.5", FT::number, "v", "1,234.5"},
        {"2.50", FT::number, "v", "2.5"},
        {"0.125", FT::number, "v", "0.12"},
        {"letters", FT::number, "v", "0"},
        {"", FT::percent, "v", ""},
        {"10", FT::percent, "v", "10%"},
        {"abc", FT::percent, "v", "abc%"},
        {"7.5", FT::percent, "v", "7.5%"},
        {"8.875", FT::percent, "v", "8.875%"},
        {"12500.5", FT::percent, "v", "12,500.5%"},
        {"1e+20", FT::percent, "v", "100,000,000,000,000,000,000%"},
        {"-0.00001", FT::percent, "v", "-0.00001%"},
        {"1", FT::boolean, "v", "Yes"},
        {"0", FT::boolean, "v", "No"},
        {"", FT::boolean, "v", "No"},
        {"true", FT::boolean, "v", "No"},
        {"yes", FT::boolean, "v", "No"},
        {"Issued", FT::choice, "status", "Issued"},
        {"approved", FT::choice, "status", "Approved"},
        {"conditional_final", FT::choice, "kind", "Conditional Waiver and Release on Final Payment"},
        {"owner", FT::choice, "kind", "Owner"},
        {"conditional_final", FT::choice, "type", "Conditional_final"},
        {"07:00", FT::time, "v", "07:00"},
        {"line one\nline two", FT::longText, "v", "line one\nline two"},
        {"2024-05-01", FT::date, "v", "May 1, 2024"},
        {"2024-05-01T10:00", FT::date, "v", "May 1, 2024"},
        {"someday", FT::date, "v", "someday"},
        {"", FT::date, "v", ""},
        {"", FT::ref, "v", ""},
        {"NO-SUCH-ID", FT::ref, "v", ""},
    };
    // The message carries the raw value and the kind's number so a failing row can be found in the
    // table.
    for (const auto& c : cases)
        EXPECT_EQ(show(QString::fromUtf8(c.value), c.kind, QString::fromUtf8(c.key)), QString::fromUtf8(c.shown))
            << c.value << " as kind " << int(c.kind);
    // A missing field is the empty text.
    EXPECT_EQ(show(QString(), FT::money), QString());
    // Unlike the other kinds, a boolean with no stored value still reads "No", matching the
    // empty-string row in the table.
    EXPECT_EQ(show(QString(), FT::boolean), QStringLiteral("No"));
}

TEST(Format, ReferenceShowsTheLabel) {
    // The store is reset first so the cost code added next is the only record the reference can
    // resolve to.
    RecFixture::freshCompany();
    const Rec code = DB::shared().add(QStringLiteral("cost_code"), {}, {},
                                      {{QStringLiteral("code"), QStringLiteral("03-300")},
                                       {QStringLiteral("name"), QStringLiteral("Concrete")}});
    // A reference shows the target's code and name joined by one space, here "03-300" and
    // "Concrete".
    EXPECT_EQ(show(code.id, FT::ref), QStringLiteral("03-300 Concrete"));
}

TEST(Format, CapitalizedIfLower) {
    // Only a lowercase first letter is raised. A first character that is a space, a digit or a
    // dash leaves the text as it is. "ß" becomes "SS", so the result can be longer than the input.
    // The combining marks after the first "e" survive, and a 100,001-character input is handled
    // whole.
    const QList<QPair<QString, QString>> cases = {
        {"", ""},
        {"a", "A"},
        {"pending", "Pending"},
        {"turned over", "Turned over"},
        {QString::fromUtf8("\u00dfe"), QStringLiteral("SSe")},
        {QString::fromUtf8("\u00e9t\u00e9"), QString::fromUtf8("\u00c9t\u00e9")},
        {"Issued", "Issued"},
        {"OK", "OK"},
        {QString::fromUtf8("\u2014"), QString::fromUtf8("\u2014")},
        {"3 days", "3 days"},
        {" pending", " pending"},
        // A first letter longer than the leading part the letter is first looked for in.
        {"e" + QString(80, QChar(0x301)) + "tude", "E" + QString(80, QChar(0x301)) + "tude"},
        {"x" + QString(100'000, u'y'), "X" + QString(100'000, u'y')},
    };
    // Only the first 20 characters go into the failure message, so the 100,001-character case
    // stays readable.
    for (const auto& c : cases) EXPECT_EQ(capitalizedIfLower(c.first), c.second) << c.first.left(20).toStdString();
}

// Whole values drop the ".0", values below 0.0001 switch to exponent form (0.00001 gives "1e-05"),
// and negative zero prints as "0".
TEST(Format, StoredNumberText) {
    const QList<QPair<double, QString>> cases = {
        {3.0, "3"},       {2.5, "2.5"},           {0.1, "0.1"},        {0.0001, "0.0001"},
        {0.00001, "1e-05"}, {0.00000015, "1.5e-07"}, {-12, "-12"},      {-0.0, "0"},
        {-0.75, "-0.75"}, {1234.5678, "1234.5678"}, {1500, "1500"},
    };
    for (const auto& c : cases) EXPECT_EQ(Fmt::num(c.first), c.second) << c.first;
    // NaN and the infinities come out as lowercase words rather than digits.
    EXPECT_EQ(Fmt::num(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("nan"));
    EXPECT_EQ(Fmt::num(std::numeric_limits<double>::infinity()), QStringLiteral("inf"));
    EXPECT_EQ(Fmt::num(-std::numeric_limits<double>::infinity()), QStringLiteral("-inf"));
}

TEST(Format, QuantityRoundsHalvesToEven) {
    // At most two places, with ties going to the even digit: 2.125 gives 2.12 and -0.375 gives
    // -0.38. Trailing zeros are dropped, so 999.999 rounds to "1,000". A negative value that
    // rounds to zero shows "0" with no minus sign.
    const QList<QPair<double, QString>> cases = {
        {1234.5, "1,234.5"}, {3, "3"},       {2.125, "2.12"},  {-0.375, "-0.38"},
        {0.125, "0.12"},     {999.999, "1,000"}, {1234567.891, "1,234,567.89"},
        {-0.001, "0"},       {0, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Fmt::qty(c.first), c.second) << c.first;
}

// Percentages, stored or computed, are shown in the user's decimal style and never in exponent form:
// a retainage typed as 1e300 is not printed "1e+300%".
TEST(Format, PercentagesInTheNumberStyle) {
    // 1e+300 is written out in full: 301 digits, a separator before each of the 100 later groups
    // of three, and the "%" make 402 characters.
    const QString huge = Fmt::percent(QStringLiteral("1e+300"));
    EXPECT_TRUE(huge.startsWith("1,000,000,")) << huge.left(40).toStdString();
    EXPECT_TRUE(huge.endsWith(",000%"));
    EXPECT_EQ(huge.size(), 1 + 300 + 100 + 1);  // every digit, a separator every three
    // Stored text keeps its plain decimal form, so "0.00001" stays as typed instead of turning
    // into "1e-05" as in Fmt::num, and text that is no number passes through unchanged.
    EXPECT_EQ(Fmt::storedNumber("0.00001"), "0.00001");
    EXPECT_EQ(Fmt::storedNumber("some"), "some");
    // The "%" is appended even when the stored text is empty.
    EXPECT_EQ(Fmt::percentLabel(""), "%");
    EXPECT_EQ(Fmt::percentLabel("7.25"), "7.25%");
    // Computed percentages keep the requested one decimal, "45" becomes "45.0%". -0.04 rounds to
    // zero and loses its sign. 1e15 is written with every digit rather than in exponent form.
    const QList<QPair<double, QString>> computed = {
        {45, "45.0%"},         {33.33, "33.3%"},    {1250.55, "1,250.5%"}, {-0.04, "0.0%"},
        {-12.5, "-12.5%"},     {1e15, "1,000,000,000,000,000.0%"},
    };
    for (const auto& c : computed) EXPECT_EQ(Fmt::percent(c.first, 1), c.second) << c.first;
    // Same count as the stored case, plus two characters for ".0": 1 + 300 + 100 + 2 + 1.
    EXPECT_EQ(Fmt::percent(1e300, 1).size(), 1 + 300 + 100 + 2 + 1);
    // With zero decimals no point is printed at all.
    EXPECT_EQ(Fmt::percent(2.0, 0), "2%");
    EXPECT_EQ(Fmt::wholePercent(-1234), "-1,234%");
    // The smallest qint64, whose magnitude no positive qint64 can hold, still prints every digit
    // with separators.
    EXPECT_EQ(Fmt::wholePercent(std::numeric_limits<qint64>::min()), "-9,223,372,036,854,775,808%");
}

TEST(Format, ShortDollars) {
    // Below 1,000 the whole dollars are shown, so 999.5 rounds up to "$1000". Up to a million the
    // figure is in thousands, and halves go to the even neighbour: 2,500 gives $2K and 3,500 gives
    // $4K. 999,999 gives "$1000K" because the unit is chosen from the raw value before rounding.
    // From a million up, one decimal and "M" are used. A minus sign comes after the dollar sign.
    const QList<QPair<double, QString>> cases = {
        {999, "$999"},        {999.5, "$1000"},      {2500, "$2K"},        {3500, "$4K"},
        {999999, "$1000K"},   {1000000, "$1.0M"},    {1250000, "$1.2M"},   {2000000, "$2.0M"},
        {-45300, "$-45K"},    {-2500000, "$-2.5M"},  {45300, "$45K"},      {999.4, "$999"},
    };
    for (const auto& c : cases) EXPECT_EQ(Fmt::shortDollars(c.first), c.second) << c.first;
    // NaN is not caught before formatting and reads "$nan".
    EXPECT_EQ(Fmt::shortDollars(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("$nan"));
}

TEST(StatusPillColour, KeywordLists) {
    using T = StatusPill::Tone;
    // Letter case is ignored, but the rest must match a listed word as a whole. "approved " with a
    // trailing space and "not approved" fall through to accent, as do the empty text and words
    // like "Issued" that sit in the accent group.
    const QList<QPair<QString, T>> cases = {
        {"approved", T::green}, {"Approved", T::green}, {"APPROVED", T::green}, {"Approved as noted", T::green},
        {"Turned over", T::green}, {"Paid", T::green}, {"Closed", T::green}, {"Complete", T::green},
        {"Received", T::green}, {"Signed", T::green}, {"Awarded", T::green}, {"Won", T::green},
        {"Accepted", T::green}, {"Answered", T::green}, {"OK", T::green},
        {"Revise & resubmit", T::red}, {"Void", T::red}, {"Cancelled", T::red}, {"Lost", T::red},
        {"Declined", T::red}, {"Incident", T::red}, {"Rejected", T::red}, {"Expired", T::red},
        {"Open", T::orange}, {"Draft", T::orange}, {"Sent", T::orange}, {"Pending", T::orange},
        {"Needed", T::orange}, {"Submitted", T::orange}, {"Expiring", T::orange},
        {"Ready for review", T::accent}, {"Issued", T::accent}, {"Active", T::accent}, {"Leveling", T::accent},
        {"New", T::accent}, {"approved ", T::accent}, {"not approved", T::accent}, {"", T::accent},
    };
    for (const auto& c : cases) EXPECT_EQ(StatusPill::tone(c.first), c.second) << c.first.toStdString();
}

// A pill's word reads on its fill over either ground of a list on every finish (white where it
// reaches 4.5:1, else dark; where neither does, the better of the two).
TEST(StatusPillColour, LabelsReadOnEveryFinish) {
    using T = StatusPill::Tone;
    // The dark candidate is black at alpha 209 of 255, so it too is blended over the fill before
    // its contrast is measured.
    const QColor dark(0, 0, 0, 209);
    for (const TnTheme& t : TnTheme::all()) {
        // The theme is a setting shared by the whole program, so each pass changes what
        // StatusPill::color returns for the same tone.
        TnUI::shared().setTheme(t);
        for (T tone : {T::green, T::red, T::orange, T::accent}) {
            QColor fill = StatusPill::color(tone);
            // Pills are drawn at 75% opacity. The fill the eye sees therefore depends on the
            // ground under it, which is why both the panel and the well ground are checked.
            fill.setAlphaF(0.75f);
            const QColor label = StatusPill::labelColor(fill);
            for (const QColor& ground : {t.panel, t.well}) {
                const QColor f = TnPaint::over(fill, ground);
                // reads blends a word colour over the seen fill and measures its contrast against
                // that fill.
                auto reads = [&f](const QColor& c) { return TnPaint::contrast(TnPaint::over(c, f), f); };
                // The label passes if it reaches 4.5:1. Where neither white nor the dark candidate
                // reaches it, the label must match the better of the two. The 1e-9 absorbs
                // floating-point error when the label is exactly one of the candidates.
                EXPECT_GE(reads(label) + 1e-9, std::min(4.5, std::max(reads(Qt::white), reads(dark))))
                    << t.id.toStdString() << " tone " << int(tone);
            }
        }
    }
    // The reported case: Black Chrome's pale accent takes a dark word.
    TnUI::shared().setTheme(TnTheme::named("black-chrome"));
    QColor accent = StatusPill::color(T::accent);
    accent.setAlphaF(0.75f);
    // A luminance under 0.2 shows that the dark word, not white, was picked for this pale accent.
    EXPECT_LT(TnPaint::luminance(StatusPill::labelColor(accent)), 0.2);
    // The last theme set stays in the shared UI object, so the loop's final theme is replaced here
    // rather than left for later tests.
    TnUI::shared().setTheme(TnTheme::named("gunmetal-blue"));
}

// Expiry dates are built from today's date, so the 30-day boundary is checked without a fixed
// calendar. Days 0 to 30 are "expiring" with a countdown, day 31 is "ok", and any past day is
// "expired". A blank or unreadable date is "missing", and a time after the date is ignored.
TEST(ComplianceBadgeState, DaysToExpiry) {
    const QDate today = QDate::currentDate();
    const double now = RecText::now();
    // at turns a day offset from today into the ISO date text that the badge reads.
    auto at = [&](int days) { return DateFmt::iso(today.addDays(days)); };
    struct Case {
        QString expires;
        QString status, pill, label;
    };
    const QList<Case> cases = {
        {at(0), "expiring", "Expiring", "0d left"},
        {at(12), "expiring", "Expiring", "12d left"},
        {at(30), "expiring", "Expiring", "30d left"},
        {at(31), "ok", "OK", "OK"},
        {at(-1), "expired", "Expired", "Expired"},
        {"", "missing", "No date", "No date"},
        {"soon", "missing", "No date", "No date"},
        {at(12) + "T09:00", "expiring", "Expiring", "12d left"},
    };
    for (const auto& c : cases) {
        const auto s = ComplianceBadge::state(c.expires, now);
        EXPECT_EQ(s.status, c.status) << c.expires.toStdString();
        EXPECT_EQ(s.pill, c.pill) << c.expires.toStdString();
        EXPECT_EQ(s.label, c.label) << c.expires.toStdString();
    }
    // "No date" is in no keyword group, so its pill takes the accent tone.
    EXPECT_EQ(StatusPill::tone(QStringLiteral("No date")), StatusPill::Tone::accent);
}
