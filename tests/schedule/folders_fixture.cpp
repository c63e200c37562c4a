/*
 * Gives every test program one private temporary folder holding data, config and home subfolders,
 * points XDG_DATA_HOME, XDG_CONFIG_HOME and HOME at them, and selects the offscreen platform and
 * United States English. The `made` initialiser calls folders() during static initialisation,
 * before main; the function-local static then serves root() later.
 */
#include "folders_fixture.h"
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdlib>

namespace {
struct Folders {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/qr-schedule-XXXXXX")};
    Folders()
    {
        // Aborting stops the run before any test can use the environment's own folders.
        if (!dir.isValid())
            std::abort();
        const QString base = dir.path();
        for (const char* sub : {"data", "config", "home"})
            QDir().mkpath(base + QLatin1Char('/') + QLatin1String(sub));
        qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
        qputenv("HOME", QFile::encodeName(base + QStringLiteral("/home")));
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};
Folders& folders()
{
    static Folders f;
    return f;
}
// Made before main, so nothing opens the real folders.
const bool made = (folders(), true);
}  // namespace

namespace TestFolders {
QString root() { return folders().dir.path(); }
}
