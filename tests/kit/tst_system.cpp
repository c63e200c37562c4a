// The seam for outside effects: installed answers replace every real dialog and record each effect.
#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include <QtTest>

namespace {
TnSystem::Confirmation question(const QString& title, const QString& accept)
{
    TnSystem::Confirmation c;
    c.title = title;
    c.message = "m";
    c.accept = accept;
    return c;
}

QStringList told;
void keep(const QString& title, const QString& message) { told << title + ": " + message; }
}  // namespace

class TstSystem : public QObject {
    Q_OBJECT
private slots:
    void unansweredEffectsCancelAndAreRecorded()
    {
        TnSystem::ScopedAnswers a;
        const TnSystem::Confirmation c = question("Delete?", "Delete");
        QVERIFY(!TnSystem::confirm(nullptr, c));
        QCOMPARE(TnSystem::saveFile(nullptr, "Save", "A & B.pdf"), QString());
        QCOMPARE(TnSystem::openFile(nullptr, "Open"), QString());
        QCOMPARE(TnSystem::chooseFolder(nullptr, "Folder"), QString());
        TnSystem::Prompt note;
        note.title = "Note";
        QVERIFY(!TnSystem::prompt(nullptr, note));
        TnSystem::showInFileManager("/tmp/x.zip");
        QVERIFY(TnSystem::openFile(QStringLiteral("/tmp/x.pdf")));
        TnSystem::beep();
        TnSystem::quit();
        QCOMPARE(a->confirmations.size(), 1);
        QCOMPARE(a->confirmations[0].accept, QString("Delete"));
        QCOMPARE(a->savePanels, QStringList{"A & B.pdf"});
        QCOMPARE(a->prompts.size(), 1);
        QCOMPARE(a->shownInFileManager, QStringList{"/tmp/x.zip"});
        QCOMPARE(a->opened, QList<QUrl>{QUrl::fromLocalFile("/tmp/x.pdf")});
        QCOMPARE(a->beeps, 1);
        QCOMPARE(a->quits, 1);
    }

    // A written file is shown in the file manager; where none answers, a notice says where it is.
    void writtenFileIsShownOrTold()
    {
        told.clear();
        TnAlert::setPresenter(keep);
        for (bool answered : {true, false}) {
            TnSystem::ScopedAnswers a;
            a->showInFileManager = [&](const QString&) { return answered; };
            TnSystem::showWritten("/tmp/out/Backup.zip", "Backup saved");
            QCOMPARE(a->shownInFileManager, QStringList{"/tmp/out/Backup.zip"});
        }
        QCOMPARE(told, QStringList{"Backup saved: /tmp/out/Backup.zip"});
        TnAlert::setPresenter(nullptr);
    }

    void answersAndNesting()
    {
        TnSystem::ScopedAnswers outer;
        const QDateTime fixed(QDate(2026, 3, 1), QTime(9, 30));
        outer->now = [&] { return fixed; };
        outer->confirm = [](const TnSystem::Confirmation&) { return true; };
        QCOMPARE(TnSystem::today(), QDate(2026, 3, 1));
        {
            TnSystem::ScopedAnswers inner;
            inner->saveFile = [](const QString&, const QString& proposed, const QString&) { return "/tmp/" + proposed; };
            QCOMPARE(TnSystem::saveFile(nullptr, "Save", "a.csv"), QString("/tmp/a.csv"));
            QVERIFY(!TnSystem::confirm(nullptr, question("t", "OK")));  // the inner scope has no answer
            QVERIFY(TnSystem::now() != fixed);
        }
        QVERIFY(TnSystem::confirm(nullptr, question("t", "OK")));
        QCOMPARE(TnSystem::now(), fixed);
        QVERIFY(outer->savePanels.isEmpty());
    }
};

QTEST_MAIN(TstSystem)
#include "tst_system.moc"
