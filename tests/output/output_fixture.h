#pragma once
// Shared set-up of the printing tests: data and settings folders in a temporary folder (set
// before anything opens them), United States English, one application object, and a company of
// its own per test.
#include "kit/tnsystem.h"
#include "store/db.h"
#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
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
// A page of `rows` table rows (a long list printout).
QString longPage(int rows);
// A new empty temporary folder.
QString tempDir();
// A filled picture of that size as PNG bytes.
QByteArray png(int width, int height, const QColor& fill = Qt::darkGreen);
// Runs a program; gives its standard output ("" and a failed check when it did not run cleanly).
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr);
// Every read of the clock is 300 ms on, so a progress window shows at its second step; while it
// is armed, a progress window whose title begins with `title` has its Cancel pressed once shown.
struct Canceller {
    TnSystem::ScopedAnswers answers;
    QDateTime t{QDate(2026, 5, 4), QTime(10, 0)};
    QString title;
    QStringList seen;  // titles of the progress windows shown
    QElapsedTimer cancelled;  // started when Cancel was pressed
    QTimer poll;
    explicit Canceller(const QString& cancelAt);
};
// The alerts a test's presenter kept (cleared by the test): each one's title, or its title and
// message as "title | message".
inline QStringList alerts;
void keepAlertTitle(const QString& title, const QString& message);
void keepAlertInFull(const QString& title, const QString& message);
}  // namespace OutFixture
