#include "exchange/backup.h"

#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include "store/db.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSet>
#include <QStorageInfo>
#include <QUuid>

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

const QString kAppName = QStringLiteral("Quarrow Zuz");
const QString kDataFile = QStringLiteral("quarrow.sqlite");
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

// A progress dialog for the long steps, so the window does not look frozen. Only painting is let
// through while it runs: no click or key can reach the records during the copy.
class BusyDialog {
public:
    explicit BusyDialog(const QString& text)
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        dialog_ = std::make_unique<QProgressDialog>(text, QString(), 0, 1000);
        dialog_->setWindowTitle(kAppName);
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(400);
        dialog_->setAutoClose(false);
        dialog_->setValue(0);
    }
    Backup::Progress progress()
    {
        if (!dialog_)
            return {};
        return [this](double f) {
            dialog_->setValue(int(std::clamp(f, 0.0, 1.0) * 1000));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
    }

private:
    std::unique_ptr<QProgressDialog> dialog_;
};

bool isInside(const QString& path, const QString& folder)
{
    const QString f = QFileInfo(folder).canonicalFilePath();
    const QString p = QFileInfo(path).canonicalFilePath();
    return !f.isEmpty() && !p.isEmpty() && (p == f || p.startsWith(f + u'/'));
}

// A file or folder name inside the top folder of a backup: "" when the entry name is refused.
// Names are split on "/" only; a backslash, an empty, "." or ".." part, an absolute path or a
// drive letter refuses the whole archive.
QStringList entryParts(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        return {};
    if (name.size() >= 2 && name[1] == u':')
        return {};
    QStringList parts = name.split(u'/');
    if (parts.last().isEmpty())
        parts.removeLast();  // a folder entry ends in "/"
    for (const QString& p : parts)
        if (p.isEmpty() || p == u"." || p == u"..")
            return {};
    return parts;
}

}  // namespace

namespace Backup {

std::function<void()> beforeSecondMove;

Limits& limits()
{
    static Limits l;
    return l;
}

// ---------------------------------------------------------------------------------------------
// Writing the archive

QString writeArchive(const QString& dataFolder, const QString& archive, const Progress& progress)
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
    }
    std::sort(entries.begin(), entries.end());

    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        const QString why = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        return why;
    }
    auto fail = [&](const QString& why) {
        zip_discard(z);
        return why;
    };
    if (zip_dir_add(z, (top + u'/').toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0)
        return fail(zipReason(z));
    for (const QString& path : entries) {
        const QString name = top + u'/' + path.mid(root.size() + 1);
        if (QFileInfo(path).isDir()) {
            if (zip_dir_add(z, (name + u'/').toUtf8().constData(), ZIP_FL_ENC_UTF_8) < 0)
                return fail(zipReason(z));
            continue;
        }
        zip_source_t* src = zip_source_file(z, QFile::encodeName(path).constData(), 0, 0);
        if (!src)
            return fail(zipReason(z));
        const zip_int64_t idx = zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            zip_source_free(src);
            return fail(zipReason(z));
        }
        // Level 6, as the common zip tools use: the highest level costs far more time for little.
        if (compressedAlready(name))
            zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_STORE, 0);
        else
            zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_DEFLATE, 6);
    }
    if (progress) {
        auto* state = new Progress(progress);
        zip_register_progress_callback_with_state(
            z, 0.005, [](zip_t*, double f, void* ud) { (*static_cast<Progress*>(ud))(f); },
            [](void* ud) { delete static_cast<Progress*>(ud); }, state);
    }
    // The files are read here; libzip writes a temporary file beside the archive and renames it
    // only when everything was written.
    if (zip_close(z) != 0)
        return fail(zipReason(z));
    return {};
}

// ---------------------------------------------------------------------------------------------
// Unpacking

Unpack unpack(const QString& archive, const QString& into, const QString& top, QString* why,
              const Progress& progress)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!z)
        return Unpack::refused;
    const std::unique_ptr<zip_t, void (*)(zip_t*)> closer(z, [](zip_t* a) { zip_discard(a); });

    const zip_int64_t n = zip_get_num_entries(z, 0);
    if (n < 0 || n > limits().entries)
        return Unpack::refused;

    // First every entry is checked; nothing is written for an archive that is refused.
    struct Entry {
        zip_uint64_t index;
        QString path;  // relative to `into`
        bool folder;
        zip_uint64_t size;
    };
    QList<Entry> plan;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE))
            return Unpack::refused;
        const QString name = QString::fromUtf8(st.name);
        if (name.startsWith(QLatin1String("__MACOSX/")) || name == QLatin1String("__MACOSX"))
            continue;
        const QStringList parts = entryParts(name);
        if (parts.isEmpty() || parts.first() != top)
            return Unpack::refused;
        if (parts.size() == 2 && parts[1] == kLockFile)
            continue;
        const bool folder = name.endsWith(u'/');
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        if (zip_file_get_external_attributes(z, zip_uint64_t(i), 0, &opsys, &attr) != 0)
            return Unpack::refused;
        if (opsys == ZIP_OPSYS_UNIX) {
            const mode_t type = mode_t(attr >> 16) & S_IFMT;
            if (type != 0 && type != (folder ? S_IFDIR : S_IFREG))
                return Unpack::refused;  // a link, a device, a pipe
        }
        if (folder && st.size != 0)
            return Unpack::refused;
        if (st.size > zip_uint64_t(limits().bytes) || (total += qint64(st.size)) > limits().bytes)
            return Unpack::refused;
        plan.append({zip_uint64_t(i), parts.join(u'/'), folder, st.size});
    }

    const QStorageInfo disk(into);
    if (disk.isValid() && disk.bytesAvailable() >= 0 && total > disk.bytesAvailable()) {
        if (why)
            *why = QStringLiteral("The backup needs %1 MB and the disk has %2 MB free.")
                       .arg(total / 1'000'000 + 1)
                       .arg(disk.bytesAvailable() / 1'000'000);
        return Unpack::failed;
    }

    const QDir base(into);
    const QString canonicalBase = QFileInfo(into).canonicalFilePath();
    if (canonicalBase.isEmpty())
        return Unpack::failed;
    qint64 done = 0;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (const Entry& e : plan) {
        const QString target = base.filePath(e.path);
        const QString folder = e.folder ? target : QFileInfo(target).absolutePath();
        if (!base.mkpath(e.folder ? e.path : QFileInfo(e.path).path()) ||
            !(QFileInfo(folder).canonicalFilePath() + u'/').startsWith(canonicalBase + u'/')) {
            if (why)
                *why = QStringLiteral("The folder %1 could not be made.").arg(QDir::toNativeSeparators(folder));
            return Unpack::failed;
        }
        if (e.folder)
            continue;
        QFile out(target);
        // NewOnly: an archive naming one file twice is damaged, and nothing is written over.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (out.exists())
                return Unpack::refused;
            if (why)
                *why = out.errorString();
            return Unpack::failed;
        }
        zip_file_t* zf = zip_fopen_index(z, e.index, 0);
        if (!zf)
            return Unpack::refused;
        zip_uint64_t got = 0;
        for (;;) {
            const zip_int64_t r = zip_fread(zf, buffer.data(), zip_uint64_t(buffer.size()));
            if (r < 0 || got + zip_uint64_t(r) > e.size) {  // damaged, or more than it declared
                zip_fclose(zf);
                return Unpack::refused;
            }
            if (r == 0)
                break;
            if (out.write(buffer.constData(), r) != r) {
                zip_fclose(zf);
                if (why)
                    *why = out.errorString();
                return Unpack::failed;
            }
            got += zip_uint64_t(r);
            done += r;
            if (progress && total > 0)
                progress(double(done) / double(total));
        }
        zip_fclose(zf);
        if (got != e.size)
            return Unpack::refused;
        if (!out.flush()) {
            if (why)
                *why = out.errorString();
            return Unpack::failed;
        }
    }
    return Unpack::ok;
}

// ---------------------------------------------------------------------------------------------
// The menu actions

void backupAll()
{
    const QString proposed =
        QStringLiteral("%1 Backup %2.zip").arg(kAppName, DateFmt::iso(TnSystem::today()));
    QString target = TnSystem::saveFile(nullptr, QStringLiteral("Back Up Everything"), proposed, kZipFilter);
    if (target.isEmpty())
        return;
    if (!target.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        target += QStringLiteral(".zip");
    const QString name = QFileInfo(target).fileName();
    const QString data = DB::appFolder();
    if (isInside(QFileInfo(target).absolutePath(), data)) {
        TnAlert::show(QStringLiteral("Backup failed"),
                      QStringLiteral("Could not write %1. A backup cannot be saved inside the data folder it "
                                     "copies; choose another folder.")
                          .arg(name));
        return;
    }
    // The data file alone then holds every record; its side files go along when they exist.
    DB::shared().checkpoint();
    QString why;
    {
        BusyDialog busy(QStringLiteral("Backing up everything…"));
        why = writeArchive(data, target, busy.progress());
    }
    if (!why.isEmpty()) {
        TnAlert::show(QStringLiteral("Backup failed"), QStringLiteral("Could not write %1.").arg(name));
        return;
    }
    TnSystem::showInFileManager(target);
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
    auto notOurs = [] {
        TnAlert::show(QStringLiteral("Not a %1 backup").arg(kAppName),
                      QStringLiteral("That file doesn't contain %1 data.").arg(kAppName));
    };
    auto failed = [](const QString& message) { TnAlert::show(QStringLiteral("Restore failed"), message); };

    // Unpacked beside the data folder, on the same disk, so the final move is one rename; private
    // to this user while it is there.
    const QString temp = parent + QStringLiteral("/qr-restore-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!QDir().mkdir(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        failed(QStringLiteral("The backup could not be unpacked: the folder %1 could not be made. Nothing was "
                              "changed.")
                   .arg(QDir::toNativeSeparators(temp)));
        return;
    }
    struct Cleanup {
        QString path;
        ~Cleanup() { QDir(path).removeRecursively(); }
    } cleanup{temp};

    QString why;
    Unpack result;
    {
        BusyDialog busy(QStringLiteral("Unpacking the backup…"));
        result = unpack(archive, temp, top, &why, busy.progress());
    }
    const QString unpacked = temp + u'/' + top;
    if (result == Unpack::failed) {
        failed(QStringLiteral("The backup could not be unpacked (%1). Nothing was changed.").arg(why));
        return;
    }
    if (result == Unpack::refused || !DB::isStoreFile(unpacked + u'/' + kDataFile)) {
        notOurs();
        return;
    }

    // No connection may stay open on the old file: closing it later would write its log beside
    // the restored data.
    DB& db = DB::shared();
    db.checkpointAndClose();
    const QString aside = QStringLiteral("%1/%2 (before restore %3)")
                              .arg(parent, top)
                              .arg(TnSystem::now().toSecsSinceEpoch());
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::rename(fs::path(QFile::encodeName(data).toStdString()), fs::path(QFile::encodeName(aside).toStdString()), ec);
    if (ec) {
        db.reopen();
        failed(QStringLiteral("The current data folder could not be moved aside (%1). Nothing was changed.")
                   .arg(QString::fromLocal8Bit(ec.message().c_str())));
        return;
    }
    if (beforeSecondMove)
        beforeSecondMove();
    fs::rename(fs::path(QFile::encodeName(unpacked).toStdString()), fs::path(QFile::encodeName(data).toStdString()), ec);
    if (ec) {
        const QString reason = QString::fromLocal8Bit(ec.message().c_str());
        std::error_code back;
        fs::rename(fs::path(QFile::encodeName(aside).toStdString()), fs::path(QFile::encodeName(data).toStdString()), back);
        if (!back) {
            db.reopen();
            failed(QStringLiteral("The backup could not be put in place (%1). Your data was left as it was.").arg(reason));
        } else {
            failed(QStringLiteral("The backup could not be put in place (%1), and your data could not be moved back. "
                                  "It is kept in the folder %2: quit the application, rename that folder to \u201C%3\u201D "
                                  "and open the application again.")
                       .arg(reason, QDir::toNativeSeparators(aside), top));
        }
        return;
    }
    TnSystem::quit();
}

}  // namespace Backup
