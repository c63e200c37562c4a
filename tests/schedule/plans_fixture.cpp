#include "plans_fixture.h"
#include "exchange/sample.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {
struct PlansFolders {
    QTemporaryDir root;
    PlansFolders()
    {
        const QString base = root.path();
        QDir().mkpath(base + QStringLiteral("/data"));
        QDir().mkpath(base + QStringLiteral("/config"));
        QDir().mkpath(base + QStringLiteral("/scratch"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
    }
};
PlansFolders& folders()
{
    static PlansFolders f;
    return f;
}
// Made before main, so nothing opens the real folders.
const bool made = (folders(), true);
}  // namespace

namespace PlansFixture {

QString scratch() { return folders().root.path() + QStringLiteral("/scratch"); }

bool writeSamplePlan(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Sample::samplePlan()) > 0;
}

QString run(const QString& program, const QStringList& args, int* code)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        if (code)
            *code = -1;
        return {};
    }
    if (code)
        *code = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace PlansFixture
