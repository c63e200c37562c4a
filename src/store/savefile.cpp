#include "savefile.h"

#include "db.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const QLatin1String kMark(".qr-save-");

const QRegularExpression& tempName()
{
    static const QRegularExpression re(QStringLiteral("^\\..+\\.qr-save-[A-Za-z0-9]{6}$"));
    return re;
}

// The notes of saves under way outside the data folder: one small file each, named after the
// temporary file's random part and holding its path. Kept beside the data folder, not in it, so
// that a backup does not copy them and a restore does not move them.
QString notesFolder() { return QFileInfo(DB::appFolderPath()).absolutePath() + QStringLiteral("/qr-unfinished-saves"); }

bool inDataFolder(const QString& path)
{
    const QString data = QFileInfo(DB::appFolderPath()).absoluteFilePath();
    const QString dir = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    const QString canonicalData = QFileInfo(data).canonicalFilePath();
    return !canonicalData.isEmpty() && (dir == canonicalData || dir.startsWith(canonicalData + u'/'));
}

QString token()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString t;
    for (int i = 0; i < 6; ++i)
        t += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
    return t;
}

QString noteOf(const QString& temporary) { return notesFolder() + u'/' + temporary.right(6); }

// A fresh temporary name beside the target, noted when the target is outside the data folder.
QString newTemporary(const QString& target)
{
    const QFileInfo fi(target);
    for (int attempt = 0; attempt < 64; ++attempt) {
        const QString temp = fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + kMark + token();
        if (QFileInfo::exists(temp))
            continue;
        if (!inDataFolder(target)) {
            QDir().mkpath(notesFolder());
            QFile note(noteOf(temp));
            // Taken by another save under way (or the folder just emptied by one): another name.
            if (!note.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                continue;
            note.write(QFile::encodeName(temp));
        }
        return temp;
    }
    return {};
}

}  // namespace

SaveFile::SaveFile(const QString& target) : target_(target) {}

SaveFile::~SaveFile()
{
    if (open_)
        abandon();
}

bool SaveFile::open(OpenMode mode)
{
    if (open_ || !(mode & WriteOnly) || (mode & (Append | ReadOnly))) {
        setErrorString(QStringLiteral("A save is opened once, for writing."));
        return false;
    }
    const QFileInfo existing(target_);
    if (existing.isDir()) {
        setErrorString(QStringLiteral("A folder of that name is in the way."));
        return false;
    }
    temp_ = newTemporary(target_);
    if (temp_.isEmpty()) {
        setErrorString(QStringLiteral("No temporary file could be made beside it."));
        return false;
    }
    setFileName(temp_);
    if (!QFile::open(mode | NewOnly | Truncate)) {
        SaveFile::done(temp_);
        return false;
    }
    // A file that was there keeps its permissions; a new one gets the usual ones.
    if (existing.exists())
        setPermissions(existing.permissions());
    open_ = true;
    return true;
}

bool SaveFile::commit()
{
    if (!open_)
        return false;
    bool ok = error() == NoError && flush();
    if (ok && ::fsync(handle()) != 0) {
        setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
        ok = false;
    }
    if (!ok) {
        const QString why = errorString();
        abandon();
        setErrorString(why);
        return false;
    }
    QFile::close();
    open_ = false;
    if (std::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(target_).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temp_);
        done(temp_);
        setErrorString(why);
        return false;
    }
    done(temp_);
    return true;
}

void SaveFile::cancelWriting()
{
    if (open_)
        abandon();
}

void SaveFile::abandon()
{
    QFile::close();
    open_ = false;
    QFile::remove(temp_);
    done(temp_);
}

QString SaveFile::reserve(const QString& target) { return newTemporary(target); }

QString SaveFile::commitReserved(const QString& temporary, const QString& target)
{
    const QByteArray from = QFile::encodeName(temporary);
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    const int syncError = errno;
    if (fd >= 0)
        ::close(fd);
    QString why;
    if (!synced)
        why = QString::fromLocal8Bit(std::strerror(syncError));
    else if (std::rename(from.constData(), QFile::encodeName(target).constData()) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    if (!why.isEmpty())
        QFile::remove(temporary);
    done(temporary);
    return why;
}

void SaveFile::abandonReserved(const QString& temporary)
{
    QFile::remove(temporary);
    done(temporary);
}

void SaveFile::done(const QString& temporary)
{
    if (temporary.isEmpty() || inDataFolder(temporary))
        return;
    QFile::remove(noteOf(temporary));
    QDir().rmdir(notesFolder());  // only when no other save is under way
}

void SaveFile::removeLeftovers(bool dataFolderToo)
{
    // Saves elsewhere, as their notes name them.
    const QDir notes(notesFolder());
    for (const QString& name : notes.entryList(QDir::Files | QDir::Hidden)) {
        QFile note(notes.filePath(name));
        const QString temp = note.open(QIODevice::ReadOnly) ? QFile::decodeName(note.read(4096)) : QString();
        const QFileInfo fi(temp);
        if (fi.isAbsolute() && tempName().match(fi.fileName()).hasMatch() && fi.fileName().endsWith(name)) {
            QFile::remove(temp);
            // The zip writer's own temporary file beside it, before its rename.
            const QStringList zips = fi.dir().entryList({fi.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
            for (const QString& z : zips)
                QFile::remove(fi.dir().filePath(z));
        }
        note.remove();
    }
    QDir().rmdir(notesFolder());
    // Saves in the data folder, by their name.
    if (!dataFolderToo)
        return;
    for (const QString& path : leftoversInDataFolder())
        QFile::remove(path);
}

QStringList SaveFile::leftoversInDataFolder()
{
    QStringList found;
    QDirIterator it(DB::appFolderPath(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (tempName().match(it.fileName()).hasMatch())
            found << it.filePath();
    }
    return found;
}
