#pragma once
// How the exchange says that a file of an export could not be saved.
#include <QString>

namespace Exchange {
// The reason given for a file that could not be saved: it names the file, its folder and `why`.
QString cannotSave(const QString& path, const QString& why);
// The same for a folder an export makes for its files.
QString cannotMakeFolder(const QString& path, const QString& why);
}
