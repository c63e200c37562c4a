#pragma once
// Whole-file saves that cannot half-happen: the bytes go to a temporary file beside the target,
// which is synced and renamed over the target only when complete, and the folder is synced after
// the rename, so that a power cut cannot bring the old file back once a save has said it is done. The
// temporary file has a name only such files have, "." + the target's name + ".qr-save-" + six
// letters and digits, so that what a killed save leaves can be found again:
// - in the data folder, by that name (removeLeftovers() at launch);
// - beside a target elsewhere (an export, a backup), only through a note the save keeps in the
//   application's folder while it runs: a user's file is never removed on a guess;
// - of a set of files put in place together (commitTogether()), through one note of the whole set,
//   from which the launch finishes the set rather than remove its new files.
// Every write is checked: the system may take only part of it (a disk that fills up takes what fits
// and then refuses the rest), and writers such as the PDF engine and a data stream stop at such a
// count without a word. The first write that fails stays failed, with the system's reason, and the
// save is then never committed: a file cut short never replaces the one it was to replace.
#include <QFile>
#include <QString>
#include <QList>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class SaveFile : public QFile {
public:
    explicit SaveFile(const QString& target);
    ~SaveFile() override;  // an open, uncommitted save is abandoned
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Opens a new temporary file beside the target (write modes only).
    bool open(OpenMode mode) override;
    // Writes out what is buffered, then moves (a zip writer goes back to fill in headers); false
    // once a write failed.
    bool seek(qint64 pos) override;
    // Writes out, syncs and renames the temporary file over the target. False when the file could
    // not be written whole: the target is left as it was and errorString() says why, in the system's
    // words ("No space left on device"). True once the new file is in place.
    bool commit();
    // Commits the files as one set: every file is written out and synced first, and only when all
    // are complete are they renamed into place; a failure at any step leaves every target as it was
    // (a file already put in place gives way to the one it replaced). "" when the whole set is in
    // place, else why not (and the target that failed in `failed`). A file that could not give way
    // stays new, and the copy of what it replaced is kept beside it: `notPutBack` then says which
    // and where (else "").
    // The files of a set go into one folder, each named by its whole path (else nothing is saved).
    // Before the first rename a note names the whole set, so that a kill part way through is
    // settled by the next launch (removeLeftovers()): the set is finished, or, when the kill came
    // while a failed set was being put back, put back; never left half old and half new. A set
    // noted earlier into the same folder (one that waited for its folder) is settled before this
    // one begins, so that no launch puts one of its files over one of this set's. When the
    // note cannot be changed to say that the set goes back, nothing goes back: `notPutBack` says
    // so, and the next launch finishes the set.
    static QString commitTogether(const std::vector<SaveFile*>& files, QString* failed = nullptr,
                                  QString* notPutBack = nullptr);
    // After a commit that put the file in place: "" when its folder is on the disk too, else a note
    // that the file is in place but the disk did not confirm its folder (a power cut could still
    // undo the save), with the system's reason. A file system that cannot sync folders at all is no
    // such case.
    QString unconfirmed() const { return unconfirmed_; }
    // Abandons the save: the temporary file goes, the target stays as it was.
    void cancelWriting();
    QString target() const { return target_; }
    // Why a write failed, in the system's words; "" while every write went whole.
    QString failure() const { return failed_; }

    // Writes the folder's list of names to the disk: a rename or a new file in it survives a power
    // cut only from then on. "" when done, or when the file system cannot sync folders (it answers
    // EINVAL, as some network and FUSE mounts do: there is nothing more to do); else why not.
    static QString syncFolder(const QString& folder);
    // Makes the folder and every missing folder above it, writing each new folder's name into its
    // parent on the disk: a file saved into a new folder survives a power cut only once the folder
    // itself does. "" when the folder is there, else why not.
    static QString makeFolder(const QString& folder);
    // Copies the file `from` to `to` as a whole-file save (a file already at `to` is replaced only
    // when the copy is complete). "" when the copy is in place (`unconfirmed` then gets the save's
    // note), else why not.
    static QString copy(const QString& from, const QString& to, QString* unconfirmed = nullptr);
    // The same from a file already open (read from where it stands to its end): what was checked
    // of it is what is copied. With `mostBytes` given, a file that grows past it while it is
    // copied is not copied ("larger than N MB").
    static QString copy(QIODevice& from, const QString& to, QString* unconfirmed = nullptr, qint64 mostBytes = -1);
    // Opens a file to read once, without waiting (a pipe named like it has no writer to wait for),
    // and gives it only when what was opened is a plain file, else none (`why` then says why not).
    // What is read of it then is what was found to be a plain file, whatever stands at its name.
    static std::unique_ptr<QFile> openPlain(const QString& path, QString* why = nullptr);

    // What a launch tells the user of a set of files that a kill interrupted (commitTogether()).
    struct Settled {
        Settled() = default;
        Settled(bool warning, QString title, QString message, QString waitingNote = {})
            : warning(warning), title(std::move(title)), message(std::move(message)),
              waitingNote(std::move(waitingNote)) {}
        bool warning = false;  // it could not be settled now: the next launch tries again
        QString title;
        QString message;
        // A set that waits for its folder: its note, which stopWaiting() retires ("" for any other).
        QString waitingNote;
    };
    // At launch, while this copy holds the data folder: settles every set of files whose renames
    // a kill interrupted, the latest first (one whose folder is not there now, a removable disk
    // say, waits for a later launch), touching only files that are still the set's own, where
    // they are or, moved with their folder, by their size and bytes: a file put in a target's
    // place since is left as it is, and said. A note that cannot be read now waits for a later
    // launch, and so does every single save's note with it (its set's files are not known); a
    // set's note refused whole (anything but a plain file, cut short, naming files it may not)
    // touches nothing, and every single save's note then goes with its file left as it is, said by
    // folder. A note whose files could not all be removed stays, and the launch says that it tries
    // again; a notes' folder that cannot be read is said too.
    // Then it removes the temporary files that notes name elsewhere (with the "<name>.XXXXXX"
    // that earlier versions' zip writer left beside them), then the notes, and with
    // `dataFolderToo` every temporary file of a save in the data folder. Only plain files are
    // read as notes. Returns what the user is to be told: of each set, and of the saves elsewhere
    // whose partial files were removed.
    static QList<Settled> removeLeftovers(bool dataFolderToo = true);
    // The user stops waiting for the folder of a set that waits for it (`Settled::waitingNote`: a
    // folder deleted or renamed for good): its note goes, and its files are left as they are
    // wherever they are. "" when done, else why not.
    static QString stopWaiting(const QString& note);
    // The temporary files of saves in the data folder, found by walking the whole folder (long
    // when it holds many attachments; the launch walks it while the store reads, and removes
    // what it found once the store is known to keep changes).
    static QStringList leftoversInDataFolder();

protected:
    qint64 writeData(const char* data, qint64 size) override;

private:
    static void done(const QString& temporary);
    // Before a set goes into `folder`: every set noted earlier into that folder is settled, or, when
    // it cannot be, its note goes, so that no launch puts an earlier set's file over this one's.
    // "" when done, else why not (the notes cannot be read).
    static QString settleSetsBefore(const QString& folder);
    QString target_;
    QString temp_;
    QString failed_;       // why a write failed: nothing more is written, and the save is not committed
    QString unconfirmed_;  // see unconfirmed()
    bool open_ = false;
    void abandon();
    bool ready();
    void confirmFolder();
    void keepFailure(int error);
    bool flushWhole();
};
