// The list search's match against the plain QString::toLower() road it replaces: every field of a
// generated book and a set of texts in other scripts, for queries in mixed case, accents, ß,
// Turkish dotted and dotless i, Greek sigma, characters beyond the first 65,536 and the empty one.
#include "../../bench/book.h"
#include "records/listlogic.h"
#include "records/lowermatch.h"
#include "records_fixture.h"
#include "store/modules.h"
#include <gtest/gtest.h>

namespace {
bool plainRoad(const QString& text, const QString& search) { return text.toLower().contains(search.toLower()); }

const QStringList& queries()
{
    static const QStringList q{
        "", " ", "a", "A", "Concrete", "CONCRETE", "north wall", "NoRtH", "rfi", "RFI", "a-201", "3/4\"",
        "é", "É", "cafe", "café", "CAFÉ", "ß", "SS", "ss", "straße", "STRASSE", "İ", "i", "I", "ı", "i̇",
        "istanbul", "İSTANBUL", "ΟΔΟΣ", "οδος", "σ", "ς", "Σ", "𐐀", "𐐨", "\xEF\xBF\xBF", "Ǆ", "ǆ", "ǅ",
        "K", "k", "Å", "å", "x", "zzzz", "wall slab", "   ", "😀"};
    return q;
}

const QStringList& odd()
{
    static const QStringList t{
        "", "İstanbul", "xİ", "İ", "İİ", "DİYARBAKIR", "ıi", "STRAẞE", "Straße", "Café au lait", "CAFE\u0301",
        "ΟΔΟΣ ΣΟΦΙΑ", "Ǆemal", "𐐀𐐁 deseret", "a😀b", "\xEF\xBF\xBF end", "KELVIN K sign", "Ångström",
        "x\u0130y\u0130z", QString(QChar(0xD800)) + "lone", "lone" + QString(QChar(0xDC00))};
    return t;
}
}  // namespace

TEST(ListSearch, MatchesThePlainLowerCaseRoadOnABookAndOddTexts)
{
    Book::Options o;
    o.records = 3000;
    o.companies = 1;
    o.projectsPerCompany = 20;
    QStringList texts = odd();
    // The same texts past the first eight units and followed by as many, which are looked at
    // eight at a time.
    for (const QString& t : odd()) texts << "Level 2 slab east " + t << t + " level 2 slab east" << "0123456789" + t + "x";
    for (const Rec& r : Book::Maker(o).make())
        for (auto it = r.f.cbegin(); it != r.f.cend(); ++it)
            texts << it.value();
    texts.removeDuplicates();
    ASSERT_GT(texts.size(), 5000);
    int differences = 0, hits = 0;
    for (const QString& q : queries()) {
        const QString lower = q.toLower();
        for (const QString& t : texts) {
            const bool want = plainRoad(t, q);
            hits += want;
            if (LowerMatch::contains(t, lower) != want && ++differences < 10)
                ADD_FAILURE() << "text \"" << t.left(60).toStdString() << "\", query \"" << q.toStdString() << "\"";
        }
    }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(hits, 1000);  // the queries do find things
}

TEST(ListSearch, TypingOnFromWhereTheShorterQueryMatched)
{
    // Where a query first matches, a query that begins with it is looked for from there on: the
    // answer must be the plain road's for the whole text, for every query typed on key by key.
    QStringList texts = odd();
    for (const QString& t : odd()) texts << "Level 2 slab east " + t + " wall ss i̇ 𐐨";
    texts << "north wall, north face; NORTH WALL again" << "aaaaaaaaab" << "abababababababac"
          << "Inspection: no issues. RFI 12 open, rfi 13 closed" << "xx\u0130north wall";
    const QStringList typed{"north wall", "i̇b", "ab ac", "abac", "aab", "rfi 13", "οδοσ", "ss", "𐐨", "ii"};
    int differences = 0;
    for (const QString& t : texts)
        for (const QString& word : typed) {
            const QString w = word.toLower();
            qsizetype from = 0;  // where the query typed so far first matched
            for (qsizetype n = 1; n <= w.size(); ++n) {
                const QString q = w.left(n);
                const qsizetype at = LowerMatch::find(QStringView(t).mid(from), q);
                const bool want = plainRoad(t, q);
                if ((at >= 0) != want && ++differences < 10)
                    ADD_FAILURE() << "text \"" << t.toStdString() << "\", query \"" << q.toStdString() << "\"";
                if (at < 0) break;
                from += at;
            }
        }
    EXPECT_EQ(differences, 0);
}

TEST(ListSearch, LongerLowerCasesNearTheEnd)
{
    // U+0130 lowers to two units: a match can start where the text's own length says none fits.
    const struct {
        const char* text;
        const char* query;
        bool found;
    } cases[] = {{"xİ", "i̇", true}, {"İ", "i̇", true}, {"İ", "i", true}, {"aİb", "i̇b", true},
                 {"ab", "abc", false}, {"𐐀", "𐐨", true}, {"Straße", "STRASSE", false}, {"ΟΔΟΣ", "οδοσ", true},
                 // The first and last units of a query are looked for together, eight places at a
                 // time; a last unit beyond ASCII may lower to ASCII (the Kelvin sign to k).
                 {"Level two: kelvin \u212A and on", "n k", true}, {"Level two: kelvin \u212A and on", "n kx", false},
                 {"wall wall wall wall wall wallx", "wallx", true}, {"wall wall wall wall wall wal", "wallx", false}};
    for (const auto& c : cases)
        EXPECT_EQ(LowerMatch::contains(QString::fromUtf8(c.text), QString::fromUtf8(c.query).toLower()), c.found)
            << c.text << " / " << c.query;
    // A lone surrogate beside a character whose lower case is longer: kept as it is, as the plain
    // road keeps it (lowering a temporary in place turns it into U+FFFD).
    const QString lone(QChar(0xD801));
    for (const QString& text : {QString(QChar(0x0130)) + lone, "x" + lone + QChar(0x0130) + lone}) {
        ASSERT_TRUE(plainRoad(text, lone));
        EXPECT_TRUE(LowerMatch::contains(text, lone)) << text.toStdString();
    }
}

TEST(ListSearch, RememberedAnswersAreTodaysAnswers)
{
    // Typing on, backspacing, changing case, another scope and a changed store: the search that
    // remembers its answers gives what a search from scratch gives.
    RecFixture::freshCompany();
    DB& db = DB::shared();
    const Rec a = RecFixture::project("Alpha");
    const Rec b = RecFixture::project("Beta");
    const ModuleDef& punch = *Modules::get("punch");
    for (const char* t : {"Fix door", "Door frame", "Paint hall", "İzmir door", "Straße door", "doorbell"})
        db.add("punch", a.id, {}, {{"title", QString::fromUtf8(t)}});
    const Rec other = db.add("punch", b.id, {}, {{"title", "Back door"}});
    auto ids = [](const QList<const Rec*>& rs) {
        QStringList out;
        for (const Rec* r : rs) out << r->id;
        return out;
    };
    RecordList::Search search;
    const std::optional<QString> all, alpha = a.id;
    const struct {
        std::optional<QString> scope;
        const char* query;
    } steps[] = {{all, "d"}, {all, "do"}, {all, "doo"}, {all, "door"}, {all, "door "}, {all, "door"}, {all, "do"},
                 {all, ""}, {all, "DOOR"}, {all, "i̇"}, {all, "İ"}, {all, "ss"}, {all, "ß"}, {alpha, "door"},
                 {alpha, "doorb"}, {all, "doorb"}, {all, "x"}, {all, ""}};
    for (const auto& step : steps) {
        const QString q = QString::fromUtf8(step.query);
        EXPECT_EQ(ids(search.rows(punch, step.scope, q)), ids(RecordList::rows(punch, step.scope, q))) << step.query;
    }
    Rec changed = *db.get(other.id);
    changed.f.insert("title", "Back window");
    db.save(changed);
    db.add("punch", a.id, {}, {{"title", "New door"}});
    search.forget();
    for (const char* q : {"door", "window", ""})
        EXPECT_EQ(ids(search.rows(punch, all, q)), ids(RecordList::rows(punch, all, q))) << q;
}
