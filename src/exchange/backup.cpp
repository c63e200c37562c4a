#include "exchange/backup.h"

#include "exchange/restoreswap.h"
#include "kit/tnabout.h"
#include "kit/tnprogress.h"
#include "kit/tnsystem.h"
#include "output/docbody.h"
#include "store/db.h"
#include "output/zipsave.h"
#include "store/savefile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const QString kAppName = QStringLiteral("Quarrow Zuz");
const QString kZipFilter = QStringLiteral("Zip archives (*.zip *.ZIP)");
// The lock a running copy keeps in the data folder: it belongs to that process on this computer,
// so it is neither saved in a backup nor taken from one.
const QString kLockFile = QStringLiteral("quarrow.lock");

// Files that are compressed already: stored as they are, since deflating them again costs time
// and gains nothing.
bool compressedAlready(const QString& name)
{
    static const QSet<QString> ext{"pdf",  "jpg", "jpeg", "png", "gif", "heic", "webp", "zip", "gz",
                                   "bz2",  "xz",  "7z",   "docx", "xlsx", "pptx", "odt", "ods", "mp4",
                                   "mov",  "m4a", "mp3"};
    return ext.contains(QFileInfo(name).suffix().toLower());
}

QString zipReason(zip_t* z)
{
    return QString::fromUtf8(zip_error_strerror(zip_get_error(z)));
}

// The progress of a long step on a TnProgress (busy cursor, bar and Cancel from half a second on).
Backup::Progress stepsOf(TnProgress& window)
{
    window.setTotal(1000);
    return [&window](double f) { return window.step(qint64(std::clamp(f, 0.0, 1.0) * 1000)); };
}

// How a backup or a restore (`what`) that did not finish was stopped, in one sentence.
QString stoppedSentence(const TnProgress::Stop& stop, const QString& what)
{
    if (stop.kind == TnProgress::Stop::quit)
        return QStringLiteral("The %1 was stopped because %2.").arg(what, stop.why);
    return QStringLiteral("The %1 was cancelled.").arg(what);
}

bool isInside(const QString& path, const QString& folder)
{
    const QString f = QFileInfo(folder).canonicalFilePath();
    const QString p = QFileInfo(path).canonicalFilePath();
    return !f.isEmpty() && !p.isEmpty() && (p == f || p.startsWith(f + u'/'));
}

}  // namespace

namespace Backup {

// ---------------------------------------------------------------------------------------------
// Writing the archive

QString writeArchive(const QString& dataFolder, const QString& archive, const Progress& progress,
                     QString* unconfirmed, const std::function<bool()>& lastChance)
{
    const QFileInfo data(dataFolder);
    if (!data.isDir())
        return QStringLiteral("The data folder %1 is missing.").arg(QDir::toNativeSeparators(dataFolder));
    const QString top = data.fileName();
    const QString root = data.absoluteFilePath();

    // Folders and regular files only, in a steady order; links are not followed.
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo fi = it.fileInfo();
        if (fi.isSymLink() || !(fi.isDir() || fi.isFile()))
            continue;
        if (fi.fileName() == kLockFile && fi.absolutePath() == root)
            continue;
        entries.append(fi.absoluteFilePath());
        if (progress && entries.size() % 256 == 0 && !progress(0))
            return QStringLiteral("cancelled");
    }
    std::sort(entries.begin(), entries.end());

    // Written beside the target, noted so that a launch after a kill can remove it, and renamed
    // over the target only when whole.
    ZipSave save(archive);
    zip_t* z = save.archive();
    if (!z)
        return save.close();
    // Folders open to read for everyone and written by their owner, files the same: whatever the
    // modes on this disk, the archive hands out nothing writable by others.
    auto addFolder = [&](const QString& name) {
        const zip_int64_t idx = zip_dir_add(z, (name + u'/').toUtf8().constData(), ZIP_FL_ENC_UTF_8);
        return idx >= 0 && zip_file_set_external_attributes(z, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX,
                                                            (zip_uint32_t(S_IFDIR | 0755) << 16) | 0x10) == 0;
    };
    if (!addFolder(top))
        return zipReason(z);  // the archive goes with `save`
    for (const QString& path : entries) {
        const QString name = top + u'/' + path.mid(root.size() + 1);
        if (QFileInfo(path).isDir()) {
            if (!addFolder(name))
                return zipReason(z);
            continue;
        }
        zip_source_t* src = zip_source_file(z, QFile::encodeName(path).constData(), 0, 0);
        if (!src)
            return zipReason(z);
        const zip_int64_t idx = zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            zip_source_free(src);
            return zipReason(z);
        }
        if (zip_file_set_external_attributes(z, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFREG | 0644) << 16) != 0)
            return zipReason(z);
        // Level 6, as the common zip tools use: the highest level costs far more time for little.
        if (compressedAlready(name))
            zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_STORE, 0);
        else
            zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_DEFLATE, 6);
    }
    struct Reporting {
        Progress progress;
        bool stop = false;
    };
    auto* reporting = new Reporting{progress};
    if (progress) {
        zip_register_progress_callback_with_state(
            z, 0.001,
            [](zip_t*, double f, void* ud) {
                auto* r = static_cast<Reporting*>(ud);
                r->stop = r->stop || !r->progress(f);
            },
            [](void* ud) { delete static_cast<Reporting*>(ud); }, reporting);
        // A cancelled archive is abandoned, its temporary file removed.
        zip_register_cancel_callback_with_state(
            z, [](zip_t*, void* ud) { return int(static_cast<Reporting*>(ud)->stop); }, nullptr, reporting);
    } else {
        delete reporting;
    }
    if (lastChance)
        save.setLastChance(lastChance);
    // The files are read here, and the archive put in place only when everything was written.
    const QString why = save.close();
    if (why.isEmpty() && unconfirmed)
        *unconfirmed = save.unconfirmed();
    return why;
}

// ---------------------------------------------------------------------------------------------
// The menu actions

void backupAll()
{
    const QString proposed =
        QStringLiteral("%1 Backup %2.zip").arg(kAppName, DateFmt::iso(TnSystem::today()));
    // The picker gives the name with ".zip", and has asked about that name when it is there.
    const QString target = TnSystem::saveFile(nullptr, QStringLiteral("Back Up Everything"), proposed, kZipFilter);
    if (target.isEmpty())
        return;
    const QString name = QFileInfo(target).fileName();
    const QString data = DB::appFolder();
    if (isInside(QFileInfo(target).absolutePath(), data)) {
        TnAlert::show(QStringLiteral("Backup failed"),
                      QStringLiteral("Could not write %1. A backup cannot be saved inside the data folder it "
                                     "copies; choose another folder.")
                          .arg(name));
        return;
    }
    // Edits still gathered for a document's file go to it first, as before any reading of the
    // file; the data file alone then holds every record; its side files go along when they exist.
    DocBodyWriter::flushFor({});
    DB::shared().checkpoint();
    QString why, unconfirmed;
    {
        TnProgress window(nullptr, QStringLiteral("Backing up everything…"));
        const Progress progress = stepsOf(window);
        // Written on a thread of its own: the window answers at once all the while (a screen
        // reader's questions, Cancel), however long the packing or the final sync of the archive.
        // Once the archive is whole, its sync and rename cannot be stopped: Cancel goes grey.
        window.run([&] {
            why = writeArchive(data, target, progress, &unconfirmed, [&window] { return window.commit(); });
        });
        // The user is told how it ended before a quit that stopped it ends the application.
        const TnProgress::Stop stop = window.stop();
        if (window.cancelled()) {
            // Nothing was put in place: the archive and its temporary file are abandoned.
            window.tell(QStringLiteral("Backup stopped"),
                        stoppedSentence(stop, QStringLiteral("backup")) + QStringLiteral(" No archive was made."));
            return;
        }
        if (stop.kind != TnProgress::Stop::none && !why.isEmpty()) {
            // Too late to stop it, and it failed on its own.
            window.tell(QStringLiteral("Backup failed"), QStringLiteral("Could not write %1 (%2).").arg(name, why), true);
            return;
        }
        if (stop.kind != TnProgress::Stop::none) {
            // Too late: the archive was already being put in place, and is there now.
            const QString when = stop.kind == TnProgress::Stop::quit ? stop.why : QStringLiteral("it was cancelled");
            window.tell(QStringLiteral("Backup saved"),
                        QStringLiteral("The backup could no longer be stopped when %1: it was made, and is saved as %2.")
                            .arg(when, QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath())));
            if (!unconfirmed.isEmpty())
                TnAlert::show(QStringLiteral("Backup saved"), unconfirmed);
            return;
        }
    }
    if (!why.isEmpty()) {
        TnAlert::show(QStringLiteral("Backup failed"), QStringLiteral("Could not write %1 (%2).").arg(name, why));
        return;
    }
    if (!unconfirmed.isEmpty())
        TnAlert::show(QStringLiteral("Backup saved"), unconfirmed);  // in place, but not confirmed
    TnSystem::showWritten(target, QStringLiteral("Backup saved"));
}

QString asideName(const QString& top, const QString& stamp)
{
    return top + QStringLiteral(" (before restore ") + stamp + QLatin1Char(')');
}

void restore()
{
    TnSystem::Confirmation ask;
    ask.title = QStringLiteral("Restore from a backup?");
    ask.message = QStringLiteral(
        "This replaces ALL companies and data on this computer with the backup. The app quits when it's "
        "done; open it again.");
    ask.accept = QStringLiteral("Choose Backup…");
    ask.cancel = QStringLiteral("Cancel");
    ask.acceptIsDefault = true;
    if (!TnSystem::confirm(nullptr, ask))
        return;
    const QString archive = TnSystem::openFile(nullptr, QStringLiteral("Restore From Backup"), kZipFilter);
    if (archive.isEmpty())
        return;

    // The data folder is taken once: asking again would make it anew between the two moves.
    const QString data = QFileInfo(DB::appFolder()).absoluteFilePath();
    const QString top = QFileInfo(data).fileName();
    const QString parent = QFileInfo(data).absolutePath();
    // What is wrong with the archive, when more than that it holds no data of ours.
    auto notOurs = [](const QString& what) {
        TnAlert::show(QStringLiteral("Not a %1 backup").arg(kAppName),
                      what.isEmpty() ? QStringLiteral("That file doesn't contain %1 data.").arg(kAppName)
                                     : what + QStringLiteral(" Nothing was changed."),
                      TnAlert::Holds::onlyNow);
    };
    auto failed = [](const QString& message) { TnAlert::show(QStringLiteral("Restore failed"), message); };

    // Unpacked beside the data folder, on the same disk, so that the data folders trade places in
    // one step; private to this user while it is there. A launch after a kill removes it.
    const QString temp = newRestoreFolder(data);
    if (::mkdir(QFile::encodeName(temp).constData(), S_IRWXU) != 0) {
        failed(QStringLiteral("The backup could not be unpacked: the folder %1 could not be made (%2). Nothing was "
                              "changed.")
                   .arg(QDir::toNativeSeparators(temp), QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    auto removeTemp = [&temp] { QDir(temp).removeRecursively(); };

    QString why;
    Unpack result;
    {
        // Cancel stops the restore up to here, never once the data folders begin to move.
        TnProgress window(nullptr, QStringLiteral("Unpacking the backup…"));
        const Progress progress = stepsOf(window);
        // On a thread of its own, as the backup is written.
        window.run([&] { result = unpack(archive, temp, top, &why, progress); });
        if (window.cancelled()) {
            // Told before a quit that stopped it ends the application; nothing of it is left then.
            removeTemp();
            window.tell(QStringLiteral("Restore stopped"),
                        stoppedSentence(window.stop(), QStringLiteral("restore")) +
                            QStringLiteral(" Your data is unchanged."));
            return;
        }
    }
    if (result != Unpack::ok)
        removeTemp();
    switch (result) {
    case Unpack::ok:
        break;
    case Unpack::cancelled:  // only when the window was cancelled: said above
        return;
    case Unpack::failed:
        failed(QStringLiteral("The backup could not be unpacked (%1). Nothing was changed.").arg(why));
        return;
    case Unpack::refused:
        notOurs(why);
        return;
    }

    // The data set aside holds the last edits of documents; none is left to be written at quit,
    // where it would land in the restored data. No connection may stay open on the old file:
    // closing it later would write its log beside the restored data.
    DocBodyWriter::flushFor({});
    DB& db = DB::shared();
    db.checkpointAndClose();
    const QString aside = parent + QLatin1Char('/') + asideName(top, QString::number(TnSystem::now().toSecsSinceEpoch()));
    switch (swapIn(temp, data, aside, &why)) {
    case Swap::done:
        TnSystem::quit();
        return;
    case Swap::untouched:
        removeTemp();
        db.reopen();
        failed(QStringLiteral("The backup could not be put in place (%1). Your data was left as it was.").arg(why));
        return;
    case Swap::stranded:
        // The next launch finishes it, before anything else touches the data folder.
        failed(QStringLiteral("The backup could not be put in place (%1). The application closes now; open it "
                              "again and it finishes restoring the backup.")
                   .arg(why));
        TnSystem::quit();
        return;
    }
}

}  // namespace Backup
