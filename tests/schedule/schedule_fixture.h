#pragma once
// Shared set-up of the schedule tests: a company of its own per test and plans of any size (the
// private folders come from folders_fixture).
#include "store/db.h"
#include <QString>
#include <QStringList>

namespace SchedFixture {
// A new current company with a current user; an empty project filter. Gives the company id.
QString freshCompany();
// A project of the current company.
Rec project(const QString& name, const QMap<QString, QString>& more = {});
// `count` tasks in one chain (every fifth after two), durations 1 to 30; gives their ids.
QStringList chain(const QString& projectId, int count, const QString& start = QStringLiteral("2025-03-03"));
// Lets queued refreshes run (QTimer::singleShot(0) and deleteLater).
void settle();
}
