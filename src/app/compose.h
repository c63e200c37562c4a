#pragma once
// The composition of the application: the one place that knows every screen. It registers each
// module's screen maker with the module area; the main window calls it before its first screen.
namespace QrCompose {
// Registers every screen (idempotent).
void registerScreens();
}
