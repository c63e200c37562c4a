#pragma once
// The application: its name, the launch sequence and the one main window.
#include <functional>

class QrMainWindow;
class QLockFile;
class QString;

namespace QrApp {
// Help pages, record store (its failures shown in a warning alert), the sample company when the
// store holds no company. run() calls it once.
void launch();
// Launches, opens the main window "main" on the Command Hub, and runs until it closes. A second
// copy on the same data folder says that the application is already running and ends at once.
int run(int& argc, char** argv);
// The lock file of the data folder: the data folder + "quarrow.lock".
QString lockPath();
// Takes the data folder for this process (a lock left by a copy that died is taken over). False
// when another running copy holds it: that is said in a warning alert (after `beforeSaying`, when
// given), and the caller must end without touching the data.
bool claimDataFolder(QLockFile& lock, const std::function<void()>& beforeSaying = {});
// The main window of run() (nullptr before and after).
QrMainWindow* mainWindow();
}
