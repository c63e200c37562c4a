// The accountant's files: golden texts of small books that hold the cases that matter (skipped
// statuses, tax and retainage lines, the previous pay application, typed tabs and line feeds),
// the six files on disk, a failing write, and the sample company read back by strict readers.
#include "exchange/qb.h"
#include "exchange/sample.h"
#include "exchange_fixture.h"

#include "kit/tnprogress.h"
#include "store/db.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <limits>

namespace {

using ExchangeTest::readCSV;

// The header every IIF file begins with: nine tab-separated columns for TRNS and SPL lines, each
// line ending in LF alone. It is the prefix of every golden text and of every exported IIF file.
const QString kHead = QStringLiteral(
    "!TRNS\tTRNSID\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\n"
    "!SPL\tSPLID\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\n"
    "!ENDTRNS\n");

// Each test gets its own database file in a fresh folder, holding one company. The members are
// initialised in the order they are declared, so dir must come before db and db before company.
class QBFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    DB db{dir.filePath("q.sqlite")};
    Rec company = db.createCompany("Acme Builders", "Pat Owner", "CO");

    // Puts kind and fields first so that most calls can leave out project and parent.
    Rec add(const QString& kind, const QMap<QString, QString>& f, const QString& project = {},
            const QString& parent = {}) {
        return db.add(kind, project, parent, f);
    }
    // An invoice with one line of `cents` and the given tax and retainage percents.
    Rec invoice(const QString& project, const QString& status, const QString& number, const QString& client,
                qint64 cents, const QString& tax = {}, const QString& ret = {}) {
        // Every invoice shares one fixed date, and it is exported in month/day/year form.
        const Rec inv = add("invoice", {{"status", status}, {"number", number}, {"date", "2026-03-07"},
                                        {"client", client}, {"tax", tax}, {"ret", ret}},
                            project);
        // With a quantity of 1 the line total is exactly `cents`, so the figures in the golden
        // texts follow directly from the arguments.
        add("inv_line", {{"qty", "1"}, {"unitPrice", QString::number(cents)}}, project, inv.id);
        return inv;
    }
    // A pay application billing `cents` of the project's one schedule line, 10 % retainage.
    Rec payApp(const QString& project, const QString& sov, const QString& number, const QString& status,
               qint64 cents) {
        // All applications share one period end and withhold 10 % of work as retainage; a test
        // that needs another rate changes retWork afterwards.
        const Rec pa = add("pay_app", {{"number", number}, {"status", status}, {"periodTo", "2026-04-30"},
                                       {"retWork", "10"}},
                           project);
        // A single pay line per application bills `cents` against `sov` for this period.
        add("pay_line", {{"sov", sov}, {"thisPeriod", QString::number(cents)}}, project, pa.id);
        return pa;
    }
};

// Cents become two decimals with the sign in front, so -5 gives -0.05. Both qint64 limits format
// exactly, with no overflow on the minimum.
TEST(QBCells, MoneyAndDates) {
    const QList<QPair<qint64, QString>> money{
        {745, "7.45"}, {-500, "-5.00"}, {0, "0.00"}, {-5, "-0.05"}, {123456789, "1234567.89"},
        {std::numeric_limits<qint64>::max(), "92233720368547758.07"},
        {std::numeric_limits<qint64>::min(), "-92233720368547758.08"},
    };
    for (const auto& [cents, text] : money) EXPECT_EQ(QB::money(cents), text) << cents;

    // Only a zero-padded year-month-day start is read, and anything after it is ignored; an
    // impossible day, an unpadded month or plain text gives an empty cell.
    const QList<QPair<QString, QString>> dates{
        {"2026-03-07", "03/07/2026"}, {"2026-03-07 14:30", "03/07/2026"}, {"", ""},
        {"soon", ""},                 {"2026-02-30", ""},                 {"2026-3-7", ""},
    };
    for (const auto& [stored, shown] : dates) EXPECT_EQ(QB::d(stored), shown) << stored.toStdString();
    // Tab, LF and CR each become one space, so a value cannot split an IIF cell or line.
    EXPECT_EQ(QB::clean("a\tb\nc\rd"), "a b c d");
}

TEST_F(QBFiles, ReceivablesGolden) {
    // The tab in the name shows up as a space in every NAME cell below.
    const Rec client = add("contact", {{"name", "Rivera\tHomes"}, {"type", "Client / Owner"}});
    const Rec p = add("project", {{"name", "Main St"}, {"number", "12"}, {"client", client.id},
                                  {"contract", "100000"}});
    const Rec sov = add("sov_line", {{"item", "1"}, {"scheduled", "100000"}}, p.id);

    // One line of 500.00 with 8 % tax gives 40.00 and 10 % retainage gives 50.00; the receivable
    // is 500 + 40 - 50 = 490.00, and the splits -500.00, -40.00 and +50.00 bring the transaction
    // to zero.
    invoice(p.id, "Sent", "1001", client.id, 50000, "8", "10");  // four lines
    // Void and Draft invoices produce no lines in the expected text.
    invoice(p.id, "Void", "1002", client.id, 100);
    invoice(p.id, "Draft", "1003", client.id, 100);
    invoice(p.id, "", "10\t04", client.id, 12345);                // no tax, no retainage; tab cleaned
    // The lowercase "sent" is exported like any status other than Void and Draft, and an empty
    // client leaves the NAME cell empty.
    invoice(p.id, "sent", "1005", "", 1);                          // any other status goes out
    payApp(p.id, sov.id, "1", "submitted", 30000);
    // "02" is compared as a number, so application 1 counts as its predecessor, while DOCNUM keeps
    // the text as typed: PA12-02.
    payApp(p.id, sov.id, "02", "approved", 50000);                 // previous found as 1
    // Status matching for pay applications is case-sensitive: only the lowercase "submitted" and
    // "approved" go out here.
    payApp(p.id, sov.id, "3", "Submitted", 100);                   // wrong case: skipped
    payApp(p.id, sov.id, "4", "draft", 100);

    // DOCNUM is "PA", then the project's number, a dash and the application's number; the memo
    // adds "pay app" and the number to the project name.
    const QString expected = kHead +
        "TRNS\t\tINVOICE\t03/07/2026\tAccounts Receivable\tRivera Homes\t490.00\t1001\tMain St\n"
        "SPL\t\tINVOICE\t03/07/2026\tConstruction Income\tRivera Homes\t-500.00\t1001\tMain St\n"
        "SPL\t\tINVOICE\t03/07/2026\tSales Tax Payable\tRivera Homes\t-40.00\t1001\tSales tax\n"
        "SPL\t\tINVOICE\t03/07/2026\tRetainage Receivable\tRivera Homes\t50.00\t1001\tRetainage withheld\n"
        "ENDTRNS\n"
        "TRNS\t\tINVOICE\t03/07/2026\tAccounts Receivable\tRivera Homes\t123.45\t10 04\tMain St\n"
        "SPL\t\tINVOICE\t03/07/2026\tConstruction Income\tRivera Homes\t-123.45\t10 04\tMain St\n"
        "ENDTRNS\n"
        "TRNS\t\tINVOICE\t03/07/2026\tAccounts Receivable\t\t0.01\t1005\tMain St\n"
        "SPL\t\tINVOICE\t03/07/2026\tConstruction Income\t\t-0.01\t1005\tMain St\n"
        "ENDTRNS\n"
        // Application 1 keeps its whole retainage this period: 300.00 billed, 30.00 withheld.
        "TRNS\t\tINVOICE\t04/30/2026\tAccounts Receivable\tRivera Homes\t270.00\tPA12-1\tMain St pay app 1\n"
        "SPL\t\tINVOICE\t04/30/2026\tConstruction Income\tRivera Homes\t-300.00\tPA12-1\tWork completed this period\n"
        "SPL\t\tINVOICE\t04/30/2026\tRetainage Receivable\tRivera Homes\t30.00\tPA12-1\tRetainage this period\n"
        "ENDTRNS\n"
        // Application 2: 800.00 to date less 80.00 retainage less 270.00 certified = 450.00 due;
        // retainage this period 80.00 - 30.00.
        "TRNS\t\tINVOICE\t04/30/2026\tAccounts Receivable\tRivera Homes\t450.00\tPA12-02\tMain St pay app 02\n"
        "SPL\t\tINVOICE\t04/30/2026\tConstruction Income\tRivera Homes\t-500.00\tPA12-02\tWork completed this period\n"
        "SPL\t\tINVOICE\t04/30/2026\tRetainage Receivable\tRivera Homes\t50.00\tPA12-02\tRetainage this period\n"
        "ENDTRNS\n";
    // With no project given, invoices of every project are exported.
    EXPECT_EQ(QB::invoicesIIF(db, std::nullopt), expected);
}

TEST_F(QBFiles, PayAppEdges) {
    // The project has no client, so NAME cells are empty, and the LF in its name turns into a
    // space in each memo.
    const Rec p = add("project", {{"name", "Line\nTwo"}, {"number", "7"}, {"contract", "100000"}});
    const Rec sov = add("sov_line", {{"scheduled", "100000"}}, p.id);
    // The smallest number has no predecessor; releasing retainage books a negative retainage line.
    payApp(p.id, sov.id, "-9223372036854775808", "paid", 0);
    // Although this draft is never exported, it still serves as the predecessor of application 2:
    // its 500.00 less 50.00 retainage is the 450.00 certified before.
    const Rec first = payApp(p.id, sov.id, "1", "draft", 50000);
    Rec last = payApp(p.id, sov.id, "2", "paid", 50000);
    // Dropping retWork to 0 leaves nothing withheld to date, so the 50.00 held earlier comes back
    // as a negative retainage split.
    last.f["retWork"] = "0";
    db.save(last);

    // Scoped to one project; what the output contains is checked piece by piece rather than
    // against a whole golden text.
    const QString text = QB::invoicesIIF(db, p.id);
    // An application billing nothing gives a 0.00 receivable, and the minimum number is pasted
    // after "PA7-", which produces the double dash.
    EXPECT_TRUE(text.contains("TRNS\t\tINVOICE\t04/30/2026\tAccounts Receivable\t\t0.00\tPA7--9223372036854775808\t"
                              "Line Two pay app -9223372036854775808\n"));
    // 1,000.00 to date, nothing withheld, 450.00 certified before: 550.00 due, 50.00 released.
    EXPECT_TRUE(text.contains("TRNS\t\tINVOICE\t04/30/2026\tAccounts Receivable\t\t550.00\tPA7-2\tLine Two pay app 2\n"
                              "SPL\t\tINVOICE\t04/30/2026\tConstruction Income\t\t-500.00\tPA7-2\tWork completed this period\n"
                              "SPL\t\tINVOICE\t04/30/2026\tRetainage Receivable\t\t-50.00\tPA7-2\tRetainage this period\n"))
        << text.toStdString();
    EXPECT_FALSE(text.contains("PA7-1\t")) << "a draft application is not exported";
    // IIF output ends lines in LF only, even though the project name held a line feed.
    EXPECT_FALSE(text.contains(u'\r'));
    (void)first;
}

TEST_F(QBFiles, PayablesGolden) {
    const Rec vendor = add("contact", {{"name", "Ready\tMix"}, {"type", "Vendor / Supplier"}});
    const Rec p = add("project", {{"name", "Main St"}});
    // A cost code the database already holds; its label is used in the expense account's name.
    const QString concrete = db.code("03-000");
    ASSERT_FALSE(concrete.isEmpty());
    // 12050 cents is a bill of 120.50, negative on Accounts Payable and positive on the job
    // expense account "Job Expenses:" plus the code's label. The TRNS memo is the project name and
    // the SPL memo is the cost's own memo, cleaned.
    add("expense", {{"vendor", vendor.id}, {"date", "2026-01-05"}, {"costCode", concrete}, {"amount", "12050"},
                    {"ref", "R-1"}, {"memo", "Footings\npour"}},
        p.id);
    // A negative amount flips both signs; an unknown cost code books to Uncoded, and an unreadable
    // date leaves the DATE cell empty.
    add("expense", {{"amount", "-250"}, {"costCode", "NO-SUCH-ID"}, {"date", "not a date"}}, p.id);
    // A cost with no project has an empty memo on both lines.
    add("expense", {{"amount", "99"}});  // no project, no code

    const QString expected = kHead +
        "TRNS\t\tBILL\t01/05/2026\tAccounts Payable\tReady Mix\t-120.50\tR-1\tMain St\n"
        "SPL\t\tBILL\t01/05/2026\tJob Expenses:03-000 Concrete\tReady Mix\t120.50\tR-1\tFootings pour\n"
        "ENDTRNS\n"
        "TRNS\t\tBILL\t\tAccounts Payable\t\t2.50\t\tMain St\n"
        "SPL\t\tBILL\t\tJob Expenses:Uncoded\t\t-2.50\t\t\n"
        "ENDTRNS\n"
        "TRNS\t\tBILL\t\tAccounts Payable\t\t-0.99\t\t\n"
        "SPL\t\tBILL\t\tJob Expenses:Uncoded\t\t0.99\t\t\n"
        "ENDTRNS\n";
    EXPECT_EQ(QB::billsIIF(db, std::nullopt), expected);
    // Scoped to the project, the cost without one stays out.
    EXPECT_FALSE(QB::billsIIF(db, p.id).contains("0.99"));
}

TEST_F(QBFiles, CSVFilesGoldenAndScope) {
    // The comma and the quotes make this cell quoted, with its inner quotes doubled, and the LF in
    // the address stays inside its quoted cell.
    add("contact", {{"name", "Rivera, \"Rio\" Homes"}, {"company", "Rivera LLC"}, {"email", "r@x.com"},
                    {"phone", "555"}, {"address", "1 Main\nSuite 2"}, {"type", "Client / Owner"}});
    // A non-ASCII name goes out as is, unquoted, because it holds none of the characters that need
    // quoting.
    add("contact", {{"name", "Ålesund Steel"}, {"type", "Subcontractor"}});
    const Rec mix = add("contact", {{"name", "Mix Co"}, {"type", "Vendor / Supplier"}});
    // The Inspector type is in neither filter below, so this contact never appears.
    add("contact", {{"name", "Inspector"}, {"type", "Inspector"}});
    const Rec a = add("project", {{"name", "Alpha"}});
    const Rec b = add("project", {{"name", "Beta"}});
    add("payment", {{"date", "2026-05-01"}, {"direction", "Out"}, {"party", mix.id}, {"amount", "150000"},
                    {"method", "Check"}, {"ref", "4411"}},
        a.id);
    add("payment", {{"amount", "5"}}, b.id);
    add("budget_line", {{"costCode", db.code("01-000")}, {"original", "20000"}}, a.id);
    add("expense", {{"amount", "1234"}}, a.id);

    EXPECT_EQ(QB::contactsCSV(db, {"Client / Owner"}),
              "Name,Company,Email,Phone,Address,Type\r\n"
              "\"Rivera, \"\"Rio\"\" Homes\",Rivera LLC,r@x.com,555,\"1 Main\nSuite 2\",Client / Owner\r\n");
    EXPECT_EQ(QB::contactsCSV(db, {"Subcontractor", "Vendor / Supplier"}),
              "Name,Company,Email,Phone,Address,Type\r\n"
              "Ålesund Steel,,,,,Subcontractor\r\nMix Co,,,,,Vendor / Supplier\r\n");
    // The amount of 150000 cents shows as 1500.00; From/To is the party's name and Project is the
    // project's name.
    EXPECT_EQ(QB::paymentsCSV(db, a.id),
              "Date,Direction,From/To,Amount,Method,Ref,Project\r\n"
              "05/01/2026,Out,Mix Co,1500.00,Check,4411,Alpha\r\n");
    // Unscoped, the output has the header plus one row per payment of both projects: three CR LF
    // in all.
    EXPECT_EQ(QB::paymentsCSV(db, std::nullopt).count("\r\n"), 3);

    // Rebuilds the expected file from the database's own job-cost figures, so this comparison
    // checks layout and row order; the two checks after it pin down the numbers.
    const Calc::JobCost jc = db.jobCost(a.id);
    QString jobCost = "Project,Cost code,Budget,Committed,Actual\r\n";
    for (const QString& code : jc.order) {
        const Calc::CostRow r = jc.rows.value(code);
        jobCost += "Alpha," + db.label(code) + "," + QB::money(r.budget) + "," + QB::money(r.committed) + "," +
                   QB::money(r.actual) + "\r\n";
    }
    EXPECT_EQ(QB::jobCostCSV(db, a.id), jobCost);
    // A budget of 20000 cents shows as 200.00 under the code's label.
    EXPECT_TRUE(jobCost.contains("Alpha,01-000 General Requirements,200.00,0.00,0.00\r\n")) << jobCost.toStdString();
    // The expense with no cost code forms its own row with an empty label: 1234 cents is 12.34
    // actual.
    EXPECT_TRUE(jobCost.contains("Alpha,,0.00,0.00,12.34\r\n")) << "the row of uncoded cost";
    EXPECT_EQ(QB::jobCostCSV(db, std::nullopt).left(jobCost.size()), jobCost) << "all projects start with Alpha";
}

TEST_F(QBFiles, EmptyBookWritesHeadersOnly) {
    QTemporaryDir out;
    // Each file is written even when the book holds no records, and success is an empty reason.
    ASSERT_EQ(QB::exportAll(db, out.path(), std::nullopt), "");
    // One entry per file in the order fileNames() gives: two IIF files, two contact files,
    // payments, then job cost.
    const QStringList headers{kHead, kHead, "Name,Company,Email,Phone,Address,Type\r\n",
                              "Name,Company,Email,Phone,Address,Type\r\n",
                              "Date,Direction,From/To,Amount,Method,Ref,Project\r\n",
                              "Project,Cost code,Budget,Committed,Actual\r\n"};
    ASSERT_EQ(QB::fileNames().size(), 6);
    for (int k = 0; k < 6; ++k) {
        QFile f(QDir(out.path()).filePath(QB::fileNames()[k]));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << k;
        EXPECT_EQ(f.readAll(), headers[k].toUtf8()) << QB::fileNames()[k].toStdString();
    }
}

TEST_F(QBFiles, ReplacesOldFilesCancelsAndAFailureWritesNone) {
    QTemporaryDir out;
    const QDir o(out.path());
    {
        QFile old(o.filePath("bills.iif"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old bills");
    }
    // Cancelled part way: none of the six files is put in place, the old one stays as it was.
    {
        // Made before the progress window so that the window's clock moves from the start, and the
        // click is queued before the export begins.
        ExchangeTest::CancelSoon soon;
        TnProgress progress(nullptr, "Exporting");
        soon.press(progress);
        // A cancelled export reports no error: it returns an empty reason, and the window records
        // the cancel.
        EXPECT_EQ(QB::exportAll(db, out.path(), std::nullopt, &progress), "");
        EXPECT_TRUE(progress.cancelled());
    }
    // Hidden files count too, so no temporary file may be left behind.
    EXPECT_EQ(o.entryList(QDir::Files | QDir::Hidden), QStringList{"bills.iif"});
    {
        QFile old(o.filePath("bills.iif"));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "old bills");
    }

    // An export that runs to the end replaces the old bills file, here with the header alone.
    ASSERT_EQ(QB::exportAll(db, out.path(), std::nullopt), "");
    QFile bills(o.filePath("bills.iif"));
    ASSERT_TRUE(bills.open(QIODevice::ReadOnly));
    EXPECT_EQ(bills.readAll(), kHead.toUtf8());

    // A folder where the third file belongs: the set is not written, and the earlier export's
    // files stay as they were.
    QTemporaryDir out2;
    const QDir o2(out2.path());
    // A folder named like the third file cannot be replaced by a file, so that write fails.
    ASSERT_TRUE(o2.mkpath("customers.csv/inside"));
    {
        QFile old(o2.filePath("invoices-and-pay-apps.iif"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old invoices");
    }
    const QString why = QB::exportAll(db, out2.path(), std::nullopt);
    EXPECT_TRUE(why.contains("customers.csv")) << why.toStdString();
    // Afterwards only the blocking folder and the old file are there: the first two files were not
    // put in place, although they come before the failing one.
    EXPECT_EQ((QStringList{"customers.csv", "invoices-and-pay-apps.iif"}),
              o2.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name));
    {
        QFile old(o2.filePath("invoices-and-pay-apps.iif"));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "old invoices");
    }

    // A folder that is not there: nothing is written and the reason names the first file.
    const QString missing = QB::exportAll(db, o2.filePath("no/such"), std::nullopt);
    EXPECT_TRUE(missing.contains("invoices-and-pay-apps.iif")) << missing.toStdString();
}

// An amount beyond the range (it reads "Too large") has no figure the books could take: the export
// names the record that holds it and writes nothing. Ten lines at a line's bound once gave an
// unbalanced 92233720368547758.07 against -92233720368547758.08, exported.
TEST_F(QBFiles, AmountTooLargeStopsTheExportAndNamesTheRecord) {
    // Ten lines of 999999999999999999 add up to about 10^19, beyond the qint64 maximum of about
    // 9.22 × 10^18, so the sum cannot be held.
    const QString atBound = QString::number(999999999999999999LL);
    // The qint64 maximum itself, as an amount stored in one field.
    const QString beyond = QString::number(std::numeric_limits<qint64>::max());
    const Rec p = add("project", {{"name", "Main St"}, {"number", "12"}});
    struct Case {
        std::function<void()> make;
        QString named;
    };
    const QList<Case> cases{
        {[&] {
             const Rec inv = add("invoice", {{"status", "Sent"}, {"number", "1001"}}, p.id);
             for (int i = 0; i < 10; ++i)
                 add("inv_line", {{"qty", "1"}, {"unitPrice", atBound}}, p.id, inv.id);
         },
         "Invoice #1001 of Main St"},
        {[&] {
             const Rec sov = add("sov_line", {{"scheduled", "100000"}}, p.id);
             // The largest billing that can be given in cents, passed to a single pay line.
             payApp(p.id, sov.id, "3", "submitted", std::numeric_limits<qint64>::max());
         },
         "Pay application #3 of Main St"},
        {[&] { add("expense", {{"amount", beyond}, {"ref", "B-7"}}, p.id); }, "Cost #B-7 of Main St"},
        {[&] { add("payment", {{"amount", beyond}}, p.id); }, "Payment of Main St"},
        {[&] {
             // Purchase order lines feed the job cost rather than any transaction, so it is the
             // job cost that the message names.
             const Rec po = add("po", {{"status", "Issued"}}, p.id);
             for (int i = 0; i < 10; ++i)
                 add("po_line", {{"qty", "1"}, {"unitCost", atBound}}, p.id, po.id);
         },
         "The job cost of Main St"},
    };
    for (const Case& c : cases) {
        // Before each case every record kind the cases create is removed, so each export sees only
        // that case's amount; the project stays.
        for (const char* kind : {"invoice", "inv_line", "pay_app", "pay_line", "sov_line", "expense", "payment",
                                 "po", "po_line"})
            for (const Rec& r : db.list(kind))
                db.remove(r.id);
        c.make();
        QTemporaryDir out;
        const QString why = QB::exportAll(db, out.path(), std::nullopt);
        // The reason names the record in words and ends with the same fixed sentence in every
        // case.
        EXPECT_EQ(why, c.named + " has an amount too large to export (it reads \"Too large\"). Nothing was "
                                 "written: mend that amount, then export again.");
        // Not a single file may be written, hidden ones included.
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << c.named.toStdString();
    }
}

// The sample company's files, read back: every IIF line has nine cells and every transaction
// balances with one date, name and number; every CSV file is strict RFC 4180 with rectangular rows.
TEST(QBSample, FilesReadBackStrictly) {
    QTemporaryDir out;
    // Fills the shared store, which sits under the temporary home the global environment set up.
    const Rec company = Sample::create();
    DB& db = DB::shared();
    ASSERT_EQ(QB::exportAll(db, out.path(), std::nullopt), "");
    const QDir o(out.path());
    for (const QString& name : QB::fileNames()) {
        QFile f(o.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        ASSERT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
        const QString text = QString::fromUtf8(bytes);
        if (name.endsWith(".iif")) {
            ASSERT_FALSE(text.contains(u'\r'));
            ASSERT_TRUE(text.startsWith(kHead));
            // Everything after the header, split into lines with empty ones skipped.
            const QStringList lines = text.mid(kHead.size()).split(u'\n', Qt::SkipEmptyParts);
            qint64 sum = 0;
            QString head;
            int transactions = 0;
            for (const QString& l : lines) {
                if (l == "ENDTRNS") {
                    EXPECT_EQ(sum, 0) << name.toStdString() << " transaction " << transactions;
                    sum = 0;
                    ++transactions;
                    continue;
                }
                const QStringList c = l.split(u'\t');
                ASSERT_EQ(c.size(), 9) << l.toStdString();
                // Date, name and document number of each SPL line must match those of the TRNS
                // line that opened the transaction.
                const QString same = c[3] + u'|' + c[5] + u'|' + c[7];
                if (c[0] == "TRNS") head = same;
                else EXPECT_EQ(same, head) << l.toStdString();
                EXPECT_FALSE(c[3].isEmpty());
                // Each amount is rounded to whole cents before it is added, so the transaction's
                // total must be exactly zero at ENDTRNS.
                sum += qint64(std::llround(c[6].toDouble() * 100));
            }
            EXPECT_GT(transactions, 0) << name.toStdString();
        } else {
            // The strict reader must accept the file, and it needs a header plus at least one row,
            // with every row as wide as the first.
            const auto rows = readCSV(bytes);
            ASSERT_TRUE(rows.has_value()) << name.toStdString();
            ASSERT_GE(rows->size(), 2) << name.toStdString() << " holds the sample's rows";
            for (const QStringList& r : *rows) EXPECT_EQ(r.size(), rows->first().size()) << name.toStdString();
        }
    }
    (void)company;
}

}  // namespace
