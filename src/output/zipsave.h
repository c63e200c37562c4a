#pragma once
// A zip archive written as a whole-file save (Word files, backups): libzip writes it through a
// SaveFile beside the target, so that every write is checked and a disk that fills up is said with
// the system's reason, and the archive is renamed over the target only once all of it is written.
// libzip reads the entries' sources when the archive is closed, so that is where failures show.
#include <QString>
#include <functional>
#include <memory>
#include <zip.h>

class ZipSave {
public:
    explicit ZipSave(const QString& target);
    ~ZipSave();  // an archive not closed is discarded; the target stays as it was
    ZipSave(const ZipSave&) = delete;
    ZipSave& operator=(const ZipSave&) = delete;

    // The archive to add entries to; null when it could not be begun (close() then says why).
    zip_t* archive() const { return zip_; }
    // Writes the archive and puts it in place: "" when done, else why not (the target left as it
    // was, nothing left beside it).
    QString close();
    // After a close that put the archive in place: as SaveFile::unconfirmed().
    QString unconfirmed() const;
    // Asked by close() once the whole archive is written, before it is synced and put in place:
    // false abandons it as a cancel does (the target left as it was, nothing beside it).
    void setLastChance(std::function<bool()> goOn);

    struct Sink;

private:
    std::unique_ptr<Sink> sink_;
    zip_t* zip_ = nullptr;
    QString why_;
};
