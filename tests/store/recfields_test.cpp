#include "store/rec.h"
#include "store/recdecoder.h"
#include "store/recfields.h"

#include <QMap>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

QMap<QString, QString> contents(const RecFields& f) {
    QMap<QString, QString> out;
    QStringList order;
    for (auto it = f.cbegin(); it != f.cend(); ++it) {
        out.insert(it.key(), it.value());
        order << it.key();
    }
    EXPECT_EQ(order, out.keys()) << "fields must come in key order";
    return out;
}

}  // namespace

// Random edits applied to the fields and to a QMap side by side, with copies taken on the way:
// both always read the same, in the same order, and a copy never sees a later edit.
TEST(RecFields, BehavesAsAMapOfTexts) {
    QRandomGenerator rng(7);
    const QStringList keys{"a", "b", "name", "notes", "qty", "sort", "unitCost", "Z", "\u00e9t\u00e9", "zz", "", "\U0001F477"};
    RecFields f;
    QMap<QString, QString> m;
    QList<QPair<RecFields, QMap<QString, QString>>> copies;
    for (int step = 0; step < 4000; ++step) {
        const QString k = keys[int(rng.bounded(keys.size()))];
        const QString v = QString::number(rng.bounded(1000));
        switch (rng.bounded(6)) {
        case 0: f.insert(k, v); m.insert(k, v); break;
        case 1: f[k] = v; m[k] = v; break;
        case 2: f[k] += v; m[k] += v; break;
        case 3: EXPECT_EQ(f.remove(k), m.remove(k)); break;
        case 4: copies.append({f, m}); break;
        case 5:
            if (rng.bounded(20) == 0) {
                f.clear();
                m.clear();
            }
            break;
        }
        ASSERT_EQ(f.size(), m.size());
        EXPECT_EQ(f.contains(k), m.contains(k));
        EXPECT_EQ(f.value(k, "none"), m.value(k, "none"));
        EXPECT_EQ(std::as_const(f)[k], std::as_const(m)[k]);
    }
    EXPECT_EQ(contents(f), m);
    EXPECT_EQ(f.toMap(), m);
    EXPECT_EQ(f.keys(), m.keys());
    EXPECT_EQ(RecFields(m), f);
    for (const auto& [cf, cm] : copies) {
        EXPECT_EQ(contents(cf), cm);
        EXPECT_EQ(RecFields(cm), cf);
        EXPECT_EQ(qHash(RecFields(cm)), qHash(cf));
    }
    const RecFields list{{"b", "2"}, {"a", "1"}, {"b", "3"}};
    EXPECT_EQ(list.toMap(), (QMap<QString, QString>{{"a", "1"}, {"b", "3"}}));
    EXPECT_NE(list, RecFields({{"a", "1"}}));
    EXPECT_EQ(list.constFind("c"), list.cend());
    EXPECT_EQ(*list.constFind("b"), "3");
}

// A record read from its JSON text keeps its id and values in one block of text; each value is
// an ordinary text that lives on its own, and a change to one never shows in another.
TEST(RecFields, TextsOfALoadedRecordStandAlone) {
    const QByteArray text = R"({"id":"ID-1","kind":"k","company":"C","project":"","parent":"","created":1,"updated":2,)"
                            R"("f":{"a":"alpha","b":"beta","c":"caf\u00e9 \ud83d\udc77","d":""}})";
    RecText::Decoder decoder;
    for (int run = 0; run < 2; ++run) {
        auto r = run == 0 ? Rec::fromJsonText(text) : decoder.decode(text.constData(), size_t(text.size()));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->s("c"), QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x91\xB7"));
        EXPECT_TRUE(r->f.contains("d"));
        EXPECT_TRUE(r->s("d").isEmpty());

        QString a = r->f.value("a");
        QString b = r->f.value("b");
        Rec copy = *r;
        copy.f["a"] += "!";  // the copy changes, the original does not
        EXPECT_EQ(copy.s("a"), "alpha!");
        EXPECT_EQ(r->s("a"), "alpha");
        r.reset();
        copy = Rec();
        // a and b now share the block only with each other.
        a += "-longer-than-before";
        EXPECT_EQ(a, "alpha-longer-than-before");
        EXPECT_EQ(b, "beta");
        EXPECT_EQ(b.utf16()[4], u'\0');
        a.clear();
        b += "-alone-in-its-block";  // the last holder may grow it in place
        EXPECT_EQ(b, "beta-alone-in-its-block");
    }
}

// A record saved, read back and saved again gives the same bytes: the text written before this
// container came in (key order, escapes, numbers) is the text written now.
TEST(RecFields, SavedTextIsByteIdentical) {
    const QByteArray stored =
        R"({"id":"0D5C1F2A-8B7E-4C1D-9A3F-2E6B7C8D9E0F","kind":"est_line","company":"C0","project":"P0",)"
        R"("parent":"E0","created":1735689637.123456,"updated":1735776037.5,"f":{"code":"C-1",)"
        R"("description":"Footing \"A\" \\ back\nline\t\u0001 caf)"
        "\xC3\xA9 \xF0\x9F\x91\xB7\xE2\x80\xA8"
        R"(","empty":"","notes":"Rebar, north wall","qty":"12.5","sort":"3","unitCost":"1250"}})";
    RecText::Decoder decoder;
    const auto a = Rec::fromJsonText(stored);
    const auto b = decoder.decode(stored.constData(), size_t(stored.size()));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->toJsonText(), stored);
    EXPECT_EQ(b->toJsonText(), stored);
    // Fields written in any order are stored in key order.
    Rec r = *a;
    r.f.clear();
    for (const char* k : {"unitCost", "sort", "qty", "notes", "empty", "description", "code"}) r.f[k] = a->s(k);
    EXPECT_EQ(r.toJsonText(), stored);
}
