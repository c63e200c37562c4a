#pragma once
// The private folders of every schedule and plan-sheet test program: data, settings and home in
// one temporary folder, set before main so nothing opens the user's real ones, and removed at
// exit. Also the offscreen platform and United States English.
#include <QString>

namespace TestFolders {
// The temporary folder that holds them (and room for a test's own files).
QString root();
}
