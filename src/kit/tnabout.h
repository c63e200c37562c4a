#pragma once
// The About window and the warning alert.
#include <QList>
#include <QPair>
#include <QString>

class DB;
class QWidget;

namespace TnAbout {
// Opens the one About window (created on first use, kept, re-shown with a new view).
void show(const QString& appName);
// "Version 1.4 (build 57)"; an empty version shows "2.0", an empty build "-".
QString versionLine(const QString& version, const QString& build);
// The version and build of this program (application version; build number of the build).
QString version();
QString build();
QWidget* window();
}  // namespace TnAbout

namespace TnAlert {
// Whether what an alert says still holds at a later launch. One closed unread because the system
// ended the application (or made while it ended it) is told again at the next launch only when
// it holds then: what became of the user's work (a backup or restore stopped, photos not added, a
// file not saved). What holds only while this copy runs is not (another copy running, no browser
// answering, a choice refused as it was made, with nothing changed).
enum class Holds { later, onlyNow };
// A warning alert with the title, the message and one "OK" button, run modally. From the main
// thread it returns when "OK" is pressed; from any other thread it is queued to the main thread
// and returns at once.
void show(const QString& title, const QString& message, Holds holds = Holds::later);
// A notice (not a warning) in the same box: the title, the message and "OK", for what the user
// must be told and nothing else shows (where a saved file went). Threads as show().
void notice(const QString& title, const QString& message, Holds holds = Holds::later);
// Shows every DB::failed message of `db` in a warning alert; call once at launch.
void serveStoreFailures(DB& db);
// What was told while the system was ending the application, when nobody could be made to press
// OK (it went to the log), and holds later: kept in the settings and taken here, once, to be told at the next
// launch. Each entry is a title and its message.
QList<QPair<QString, QString>> takeUntold();
// Test hook: when set, show() and notice() call it on the main thread instead of running the modal alert.
using Presenter = void (*)(const QString& title, const QString& message);
void setPresenter(Presenter p);
}  // namespace TnAlert
