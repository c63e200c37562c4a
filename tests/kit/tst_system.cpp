// The seam for outside effects: installed answers replace every real dialog and record each effect.
#include "kit/tnabout.h"
#include "kit/tnconfirm.h"
#include "kit/tnsystem.h"
#include "kit/tncontrols.h"
#include <QFileDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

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

    // Ends what a quit left waiting after 3 s, so that a fault fails the test instead of holding it.
    static void armGuard(QTimer& guard, bool& timedOut)
    {
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, [&timedOut] {
            timedOut = true;
            if (QWidget* w = QApplication::activeModalWidget())
                w->close();
            QCoreApplication::exit(1);
        });
        guard.start(3000);
    }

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

    // A file the user asked to see is opened in its viewer; where none answers, a notice says where.
    void openedFileIsOpenedOrTold()
    {
        told.clear();
        TnAlert::setPresenter(keep);
        for (bool answered : {true, false}) {
            TnSystem::ScopedAnswers a;
            a->open = [&](const QUrl&) { return answered; };
            QCOMPARE(TnSystem::openFile(QStringLiteral("/tmp/out/a.pdf")), answered);
            TnSystem::openOrTell("/tmp/out/Report.pdf", "PDF saved");
            QCOMPARE(a->opened.size(), 2);
            QCOMPARE(a->opened[1], QUrl::fromLocalFile("/tmp/out/Report.pdf"));
        }
        QCOMPARE(told, QStringList{"PDF saved: /tmp/out/Report.pdf"});
        TnAlert::setPresenter(nullptr);
    }

    // Choosing a file that is there asks, in the kit's confirmation, whether to replace it: "Cancel"
    // goes back to the picker, "Replace" gives the file; no stock box is ever shown.
    void savePickerAsksBeforeReplacing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Report.pdf");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        int picks = 0;
        QStringList asked;
        // A window is answered once until its answer has been carried out. The picker's answer
        // runs the whole question about replacing; once the question is answered and gone, the
        // picker shows as the modal window again for a moment before it closes, and a busy machine
        // can poll in that moment.
        QSet<QWidget*> answering;
        const auto answer = [&answering](QWidget* w, const std::function<void()>& act) {
            answering.insert(w);
            QMetaObject::invokeMethod(w, [&answering, w, act] { act(); answering.remove(w); }, Qt::QueuedConnection);
        };
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || answering.contains(modal))
                return;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                asked << "stock: " + box->text();
                answer(box, [box] { box->done(QMessageBox::Yes); });
            } else if (auto* kit = qobject_cast<TnConfirmDialog*>(modal)) {
                asked << kit->titleLabel()->text() + " / " + kit->acceptButton()->text();
                answer(kit, [kit, replace = asked.size() > 1] { replace ? kit->accept() : kit->reject(); });
            } else if (auto* picker = qobject_cast<QFileDialog*>(modal); picker && picker->isVisible()) {
                picker->selectFile(path);
                QDialog* d = picker;
                answer(d, [d, save = ++picks <= 3] { save ? d->accept() : d->reject(); });
            }
        });
        poll.start(20);
        QCOMPARE(TnSystem::saveFile(nullptr, "Save", "Report.pdf", "PDF (*.pdf)"), path);
        const QString question = QString::fromUtf8("Replace \u201CReport.pdf\u201D? / Replace");
        QCOMPARE(asked, (QStringList{question, question}));
        QCOMPARE(picks, 2);

        // With answers installed the same question is asked; declined, the save is cancelled.
        for (bool replace : {false, true}) {
            TnSystem::ScopedAnswers a;
            a->saveFile = [&](const QString&, const QString&, const QString&) { return path; };
            a->confirm = [&](const TnSystem::Confirmation&) { return replace; };
            QCOMPARE(TnSystem::saveFile(nullptr, "Save", "Report.pdf"), replace ? path : QString());
            QCOMPARE(a->confirmations.size(), 1);
            QVERIFY(a->confirmations[0].destructive);
            a->saveFile = [&](const QString&, const QString&, const QString&) { return dir.filePath("New.pdf"); };
            QCOMPARE(TnSystem::saveFile(nullptr, "Save", "New.pdf"), dir.filePath("New.pdf"));
            QCOMPARE(a->confirmations.size(), 1);  // a new file asks nothing
        }
    }

    // The name is written under the filter's extension, and the question is about that name: a
    // typed "Backup" must not replace "Backup.zip" unasked.
    void savedNamesTakeTheFiltersExtension()
    {
        QTemporaryDir dir;
        QFile existing(dir.filePath("Backup.zip"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        const QString zips = "Zip archives (*.zip *.ZIP)";
        const struct {
            QString typed, filter, written;
            int questions;
        } cases[] = {
            {"Backup", zips, "Backup.zip", 1},
            {"Backup.ZIP", zips, "Backup.ZIP", 0},  // any case of the extension stands
            {"Backup.txt", zips, "Backup.txt.zip", 0},
            {"Report", "PDF (*.pdf)", "Report.pdf", 0},
            {"Photo", "Images (*.png *.jpg)", "Photo", 0},  // several kinds: the name as typed
            {"Sheet", "", "Sheet", 0},
        };
        for (const auto& c : cases) {
            TnSystem::ScopedAnswers a;
            a->saveFile = [&](const QString&, const QString&, const QString&) { return dir.filePath(c.typed); };
            a->confirm = [](const TnSystem::Confirmation&) { return true; };
            QCOMPARE(TnSystem::saveFile(nullptr, "Save", "x", c.filter), dir.filePath(c.written));
            QCOMPARE(a->confirmations.size(), c.questions);
            if (c.questions)
                QVERIFY(a->confirmations[0].title.contains(QFileInfo(c.written).fileName(), Qt::CaseInsensitive));
        }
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

    // A quit asked while a question is up before the application's main loop has started (where
    // Qt's own quit does nothing) ends the question as cancelled, and the main loop once it starts:
    // nothing is left waiting for a button.
    void aQuitBeforeTheMainLoopEndsTheQuestionUpAndThenTheLoop()
    {
        bool timedOut = false;
        QTimer guard;
        armGuard(guard, timedOut);
        QTimer::singleShot(100, qApp, [] { TnSystem::quit(); });
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!TnSystem::confirm(nullptr, question("Delete this change order?", "Delete")));
        QVERIFY2(waited.elapsed() < 1000, qPrintable(QString("the question waited %1 ms").arg(waited.elapsed())));
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!timedOut);
    }

    // An alert made while the system ends the application goes to the log, since nobody may be
    // made to press OK then; the next launch takes it to tell, once.
    void anAlertWhileTheSystemEndsTheApplicationIsKeptForTheNextLaunch()
    {
        QVERIFY(TnAlert::takeUntold().isEmpty());
        {
            TnSystem::ScopedAnswers answers;
            TnSystem::quit(TnSystem::QuitBy::system, QStringLiteral("the session is ending"));
            QVERIFY(TnSystem::ending());
            TnAlert::notice("Backup stopped", "The backup was stopped because the session is ending. No archive was made.");
            TnAlert::show("Restore stopped", "The restore was stopped. Your data is unchanged.");
        }
        const QList<QPair<QString, QString>> untold = TnAlert::takeUntold();
        QCOMPARE(untold.size(), 2);
        QCOMPARE(untold[0].first, QString("Backup stopped"));
        QCOMPARE(untold[0].second, QString("The backup was stopped because the session is ending. No archive was made."));
        QCOMPARE(untold[1].first, QString("Restore stopped"));
        QVERIFY(TnAlert::takeUntold().isEmpty());
    }

    // An alert already up when the system ends the application closes unread: it is told again at
    // the next launch as well. Last of all, since the ending it marks lasts for the process.
    void anAlertUpWhenTheSystemEndsTheApplicationIsKeptForTheNextLaunch()
    {
        QVERIFY(TnAlert::takeUntold().isEmpty());
        bool timedOut = false;
        QTimer guard;
        armGuard(guard, timedOut);
        QTimer::singleShot(100, qApp, [] {
            QVERIFY(QApplication::activeModalWidget());
            TnSystem::quit(TnSystem::QuitBy::system, QStringLiteral("the session is ending"));
        });
        TnAlert::notice("Backup stopped", "The backup was cancelled. No archive was made.");
        QVERIFY(!QApplication::activeModalWidget());
        const QList<QPair<QString, QString>> untold = TnAlert::takeUntold();
        QCOMPARE(untold.size(), 1);
        QCOMPARE(untold[0].first, QString("Backup stopped"));
        QCOMPARE(untold[0].second, QString("The backup was cancelled. No archive was made."));
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!timedOut);
    }
};

QTEST_MAIN(TstSystem)
#include "tst_system.moc"
