// The QuickBooks Export screen: the scope subtitle following the project filter, an export into
// the dated folder with the green line and the folder shown, a failure that keeps that line, a
// cancelled folder panel, and a failed export whose earlier file could not be put back.
#include "diskfault.h"
#include "exchange/qb.h"
#include "exchange/qbscreen.h"

#include "kit/tnabout.h"
#include "kit/tncontrols.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "shell/nav.h"
#include "shell/screentitle.h"
#include "store/db.h"
#include "store/savefile.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

namespace {
QStringList alertTitles;
QStringList alertMessages;
void keepAlert(const QString& title, const QString& message) {
    alertTitles.append(title);
    alertMessages.append(message);
}
}  // namespace

class TestQBScreen : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    DB* db = nullptr;
    Nav* nav = nullptr;

private slots:
    void initTestCase() {
        // Settings and data of this run stay in its own folder.
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        db = &DB::shared();  // the project filter reads the shared store
        db->createCompany("Acme", "Pat", "CO");
        nav = new Nav;
        TnAlert::setPresenter(keepAlert);
    }

    void subtitleFollowsTheFilter() {
        const Rec p = db->add("project", "", "", {{"name", "Main St"}});
        const Rec unnamed = db->add("project", "", "", {});
        nav->setProjectID("");
        QBExportScreen s(*db, *nav);
        auto* title = s.findChild<ScreenTitle*>();
        QVERIFY(title);
        QCOMPARE(title->subtitleText(), QString("Scope: all projects — change it with the Project menu above"));
        nav->setProjectID(p.id);
        QTRY_COMPARE(title->subtitleText(), QString("Scope: Main St — change it with the Project menu above"));
        Rec renamed = *db->get(p.id);
        renamed.f["name"] = "Main & 2nd";
        db->save(renamed);
        QTRY_COMPARE(title->subtitleText(), QString("Scope: Main & 2nd — change it with the Project menu above"));
        nav->setProjectID(unnamed.id);
        QTRY_COMPARE(title->subtitleText(), QString("Scope:  — change it with the Project menu above"));
        nav->setProjectID("");
    }

    void exportThenFailure() {
        const Rec a = db->add("project", "", "", {{"name", "Alpha"}});
        const Rec b = db->add("project", "", "", {{"name", "Beta"}});
        db->add("payment", a.id, "", {{"amount", "100"}});
        db->add("payment", b.id, "", {{"amount", "200"}});
        nav->setProjectID(a.id);
        QBExportScreen s(*db, *nav);
        auto* done = s.findChild<QLabel*>("qbDone");
        QVERIFY(done && done->isHidden());

        QTemporaryDir chosen;
        const QString folder = chosen.path() + "/QuickBooks export " + DateFmt::iso(TnSystem::today());
        {
            TnSystem::ScopedAnswers answers;
            answers->chooseFolder = [&](const QString&) { return chosen.path(); };
            QTest::mouseClick(s.exportButton(), Qt::LeftButton);
            QCOMPARE(answers->shownInFileManager, QStringList{folder});
        }
        QVERIFY(alertTitles.isEmpty());
        // Where no file manager answers, a notice says where the files went.
        {
            TnSystem::ScopedAnswers answers;
            answers->chooseFolder = [&](const QString&) { return chosen.path(); };
            answers->showInFileManager = [](const QString&) { return false; };
            s.exportFiles();
        }
        QCOMPARE(alertTitles, QStringList{"QuickBooks files exported"});
        QCOMPARE(alertMessages, QStringList{QDir::toNativeSeparators(folder)});
        alertTitles.clear();
        alertMessages.clear();
        const QString line = "Exported to QuickBooks export " + DateFmt::iso(TnSystem::today());
        QCOMPARE(s.done().value_or(""), line);
        QCOMPARE(done->text(), line);
        QVERIFY(!done->isHidden());
        for (const QString& f : QB::fileNames()) QVERIFY2(QFile::exists(folder + "/" + f), qPrintable(f));
        QFile payments(folder + "/payments.csv");
        QVERIFY(payments.open(QIODevice::ReadOnly));
        const QByteArray text = payments.readAll();
        QVERIFY(text.contains("1.00") && !text.contains("2.00"));  // only the project in scope

        // The chosen folder is a file: the export's folder cannot be made, and the alert says so.
        QFile blocker(chosen.filePath("plain file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        {
            TnSystem::ScopedAnswers answers;
            answers->chooseFolder = [&](const QString&) { return blocker.fileName(); };
            s.exportFiles();
            QVERIFY(answers->shownInFileManager.isEmpty());
        }
        QCOMPARE(alertTitles, QStringList{"Export failed"});
        QVERIFY2(alertMessages[0].startsWith("The folder \u201CQuickBooks export ") &&
                     alertMessages[0].contains("could not be made"),
                 qPrintable(alertMessages[0]));
        QCOMPARE(done->text(), line);
        QVERIFY(!done->isHidden());

        // A cancelled panel changes nothing.
        {
            TnSystem::ScopedAnswers answers;
            s.exportFiles();
            QVERIFY(answers->shownInFileManager.isEmpty());
        }
        QCOMPARE(alertTitles.size(), 1);
        nav->setProjectID("");
    }

    // A rename fails part way through putting the six files in place, and so does the rename that
    // would put an earlier file back: that file stays new, the earlier one is kept beside it (no
    // launch removes it), and the alert says so and where, never that the folder is as it was.
    void aFileThatCannotGoBackKeepsItsEarlierCopy() {
        alertTitles.clear();
        alertMessages.clear();
        QBExportScreen s(*db, *nav);
        QTemporaryDir chosen;
        const QString folder = chosen.path() + "/QuickBooks export " + DateFmt::iso(TnSystem::today());
        QVERIFY(QDir().mkpath(folder));
        for (const QString& f : QB::fileNames()) {
            QFile old(folder + "/" + f);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old " + f.toUtf8());
        }
        {
            DiskFault::Scope fault;
            DiskFault::failRename("/payments.csv");
            DiskFault::failRename("/customers.csv", EIO, 1);  // it goes in, and cannot go back
            TnSystem::ScopedAnswers answers;
            answers->chooseFolder = [&](const QString&) { return chosen.path(); };
            QTest::mouseClick(s.exportButton(), Qt::LeftButton);
            QVERIFY(answers->shownInFileManager.isEmpty());
        }
        SaveFile::removeLeftovers(false);  // what the next launch does
        const QStringList kept = QDir(folder).entryList({".customers.csv.qr-save-*"}, QDir::Files | QDir::Hidden);
        QCOMPARE(kept.size(), 1);
        const auto read = [&](const QString& name) {
            QFile f(folder + "/" + name);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
        };
        QCOMPARE(read(kept.first()), QByteArray("old customers.csv"));
        QVERIFY(read("customers.csv").startsWith("Name,Company,Email"));
        for (const QString& f : QB::fileNames())
            if (f != "customers.csv") QCOMPARE(read(f), "old " + f.toUtf8());
        QCOMPARE(alertTitles, QStringList{"Export failed"});
        const QString reason = QString::fromLocal8Bit(std::strerror(EIO));
        QCOMPARE(alertMessages.first(),
                 "The file \u201Cpayments.csv\u201D could not be saved in the folder \u201C" + QDir::toNativeSeparators(folder) +
                     "\u201D (" + reason + "). \u201Ccustomers.csv\u201D is the new one: the earlier one could not be "
                     "put back (" + reason + ") and is kept as \u201C" + kept.first() + "\u201D in the same folder.");
        alertTitles.clear();
        alertMessages.clear();
    }

    // Draws before and after an export at the smallest and largest zoom; with QR_SHOTS_DIR set,
    // saves the pictures there for review.
    void look() {
        const QString dir = qEnvironmentVariable("QR_SHOTS_DIR");
        for (double zoom : {0.85, 1.0, 2.0}) {
            TnUI::shared().setZoom(zoom);
            QBExportScreen s(*db, *nav);
            s.resize(1100, 900);
            s.show();
            QVERIFY(QTest::qWaitForWindowExposed(&s));
            QTest::qWait(20);
            // At a large zoom the panel scrolls: bring the button into view.
            s.findChild<QScrollArea*>()->ensureWidgetVisible(s.exportButton());
            const QImage before = s.grab().toImage();
            QVERIFY(!before.isNull());
            QTemporaryDir chosen;
            TnSystem::ScopedAnswers answers;
            answers->chooseFolder = [&](const QString&) { return chosen.path(); };
            s.exportFiles();
            QTest::qWait(20);  // the new line is laid out on the next turn
            const QImage after = s.grab().toImage();
            QVERIFY2(s.done().has_value(), qPrintable(alertMessages.join("|")));
            QVERIFY(before != after);
            // A wrapped text is never cut: every label has at least the height its width needs.
            for (QLabel* l : s.findChildren<QLabel*>())
                if (l->wordWrap() && l->isVisible())
                    QVERIFY2(l->height() >= l->heightForWidth(l->width()), qPrintable(l->text()));
            QCOMPARE(s.size(), QSize(1100, 900));
            if (!dir.isEmpty()) {
                const QString z = QString::number(int(zoom * 100));
                before.save(dir + "/qb-before-" + z + ".png");
                after.save(dir + "/qb-after-" + z + ".png");
            }
        }
        TnUI::shared().setZoom(1.0);
    }
};

QTEST_MAIN(TestQBScreen)
#include "tst_qbscreen.moc"
