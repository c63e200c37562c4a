#pragma once
// Shared set-up of the hub tests: the data and settings folders point into a temporary folder
// before anything opens them, the locale is United States English, and each test works in a
// company of its own with a current user (role given), so the shared store needs no clearing.
#include "store/db.h"
#include <QDateTime>
#include <QMap>
#include <QString>

namespace HubFixture {
// A new current company with a current user of the given role (no user at all when role is
// "none"). Gives the company id. The screens' tests also clear the project filter and the selection
// there (afterFreshCompany).
QString freshCompany(const QString& role = QStringLiteral("Owner"), const QString& name = QStringLiteral("Test Builders"));
// A project of the current company.
Rec project(const QString& name, const QMap<QString, QString>& more = {});
// A record of the current company.
Rec add(const QString& kind, const QString& project, const QMap<QString, QString>& fields, const QString& parent = {});
// The fixed instant of the tests: 2026-03-10 09:00 local time (a Tuesday).
QDateTime now();
// "yyyy-MM-dd" of the day `days` after the fixed instant's day.
QString day(int days);
// Lets queued refreshes run (QTimer::singleShot(0) and deleteLater).
void settle();
// Run at the end of freshCompany when set: the figures' tests have no navigation to clear, the
// screens' tests set it (hub_widgetfixture.cpp). A plain pointer, set before main.
extern void (*afterFreshCompany)();
}  // namespace HubFixture
