#pragma once
// Whole-file saves that cannot half-happen: the bytes go to a temporary file beside the target,
// which is synced and renamed over the target only when complete, and the folder is synced after
// the rename, so that a power cut cannot bring the old file back once a save has said it is done. The
// temporary file has a name only such files have, "." + the target's name + ".qr-save-" + six
// letters and digits, so that what a killed save leaves can be found again:
// - in the data folder, by that name (removeLeftovers() at launch);
// - beside a target elsewhere (an export, a backup), only through a note the save keeps in the
//   application's folder while it runs: a user's file is never removed on a guess.
#include <QFile>
#include <QString>
#include <QStringList>

class SaveFile : public QFile {
public:
    explicit SaveFile(const QString& target);
    ~SaveFile() override;  // an open, uncommitted save is abandoned
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Opens a new temporary file beside the target (write modes only).
    bool open(OpenMode mode) override;
    // Writes out, syncs and renames the temporary file over the target; false (the target left as
    // it was, errorString() saying why) when anything failed.
    bool commit();
    // Abandons the save: the temporary file goes, the target stays as it was.
    void cancelWriting();
    QString target() const { return target_; }

    // A temporary name beside `target` for a writer that makes the file itself (the zip writer
    // of backups and Word files), noted like a SaveFile's until it is committed or abandoned.
    static QString reserve(const QString& target);
    // Syncs the file written under that name and renames it over the target: "" when done, else
    // why not (the temporary file is gone either way).
    static QString commitReserved(const QString& temporary, const QString& target);
    // Removes the file written under that name, if any.
    static void abandonReserved(const QString& temporary);

    // Writes the folder's list of names to the disk: a rename or a new file in it survives a power
    // cut only from then on. "" when done, else why not.
    static QString syncFolder(const QString& folder);
    // Copies the file `from` to `to` as a whole-file save (a file already at `to` is replaced only
    // when the copy is complete). "" when done, else why not.
    static QString copy(const QString& from, const QString& to);

    // At launch, while this copy holds the data folder: removes the temporary files that notes
    // name elsewhere (with the zip writer's own "<name>.XXXXXX" beside them), then the notes, and
    // with `dataFolderToo` every temporary file of a save in the data folder.
    static void removeLeftovers(bool dataFolderToo = true);
    // The temporary files of saves in the data folder, found by walking the whole folder (long
    // when it holds many attachments; the launch walks it while the store reads, and removes
    // what it found once the store is known to keep changes).
    static QStringList leftoversInDataFolder();

private:
    static void done(const QString& temporary);
    static QString renameIntoPlace(const QString& temporary, const QString& target);
    QString target_;
    QString temp_;
    bool open_ = false;
    void abandon();
};
