// The company CSV folder: its name made safe from the company name, one file per kind in sorted
// kind order with the union of field keys, values exactly as stored, read back by a strict reader;
// and the menu action's folder, its reuse and a file that cannot be written.
#include "exchange/backup.h"
#include "exchange_fixture.h"

#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include "store/db.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList alertTitles;
void keepAlert(const QString& title, const QString&) {
    alertTitles.append(title);
}

TEST(CSVFolder, FolderName) {
    const QList<QPair<std::optional<QString>, QString>> cases{
        {QString("Acme & Sons"), "Acme & Sons export 2026-01-02"},
        {std::nullopt, "Company export 2026-01-02"},
        {QString(""), " export 2026-01-02"},
        {QString("A/B\\C"), "A_B_C export 2026-01-02"},
        {QString(".."), "_. export 2026-01-02"},
        {QString("Two\nLines\t"), "Two_Lines_ export 2026-01-02"},
        {QString("Ærø \"Bau\""), "Ærø \"Bau\" export 2026-01-02"},
    };
    for (const auto& [name, folder] : cases) EXPECT_EQ(Backup::csvFolderName(name, "2026-01-02"), folder);
}

TEST(CSVFolder, OneFilePerKindAsStored) {
    QTemporaryDir dir;
    DB db(dir.filePath("q.sqlite"));
    db.add("company", "", "", {{"name", "Other Co"}});
    const Rec co = db.add("company", "", "", {{"name", "Acme"}});
    db.setCompanyID(co.id);
    const Rec p = db.add("project", "", "", {{"name", "Main, \"North\""}, {"number", "7"}});
    const Rec b = db.add("contact", "", "", {{"name", "Zed"}, {"phone", "555"}});
    const Rec a = db.add("contact", "", "", {{"name", "Ann"}, {"Zone", "Z"}, {"notes", "line 1\nline 2"}, {"sort", "-1"}});
    const Rec inv = db.add("invoice", p.id, "", {{"number", "1001"}});
    const Rec line = db.add("inv_line", "", inv.id, {{"qty", "2"}, {"unitPrice", "1050"}});
    db.add("Bad Kind", "", "", {{"x", "1"}});
    db.add("contact", "", "", {{"name", "Elsewhere"}}, QString("another company"));

    const QString folder = dir.filePath("out/Acme export 2026-01-02");
    EXPECT_TRUE(Backup::writeCompanyCSV(db, folder).isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"company.csv", "contact.csv", "inv_line.csv", "invoice.csv", "project.csv"}));

    // Every company of the store; keys in code-point order (upper case first); list order by sort.
    EXPECT_EQ(readAll(folder + "/company.csv"), ("id,project,parent,name\r\n"
                                                 + db.list("company").first().id + ",,,Other Co\r\n" + co.id +
                                                 ",,,Acme\r\n").toUtf8());
    EXPECT_EQ(readAll(folder + "/contact.csv"),
              ("id,project,parent,Zone,name,notes,phone,sort\r\n" + a.id + ",,,Z,Ann,\"line 1\nline 2\",,-1\r\n" +
               b.id + ",,,,Zed,,555,\r\n").toUtf8());
    EXPECT_EQ(readAll(folder + "/invoice.csv"),
              ("id,project,parent,number\r\n" + inv.id + ",\"Main, \"\"North\"\"\",,1001\r\n").toUtf8());
    EXPECT_EQ(readAll(folder + "/inv_line.csv"),
              ("id,project,parent,qty,unitPrice\r\n" + line.id + ",," + inv.id + ",2,1050\r\n").toUtf8());
    for (const QString& f : QDir(folder).entryList(QDir::Files))
        EXPECT_TRUE(ExchangeTest::readCSV(readAll(folder + "/" + f))) << f.toStdString();
}

// Keys where one starts another, and a key beyond the basic plane (its UTF-16 order differs from
// its code-point order), come out in code-point order, the same in every export.
TEST(CSVFolder, ColumnsInCodePointOrder) {
    QTemporaryDir dir;
    DB db(dir.filePath("q.sqlite"));
    const Rec co = db.add("company", "", "", {{"name", "Acme"}});
    db.setCompanyID(co.id);
    const QString worker = QString::fromUtf8("\xF0\x9F\x91\xB7"), fullwidth = QString(QChar(0xFF01));
    db.add("est_line", "", "", {{"unitCost", "1"}, {"unit", "ea"}, {"decidedBy", "Pat"}});
    db.add("est_line", "", "", {{"decided", "2026-01-02"}, {worker, "w"}, {fullwidth, "f"}, {"Zone", "z"}, {"u", "v"}});
    const QByteArray header = "id,project,parent,Zone,decided,decidedBy,u,unit,unitCost," + (fullwidth + "," + worker).toUtf8() + "\r\n";
    for (int run = 0; run < 3; ++run) {
        const QString folder = dir.filePath(QString("out%1").arg(run));
        ASSERT_TRUE(Backup::writeCompanyCSV(db, folder).isEmpty());
        EXPECT_TRUE(readAll(folder + "/est_line.csv").startsWith(header)) << readAll(folder + "/est_line.csv").toStdString();
    }
}

TEST(CSVFolder, MenuActionShowsTheFolderOrSaysWhatFailed) {
    alertTitles.clear();
    TnAlert::setPresenter(keepAlert);
    DB& db = DB::shared();
    const Rec co = db.createCompany("North/South Builders", "Pat", "CO");
    QTemporaryDir chosen;
    const QString folder = chosen.path() + "/North_South Builders export " + DateFmt::iso(TnSystem::today());
    {
        TnSystem::ScopedAnswers a;
        a->chooseFolder = [&](const QString& title) {
            EXPECT_EQ(title, "Export Here");
            return chosen.path();
        };
        Backup::exportCSV();
        EXPECT_EQ(a->shownInFileManager, QStringList{folder});
        // Again the same day: the folder is reused and its files replaced.
        QFile::remove(folder + "/user.csv");
        Backup::exportCSV();
        EXPECT_TRUE(QFile::exists(folder + "/user.csv"));
        EXPECT_EQ(QDir(chosen.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    }
    EXPECT_TRUE(alertTitles.isEmpty());

    // A folder where a file belongs: the others are written, the failure is said, nothing is shown.
    QFile::remove(folder + "/cost_code.csv");
    ASSERT_TRUE(QDir().mkpath(folder + "/cost_code.csv/x"));
    {
        TnSystem::ScopedAnswers a;
        a->chooseFolder = [&](const QString&) { return chosen.path(); };
        Backup::exportCSV();
        EXPECT_TRUE(a->shownInFileManager.isEmpty());
    }
    EXPECT_EQ(alertTitles, QStringList{"Export incomplete"});
    TnAlert::setPresenter(nullptr);
    (void)co;
}

}  // namespace
