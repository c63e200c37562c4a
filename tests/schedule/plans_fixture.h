#pragma once
// Plan-sheet tests: PDF files to file and mark up, and the command-line PDF tools that check what
// was written (the private folders come from folders_fixture).
#include <QString>
#include <QStringList>

namespace PlansFixture {
// A folder of this run for test files.
QString scratch();
// Writes the sample floor plan (one 1728 x 1296 pt page) to `path`; true on success.
bool writeSamplePlan(const QString& path);
// Writes a one-page plan (1728 x 1296 pt) covered by one black-and-white picture of side x side
// pixels, packed small: the library takes seconds to draw it however small it is shown.
bool writeHeavyPlan(const QString& path, int side);
// Runs a program; its standard output, or "" when it could not run. `code` gets the exit code.
QString run(const QString& program, const QStringList& args, int* code = nullptr);
}
