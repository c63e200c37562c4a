/*
 * Builds an export for accounting software: two IIF files (invoices with pay applications, and
 * bills) and four CSV files (customers, vendors, payments and job cost), all taken from the DB's
 * records. Each generator walks its records and checks for cancel through a Ticker. If a record
 * holds an amount beyond the range, it puts the first such refusal into the shared `tooLarge` and
 * stops. exportAll runs the generators in the order of fileNames(). It stages each text in a
 * SaveFile and commits all six together only after every one has been written.
 */
#include "exchange/qb.h"

#include "exchange/filewrite.h"
#include "kit/tnprogress.h"
#include "output/csv.h"
#include "store/amountbounds.h"
#include "store/db.h"
#include "store/money.h"
#include "store/savefile.h"

#include <QDir>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Gives the column order that Transaction::line writes. The empty cell after TRNS or SPL fills the
// TRNSID or SPLID column, and ENDTRNS closes each transaction.
const QString kHeader = QStringLiteral(
    "!TRNS\tTRNSID\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\n"
    "!SPL\tSPLID\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\n"
    "!ENDTRNS\n");

// One transaction of an IIF file: the cells that are the same on every line, then its lines.
struct Transaction {
    // `type` and `date` are written as given. `name` and `docnum` are written unchanged too, so
    // every caller passes them through clean() first.
    QString type, date, name, docnum;
    // Not owned: every line is appended to this string, which must outlive the Transaction.
    QString* out;

    // A TRNS or SPL line; the name, document number and memo are cleaned here.
    void line(QLatin1String head, QLatin1String account, const QString& accountTail, qint64 amount,
              const QString& memo) const
    {
        QString& o = *out;
        o += head;
        o += u"\t\t";
        o += type;
        o += u'\t';
        o += date;
        o += u'\t';
        o += account;
        // The tail is appended to the account, so "Job Expenses:" with a code labelled Framing
        // gives "Job Expenses:Framing".
        o += QB::clean(accountTail);
        o += u'\t';
        o += name;
        o += u'\t';
        o += QB::money(amount);
        o += u'\t';
        o += docnum;
        o += u'\t';
        o += QB::clean(memo);
        o += u'\n';
    }
    void trns(QLatin1String account, qint64 amount, const QString& memo) const
    {
        line(QLatin1String("TRNS"), account, {}, amount, memo);
    }
    void spl(QLatin1String account, qint64 amount, const QString& memo) const
    {
        line(QLatin1String("SPL"), account, {}, amount, memo);
    }
    // Every transaction needs this after its TRNS and SPL lines, or the next TRNS would read as
    // part of it.
    void end() const { *out += QStringLiteral("ENDTRNS\n"); }
};

// Lets the progress window breathe every so many records; false once the user cancelled.
class Ticker {
public:
    explicit Ticker(TnProgress* progress) : progress_(progress) {}
    // Only every 256th call asks the progress window. Calls 1 to 255 return true at once and call
    // 256 returns progress->step(0). Without a progress window the result is always true.
    bool operator()() { return !progress_ || (++n_ % 256) != 0 || progress_->step(0); }

private:
    TnProgress* progress_;
    qint64 n_ = 0;
};

qint64 neg(qint64 v)
{
    return Cents::sub(0, v);
}

// Amounts beyond the range (they read "Too large") have no figure the books could take, and the
// lines of a transaction holding one would not balance: the first record with such an amount is
// named, and the export writes nothing.
bool anyBeyond(std::initializer_list<qint64> amounts)
{
    // An empty list gives false, and one amount beyond the range is enough to refuse the record.
    for (const qint64 a : amounts)
        if (Cents::beyond(a))
            return true;
    return false;
}

// The message naming the record: "Invoice #7 of Main St has an amount too large to export. …".
QString tooLargeText(const QString& what)
{
    return what + QStringLiteral(" has an amount too large to export (it reads \"Too large\"). Nothing was "
                                 "written: mend that amount, then export again.");
}

// "Invoice #7 of Main St": the kind, the number (or reference), and the project when there is one.
QString named(const DB& db, const QString& kind, const Rec& r, const QString& numberKey = QStringLiteral("number"))
{
    // With kind "Invoice", number "7" and project label "Main St" this gives "Invoice #7 of Main
    // St". An empty number or an empty project label drops that part.
    QString text = kind;
    const QString number = r.s(numberKey);
    if (!number.isEmpty())
        text += QStringLiteral(" #") + number;
    const QString project = db.label(r.project);
    if (!project.isEmpty())
        text += QStringLiteral(" of ") + project;
    return text;
}

// Keeps the first refusal.
void refuse(QString* tooLarge, const QString& what)
{
    // With a null `tooLarge` the refusal is dropped, and later refusals never replace the first
    // one.
    if (tooLarge && tooLarge->isEmpty())
        *tooLarge = tooLargeText(what);
}

QList<const Rec*> scoped(const DB& db, const QString& kind, const std::optional<QString>& project)
{
    return db.listRefs(kind, project);
}

// The first pay application of the project whose number is one below `number`; none for the
// smallest number (it has no predecessor) or when there is none.
const Rec* previousPayApp(const DB& db, const QString& project, qint64 number)
{
    // Guards `number - 1` below, which would overflow for the smallest qint64.
    if (number == std::numeric_limits<qint64>::min())
        return nullptr;
    const QString key = QStringLiteral("number");
    // A linear scan of the project's pay applications; if two share the number, the first listed
    // wins.
    for (const Rec* r : db.listRefs(QStringLiteral("pay_app"), project))
        if (r->i(key) == number - 1)
            return r;
    return nullptr;
}

}  // namespace

namespace QB {

const QStringList& fileNames()
{
    // The index order matters: exportAll's switch maps 0 to invoices, 1 to bills, 2 to customers,
    // 3 to vendors, 4 to payments and 5 to job cost.
    static const QStringList names{
        QStringLiteral("invoices-and-pay-apps.iif"), QStringLiteral("bills.iif"),
        QStringLiteral("customers.csv"),             QStringLiteral("vendors.csv"),
        QStringLiteral("payments.csv"),              QStringLiteral("job-cost.csv"),
    };
    return names;
}

QString d(const QString& stored)
{
    if (stored.isEmpty())
        return {};
    // Only the first ten characters are parsed, so a stored date with a time still reads. A value
    // that does not parse gives an empty cell rather than a bad date.
    const auto day = DateFmt::parseIso(stored.left(10));
    if (!day)
        return {};
    return QString::asprintf("%02d/%02d/%04d", day->month(), day->day(), day->year());
}

QString money(qint64 cents)
{
    // Whole-number arithmetic gives the digits of "%.2f" of cents / 100 without a detour through
    // a double (which would lose cents on very large amounts) or the user's locale.
    const bool negative = cents < 0;
    // Subtracting in unsigned arithmetic gives the magnitude even for the smallest qint64, whose
    // negation overflows. For example, -1234 gives "-12.34" and 5 gives "0.05".
    const quint64 a = negative ? quint64(0) - quint64(cents) : quint64(cents);
    return QString::asprintf("%s%llu.%02llu", negative ? "-" : "", a / 100, a % 100);
}

QString clean(const QString& cell)
{
    QString s = cell;
    // A tab would split a cell and a line break would split a row in both IIF and the tab layout,
    // so each becomes a space.
    for (QChar& c : s)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return s;
}

QString invoicesIIF(const DB& db, const std::optional<QString>& project, TnProgress* progress, QString* tooLarge)
{
    Ticker goOn(progress);
    // The header is always present, even when no record follows.
    QString out = kHeader;
    const QString kStatus = QStringLiteral("status"), kNumber = QStringLiteral("number");

    for (const Rec* inv : scoped(db, QStringLiteral("invoice"), project)) {
        // On cancel, the transactions written so far are returned as they are.
        if (!goOn())
            return out;
        const QString status = inv->s(kStatus);
        if (status == QLatin1String("Void") || status == QLatin1String("Draft"))
            continue;
        const Calc::InvoiceTotals t = db.invoiceTotals(*inv);
        // The check runs before any line of this invoice is appended, so the text never holds half
        // a transaction.
        if (anyBeyond({t.subtotal, t.tax, t.retainage, t.amountDue})) {
            refuse(tooLarge, named(db, QStringLiteral("Invoice"), *inv));
            return out;
        }
        const Transaction tx{QStringLiteral("INVOICE"), d(inv->s(QStringLiteral("date"))),
                             clean(db.label(inv->s(QStringLiteral("client")))), clean(inv->s(kNumber)), &out};
        const QString memo = db.label(inv->project);
        // Accounts Receivable takes the amount due, income and tax are written negated, and
        // retainage is written positive. A tax or retainage of zero gets no SPL line.
        tx.trns(QLatin1String("Accounts Receivable"), t.amountDue, memo);
        tx.spl(QLatin1String("Construction Income"), neg(t.subtotal), memo);
        if (t.tax != 0)
            tx.spl(QLatin1String("Sales Tax Payable"), neg(t.tax), QStringLiteral("Sales tax"));
        if (t.retainage != 0)
            tx.spl(QLatin1String("Retainage Receivable"), t.retainage, QStringLiteral("Retainage withheld"));
        tx.end();
    }

    for (const Rec* pa : scoped(db, QStringLiteral("pay_app"), project)) {
        if (!goOn())
            return out;
        const QString status = pa->s(kStatus);
        // Only these three statuses are exported; every other status is skipped.
        if (status != QLatin1String("submitted") && status != QLatin1String("approved") &&
            status != QLatin1String("paid"))
            continue;
        const Calc::G702 g = db.payAppData(*pa, 0).calc.g702;
        const Rec* prev = previousPayApp(db, pa->project, pa->i(kNumber));
        const qint64 previousRetainage = prev ? db.payAppData(*prev, 0).calc.g702.l5 : 0;
        // Retainage for this period is this application's l5 less the l5 of the application
        // numbered one below. An application with no predecessor counts all of its l5. For
        // example, 500 against a previous 300 gives 200.
        const qint64 retainageNow = Cents::sub(g.l5, previousRetainage);
        // The sum l8 + retainageNow is checked too, because it is the income figure written below.
        if (anyBeyond({g.l1, g.l2, g.l3, g.l4, g.l5a, g.l5b, g.l5, g.l6, g.l7, g.l8, g.l9, previousRetainage,
                       retainageNow, Cents::add(g.l8, retainageNow)})) {
            refuse(tooLarge, named(db, QStringLiteral("Pay application"), *pa));
            return out;
        }

        // If the project is not found, the number, name and client are empty, and the lines are
        // still written.
        const Rec* proj = db.find(pa->project);
        const QString projNumber = proj ? proj->s(kNumber) : QString();
        const QString projName = proj ? proj->s(QStringLiteral("name")) : QString();
        const QString client = proj ? proj->s(QStringLiteral("client")) : QString();
        const QString number = pa->s(kNumber);
        const Transaction tx{QStringLiteral("INVOICE"), d(pa->s(QStringLiteral("periodTo"))), clean(db.label(client)),
                             clean(QStringLiteral("PA") + projNumber + u'-' + number), &out};
        // With l8 1000 and retainageNow 100, the lines are 1000, income -1100 and retainage 100,
        // which sum to zero.
        tx.trns(QLatin1String("Accounts Receivable"), g.l8, projName + QStringLiteral(" pay app ") + number);
        tx.spl(QLatin1String("Construction Income"), neg(Cents::add(g.l8, retainageNow)),
               QStringLiteral("Work completed this period"));
        if (retainageNow != 0)
            tx.spl(QLatin1String("Retainage Receivable"), retainageNow, QStringLiteral("Retainage this period"));
        tx.end();
    }
    return out;
}

QString billsIIF(const DB& db, const std::optional<QString>& project, TnProgress* progress, QString* tooLarge)
{
    Ticker goOn(progress);
    QString out = kHeader;
    const QString kAmount = QStringLiteral("amount");
    for (const Rec* e : scoped(db, QStringLiteral("expense"), project)) {
        if (!goOn())
            return out;
        const qint64 amount = e->i(kAmount);
        if (Cents::beyond(amount)) {
            refuse(tooLarge, named(db, QStringLiteral("Cost"), *e, QStringLiteral("ref")));
            return out;
        }
        const Transaction tx{QStringLiteral("BILL"), d(e->s(QStringLiteral("date"))),
                             clean(db.label(e->s(QStringLiteral("vendor")))), clean(e->s(QStringLiteral("ref"))),
                             &out};
        // A cost without a cost code label goes to "Job Expenses:Uncoded".
        QString code = db.label(e->s(QStringLiteral("costCode")));
        if (code.isEmpty())
            code = QStringLiteral("Uncoded");
        // Accounts Payable takes the negated amount and the expense line takes the amount, so the
        // two lines sum to zero. The project label is the memo.
        tx.trns(QLatin1String("Accounts Payable"), neg(amount), db.label(e->project));
        // line() is called directly so the cost code becomes the account tail, which line()
        // cleans.
        tx.line(QLatin1String("SPL"), QLatin1String("Job Expenses:"), code, amount, e->s(QStringLiteral("memo")));
        tx.end();
    }
    return out;
}

QString contactsCSV(const DB& db, const QStringList& types, TnProgress* progress)
{
    Ticker goOn(progress);
    // Kept in the same order as the header row below.
    static const QStringList keys{QStringLiteral("name"),  QStringLiteral("company"), QStringLiteral("email"),
                                  QStringLiteral("phone"), QStringLiteral("address"), QStringLiteral("type")};
    QList<QStringList> rows{{QStringLiteral("Name"), QStringLiteral("Company"), QStringLiteral("Email"),
                             QStringLiteral("Phone"), QStringLiteral("Address"), QStringLiteral("Type")}};
    // Contacts are not limited to the project; only an exact match of their type against `types`
    // is kept.
    for (const Rec* c : db.listRefs(QStringLiteral("contact"))) {
        if (!goOn())
            break;
        if (!types.contains(c->s(QStringLiteral("type"))))
            continue;
        QStringList row;
        row.reserve(keys.size());
        for (const QString& k : keys)
            row.append(c->s(k));
        rows.append(row);
    }
    return CSV::text(rows);
}

QString paymentsCSV(const DB& db, const std::optional<QString>& project, TnProgress* progress, QString* tooLarge)
{
    Ticker goOn(progress);
    QList<QStringList> rows{{QStringLiteral("Date"), QStringLiteral("Direction"), QStringLiteral("From/To"),
                             QStringLiteral("Amount"), QStringLiteral("Method"), QStringLiteral("Ref"),
                             QStringLiteral("Project")}};
    for (const Rec* p : scoped(db, QStringLiteral("payment"), project)) {
        if (!goOn())
            break;
        // Stops before appending the refused payment, so the rows after it are never read.
        if (Cents::beyond(p->i(QStringLiteral("amount")))) {
            refuse(tooLarge, named(db, QStringLiteral("Payment"), *p, QStringLiteral("ref")));
            break;
        }
        rows.append({d(p->s(QStringLiteral("date"))), p->s(QStringLiteral("direction")),
                     db.label(p->s(QStringLiteral("party"))), money(p->i(QStringLiteral("amount"))),
                     p->s(QStringLiteral("method")), p->s(QStringLiteral("ref")), db.label(p->project)});
    }
    return CSV::text(rows);
}

QString jobCostCSV(const DB& db, const std::optional<QString>& project, TnProgress* progress, QString* tooLarge)
{
    Ticker goOn(progress);
    QList<QStringList> rows{{QStringLiteral("Project"), QStringLiteral("Cost code"), QStringLiteral("Budget"),
                             QStringLiteral("Committed"), QStringLiteral("Actual")}};
    QStringList projects;
    // Either the one project asked for, or the id of every project.
    if (project)
        projects.append(*project);
    else
        for (const Rec* p : db.listRefs(QStringLiteral("project")))
            projects.append(p->id);
    for (const QString& id : projects) {
        if (!goOn())
            break;
        const Calc::JobCost jc = db.jobCost(id);
        const QString label = db.label(id);
        for (const QString& code : jc.order) {
            // A code in `order` that is missing from `rows` reads as a default CostRow.
            const Calc::CostRow r = jc.rows.value(code);
            if (anyBeyond({r.budget, r.committed, r.actual})) {
                const QString codeLabel = db.label(code);
                // Gives "The job cost of <project> under <code>", and leaves out the "under" part
                // when the code has no label.
                refuse(tooLarge, QStringLiteral("The job cost of ") + label +
                                     (codeLabel.isEmpty() ? QString() : QStringLiteral(" under ") + codeLabel));
                return CSV::text(rows);
            }
            rows.append({label, db.label(code), money(r.budget), money(r.committed), money(r.actual)});
        }
    }
    return CSV::text(rows);
}

QString exportAll(const DB& db, const QString& folder, const std::optional<QString>& project, TnProgress* progress,
                  QString* unconfirmed)
{
    const QStringList& names = fileNames();
    const QDir dir(folder);
    // Each file waits beside its place until all six are written, and then they go into place as
    // one set: an export that fails or is cancelled at any file leaves the folder's earlier export
    // as it was, never half old and half new.
    std::vector<std::unique_ptr<SaveFile>> written;
    // Shared by the four generators that can refuse; only the first refusal is kept.
    QString tooLarge;
    for (int k = 0; k < names.size(); ++k) {
        QString text;
        // `k` indexes fileNames(), so each file name pairs with its generator here.
        switch (k) {
        case 0: text = invoicesIIF(db, project, progress, &tooLarge); break;
        case 1: text = billsIIF(db, project, progress, &tooLarge); break;
        case 2: text = contactsCSV(db, {QStringLiteral("Client / Owner")}, progress); break;
        case 3:
            text = contactsCSV(db, {QStringLiteral("Subcontractor"), QStringLiteral("Vendor / Supplier")}, progress);
            break;
        case 4: text = paymentsCSV(db, project, progress, &tooLarge); break;
        default: text = jobCostCSV(db, project, progress, &tooLarge); break;
        }
        // The files made so far wait beside their places and go with `written`.
        if (!tooLarge.isEmpty())
            return tooLarge;
        // A cancel between files returns an empty string, the same value as success, and nothing
        // is committed.
        if (progress && !progress->step(0))
            return {};
        const QByteArray bytes = text.toUtf8();
        auto file = std::make_unique<SaveFile>(dir.filePath(names[k]));
        // A short write counts as a failure, just as a failed open does.
        if (!file->open(QIODevice::WriteOnly) || file->write(bytes) != bytes.size())
            return Exchange::cannotSave(file->target(), file->errorString());
        written.push_back(std::move(file));
    }
    // Raw pointers for commitTogether, while `written` keeps ownership.
    std::vector<SaveFile*> set;
    for (const auto& file : written)
        set.push_back(file.get());
    QString failed, notPutBack;
    // On failure, commitTogether names the file in `failed`. Any text in `notPutBack` is appended
    // to the message.
    if (const QString why = SaveFile::commitTogether(set, &failed, &notPutBack); !why.isEmpty())
        return Exchange::cannotSave(failed, why) + (notPutBack.isEmpty() ? QString() : u' ' + notPutBack);
    // Only the first non-empty unconfirmed note among the six files is kept.
    if (unconfirmed)
        for (const auto& file : written)
            if (unconfirmed->isEmpty())
                *unconfirmed = file->unconfirmed();
    return {};
}

}  // namespace QB
