// After a backup or a CSV folder export the written file or folder is shown in the file manager;
// where none answers, a notice names its path, since nothing else would tell the user where it went.
#include "exchange/backup.h"
#include "exchange_fixture.h"

#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include "store/db.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

QStringList notices;
void keepNotice(const QString& title, const QString& message) { notices.append(title + ": " + message); }

TEST(Written, ShownInTheFileManagerOrTold) {
    if (DB::shared().companyID().isEmpty()) DB::shared().createCompany("Acme", "Pat", "CO");
    QTemporaryDir chosen;
    const QString archive = QDir(chosen.path()).filePath("Everything.zip");
    struct Case {
        const char* what;
        std::function<void()> run;
        QString title;
    };
    const QList<Case> cases{
        {"backup", [] { Backup::backupAll(); }, "Backup saved"},
        {"CSV folder", [] { Backup::exportCSV(); }, "CSV folder exported"},
    };
    TnAlert::setPresenter(keepNotice);
    for (const Case& c : cases) {
        for (bool answered : {true, false}) {
            notices.clear();
            TnSystem::ScopedAnswers a;
            a->saveFile = [&](const QString&, const QString&, const QString&) { return archive; };
            a->chooseFolder = [&](const QString&) { return chosen.path(); };
            a->showInFileManager = [&](const QString&) { return answered; };
            a->confirm = [](const TnSystem::Confirmation&) { return true; };  // the archive of the last case goes
            c.run();
            ASSERT_EQ(a->shownInFileManager.size(), 1) << c.what;
            const QString written = a->shownInFileManager.first();
            EXPECT_TRUE(QFileInfo::exists(written)) << c.what;
            if (answered)
                EXPECT_TRUE(notices.isEmpty()) << c.what;
            else
                EXPECT_EQ(notices, QStringList{c.title + ": " + QDir::toNativeSeparators(written)}) << c.what;
        }
    }
    TnAlert::setPresenter(nullptr);
}

}  // namespace
