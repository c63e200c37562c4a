/*
 * Test set-up helpers: a temporary home for data and settings, a sorted listing of a folder tree
 * for before-and-after comparison, event draining, and switching accessibility on for an update
 * handler.
 */
#include "app_fixture.h"
#include "kit/tnui.h"
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace AppFixture {
void isolate()
{
    // Static, so the folder lives until the test process ends and a second call reuses it.
    static QTemporaryDir dir;
    const QByteArray root = dir.path().toUtf8();
    QDir().mkpath(dir.path() + "/data");
    QDir().mkpath(dir.path() + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("HOME", root);
}

void applyLook()
{
    TnUI::loadFonts();
    TnUI::shared().applyPalette();
}

QStringList snapshot(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        out << QStringLiteral("%1 %2 %3")
                   .arg(fi.filePath())
                   .arg(fi.size())
                   .arg(fi.lastModified().toMSecsSinceEpoch());
    }
    // Sorted so two snapshots of unchanged files compare equal whatever order the iterator walked.
    out.sort();
    return out;
}

void settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

void hearAccessibility(QAccessible::UpdateHandler handler)
{
    // Only a non-null handler switches accessibility on; passing null removes the handler but
    // leaves it active.
    if (handler)
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    QAccessible::installUpdateHandler(handler);
}
}
