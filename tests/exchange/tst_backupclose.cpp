// Back Up Everything while the user closes another window with the window manager's close box (the
// Help window's, as an X display delivers it: a client message that Qt drops for a window the
// progress window blocks): the backup goes on and the archive is made whole; the Help window closes
// once the backup has ended. The test starts an X server of its own (Xvfb) and runs on it; without
// one it is skipped.
#include "../xdisplay/xdisplay.h"
#include "diskfault.h"
#include "exchange/backup.h"
#include "kit/tnabout.h"
#include "kit/tnhelp.h"
#include "kit/tnsystem.h"
#include "store/db.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
QStringList alerts;
void keepAlert(const QString& title, const QString& message) { alerts << title + u'\n' + message; }
}  // namespace

class TstBackupClose : public QObject {
    Q_OBJECT
    QTemporaryDir home;

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        DB::shared().createCompany("Acme", "Pat", "CO");
        TnAlert::setPresenter(keepAlert);
    }

    void closingHelpDuringABackupLeavesItWhole()
    {
        if (!XDisplay::server())
            QSKIP("No X server could be started (Xvfb).");
        // A few megabytes that do not pack smaller, written slowly: the backup runs for seconds.
        QByteArray noise(3 << 20, Qt::Uninitialized);
        QRandomGenerator(52).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        QFile survey(DB::shared().fileURL("survey.bin"));
        QVERIFY(survey.open(QIODevice::WriteOnly));
        survey.write(noise);
        survey.close();

        TnHelpWindow::show();
        QWidget* help = TnHelpWindow::window();
        QVERIFY(help && QTest::qWaitForWindowExposed(help));

        QTemporaryDir out;
        const QString target = out.filePath("whole.zip");
        DiskFault::Scope slowDisk;
        DiskFault::slow(20, "whole.zip");
        TnSystem::ScopedAnswers a;
        a->saveFile = [&](const QString&, const QString&, const QString&) { return target; };
        // Help's close box once the progress window is up.
        bool closed = false, helpUpAfter = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            QWidget* road = QApplication::activeModalWidget();
            if (!road || !road->isVisible())
                return;
            if (!closed) {
                XDisplay::closeBox(help);
                closed = true;
            } else {
                helpUpAfter = help->isVisible();
            }
        });
        closer.start(50);
        Backup::backupAll();
        closer.stop();

        QVERIFY(closed);
        QVERIFY2(helpUpAfter, "Help's close waits for the backup");
        QVERIFY(!help->isVisible());  // and then closes
        QVERIFY2(alerts.isEmpty(), qPrintable(alerts.join('\n')));
        QCOMPARE(a->shownInFileManager, QStringList{target});
        QCOMPARE(a->quits, 0);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"whole.zip"});
        QTemporaryDir back;
        QString why;
        QCOMPARE(Backup::unpack(target, back.path(), "Quarrow Zuz", &why), Backup::Unpack::ok);
        QFile copy(back.filePath("Quarrow Zuz" + DB::shared().fileURL("survey.bin").mid(DB::appFolder().size())));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QVERIFY(copy.readAll() == noise);
    }
};

int main(int argc, char** argv)
{
    XDisplay::start();
    int result = 0;
    {
        QApplication app(argc, argv);
        TstBackupClose test;
        result = QTest::qExec(&test, argc, argv);
    }
    XDisplay::stop();
    return result;
}

#include "tst_backupclose.moc"
