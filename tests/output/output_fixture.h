#pragma once
// Shared set-up of the printing tests: data and settings folders in a temporary folder (set
// before anything opens them), United States English, one application object, and a company of
// its own per test.
#include "store/db.h"
#include <QColor>
#include <QString>
#include <QStringList>

namespace OutFixture {
// The application object (made on first use; offscreen).
void app();
// A new current company with these fields; gives its id.
QString freshCompany(const QMap<QString, QString>& fields = {{QStringLiteral("name"), QStringLiteral("Test Builders")}});
// A project of the current company.
Rec project(const QString& name, const QMap<QString, QString>& more = {});
// A new empty temporary folder.
QString tempDir();
// A filled picture of that size as PNG bytes.
QByteArray png(int width, int height, const QColor& fill = Qt::darkGreen);
// Runs a program; gives its standard output ("" and a failed check when it did not run cleanly).
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr);
}  // namespace OutFixture
