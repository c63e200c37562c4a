/*
 * Generates a list of Rec records shaped like a construction company's books, for benchmarks to
 * load. Maker walks companies and gives each its users, contacts and cost codes, then its
 * projects, whose documents and lines point back to those contacts and codes by id. Every record
 * goes through rec(), which appends to out_ and advances a shared clock. Every loop checks full()
 * first, so generation stops once Options::records is reached, even partway through a project. All
 * random values come from one engine seeded from the options, so the order of draws decides the
 * output.
 */
#pragma once
// A large, realistic book of records for the benchmarks: companies with users, contacts and cost
// codes, and projects with estimates, change orders, purchase orders, invoices (each with lines),
// daily logs, timecards, tasks, RFIs, submittals, punch items, expenses and photos. The same
// options always give the same records (ids and instants aside).
#include "store/rec.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <random>

namespace Book {

// companies and projectsPerCompany are upper bounds, because the records cap can end generation
// first.
struct Options {
    int records = 100000;  // stop after this many records
    int companies = 20;
    int projectsPerCompany = 15;
    // Seeds the single engine. Changing the number or order of draws anywhere in Maker shifts
    // every later value.
    unsigned seed = 42;
    double textScale = 1.0;  // below 1: fewer words in every text (a book of small records)
};

// out_ and rng_ keep their state between calls to make(), so only the first call starts from the
// seed.
class Maker {
public:
    explicit Maker(const Options& o) : o_(o), rng_(o.seed) {}

    // Returns a copy of out_. The company loop ends at the configured count or as soon as the cap
    // is reached.
    QList<Rec> make() {
        out_.reserve(o_.records);
        for (int c = 0; c < o_.companies && full() == false; ++c) company(c);
        return out_;
    }

private:
    Options o_;
    std::mt19937 rng_;
    // Grows only through rec(). Each caller finishes writing through the reference rec() returns
    // before the next call to rec().
    QList<Rec> out_;
    // Seconds, advanced by every rec(), so created times strictly increase in record order.
    double clock_ = 1735689600.0;  // 2025-01-01

    // Every record is made after a check of this, so the book ends with exactly o_.records records
    // whenever the companies and projects could yield more.
    bool full() const { return out_.size() >= o_.records; }
    // Inclusive at both ends. A fresh distribution per call leaves the engine as the only state.
    int num(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // The list must not be empty, since num would then get the range 0 to -1.
    template <typename T>
    const T& pick(const QList<T>& l) { return l[num(0, int(l.size()) - 1)]; }

    // Joins n random words from the fixed list with single spaces and capitalises the first
    // letter. n may be 0, giving an empty string.
    QString words(int lo, int hi) {
        static const QStringList w{
            "concrete", "footing", "rebar", "formwork", "north", "wall", "slab", "pour", "inspection",
            "framing", "drywall", "level", "two", "east", "wing", "conduit", "rough-in", "plumbing",
            "trench", "backfill", "compaction", "steel", "beam", "column", "anchor", "bolts", "roof",
            "membrane", "flashing", "window", "storefront", "glazing", "elevator", "pit", "sump",
            "grading", "asphalt", "curb", "gutter", "sidewalk", "striping", "site", "lighting", "panel",
            "transformer", "crew", "delayed", "weather", "owner", "request", "revised", "per", "RFI",
            "drawing", "A-201", "S-101", "detail", "3/4\"", "clearance", "fire", "rated", "assembly"};
        // Scales both bounds. For example, textScale 0.5 turns 10..34 into 5..17, and 1..1 into
        // 0..0, because hi is kept at least lo.
        if (o_.textScale != 1.0) {
            lo = int(lo * o_.textScale);
            hi = std::max(lo, int(hi * o_.textScale));
        }
        const int n = num(lo, hi);
        QString s;
        for (int k = 0; k < n; ++k) {
            if (k) s += u' ';
            s += w[num(0, int(w.size()) - 1)];
        }
        // Skipped for empty text, where s[0] does not exist.
        if (!s.isEmpty()) s[0] = s[0].toUpper();
        return s;
    }
    // Days stop at 28 so every month gets a valid date. Both parts are zero-padded, as in
    // 2026-03-07.
    QString date() { return QStringLiteral("2026-%1-%2").arg(num(1, 12), 2, 10, QLatin1Char('0')).arg(num(1, 28), 2, 10, QLatin1Char('0')); }
    // Produces a cent amount as text: dollars drawn in lo..hi times 100, plus 0 to 99 cents. For
    // example, 12 and 34 give "1234". The qint64 widens the value before the multiply.
    QString cents(int lo, int hi) { return QString::number(qint64(num(lo, hi)) * 100 + num(0, 99)); }
    QString person() {
        static const QStringList first{"Ana", "Ben", "Carla", "Dev", "Eli", "Fatima", "Gus", "Hana", "Ivan", "June"};
        static const QStringList last{"Ortiz", "Nguyen", "Okafor", "Schmidt", "Walsh", "Kim", "Haddad", "Price"};
        return pick(first) + u' ' + pick(last);
    }

    // Sets the id, the links and both times. It stores the record and returns a reference to the
    // stored copy for the caller to fill with fields.
    Rec& rec(const QString& kind, const QString& company, const QString& project, const QString& parent) {
        Rec r;
        r.id = RecText::newId();
        r.kind = kind;
        r.company = company;
        r.project = project;
        r.parent = parent;
        // Steps 37.123456 s plus 0 to 0.999 s; a draw of 500 adds 37.623456 s. updated then falls
        // within one day after created.
        clock_ += 37.123456 + num(0, 999) / 1000.0;
        r.created = clock_;
        r.updated = clock_ + num(0, 86400);
        out_.append(r);
        return out_.last();
    }

    void company(int c) {
        // A company's own company field is its id, and every later record of this company carries
        // that id as cid.
        Rec& co = rec("company", "", "", "");
        co.company = co.id;
        const QString cid = co.id;
        co.f = {{"name", QStringLiteral("%1 Builders %2").arg(person().split(u' ').last()).arg(c + 1)},
                {"state", pick(QList<QString>{"CA", "TX", "WA", "NY", "FL", "CO"})},
                {"address", QStringLiteral("%1 Industrial Way, Suite %2").arg(num(100, 9999)).arg(num(1, 400))},
                {"phone", QStringLiteral("555-%1-%2").arg(num(100, 999)).arg(num(1000, 9999))},
                {"license", QStringLiteral("LIC-%1").arg(num(100000, 999999))}};
        for (int u = 0; u < 5 && !full(); ++u)
            rec("user", cid, "", "").f = {{"name", person()},
                                          {"role", pick(QList<QString>{"Owner", "Project Manager", "Accounting", "Field"})},
                                          {"email", QStringLiteral("user%1@example.com").arg(num(1, 99999))},
                                          {"phone", QStringLiteral("555-%1").arg(num(1000, 9999))}};
        // Projects pick from these ids. Projects are only made when both loops reached their
        // counts, because a shorter loop means the cap was hit, so the lists are not empty there.
        QStringList contacts, codes;
        for (int k = 0; k < 100 && !full(); ++k) {
            Rec& r = rec("contact", cid, "", "");
            r.f = {{"name", person()}, {"company", words(1, 3) + " Inc."},
                   {"type", pick(QList<QString>{"Client", "Subcontractor", "Vendor", "Architect"})},
                   {"email", QStringLiteral("c%1@example.com").arg(num(1, 99999))},
                   {"phone", QStringLiteral("555-%1-%2").arg(num(100, 999)).arg(num(1000, 9999))},
                   {"address", QStringLiteral("%1 %2 St").arg(num(1, 9999)).arg(words(1, 1))},
                   {"notes", words(4, 16)}};
            contacts << r.id;
        }
        for (int k = 0; k < 40 && !full(); ++k) {
            Rec& r = rec("cost_code", cid, "", "");
            // Codes run 01-000, 01-100, 01-200, 01-300, 02-000. For k=5, 5/4+1 gives 2 and
            // (5%4)*100 gives 100, so the code is 02-100.
            r.f = {{"code", QStringLiteral("%1-%2").arg(k / 4 + 1, 2, 10, QLatin1Char('0')).arg((k % 4) * 100, 3, 10, QLatin1Char('0'))},
                   {"name", words(1, 3)}, {"sort", QString::number(k)}};
            codes << r.id;
        }
        for (int p = 0; p < o_.projectsPerCompany && !full(); ++p) project(cid, contacts, codes);
    }

    // Makes up to n lines under parent, each sorted by its index. qty steps by quarters from 0.25
    // to 100.
    void lines(const QString& kind, const QString& cid, const QString& pid, const QString& parent, int n,
               const QStringList& codes) {
        for (int k = 0; k < n && !full(); ++k)
            rec(kind, cid, pid, parent).f = {{"description", words(10, 34)}, {"qty", QString::number(num(1, 400) / 4.0)},
                                             {"unit", pick(QList<QString>{"EA", "LF", "SF", "CY", "HR", "LS"})},
                                             {"unitCost", cents(1, 900)}, {"code", pick(codes)},
                                             {"notes", words(16, 44)}, {"sort", QString::number(k)}};
    }

    // Makes the project record, then its documents with their lines, then its logs, timecards,
    // tasks, numbered documents and photos. Each group stops at the cap.
    void project(const QString& cid, const QStringList& contacts, const QStringList& codes) {
        Rec& pr = rec("project", cid, "", "");
        const QString pid = pr.id;
        pr.f = {{"name", words(2, 4) + " Building"}, {"client", pick(contacts)}, {"status", "Active"},
                {"contract", cents(100000, 9000000)}, {"start", date()}, {"end", date()},
                {"address", QStringLiteral("%1 %2 Ave").arg(num(1, 9999)).arg(words(1, 1))},
                {"type", pick(QList<QString>{"Commercial", "Residential", "Civil", "Industrial"})},
                {"retainage", "10"}, {"notes", words(16, 40)}};
        // Creates one numbered project document and returns its id, so the line loops can use it
        // as the parent. number, date and notes replace any same keys already in f.
        auto doc = [&](const char* kind, int number, QMap<QString, QString> f) -> QString {
            Rec& r = rec(kind, cid, pid, "");
            f.insert("number", QString::number(number));
            f.insert("date", date());
            f.insert("notes", words(22, 56));
            r.f = f;
            return r.id;
        };
        // Each document is made before its lines. If the cap is reached among its lines, the
        // document keeps fewer than the count.
        for (int k = 1; k <= 3 && !full(); ++k)
            lines("est_line", cid, pid,
                  doc("estimate", k, {{"title", words(2, 5)}, {"status", "Draft"}, {"markup", "12"}, {"tax", "8.25"}}), 20,
                  codes);
        for (int k = 1; k <= 6 && !full(); ++k)
            lines("co_line", cid, pid,
                  doc("co", k, {{"title", words(2, 6)}, {"status", pick(QList<QString>{"pending", "approved", "rejected"})},
                                {"kind", "owner"}, {"markup", "10"}, {"days", QString::number(num(0, 10))}}),
                  5, codes);
        for (int k = 1; k <= 5 && !full(); ++k)
            lines("po_line", cid, pid,
                  doc("po", k, {{"vendor", pick(contacts)}, {"status", "Issued"}, {"title", words(2, 5)}}), 6, codes);
        for (int k = 1; k <= 4 && !full(); ++k)
            lines("inv_line", cid, pid,
                  doc("invoice", k, {{"client", pick(contacts)}, {"status", "Open"}, {"tax", "0"}, {"retainage", "10"},
                                     {"due", date()}}),
                  6, codes);
        for (int k = 0; k < 40 && !full(); ++k)
            rec("daily_log", cid, pid, "").f = {{"date", date()}, {"weather", pick(QList<QString>{"Clear", "Rain", "Wind", "Snow"})},
                                                {"temp", QString::number(num(20, 100))}, {"crew", QString::number(num(2, 40))},
                                                {"work", words(30, 80)}, {"delays", words(0, 8)}};
        for (int k = 0; k < 40 && !full(); ++k)
            rec("timecard", cid, pid, "").f = {{"worker", person()}, {"date", date()}, {"in", "07:00"}, {"out", "15:30"},
                                               {"break", "30"}, {"code", pick(codes)}, {"rate", cents(25, 90)},
                                               {"notes", words(16, 40)}};
        for (int k = 0; k < 30 && !full(); ++k)
            rec("task", cid, pid, "").f = {{"name", words(2, 6)}, {"start", date()}, {"days", QString::number(num(1, 30))},
                                           {"pct", QString::number(num(0, 100))}, {"sort", QString::number(k)},
                                           {"notes", words(10, 40)}};
        for (int k = 1; k <= 10 && !full(); ++k)
            doc("rfi", k, {{"title", words(3, 8)}, {"status", "Open"}, {"question", words(15, 40)}, {"to", pick(contacts)}});
        for (int k = 1; k <= 10 && !full(); ++k)
            doc("submittal", k, {{"title", words(3, 8)}, {"status", "Submitted"}, {"spec", "03 30 00"}, {"sub", pick(contacts)}});
        for (int k = 1; k <= 15 && !full(); ++k)
            doc("punch", k, {{"title", words(3, 8)}, {"status", "Open"}, {"location", words(2, 4)}, {"assignee", pick(contacts)}});
        for (int k = 1; k <= 15 && !full(); ++k)
            doc("expense", k, {{"vendor", pick(contacts)}, {"amount", cents(10, 20000)}, {"code", pick(codes)},
                               {"description", words(3, 10)}});
        for (int k = 0; k < 5 && !full(); ++k)
            rec("photo", cid, pid, "").f = {{"file", QStringLiteral("%1-IMG_%2.jpg").arg(RecText::newId().left(8)).arg(num(1000, 9999))},
                                            {"caption", words(3, 10)}, {"date", date()}};
    }
};

// With default options, builds the 100,000-record, 20-company book in one call.
inline QList<Rec> make(const Options& o = {}) { return Maker(o).make(); }

}  // namespace Book
