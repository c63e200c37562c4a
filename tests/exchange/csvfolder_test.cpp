// The company CSV folder: its name made safe from the company name, one file per kind in sorted
// kind order with the union of field keys, values exactly as stored, read back by a strict reader;
// and the menu action's folder, its reuse, a file that cannot be written and a folder that cannot
// be made.
#include "exchange/backup.h"
#include "exchange_fixture.h"

#include "kit/tnabout.h"
#include "kit/tnprogress.h"
#include "kit/tnsystem.h"
#include "store/db.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

QByteArray readCsvFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList alertTitles, alertMessages;
void keepCsvAlert(const QString& title, const QString& message) {
    alertTitles.append(title);
    alertMessages.append(message);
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

// A company name too long for one folder name is shortened to what the file system takes (255
// bytes of UTF-8 with the date), at a boundary between characters as a reader sees them.
TEST(CSVFolder, LongNameShortenedToFit) {
    const QString tail = " export 2026-01-02";  // 18 bytes: 237 are left for the name
    const QString e = QString::fromUtf8("\xC3\xA9"), worker = QString::fromUtf8("\xF0\x9F\x91\xB7");
    const QString accented = QString("e") + QChar(0x0301);  // 3 bytes, one character
    struct Case {
        QString name, kept;
    };
    const QList<Case> cases{
        {QString(237, u'a'), QString(237, u'a')},
        {QString(238, u'a'), QString(237, u'a')},
        {QString(100000, u'n'), QString(237, u'n')},
        {e.repeated(200), e.repeated(118)},                       // 236 bytes: half a letter does not fit
        {"a" + worker.repeated(80), "a" + worker.repeated(59)},   // 237 bytes, no half of a pair
        {accented.repeated(100), accented.repeated(79)},          // 237 bytes, no accent left alone
        {"ab" + accented.repeated(100), "ab" + accented.repeated(78)},
    };
    for (const Case& c : cases) {
        const QString folder = Backup::csvFolderName(c.name, "2026-01-02");
        EXPECT_EQ(folder, c.kept + tail) << c.name.size();
        EXPECT_LE(folder.toUtf8().size(), 255);
    }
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
    EXPECT_EQ(readCsvFile(folder + "/company.csv"), ("id,project,parent,name\r\n"
                                                 + db.list("company").first().id + ",,,Other Co\r\n" + co.id +
                                                 ",,,Acme\r\n").toUtf8());
    EXPECT_EQ(readCsvFile(folder + "/contact.csv"),
              ("id,project,parent,Zone,name,notes,phone,sort\r\n" + a.id + ",,,Z,Ann,\"line 1\nline 2\",,-1\r\n" +
               b.id + ",,,,Zed,,555,\r\n").toUtf8());
    EXPECT_EQ(readCsvFile(folder + "/invoice.csv"),
              ("id,project,parent,number\r\n" + inv.id + ",\"Main, \"\"North\"\"\",,1001\r\n").toUtf8());
    EXPECT_EQ(readCsvFile(folder + "/inv_line.csv"),
              ("id,project,parent,qty,unitPrice\r\n" + line.id + ",," + inv.id + ",2,1050\r\n").toUtf8());
    for (const QString& f : QDir(folder).entryList(QDir::Files))
        EXPECT_TRUE(ExchangeTest::readCSV(readCsvFile(folder + "/" + f))) << f.toStdString();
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
        EXPECT_TRUE(readCsvFile(folder + "/est_line.csv").startsWith(header)) << readCsvFile(folder + "/est_line.csv").toStdString();
    }
}

// A company whose name is 100,000 characters long is exported into a folder of a shortened name.
TEST(CSVFolder, MenuActionWithAVeryLongCompanyName) {
    alertTitles.clear();
    TnAlert::setPresenter(keepCsvAlert);
    DB& db = DB::shared();
    const QString before = db.companyID();
    db.createCompany(QString(100000, u'L'), "Pat", "CO");
    QTemporaryDir chosen;
    {
        TnSystem::ScopedAnswers a;
        a->chooseFolder = [&](const QString&) { return chosen.path(); };
        Backup::exportCSV();
        ASSERT_EQ(a->shownInFileManager.size(), 1);
        EXPECT_TRUE(QFile::exists(a->shownInFileManager[0] + "/company.csv"));
        EXPECT_EQ(QFileInfo(a->shownInFileManager[0]).fileName(),
                  QString(237, u'L') + " export " + DateFmt::iso(TnSystem::today()));
    }
    EXPECT_TRUE(alertTitles.isEmpty());
    TnAlert::setPresenter(nullptr);
    db.setCompanyID(before);
}

// Cancelled part way, the export leaves nothing behind: no new folder, no file replaced, no file
// of its own beside the old ones.
TEST(CSVFolder, CancelLeavesNothingBehind) {
    QTemporaryDir dir;
    DB db(dir.filePath("q.sqlite"));
    const Rec co = db.add("company", "", "", {{"name", "Acme"}});
    db.setCompanyID(co.id);
    QList<Rec> many;
    for (int k = 0; k < 20000; ++k) {
        Rec r = Rec::make(k % 2 ? "contact" : "expense");
        r.company = co.id;
        r.f = {{"name", QString("n%1").arg(k)}};
        many.append(r);
    }
    db.saveAll(many);
    const QString folder = dir.filePath("out");

    const auto cancelledExport = [&] {
        ExchangeTest::CancelSoon soon;
        TnProgress progress(nullptr, "Exporting");
        soon.press(progress);
        const QStringList failures = Backup::writeCompanyCSV(db, folder, &progress);
        EXPECT_TRUE(progress.cancelled());
        return failures;
    };
    EXPECT_TRUE(cancelledExport().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));

    ASSERT_TRUE(Backup::writeCompanyCSV(db, folder).isEmpty());
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files, (QStringList{"company.csv", "contact.csv", "expense.csv"}));
    const QByteArray contacts = readCsvFile(folder + "/contact.csv");
    db.add("contact", "", "", {{"name", "New"}});
    EXPECT_TRUE(cancelledExport().isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), files);
    EXPECT_EQ(readCsvFile(folder + "/contact.csv"), contacts);
}

// Many files that cannot be written: the alert lists the first few and says how many more.
TEST(CSVFolder, ManyFailuresListedUpToAScreenful) {
    alertTitles.clear();
    alertMessages.clear();
    TnAlert::setPresenter(keepCsvAlert);
    DB& db = DB::shared();
    const QString before = db.companyID();
    db.createCompany("Many Kinds", "Pat", "CO");
    QTemporaryDir chosen;
    const QString folder = chosen.path() + "/Many Kinds export " + DateFmt::iso(TnSystem::today());
    for (int k = 0; k < 42; ++k) {
        const QString kind = QString("kind%1").arg(k, 2, 10, QLatin1Char('0'));
        db.add(kind, "", "", {{"x", "1"}});
        ASSERT_TRUE(QDir().mkpath(folder + "/" + kind + ".csv/x"));  // a folder where the file belongs
    }
    {
        TnSystem::ScopedAnswers a;
        a->chooseFolder = [&](const QString&) { return chosen.path(); };
        Backup::exportCSV();
        EXPECT_TRUE(a->shownInFileManager.isEmpty());
    }
    TnAlert::setPresenter(nullptr);
    db.setCompanyID(before);
    ASSERT_EQ(alertTitles, QStringList{"Export incomplete"});
    const QStringList lines = alertMessages.first().split(u'\n');
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], "42 of the CSV files could not be written:");
    EXPECT_EQ(lines[1], "");
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(lines[2 + k].startsWith(QString("The file \u201Ckind%1.csv\u201D").arg(k, 2, 10, QLatin1Char('0'))))
            << lines[2 + k].toStdString();
    EXPECT_EQ(lines[10], "\u2026and 34 more.");
}

TEST(CSVFolder, MenuActionShowsTheFolderOrSaysWhatFailed) {
    alertTitles.clear();
    TnAlert::setPresenter(keepCsvAlert);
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

    // A file where the folder belongs: nothing is written, and the alert says that the folder could
    // not be made, naming it and the reason, not that a file could not be written.
    alertTitles.clear();
    alertMessages.clear();
    QTemporaryDir blocked;
    const QString name = QFileInfo(folder).fileName();
    {
        QFile mine(blocked.filePath(name));
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
    }
    {
        TnSystem::ScopedAnswers a;
        a->chooseFolder = [&](const QString&) { return blocked.path(); };
        Backup::exportCSV();
        EXPECT_TRUE(a->shownInFileManager.isEmpty());
    }
    EXPECT_EQ(alertTitles, QStringList{"Export failed"});
    EXPECT_EQ(alertMessages, QStringList{"The folder \u201C" + name + "\u201D could not be made in the folder \u201C" +
                                         QDir::toNativeSeparators(blocked.path()) + "\u201D (" +
                                         QString::fromLocal8Bit(std::strerror(ENOTDIR)) + ")."});
    EXPECT_EQ(readCsvFile(blocked.filePath(name)), "mine");
    EXPECT_EQ(QDir(blocked.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{name});
    TnAlert::setPresenter(nullptr);
    (void)co;
}

}  // namespace
