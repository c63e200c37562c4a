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
    const QString why = renameIntoPlace(temp_, target_);
    done(temp_);
    if (!why.isEmpty()) {
        setErrorString(why);
        return false;
    }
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
    if (!synced) {
        why = QString::fromLocal8Bit(std::strerror(syncError));
        QFile::remove(temporary);
    } else {
        why = renameIntoPlace(temporary, target);
    }
    done(temporary);
    return why;
}

QString SaveFile::renameIntoPlace(const QString& temporary, const QString& target)
{
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        return why;
    }
    // Until its folder is on the disk, a power cut can undo the rename: the old file, or none,
    // would come back after the save said it was done.
    return syncFolder(QFileInfo(target).absolutePath());
}

QString SaveFile::syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    return synced ? QString() : QString::fromLocal8Bit(std::strerror(error));
}

QString SaveFile::copy(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    SaveFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return in.errorString();  // the save is abandoned with `out`
        if (n == 0)
            break;
        if (out.write(buffer.constData(), n) != n)
            return out.errorString();
    }
    return out.commit() ? QString() : out.errorString();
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
