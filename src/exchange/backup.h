#pragma once
// Backup of all data into one zip archive, its restore, and the company CSV-folder export (File
// menu). The archive's single top entry is the data folder under its own name, with the database,
// its side files when present, "files/..." and "Logo/..." at their paths on disk.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class DB;
class TnProgress;

namespace Backup {
// File > Back Up Everything…: asks for the archive, writes it, shows it in the file manager.
void backupAll();
// File > Restore From Backup…: asks, replaces the data folder with the archive's copy (the old one
// is set aside beside it, never deleted) and ends the application.
void restore();
// File > Export Company as CSV Folder…: one CSV file per kind of the current company's records.
void exportCSV();

// --- The steps, for the menu actions above and for tests ---

// Progress of a long step: a fraction from 0 to 1; false when the user cancelled (the step stops
// and leaves nothing behind).
using Progress = std::function<bool(double)>;

// Writes the zip of `dataFolder` (its name as the single top entry) at `archive`. It is written
// beside the target and renamed at the end, so a failure leaves no half archive. "" on success,
// else why it failed; on success `unconfirmed` gets SaveFile::unconfirmed()'s note.
// `lastChance` is asked once the archive is written, before its final sync and rename: false
// abandons it as a cancel does; once it said true, the archive is put in place whatever comes.
QString writeArchive(const QString& dataFolder, const QString& archive, const Progress& progress = {},
                     QString* unconfirmed = nullptr, const std::function<bool()>& lastChance = {});

// What an archive may hold at most: more entries or more bytes unpacked are refused. `spare`: the
// room an unpack leaves free on the disk at least; one that would leave less stops and says what it
// needs.
struct Limits {
    qint64 entries = 1'000'000;
    qint64 bytes = qint64(256) << 30;
    qint64 spare = 100'000'000;
};
Limits& limits();

enum class Unpack { ok, refused, failed, cancelled };
// Unpacks the archive into the existing folder `into`: only regular files and folders, every one
// inside the top folder `top` ("__MACOSX/" entries of archives made elsewhere are passed over).
// The database `top`/quarrow.sqlite (with its log) comes out first, checked as it streams (it
// must start as a store does and is never written beyond the size its header gives; the log is
// kept up to its last commit frame, and not read past its last valid frame), and must be a store of
// this application before anything else is unpacked; the log's index is not taken (it is made
// anew). What was unpacked is on the disk on return. An unpack that would leave less than
// limits().spare free on the disk (as the entries claim, and as the disk is when they are written)
// fails and says what it needs.
// `refused`: the archive is not one of ours (not a zip, damaged, an entry outside `top` or with
// an unsafe name, a link, a device, too large, no store); `why` says what is wrong with it, and
// stays empty when it holds no data file of ours at all. `failed`: a file could not be written
// here (`why` says why); `cancelled`: the progress said stop. The caller removes what was written.
Unpack unpack(const QString& archive, const QString& into, const QString& top, QString* why = nullptr,
              const Progress& progress = {});

// The name of the folder a restore sets the replaced data folder `top` aside as, beside it:
// "<top> (before restore <stamp>)"; the stamp tells restores apart.
QString asideName(const QString& top, const QString& stamp);

// The CSV-folder export's folder name: the company name (made safe as one path component), " export "
// and the date; "Company" when there is no company.
QString csvFolderName(const std::optional<QString>& companyName, const QString& isoDate);
// Writes one CSV file per kind of the current company into `folder` (made when missing); returns
// the files that could not be written, each with its reason. With `progress`, it steps it by
// records; once cancelled it stops and leaves nothing behind (no file replaced, a folder it made
// removed) and returns nothing.
// `unconfirmed` gets the note of the first file whose folder the disk did not confirm
// (SaveFile::unconfirmed()).
QStringList writeCompanyCSV(const DB& db, const QString& folder, TnProgress* progress = nullptr,
                            QString* unconfirmed = nullptr);
}  // namespace Backup
