#include "exchange/filewrite.h"

#include <QDir>
#include <QFileInfo>
#include "store/savefile.h"

namespace Exchange {

QString writeWhole(const QString& path, const QByteArray& bytes)
{
    SaveFile file(path);
    QString why;
    if (!file.open(QIODevice::WriteOnly))
        why = file.errorString();
    else if (file.write(bytes) != bytes.size())
        why = file.errorString();
    if (why.isEmpty() && !file.commit())
        why = file.errorString();
    if (why.isEmpty())
        return {};
    file.cancelWriting();
    return cannotSave(path, why);
}

QString cannotSave(const QString& path, const QString& why)
{
    const QFileInfo fi(path);
    return QStringLiteral("The file \u201C%1\u201D could not be saved in the folder \u201C%2\u201D (%3).")
        .arg(fi.fileName(), QDir::toNativeSeparators(fi.absolutePath()), why);
}

}  // namespace Exchange
