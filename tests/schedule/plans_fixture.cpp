/*
 * Plan-sheet test helpers: a scratch folder under the private test root, writers of the sample and
 * heavy plan PDFs, and a runner that collects a program's standard output.
 */
#include "plans_fixture.h"
#include "exchange/sample.h"
#include "folders_fixture.h"
#include "../../bench/heavyplan.h"
#include <QDir>
#include <QFile>
#include <QProcess>

namespace PlansFixture {

QString scratch()
{
    const QString dir = TestFolders::root() + QStringLiteral("/scratch");
    QDir().mkpath(dir);
    return dir;
}

bool writeSamplePlan(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(Sample::samplePlan()) > 0;
}

bool writeHeavyPlan(const QString& path, int side) { return HeavyPlan::write(path, side); }

QString run(const QString& program, const QStringList& args, int* code)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished also returns false when the program never started, so both a launch failure
    // and a run over 60 seconds give -1 and empty output.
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
