#include "store_fixture.h"

#include <QDir>

namespace {
// Runs before main: every folder the store or the settings could use lies in a temporary folder.
struct TestFolders {
    QTemporaryDir root;
    TestFolders() {
        const QString base = root.path();
        QDir().mkpath(base + QStringLiteral("/data"));
        QDir().mkpath(base + QStringLiteral("/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
        qputenv("HOME", QFile::encodeName(base));
    }
};
TestFolders folders;
}  // namespace

namespace StoreFixture {
QCoreApplication* app() {
    static int argc = 1;
    static char name[] = "store_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    return QCoreApplication::instance();
}

void processEvents() {
    app();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}
}  // namespace StoreFixture
