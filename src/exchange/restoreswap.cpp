#include "exchange/restoreswap.h"

#include "store/savefile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace Backup {

std::function<void(SwapStep)> atSwapStep;
bool swapInOneStep = true;

namespace {

const QString kMarker = QStringLiteral("restore-in-progress");
const QString kSwapLockFile = QStringLiteral("quarrow.lock");

QByteArray native(const QString& path) { return QFile::encodeName(path); }

void step(SwapStep s)
{
    if (atSwapStep)
        atSwapStep(s);
}

// A rename or a new file is on the disk once its folder is.
bool syncFolder(const QString& folder) { return SaveFile::syncFolder(folder).isEmpty(); }

bool identity(const QString& path, dev_t* dev, ino_t* ino)
{
    struct stat st;
    if (::lstat(native(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    *dev = st.st_dev;
    *ino = st.st_ino;
    return true;
}

bool exists(const QString& path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

bool move(const QString& from, const QString& to)
{
    // Never over an existing folder: a folder set aside by an earlier restore stays whole.
    if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (exists(to)) {  // a file system that cannot refuse it itself
        errno = EEXIST;
        return false;
    }
    return ::rename(native(from).constData(), native(to).constData()) == 0;
}

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The marker: the set-aside folder's name, and which folder the unpacked one is (a folder keeps
// its identity when it is renamed, so the launch can tell whether the trade took place).
bool writeMarker(const QString& restoreFolder, const QString& asideName, dev_t dev, ino_t ino)
{
    const QByteArray text = asideName.toUtf8() + '\n' + QByteArray::number(quint64(dev)) + '\n' +
                            QByteArray::number(quint64(ino)) + '\n';
    const QString path = restoreFolder + u'/' + kMarker;
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    return ok && syncFolder(restoreFolder);
}

struct Marker {
    QString asideName;
    dev_t dev = 0;
    ino_t ino = 0;
};

std::optional<Marker> readMarker(const QString& restoreFolder)
{
    QFile f(restoreFolder + u'/' + kMarker);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = f.readAll().split('\n');
    bool a = false, b = false;
    Marker m;
    if (lines.size() < 3)
        return std::nullopt;
    m.asideName = QString::fromUtf8(lines[0]);
    m.dev = dev_t(lines[1].toULongLong(&a));
    m.ino = ino_t(lines[2].toULongLong(&b));
    if (!a || !b || m.asideName.isEmpty() || m.asideName.contains(u'/') || m.asideName.startsWith(u'.'))
        return std::nullopt;
    return m;
}

void finishWith(const QString& restoreFolder)
{
    QFile::remove(restoreFolder + u'/' + kMarker);
    QDir(restoreFolder).removeRecursively();
    syncFolder(QFileInfo(restoreFolder).absolutePath());
}

}  // namespace

QString newRestoreFolder(const QString& dataFolder)
{
    return QFileInfo(dataFolder).absolutePath() + QStringLiteral("/qr-restore-") +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

Swap swapIn(const QString& restoreFolder, const QString& dataFolder, const QString& aside, QString* why)
{
    const QString parent = QFileInfo(dataFolder).absolutePath();
    const QString top = QFileInfo(dataFolder).fileName();
    const QString unpacked = restoreFolder + u'/' + top;
    auto fail = [&](Swap s, const QString& reason) {
        if (why)
            *why = reason;
        return s;
    };
    dev_t dev = 0;
    ino_t ino = 0;
    if (!identity(unpacked, &dev, &ino))
        return fail(Swap::untouched, QStringLiteral("the unpacked folder is missing"));
    if (exists(aside))
        return fail(Swap::untouched, QStringLiteral("the folder %1 exists already").arg(QDir::toNativeSeparators(aside)));
    if (!writeMarker(restoreFolder, QFileInfo(aside).fileName(), dev, ino))
        return fail(Swap::untouched, systemError());
    step(SwapStep::marked);

    // This copy's lock goes with the data: the restored folder holds the same lock file (one file
    // under two names), so the folder in place is locked at every moment, and this copy removes
    // its own lock when it quits.
    ::link(native(dataFolder + u'/' + kSwapLockFile).constData(), native(unpacked + u'/' + kSwapLockFile).constData());

    bool inOneStep = swapInOneStep;
    if (inOneStep && ::renameat2(AT_FDCWD, native(unpacked).constData(), AT_FDCWD, native(dataFolder).constData(),
                                 RENAME_EXCHANGE) != 0) {
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
            const QString reason = systemError();
            finishWith(restoreFolder);
            return fail(Swap::untouched, reason);
        }
        inOneStep = false;  // this file system cannot swap in one step
    }
    if (!inOneStep) {
        // Two moves: the marker lets the next launch finish what a kill between them leaves.
        if (!move(dataFolder, unpacked + QStringLiteral(".old"))) {
            const QString reason = systemError();
            finishWith(restoreFolder);
            return fail(Swap::untouched, reason);
        }
        step(SwapStep::oldMoved);
        if (!move(unpacked, dataFolder)) {
            const QString reason = systemError();
            if (move(unpacked + QStringLiteral(".old"), dataFolder)) {
                finishWith(restoreFolder);
                return fail(Swap::untouched, reason);
            }
            return fail(Swap::stranded, reason);
        }
        if (!move(unpacked + QStringLiteral(".old"), unpacked))
            return fail(Swap::stranded, systemError());
    }
    syncFolder(parent);
    syncFolder(restoreFolder);
    step(SwapStep::swapped);

    // The old data, now in the restore's folder, is set aside without the lock it held.
    QFile::remove(unpacked + u'/' + kSwapLockFile);
    if (!move(unpacked, aside))
        return fail(Swap::stranded, systemError());
    syncFolder(parent);
    step(SwapStep::setAside);
    finishWith(restoreFolder);
    return Swap::done;
}

QList<SaveFile::Settled> settleInterruptedRestores(const QString& dataFolder)
{
    QList<SaveFile::Settled> told;
    // What the user is told of a restore that did not get as far as putting the backup in place.
    const SaveFile::Settled undone{
        false, QStringLiteral("A restore did not finish"),
        QStringLiteral("The application ended while it was restoring a backup, before the backup's data was put in "
                       "place. The data is as it was before the restore; what had been unpacked of the backup was "
                       "removed.")};
    const QString parent = QFileInfo(dataFolder).absolutePath();
    const QString top = QFileInfo(dataFolder).fileName();
    static const QRegularExpression ours(
        QStringLiteral("^qr-restore-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const QStringList found = QDir(parent).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : found) {
        if (!ours.match(name).hasMatch())
            continue;
        const QString folder = parent + u'/' + name;
        const QString unpacked = folder + u'/' + top;
        if (!exists(folder + u'/' + kMarker)) {
            // Unpacked, in part or whole, and never moved: nothing in it is anyone's only copy.
            QDir(folder).removeRecursively();
            told << undone;
            continue;
        }
        const std::optional<Marker> m = readMarker(folder);
        if (!m) {
            qWarning().noquote() << "An interrupted restore's folder is left as it is:" << QDir::toNativeSeparators(folder);
            continue;
        }
        const QString aside = parent + u'/' + m->asideName;
        const QString old = unpacked + QStringLiteral(".old");  // the first of two moves
        auto leave = [&](const char* why) {
            qWarning().noquote() << "An interrupted restore is left as it is (" << why << "):"
                                 << QDir::toNativeSeparators(folder);
        };
        auto isUnpacked = [&](const QString& path) {
            dev_t dev = 0;
            ino_t ino = 0;
            return identity(path, &dev, &ino) && dev == m->dev && ino == m->ino;
        };
        if (!exists(dataFolder)) {
            // Killed between two moves: the old data went and the restored data did not follow.
            // Finish the restore, or else bring the old data back.
            const QString from = exists(unpacked) ? unpacked : exists(old) ? old : exists(aside) ? aside : QString();
            if (from.isEmpty() || !move(from, dataFolder)) {
                leave("no data folder to put in place");
                continue;
            }
            syncFolder(parent);
        }
        if (exists(old) && !move(old, unpacked)) {
            leave("the data from before the restore is in two places");
            continue;
        }
        if (isUnpacked(dataFolder)) {
            // The restored data is in place: set the old data aside, as the restore would have.
            if (exists(unpacked)) {
                QFile::remove(unpacked + u'/' + kSwapLockFile);
                if (!move(unpacked, aside)) {
                    leave("the data from before the restore could not be set aside");
                    continue;
                }
                syncFolder(parent);
            }
            told << SaveFile::Settled{
                false, QStringLiteral("An interrupted restore was finished"),
                QStringLiteral("The application ended while it was restoring a backup, after the backup's data was "
                               "put in place. The restore is finished now: the data is the backup's, and the data "
                               "from before it is kept in the folder \u201C%1\u201D.")
                    .arg(QDir::toNativeSeparators(aside))};
        } else if (exists(unpacked) && !isUnpacked(unpacked)) {
            leave("the folder in the restore's place is not the unpacked backup");
            continue;
        } else {
            // Interrupted before the data folders traded places: the data in place is the user's
            // own, and the unpacked copy goes.
            told << undone;
        }
        finishWith(folder);
    }
    return told;
}

}  // namespace Backup
