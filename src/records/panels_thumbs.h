#pragma once
// The photo strip's thumbnails, read off the window's thread. A strip shows its tiles at once and
// asks here for each thumbnail its cache does not hold; one thread of the program reads what the
// strips ask, one picture at a time, taking the strips in turn, and each strip takes what was read
// on the window's thread as it comes. A strip that goes drops what it still had waiting, so nothing
// is read for nobody, and the reading of its picture under way is ended. The thread is
// told to stop and joined when the application object goes, so none runs while static objects are
// destroyed.
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

namespace Panels {

// A thumbnail's place in the cache: the file as it is now (its time and size) at that box; empty
// when there is no such file. A picture read for one key is never shown for another.
QString thumbKey(const QString& path, const QSize& box);

// Whether a picture's refusal (ImageFile's `why`) says something of the file itself (damaged, not
// a picture, beyond the limits), to be remembered until the file changes. A reader that could not
// start, that was stopped or that ended without a word, or a read the clock ran out on (a busy
// machine), says nothing of the file; nor does a reason not known here: it is read again next time.
bool refusalOfTheFile(const QString& why);

class ThumbJobs : public std::enable_shared_from_this<ThumbJobs> {
public:
    struct Read {
        QString key;  // as asked
        QSize box;
        QImage image;  // null: no thumbnail
        // The file's own answer, kept until the file changes: its picture, or a refusal of it. A
        // read that says nothing of the file, or of a file that changed while it was read (its
        // picture dropped), is not.
        bool ofTheFile = false;
    };

    static std::shared_ptr<ThumbJobs> make();
    // Asks for the thumbnail of the file at `path` filling `box`, known by `key`; nothing more
    // while that key is waiting or being read. Ignored once closed.
    void ask(const QString& key, const QString& path, const QSize& box);
    // What was read since the last call, in the order read.
    std::vector<Read> take();
    // Whether something asked has not been taken yet.
    bool busy() const;
    // Drops that key if it is still waiting (the tile that asked for it is gone).
    void drop(const QString& key);
    // Drops everything waiting and what is still read; nothing asked later is read.
    void close();

    // Tells the thread to stop and waits for it; a later ask starts it again.
    static void stopAll();

private:
    ThumbJobs() = default;
    friend struct ThumbPool;
    struct Ask {
        QString key, path;
        QSize box;
    };
    // Guarded by the pool's lock.
    std::deque<Ask> waiting_;
    QStringList pending_;  // the keys waiting or being read
    std::vector<Read> done_;
    bool listed_ = false;
    bool closed_ = false;
};

}  // namespace Panels
