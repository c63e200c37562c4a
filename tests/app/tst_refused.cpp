// A launch on a data file the store refuses: the application starts (with the sample company in
// memory) and writes nothing at all into the data folder, neither rows nor stored files.
#include "app/qrapp.h"
#include "app_fixture.h"
#include "kit/tnabout.h"
#include "store/db.h"
#include <QFile>
#include <QTest>

namespace {
QStringList alerts;
void keepAlert(const QString& title, const QString& message) { alerts << title + u'\n' + message; }
}  // namespace

class TestRefused : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        AppFixture::isolate();
        TnAlert::setPresenter(&keepAlert);
    }

    void refusedDataFileLeavesTheFolderAlone()
    {
        const QByteArray notes("My notes about the Henderson job.\n");
        QFile f(DB::appFolder() + "/quarrow.sqlite");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(notes);
        f.close();
        const QStringList before = AppFixture::snapshot(DB::appFolder());

        QrApp::launch();
        AppFixture::settle();
        DB& db = DB::shared();
        QVERIFY(!db.writing());
        QCOMPARE(db.list("company").size(), 1);  // the sample company, in memory only
        QCOMPARE(alerts.size(), 1);              // the refusal, said once
        QCOMPARE(AppFixture::snapshot(DB::appFolder()), before);

        // Attaching a file while nothing is kept adds no copy either.
        const QString outside = QDir::temp().filePath("tst_refused-photo.jpg");
        QFile o(outside);
        QVERIFY(o.open(QIODevice::WriteOnly));
        o.write("jpeg");
        o.close();
        QVERIFY(!db.importFile(outside));
        QFile::remove(outside);

        QCOMPARE(AppFixture::snapshot(DB::appFolder()), before);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), notes);
    }
};

QTEST_MAIN(TestRefused)
#include "tst_refused.moc"
