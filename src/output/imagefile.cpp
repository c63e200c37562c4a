#include "output/imagefile.h"
#include "output/picturereader.h"
#include <mutex>

// Every picture is read by the picture reader program, in a process of its own under the system's
// limits: whatever a file holds, the application takes no more than the picture it asked for.
namespace ImageFile {

namespace {

using Op = PictureReader::Question::Op;

// The reader's answer, with the reason of a refusal in `why` (emptied otherwise).
PictureReader::Answer ask(Op op, QString* why = nullptr, const QString& path = {}, const QByteArray* bytes = nullptr,
                          QSize box = {}, Scale scale = Scale::within)
{
    PictureReader::Question q;
    q.op = op;
    q.path = path;
    q.bytes = bytes;
    q.box = box;
    q.cover = scale == Scale::cover;
    PictureReader::Answer a = PictureReader::ask(q);
    if (why)
        *why = a.ok ? QString() : a.why;
    return a;
}

}  // namespace

DecodeLimits& decodeLimits()
{
    static DecodeLimits limits;
    return limits;
}

QImage read(const QString& path, QSize box, Scale scale, QString* why)
{
    return ask(Op::read, why, path, nullptr, box, scale).image;
}

QImage fromData(const QByteArray& bytes, QSize box, Scale scale, QString* why)
{
    return ask(Op::read, why, {}, &bytes, box, scale).image;
}

bool readable(const QString& path, QString* why) { return !read(path, QSize(64, 64), Scale::within, why).isNull(); }

QSize size(const QString& path, QString* why) { return ask(Op::size, why, path).size; }

QSize sizeOfData(const QByteArray& bytes, QString* why) { return ask(Op::size, why, {}, &bytes).size; }

bool recognised(const QString& path) { return ask(Op::recognised, nullptr, path).recognised; }

QStringList patterns()
{
    // The kinds the reader reads, asked once it can be asked.
    static std::mutex asking;
    static QStringList kinds;
    const std::lock_guard lock(asking);
    if (kinds.isEmpty())
        kinds = ask(Op::kinds).kinds;
    QStringList out;
    for (const QString& k : kinds)
        out << QStringLiteral("*.") + k << QStringLiteral("*.") + k.toUpper();
    return out;
}

}  // namespace ImageFile
