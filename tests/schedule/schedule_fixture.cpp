/*
 * Builds test records through DB::shared and drains queued events. freshCompany must run first,
 * because chain stamps each task with db.companyID(). freshCompany adds a company and a user and
 * makes them current, and it clears Nav's project filter. project and chain then add records under
 * that company; chain builds every task in memory and saves them in one call.
 */
#include "schedule_fixture.h"
#include "shell/nav.h"
#include <QCoreApplication>
#include <QEventLoop>

// The data and settings folders are set before main by folders_fixture.cpp.

namespace SchedFixture {

QString freshCompany()
{
    DB& db = DB::shared();
    const Rec c = db.add(QStringLiteral("company"), QString(), QString(), {{QStringLiteral("name"), QStringLiteral("Test Builders")}});
    db.setCompanyID(c.id);
    const Rec u = db.add(QStringLiteral("user"), QString(), QString(),
                         {{QStringLiteral("name"), QStringLiteral("Pat Lee")}, {QStringLiteral("role"), QStringLiteral("Owner")}});
    db.setUserID(u.id);
    Nav::shared().setProjectID(QString());
    return c.id;
}

Rec project(const QString& name, const QMap<QString, QString>& more)
{
    QMap<QString, QString> f = more;
    // Inserted after copying `more`, so a "name" passed in `more` is overwritten.
    f.insert(QStringLiteral("name"), name);
    return DB::shared().add(QStringLiteral("project"), QString(), QString(), f);
}

QStringList chain(const QString& projectId, int count, const QString& start)
{
    DB& db = DB::shared();
    QList<Rec> made;
    QStringList ids;
    made.reserve(count);
    for (int k = 0; k < count; ++k) {
        Rec t = Rec::make(QStringLiteral("task"));
        t.company = db.companyID();
        t.project = projectId;
        // The durations cycle through 1 to 30; for example k = 1 gives 8 and k = 5 gives 6.
        // Progress (k * 13) % 101 stays within 0 to 100.
        t.f = {{QStringLiteral("name"), QStringLiteral("Task %1").arg(k + 1)},
               {QStringLiteral("duration"), QString::number(1 + (k * 7) % 30)},
               {QStringLiteral("progress"), QString::number((k * 13) % 101)},
               {QStringLiteral("sort"), QString::number(k + 1)}};
        // Only the first task has a fixed start; every later one hangs off the task before it.
        if (k == 0) {
            t.f.insert(QStringLiteral("start"), start);
        } else {
            QString preds = ids.last();
            // For k = 5, 10, ... a second predecessor three back is added; for example task 6 gets
            // ids[4],ids[2]. The k >= 3 test keeps ids[k - 3] in range.
            if (k % 5 == 0 && k >= 3)
                preds += QLatin1Char(',') + ids[k - 3];
            t.f.insert(QStringLiteral("preds"), preds);
        }
        // The id exists before saving, and it is appended only after preds was built from
        // ids.last().
        ids.append(t.id);
        made.append(t);
    }
    db.saveAll(made);
    return ids;
}

void settle()
{
    // Five rounds, each delivering deferred deletes and then processing events for up to 20 ms,
    // because handled events can post further events.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

}  // namespace SchedFixture
