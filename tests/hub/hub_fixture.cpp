/*
 * Shared set-up of the hub tests. A static object, built before main, moves the data, settings and
 * home folders into a new temporary folder, selects the offscreen platform and sets the default
 * locale. Each test then calls freshCompany for a company and user of its own in the shared store.
 * The helpers add records to that company, fix a test instant, and pump the event loop. A hook
 * pointer lets the screens' fixture run extra clearing after each new company.
 */
#include "hub_fixture.h"
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLocale>
#include <cstdlib>
#include <string>

namespace {
// Runs before main: nothing may touch the user's real folders.
struct TempHome {
    // mkdtemp fills in the X's and creates a folder only the process can reach. If it fails, the
    // run aborts rather than touching real folders.
    TempHome()
    {
        char tmpl[] = "/tmp/qr-hub-XXXXXX";
        const char* dir = mkdtemp(tmpl);
        if (!dir)
            std::abort();
        const std::string base(dir);
        for (const char* sub : {"/data", "/config", "/home"})
            QDir().mkpath(QString::fromStdString(base + sub));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(base + "/data"));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(base + "/config"));
        qputenv("HOME", QByteArray::fromStdString(base + "/home"));
        // Widgets can be shown without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
} tempHome;
}  // namespace

namespace HubFixture {

// Stays null unless another fixture file installs a hook during static initialization.
void (*afterFreshCompany)() = nullptr;

QString freshCompany(const QString& role, const QString& name)
{
    DB& db = DB::shared();
    const Rec c = db.add(QStringLiteral("company"), QString(), QString(), {{QStringLiteral("name"), name}});
    db.setCompanyID(c.id);
    // With the role "none", no user is current.
    if (role == QLatin1String("none")) {
        db.setUserID(QString());
    } else {
        const Rec u = db.add(QStringLiteral("user"), QString(), QString(),
                             {{QStringLiteral("name"), QStringLiteral("Pat Lee")}, {QStringLiteral("role"), role}});
        db.setUserID(u.id);
    }
    if (afterFreshCompany)
        afterFreshCompany();
    return c.id;
}

Rec project(const QString& name, const QMap<QString, QString>& more)
{
    QMap<QString, QString> f = more;
    f.insert(QStringLiteral("name"), name);
    return DB::shared().add(QStringLiteral("project"), QString(), QString(), f);
}

Rec add(const QString& kind, const QString& project, const QMap<QString, QString>& fields, const QString& parent)
{
    return DB::shared().add(kind, project, parent, fields);
}

QDateTime now() { return QDateTime(QDate(2026, 3, 10), QTime(9, 0)); }

QString day(int days) { return DateFmt::iso(now().date().addDays(days)); }

void settle()
{
    // Five rounds, each running pending deferred deletes and then up to 20 ms of events, so events
    // posted while one round runs are handled by the next.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

}  // namespace HubFixture
