/*
 * Shared helpers for output tests. A static object runs before main: it points the data, config
 * and home locations at a fresh temporary directory, selects the offscreen platform and makes US
 * English the default locale. app() must run before anything that needs a QApplication, and
 * freshCompany() calls it for you. The other helpers seed the shared DB, build tables, PNG bytes
 * and scratch directories, and run external programs. Canceller polls open dialogs and cancels
 * those whose title matches.
 */
#include "output_fixture.h"
#include "kit/tncontrols.h"
#include "output/printpreview.h"
#include "output/pdfout.h"
#include <QDialog>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

namespace {
struct TempHome {
    TempHome() {
        char tmpl[] = "/tmp/qr-output-XXXXXX";
        const char* dir = mkdtemp(tmpl);
        // Without a temporary directory the tests would not be isolated, so stop at once.
        if (!dir) std::abort();
        const std::string base(dir);
        for (const char* sub : {"/data", "/config", "/home"}) QDir().mkpath(QString::fromStdString(base + sub));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(base + "/data"));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(base + "/config"));
        qputenv("HOME", QByteArray::fromStdString(base + "/home"));
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
} tempHome;
}  // namespace

namespace OutFixture {

void app() {
    static int argc = 1;
    static char name[] = "output_tests";
    static char* argv[] = {name, nullptr};
    // The statics keep argc and argv alive for the application's whole life, as Qt needs. An
    // existing instance is reused and no second one is made.
    static QApplication* a = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)a;
}

QString freshCompany(const QMap<QString, QString>& fields) {
    app();
    DB& db = DB::shared();
    const Rec c = db.add(QStringLiteral("company"), QString(), QString(), fields);
    // The new record becomes the current company, so later records belong to it.
    db.setCompanyID(c.id);
    return c.id;
}

Rec project(const QString& name, const QMap<QString, QString>& more) {
    QMap<QString, QString> f = more;
    f.insert(QStringLiteral("name"), name);
    return DB::shared().add(QStringLiteral("project"), QString(), QString(), f);
}

QString longPage(int rows) {
    QList<QStringList> cells;
    // For example, rows=2 gives the rows "Row 0" and "Row 1", each with the same notes and amount.
    for (int i = 0; i < rows; ++i) cells.append({QString("Row %1").arg(i), "concrete footing rebar formwork", "$1.00"});
    return PDFOut::table({"Item", "Notes", "Amount"}, cells, {2});
}

QString tempDir() {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/qr-out-XXXXXX"));
    // Auto-remove is off, so the directory outlives the QTemporaryDir; the caller removes it.
    dir.setAutoRemove(false);
    return dir.path();
}

QByteArray png(int width, int height, const QColor& fill) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(fill);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

QString run(const QString& program, const QStringList& args, int* exitCode) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    // A crash or abnormal exit reports -1 instead of a meaningless exit code.
    if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

Canceller::Canceller(const QString& cancelAt) : title(cancelAt) {
    // Each call advances t by 300 ms, so time is predictable.
    answers->now = [this] { return t = t.addMSecs(300); };
    // An interval of zero checks on every pass of the event loop.
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [this] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QDialog*>(w);
            // Hidden dialogs and print previews are ignored.
            if (!d || !d->isVisible() || qobject_cast<PrintPreview*>(d)) continue;
            if (!seen.contains(d->windowTitle())) seen << d->windowTitle();
            auto* cancel = d->findChild<TnChromeButton*>();
            if (d->windowTitle().startsWith(title) && cancel && cancel->isEnabled()) {
                // cancelled times from the first click only.
                if (!cancelled.isValid()) cancelled.start();
                cancel->click();
            }
        }
    });
    poll.start();
}

// These alert sinks record either the title alone or "title | message".
void keepAlertTitle(const QString& title, const QString&) { alerts << title; }
void keepAlertInFull(const QString& title, const QString& message) { alerts << title + QStringLiteral(" | ") + message; }
}  // namespace OutFixture
