// Every kit test runs with its own settings, data and home folders, set before anything opens them.
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

namespace {
struct IsolatedFolders {
    QTemporaryDir dir;
    IsolatedFolders() {
        const QByteArray root = dir.path().toUtf8();
        for (const char* sub : {"config", "data", "home", "cache"}) QDir().mkpath(dir.path() + "/" + sub);
        qputenv("XDG_CONFIG_HOME", root + "/config");
        qputenv("XDG_DATA_HOME", root + "/data");
        qputenv("XDG_CACHE_HOME", root + "/cache");
        qputenv("HOME", root + "/home");
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    }
};
const IsolatedFolders isolated;
}  // namespace
