#pragma once
// Whole-file writes of the exchange: temporary file beside the target, then renamed over it.
#include <QByteArray>
#include <QString>

namespace Exchange {
// Writes `bytes` as the whole file at `path`. "" on success, else the reason, in words a user
// can act on (it names the file and its folder).
QString writeWhole(const QString& path, const QByteArray& bytes);
// The reason given for a file that could not be saved: it names the file, its folder and `why`.
QString cannotSave(const QString& path, const QString& why);
}
