/*
 * Tests the JSON text form of Rec and the readers behind it. A record written by toJsonText must
 * come back equal through Rec::fromJsonText, through Qt's QJsonDocument plus Rec::fromJson, and
 * through RecText::Decoder's plain and padded entry points, with one table of cases holding all of
 * them to the same verdict. Further tests pin the i and d number readers and
 * RecText::parseDecimal, including their independence from the locale and values past a double's
 * range. The last tests cover new ids, strictly rising instants, and DateFmt's ISO parsing and
 * display.
 */
#include "store/rec.h"
#include "store/recdecoder.h"

#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

// Builds a record whose texts hold quotes, backslashes, control characters, non-ASCII UTF-8 and an
// empty value, with fresh company and project ids, so a round trip must keep every kind of
// character the encoder escapes or passes through.
Rec sample() {
    Rec r = Rec::make("est_line");
    r.company = RecText::newId();
    r.project = RecText::newId();
    // An empty parent must still come back as an empty string rather than vanish.
    r.parent = "";
    r.f = {{"name", "Footing \"A\" \\ back"},
           {"notes", QString::fromUtf8("Line one\nline two\ttab \x01 caf\xC3\xA9 \xF0\x9F\x91\xB7 \xE2\x80\xA8")},
           {"qty", "12.5"},
           {"empty", ""}};
    return r;
}

// What Qt's own JSON reader plus the strict object rules make of a text.
bool qtDecodes(const QByteArray& text) {
    // Fails on any parse error or on a top-level value that is not an object; only then does
    // Rec::fromJson apply its own rules on members and types.
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) return false;
    return Rec::fromJson(doc.object()).has_value();
}

}  // namespace

TEST(Rec, JsonRoundTripKeepsEverything) {
    const Rec r = sample();
    // An empty text is how toJsonText reports failure, as the infinity and NaN test shows, so here
    // it would mean the sample could not be encoded.
    const QByteArray text = r.toJsonText();
    ASSERT_FALSE(text.isEmpty());

    const auto back = Rec::fromJsonText(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);  // instants exactly, fields as a map
    // Equal records must hash equal, or a QHash or QSet keyed by Rec would treat the decoded copy
    // as a different record.
    EXPECT_EQ(qHash(*back), qHash(r));

    // The text is ordinary JSON: Qt reads the same record from it, and back from our object form.
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    ASSERT_TRUE(doc.isObject());
    // Exactly the eight members named in the decoding table's head plus f, with nothing extra
    // written.
    EXPECT_EQ(doc.object().size(), 8);
    const auto viaQt = Rec::fromJson(doc.object());
    ASSERT_TRUE(viaQt);
    EXPECT_EQ(*viaQt, r);
    // Also round trips through the object form alone, with no text in between.
    EXPECT_EQ(*Rec::fromJson(r.toJson()), r);
}

TEST(Rec, EncodingFailsForInstantsThatAreNotNumbers) {
    Rec r = sample();
    // JSON has no token for infinity or NaN, so the encoder returns an empty text instead of
    // writing either.
    r.updated = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(r.toJsonText().isEmpty());
    r.updated = std::nan("");
    EXPECT_TRUE(r.toJsonText().isEmpty());
}

TEST(Rec, StrictDecodingTable) {
    // Every member but f, shared by most cases; created carries a fraction so that non-integer
    // instants are checked too.
    const QByteArray head =
        R"("id":"A1","kind":"task","company":"C","project":"","parent":"","created":1700000000.25,"updated":1700000001)";
    struct Case {
        const char* what;
        QByteArray text;
        bool ok;
        bool qtLenient = false;  // Qt's reader differs: lets it through, or reads it otherwise
    };
    // A set qtLenient only skips the comparison with Qt's reader; both store decoders must still
    // match ok. For example, Qt lets the bad escape through while the store rejects it.
    const QList<Case> cases = {
        {"all eight", "{" + head + R"(,"f":{"name":"x"}})", true},
        {"empty fields", "{" + head + R"(,"f":{}})", true},
        {"white space everywhere", " \n{ " + QByteArray(head).replace(",", " ,\t") + R"( , "f" : { "a" : "b" } } )", true},
        {"extra member object", "{" + head + R"(,"f":{},"extra":{"a":[1,2,{"b":null}],"c":true}})", true},
        {"extra member array", "{" + head + R"(,"x":[],"f":{}})", true},
        {"extra member number", "{" + head + R"(,"x":-1.5e-3,"f":{}})", true},
        {"escaped member name", R"({"\u0069d":"A1","kind":"task","company":"C","project":"","parent":"","created":1,"updated":2,"f":{}})", true},
        {"escapes in values", "{" + head + R"(,"f":{"n":"a\"b\\c\/d\b\f\n\r\t\u00e9\ud83d\udc77"}})", true},
        {"integer instants", R"({"id":"A","kind":"k","company":"","project":"","parent":"","created":0,"updated":-0,"f":{}})", true},
        {"created as string", R"({"id":"A","kind":"k","company":"","project":"","parent":"","created":"1","updated":2,"f":{}})", false},
        {"field value as number", "{" + head + R"(,"f":{"qty":5}})", false},
        {"field value null", "{" + head + R"(,"f":{"qty":null}})", false},
        {"without parent", R"({"id":"A","kind":"k","company":"","project":"","created":1,"updated":2,"f":{}})", false},
        {"without f", "{" + head + "}", false},
        {"f as array", "{" + head + R"(,"f":[]})", false},
        {"id null", R"({"id":null,"kind":"k","company":"","project":"","parent":"","created":1,"updated":2,"f":{}})", false},
        {"updated true", R"({"id":"A","kind":"k","company":"","project":"","parent":"","created":1,"updated":true,"f":{}})", false},
        {"not an object", "[]", false},
        {"empty text", "", false},
        {"trailing text", "{" + head + R"(,"f":{}} x)", false},
        {"trailing comma", "{" + head + R"(,"f":{},})", false},
        {"unterminated", "{" + head + R"(,"f":{"a":"b)", false},
        {"bad escape", "{" + head + R"(,"f":{"a":"\x"}})", false, true},
        {"raw control character", "{" + head + ",\"f\":{\"a\":\"x\ty\"}}", false, true},
        {"leading zero", R"({"id":"A","kind":"k","company":"","project":"","parent":"","created":01,"updated":2,"f":{}})", false},
        {"bare point", R"({"id":"A","kind":"k","company":"","project":"","parent":"","created":1.,"updated":2,"f":{}})", false, true},
        {"plus sign", R"({"id":"A","kind":"k","company":"","project":"","parent":"","created":+1,"updated":2,"f":{}})", false},
        {"invalid UTF-8", "{" + head + ",\"f\":{\"a\":\"\xC3\x28\"}}", false},
        {"overlong UTF-8", "{" + head + ",\"f\":{\"a\":\"\xC0\xAF\"}}", false},
        {"single quotes", "{" + head + R"(,'f':{}})", false},
        {"bad literal in extra", "{" + head + R"(,"x":tru,"f":{}})", false},
        {"non-ASCII text", "{" + head + ",\"f\":{\"caf\xC3\xA9\":\"\xE5\x8C\x97 \xF0\x9F\x91\xB7 \xE2\x80\xA8\"}}", true},
        {"surrogate pair escape", "{" + head + R"(,"f":{"a":"\uD83D\uDC77 and \ud83d\udc77"}})", true},
        {"lone high surrogate escape", "{" + head + R"(,"f":{"a":"x\ud800y"}})", true, true},
        {"lone low surrogate escape", "{" + head + R"(,"f":{"a":"\udc00"}})", true, true},
        {"high surrogate then a letter", "{" + head + R"(,"f":{"a":"\ud800\u0041"}})", true, true},
        {"escaped backslash before u", "{" + head + R"(,"f":{"a":"\\ud800"}})", true},
        {"byte-order mark inside texts", "{" + head + ",\"f\":{\"\xEF\xBB\xBFk\":\"\xEF\xBB\xBF\xEF\xBB\xBFv\"}}", true, true},
        {"byte-order mark before the object", "\xEF\xBB\xBF{" + head + R"(,"f":{}})", false, true},
        {"created with exponent", R"({"id":"A","kind":"k","company":"","project":"","parent":"","created":1.7E+9,"updated":2e0,"f":{}})", true},
        {"created negative fraction", R"({"id":"A","kind":"k","company":"","project":"","parent":"","created":-12.75e-1,"updated":0.5,"f":{}})", true},
        {"created beyond 64-bit integers", R"({"id":"A","kind":"k","company":"","project":"","parent":"","created":123456789012345678901234,"updated":1,"f":{}})", true},
        {"created beyond a double", R"({"id":"A","kind":"k","company":"","project":"","parent":"","created":1e400,"updated":1,"f":{}})", false, true},
        {"created below a double", R"({"id":"A","kind":"k","company":"","project":"","parent":"","created":1e-400,"updated":1,"f":{}})", false, true},
        {"huge number in an extra member", "{" + head + R"(,"x":1e999,"f":{}})", true, true},
        {"zero instants", R"({"id":"A","kind":"k","company":"","project":"","parent":"","created":0.0,"updated":0e5,"f":{}})", true},
        {"member given twice: the last holds", "{" + head + R"(,"f":{"a":"1"},"kind":"other","f":{"b":"2"}})", true},
        {"field given twice: the last holds", "{" + head + R"(,"f":{"a":"1","a":"2"}})", true},
        {"deep extra member", "{" + head + ",\"x\":" + QByteArray(100, '[') + QByteArray(100, ']') + ",\"f\":{}}", true},
        {"too deep extra member", "{" + head + ",\"x\":" + QByteArray(300, '[') + QByteArray(300, ']') + ",\"f\":{}}", false, true},
        {"NUL in a text", "{" + head + QByteArrayLiteral(",\"f\":{\"a\":\"x\0y\"}}"), false, true},
    };
    // One decoder serves every case, so nothing left over from a rejected text may change the
    // verdict on the next one.
    RecText::Decoder decoder;
    for (const Case& c : cases) {
        const auto r = Rec::fromJsonText(c.text);
        EXPECT_EQ(r.has_value(), c.ok) << c.what;
        // The load's decoder gives the same verdict and the same record.
        const auto fast = decoder.decode(c.text.constData(), size_t(c.text.size()));
        EXPECT_EQ(fast.has_value(), c.ok) << "load decoder: " << c.what;
        if (r && fast) {
            EXPECT_EQ(*fast, *r) << c.what;
        }
        // And so does its reading of a text followed by its padding, where it lies.
        const QByteArray padded = c.text + QByteArray(RecText::kPadding, '\0');
        // The text's own length is passed, not the padded buffer's, so the kPadding NUL bytes are
        // only a readable tail; reading them as text would make this verdict differ from the other
        // two.
        const auto inPlace = decoder.decodePadded(padded.constData(), size_t(c.text.size()));
        EXPECT_EQ(inPlace.has_value(), c.ok) << "in place: " << c.what;
        if (r && inPlace) {
            EXPECT_EQ(*inPlace, *r) << "in place: " << c.what;
        }
        // For lenient cases Qt's verdict is not compared, since Qt accepts those texts or reads
        // them differently.
        if (!c.qtLenient) {
            EXPECT_EQ(qtDecodes(c.text), c.ok) << "Qt's reader: " << c.what;
        }
        // Where Qt's reader decides the same thing, both readers make the same record.
        if (c.ok && !c.qtLenient && qtDecodes(c.text) && r) {
            const auto viaQt = Rec::fromJson(QJsonDocument::fromJson(c.text).object());
            EXPECT_EQ(*r, *viaQt) << c.what;
        }
    }
}

// What the decoders make of the texts in the table above that need a closer look.
TEST(Rec, DecodedTextsKeepEveryCharacter) {
    // The id starts with U+FEFF written as an escape, while the f key and value carry the same
    // character as raw UTF-8. Both routes must keep it rather than strip it as a byte-order mark.
    const QByteArray head =
        R"("id":"\uFEFFA","kind":"k","company":"","project":"","parent":"","created":1,"updated":2)";
    const QByteArray text = "{" + head + ",\"f\":{\"\xEF\xBB\xBFk\":\"\xEF\xBB\xBF\xEF\xBB\xBFv\",\"s\":\"\\ud83d\\udc77\",\"l\":\"x\\ud800y\"}}";
    RecText::Decoder decoder;
    // Runs the same checks on the strict reader and on the load decoder.
    for (const auto& r : {Rec::fromJsonText(text), decoder.decode(text.constData(), size_t(text.size()))}) {
        ASSERT_TRUE(r);
        EXPECT_EQ(r->id, QString(QChar(0xFEFF)) + "A");
        EXPECT_TRUE(r->f.contains(QString(QChar(0xFEFF)) + "k"));
        EXPECT_EQ(r->s(QString(QChar(0xFEFF)) + "k"), QString(2, QChar(0xFEFF)) + "v");
        EXPECT_EQ(r->s("s"), QString::fromUtf8("\xF0\x9F\x91\xB7"));
        EXPECT_EQ(r->s("l"), QString::fromUtf8("x\xEF\xBF\xBDy"));  // a lone surrogate reads as U+FFFD
        // Re-encoding must accept what was decoded, including the replacement character that took
        // the lone surrogate's place.
        const auto again = Rec::fromJsonText(r->toJsonText());
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *r);
    }
    // The later kind and the later f replace the earlier ones whole, so the first f's a is gone;
    // inside f, the later b wins.
    const QByteArray twice = R"({"id":"A","kind":"k","company":"","project":"","parent":"","created":1,"updated":2,"f":{"a":"1"},"kind":"other","f":{"b":"2","b":"3"}})";
    const auto r = decoder.decode(twice.constData(), size_t(twice.size()));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kind, "other");
    EXPECT_EQ(r->f, (QMap<QString, QString>{{"b", "3"}}));
}

TEST(Rec, ExtraMemberIsGoneWhenWrittenAgain) {
    // The legacy member is accepted on reading but dropped, since only the eight known members are
    // written back.
    const QByteArray text =
        R"({"id":"A","kind":"k","company":"C","project":"","parent":"","created":1.5,"updated":2,"f":{"a":"b"},"legacy":{"x":1}})";
    const auto r = Rec::fromJsonText(text);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->toJsonText().contains("legacy"));
    EXPECT_EQ(r->s("a"), "b");
    EXPECT_EQ(r->created, 1.5);
}

TEST(Rec, PooledDecodingGivesEqualRecords) {
    // The interner lets records decoded with the same pool share equal strings.
    RecText::Interner pool;
    const Rec r = sample();
    const QByteArray text = r.toJsonText();
    // Both decodes of one text use the same pool, so the second can reuse the strings of the
    // first.
    const auto a = RecText::decode(text.constData(), size_t(text.size()), &pool);
    const auto b = RecText::decode(text.constData(), size_t(text.size()), &pool);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, r);
    EXPECT_EQ(*b, r);
    EXPECT_EQ(a->kind.constData(), b->kind.constData());  // one shared copy
}

TEST(Rec, NumberReadsTable) {
    // Each row gives a field's text, what i reads from it and what d reads from it.
    struct Case {
        const char* text;
        qint64 i;
        double d;
    };
    // Surrounding white space, grouping commas, hex, words, infinity, NaN and values too large for
    // a double all read as 0 in both readers. A leading plus, a bare leading or trailing point,
    // and leading zeros are accepted. i truncates toward zero, so 12.9 gives 12 and -12.9 gives
    // -12. i reads 0 when the value lies outside qint64, as 9223372036854775808 and -1e19 show,
    // while d still gives the value.
    const QList<Case> cases = {
        {"42", 42, 42},
        {"+7", 7, 7},
        {"-0", 0, 0},
        {"12.9", 12, 12.9},
        {"-12.9", -12, -12.9},
        {"1e2", 100, 100},
        {"2.5", 2, 2.5},
        {"-.5", 0, -0.5},
        {"3e2", 300, 300},
        {"5.", 5, 5},
        {"1E-2", 0, 0.01},
        {"1e3", 1000, 1000},
        {"007", 7, 7},
        {"1,000", 0, 0},
        {"1,5", 0, 0},
        {" 5", 0, 0},
        {"5 ", 0, 0},
        {"\t5", 0, 0},
        {"", 0, 0},
        {"word", 0, 0},
        {".", 0, 0},
        {"-", 0, 0},
        {"+", 0, 0},
        {"1e", 0, 0},
        {"e5", 0, 0},
        {"0x10", 0, 0},
        {"inf", 0, 0},
        {"-infinity", 0, 0},
        {"nan", 0, 0},
        {"NaN", 0, 0},
        {"1e400", 0, 0},
        {"9223372036854775807", std::numeric_limits<qint64>::max(), 9223372036854775807.0},
        {"-9223372036854775808", std::numeric_limits<qint64>::min(), -9223372036854775808.0},
        {"9223372036854775808", 0, 9223372036854775808.0},
        {"1e300", 0, 1e300},
        {"-1e19", 0, -1e19},
        {"9.2e18", 9200000000000000000LL, 9.2e18},
        {"\xEF\xBC\x95", 0, 0},  // a full-width digit
    };
    for (const Case& c : cases) {
        Rec r;
        r.f.insert("v", QString::fromUtf8(c.text));
        EXPECT_EQ(r.i("v"), c.i) << c.text;
        EXPECT_EQ(r.d("v"), c.d) << c.text;
    }
    // A missing field reads as zero, just as an unreadable one does.
    Rec empty;
    EXPECT_EQ(empty.i("missing"), 0);
    EXPECT_EQ(empty.d("missing"), 0.0);
}

TEST(Rec, NumbersBeyondADoubleAreJudgedByTheirValue) {
    // Too large is no number; too small is zero (with its sign). Many digits must not fool either.
    const std::string zeros400(400, '0'), zeros500(500, '0');
    struct Case {
        std::string text;
        std::optional<double> value;
    };
    // A nullopt value means parseDecimal must reject the text; otherwise the double must match
    // exactly. For instance, 1 followed by 500 zeros with e-500 is exactly 1, although its digits
    // and its exponent each lie past a double on their own.
    const Case cases[] = {
        {"1" + zeros500 + "e-100", std::nullopt},  // 1e400
        {zeros500 + "1" + zeros500 + "e-100", std::nullopt},
        {"0." + zeros400 + "1", 0.0},              // 1e-401
        {"-0." + zeros400 + "1", -0.0},
        {"1" + zeros500 + "e-500", 1.0},
        {"0." + zeros400 + "1e400", 0.1},
        {"1e400", std::nullopt},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"0.001e-330", 0.0},
        {"1e99999999999999999999999", std::nullopt},
        {"1e-99999999999999999999999", 0.0},
    };
    for (const Case& c : cases) {
        const auto v = RecText::parseDecimal(QString::fromStdString(c.text));
        // Messages are cut to 40 characters so the long texts do not flood the output.
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text.substr(0, 40);
        if (!v) continue;
        EXPECT_EQ(*v, *c.value) << c.text.substr(0, 40);
        // Equality cannot tell 0.0 from -0.0, so the sign bits are compared on their own.
        EXPECT_EQ(std::signbit(*v), std::signbit(*c.value)) << c.text.substr(0, 40);
    }
}

TEST(Rec, NumberReadsIgnoreTheProcessLocale) {
    // setlocale with nullptr only asks for the current C locale, whose name is kept here so it can
    // be put back at the end.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    const QLocale savedQt;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Under this locale a comma is the decimal separator, so a reader that followed the locale
    // would take b as 2.5.
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    Rec r;
    r.f = {{"a", "2.5"}, {"b", "2,5"}, {"c", "1e3"}};
    EXPECT_EQ(r.d("a"), 2.5);
    EXPECT_EQ(r.d("b"), 0.0);
    EXPECT_EQ(r.i("c"), 1000);
    // Both locales are put back; every check above is an EXPECT, which does not return early, so
    // this restore always runs.
    std::setlocale(LC_ALL, saved.c_str());
    QLocale::setDefault(savedQt);
    Q_UNUSED(german);  // without a German C locale on this machine only the Qt default is changed
}

TEST(Rec, IdsAndInstants) {
    // Ids are upper-case hex UUIDs with hyphens and no braces.
    const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    EXPECT_TRUE(uuid.match(RecText::newId()).hasMatch());
    EXPECT_NE(RecText::newId(), RecText::newId());

    // Records made in one tight loop never tie, and their instants survive the JSON form.
    double last = 0;
    // Twenty thousand records in a row put many within one clock tick, yet created must still rise
    // strictly, and each new record has created equal to updated.
    for (int k = 0; k < 20000; ++k) {
        const Rec r = Rec::make("x");
        ASSERT_GT(r.created, last);
        ASSERT_EQ(r.created, r.updated);
        last = r.created;
    }
    const double t = RecText::now();
    // now is seconds since the epoch as a double; the 5-second margin allows for a slow machine.
    EXPECT_NEAR(t, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0, 5.0);
}

TEST(DateFmt, IsoAndShow) {
    // Sets US English so that nice and show give English month names; this default is not restored
    // afterwards.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(DateFmt::iso(QDate(2026, 3, 5)), "2026-03-05");
    // Years below 1000 are still written with four digits.
    EXPECT_EQ(DateFmt::iso(QDate(987, 12, 31)), "0987-12-31");
    EXPECT_EQ(DateFmt::parseIso("2026-03-05"), QDate(2026, 3, 5));
    // parseIso rejects impossible dates, one-digit months or days, other separators, trailing
    // text, empty text and a leading space.
    for (const char* bad : {"2026-13-40", "2026-02-30", "2026-3-5", "2026/03/05", "20260305xx", "", " 2026-03-0"})
        EXPECT_FALSE(DateFmt::parseIso(bad)) << bad;

    EXPECT_EQ(DateFmt::nice(QDate(2026, 3, 5)), "Mar 5, 2026");
    EXPECT_EQ(DateFmt::show(""), "");
    EXPECT_EQ(DateFmt::show("2026-03-05"), "Mar 5, 2026");
    // show keeps only the date of a text that starts with an ISO date, and returns any text it
    // cannot read as a date unchanged.
    EXPECT_EQ(DateFmt::show("2026-12-25 07:30"), "Dec 25, 2026");
    EXPECT_EQ(DateFmt::show("someday"), "someday");
    EXPECT_EQ(DateFmt::show("2026-13-40"), "2026-13-40");

    // A local day and its midnight go back and forth.
    const QDate day(2026, 7, 4);
    EXPECT_EQ(DateFmt::dayOf(DateFmt::startOf(day)), day);
    // 86399.5 seconds after midnight is half a second before the next day, so it is still the same
    // day.
    EXPECT_EQ(DateFmt::dayOf(DateFmt::startOf(day) + 86399.5), day);
    // today is the ISO text of the local current date.
    EXPECT_EQ(DateFmt::today(), DateFmt::iso(QDate::currentDate()));
}
