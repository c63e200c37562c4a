// One copy of the application per data folder: a second launch finds the first, says so and ends
// without touching the data. The second copy is this program started again with "--second-copy",
// which runs the application itself and writes its alert out instead of waiting for "OK".
#include "app/qrapp.h"
#include "app_fixture.h"
#include "kit/tnabout.h"
#include "store/db.h"
#include <QApplication>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTest>
#include <cstdio>

namespace {
QStringList alerts;

void keepAlert(const QString& title, const QString& message) { alerts << title + u'\n' + message; }

}  // namespace

class TestInstance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        AppFixture::isolate();
        TnAlert::setPresenter(&keepAlert);
    }

    void secondCopyEndsWithoutTouchingTheData()
    {
        // This process is the first copy: it holds the folder and has made changes.
        QLockFile first(QrApp::lockPath());
        QVERIFY(QrApp::claimDataFolder(first));
        DB& db = DB::shared();
        const Rec company = db.add("company", {}, {}, {{"name", "First & Sons \"Builders\""}});
        db.setCompanyID(company.id);
        const Rec task = db.add("task", {}, {}, {{"title", "Typed in the first copy"}});
        const QStringList before = AppFixture::snapshot(DB::appFolder());

        QProcess second;
        second.setProgram(QCoreApplication::applicationFilePath());
        second.setArguments({QStringLiteral("--second-copy")});
        second.start();
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        const QString said = QString::fromUtf8(second.readAllStandardOutput());
        QVERIFY2(said.startsWith(QStringLiteral("KOVA Quarrow Zuz is already running\n")), qPrintable(said));
        QVERIFY2(said.contains(QDir::toNativeSeparators(DB::appFolder())), qPrintable(said));

        // Nothing in the data folder changed, and the first copy's changes are all there.
        QCOMPARE(AppFixture::snapshot(DB::appFolder()), before);
        QCOMPARE(db.list("company").size(), 1);
        DB reread(db.path());
        QVERIFY(reread.get(company.id).has_value());
        QCOMPARE(reread.get(task.id)->s("title"), QString("Typed in the first copy"));
        QVERIFY(alerts.isEmpty());
    }

    void lockOfACopyThatDiedIsTakenOver()
    {
        // A process number above any the system hands out: its owner is surely gone.
        QFile stale(QrApp::lockPath());
        QVERIFY(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stale.write("4194305\nquarrow\n\n");
        stale.close();
        QLockFile lock(QrApp::lockPath());
        QVERIFY(QrApp::claimDataFolder(lock));
        QVERIFY(lock.isLocked());
        QVERIFY(alerts.isEmpty());

        // While it is held, a second claim in this process is refused and said.
        QLockFile again(QrApp::lockPath());
        QVERIFY(!QrApp::claimDataFolder(again));
        QCOMPARE(alerts.size(), 1);
        QVERIFY(alerts.first().startsWith(QStringLiteral("KOVA Quarrow Zuz is already running")));
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--second-copy") == 0) {
        TnAlert::setPresenter([](const QString& title, const QString& message) {
            std::printf("%s\n%s\n", title.toUtf8().constData(), message.toUtf8().constData());
            std::fflush(stdout);
        });
        return QrApp::run(argc, argv);
    }
    QApplication app(argc, argv);
    TestInstance t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_instance.moc"
