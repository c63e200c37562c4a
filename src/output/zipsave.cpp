#include "output/zipsave.h"

#include "store/savefile.h"

#include <algorithm>
#include <cerrno>

struct ZipSave::Sink {
    explicit Sink(const QString& target) : file(target) { zip_error_init(&error); }
    ~Sink() { zip_error_fini(&error); }
    SaveFile file;
    zip_error_t error;
    qint64 end = 0;  // how far the archive is written: libzip goes back to fill in headers
    QString why;     // why the file failed, in the system's words
    std::function<bool()> lastChance;
};

namespace {

// The archive's side of libzip's source: a new archive, written once and never read back.
zip_int64_t toFile(void* state, void* data, zip_uint64_t size, zip_source_cmd_t command)
{
    auto* s = static_cast<ZipSave::Sink*>(state);
    const auto fail = [s](int code) {
        s->why = s->file.errorString();
        zip_error_set(&s->error, code, 0);
        return zip_int64_t(-1);
    };
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT:
        // No archive yet: libzip begins a new one.
        zip_error_set(&s->error, ZIP_ER_READ, ENOENT);
        return -1;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, size);
    case ZIP_SOURCE_BEGIN_WRITE:
        s->end = 0;
        return s->file.open(QIODevice::WriteOnly) ? 0 : fail(ZIP_ER_OPEN);
    case ZIP_SOURCE_WRITE: {
        const qint64 n = s->file.write(static_cast<const char*>(data), qint64(size));
        if (n != qint64(size))
            return fail(ZIP_ER_WRITE);
        s->end = std::max(s->end, s->file.pos());
        return n;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return s->file.pos();
    case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t to =
            zip_source_seek_compute_offset(zip_uint64_t(s->file.pos()), zip_uint64_t(s->end), data, size, &s->error);
        if (to < 0)
            return -1;
        return s->file.seek(to) ? 0 : fail(ZIP_ER_SEEK);
    }
    case ZIP_SOURCE_COMMIT_WRITE:
        if (s->lastChance && !s->lastChance()) {
            zip_error_set(&s->error, ZIP_ER_CANCELLED, 0);
            return -1;
        }
        return s->file.commit() ? 0 : fail(ZIP_ER_WRITE);
    case ZIP_SOURCE_ROLLBACK_WRITE:
        s->file.cancelWriting();
        return 0;
    case ZIP_SOURCE_FREE:
        return 0;  // the sink belongs to its ZipSave
    default:
        // Reading the archive back, or removing it (libzip would, for an archive of no entries):
        // never asked of a new archive written here.
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

}  // namespace

ZipSave::ZipSave(const QString& target) : sink_(std::make_unique<Sink>(target))
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(toFile, sink_.get(), &error);
    if (source) {
        zip_ = zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!zip_)
            zip_source_free(source);
    }
    if (!zip_)
        why_ = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
}

ZipSave::~ZipSave()
{
    if (zip_)
        zip_discard(zip_);
}

QString ZipSave::close()
{
    if (!zip_)
        return why_;
    if (zip_close(zip_) == 0) {
        zip_ = nullptr;
        return {};
    }
    // The file's own reason when writing it failed ("No space left on device"), else libzip's
    // (an entry's source that could not be read, a cancel).
    const QString why = !sink_->why.isEmpty() ? sink_->why : QString::fromUtf8(zip_error_strerror(zip_get_error(zip_)));
    zip_discard(zip_);
    zip_ = nullptr;
    sink_->file.cancelWriting();
    return why;
}

QString ZipSave::unconfirmed() const { return sink_->file.unconfirmed(); }

void ZipSave::setLastChance(std::function<bool()> goOn) { sink_->lastChance = std::move(goOn); }
