#include "store/db.h"
#include "tnabout.h"
#include <QSet>
#include <memory>

namespace TnAlert {
void serveStoreFailures(DB& db) {
    // Each distinct problem is told once per failure episode: a failing data file would otherwise
    // raise an alert at every keystroke of an edit. Once a write reaches the file again the episode
    // is over, and the next failure is told anew: its changes are kept in memory only, and the user
    // must know that again. The alert is shown on a later turn of the event loop, never in the
    // middle of the store operation that failed.
    auto told = std::make_shared<QSet<QString>>();
    QObject::connect(
        &db, &DB::failed, &db,
        [told](const QString& message) {
            if (told->contains(message)) return;
            told->insert(message);
            // Each tells of a change that could not be saved, lost when the application ends:
            // closed unread by the system's end, it is still true at the next launch.
            show(QStringLiteral("Data File Problem"), message);
        },
        Qt::QueuedConnection);
    // Queued as well, so that failures and recoveries are taken in the order they happened.
    QObject::connect(&db, &DB::writesResumed, &db, [told] { told->clear(); }, Qt::QueuedConnection);
}
}  // namespace TnAlert
