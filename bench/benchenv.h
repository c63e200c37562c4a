#pragma once
// Every bench runs in folders of its own: the application's data, settings and home live in a
// temporary folder, so a bench never touches the user's books nor takes their data folder's lock.
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace BenchEnv {

// Points the data, settings and home folders into `tmp`; with `offscreen`, the bench draws
// without a display unless a platform is named.
inline void privateFolders(const QTemporaryDir& tmp, bool offscreen = true)
{
    for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"}) {
        const QString d = tmp.path() + "/" + v;
        QDir().mkpath(d);
        qputenv(v, d.toUtf8());
    }
    if (offscreen && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The folder a look program writes its pictures into: the one named first on its command line, or
// the current one; made if missing.
inline QString lookFolder(int argc, char** argv)
{
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    return out;
}

}  // namespace BenchEnv
