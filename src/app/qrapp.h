#pragma once
// The application: its name, the launch sequence and the one main window.
class QrMainWindow;

namespace QrApp {
// Help pages, record store (its failures shown in a warning alert), the sample company when the
// store holds no company. run() calls it once.
void launch();
// Launches, opens the main window "main" on the Command Hub, and runs until it closes.
int run(int& argc, char** argv);
// The main window of run() (nullptr before and after).
QrMainWindow* mainWindow();
}
