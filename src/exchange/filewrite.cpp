/*
 * Builds the messages shown when a file or folder cannot be saved. Each message names the item,
 * its folder's absolute path in native separators, and the reason in parentheses.
 */
#include "exchange/filewrite.h"

#include <QDir>
#include <QFileInfo>

namespace Exchange {

QString cannotSave(const QString& path, const QString& why)
{
    const QFileInfo fi(path);
    return QStringLiteral("The file \u201C%1\u201D could not be saved in the folder \u201C%2\u201D (%3).")
        .arg(fi.fileName(), QDir::toNativeSeparators(fi.absolutePath()), why);
}

QString cannotMakeFolder(const QString& path, const QString& why)
{
    const QFileInfo fi(path);
    return QStringLiteral("The folder \u201C%1\u201D could not be made in the folder \u201C%2\u201D (%3).")
        .arg(fi.fileName(), QDir::toNativeSeparators(fi.absolutePath()), why);
}

}  // namespace Exchange
