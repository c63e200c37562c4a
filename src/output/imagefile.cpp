#include "output/imagefile.h"
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <libheif/heif.h>
#include <memory>

namespace ImageFile {

namespace {

// A HEIF picture is decoded whole before it is scaled: no larger than this many pixels (400 MB).
constexpr qint64 maxHeifPixels = 100LL * 1000 * 1000;

bool withinLimits(const QSize& s)
{
    return s.isValid() && !s.isEmpty() && s.width() <= maxSide && s.height() <= maxSide;
}

// The size a picture of `size` is read at for the box.
QSize scaledFor(const QSize& size, QSize box, Scale scale)
{
    if (box.isEmpty())
        return size;
    const double ratio = scale == Scale::within
                             ? std::min(double(box.width()) / size.width(), double(box.height()) / size.height())
                             : std::max(double(box.width()) / size.width(), double(box.height()) / size.height());
    if (ratio >= 1.0)
        return size;
    return QSize(std::max(1, int(std::ceil(size.width() * ratio))), std::max(1, int(std::ceil(size.height() * ratio))));
}

// Whether the file is a HEIF picture libheif reads (by its content, not its name).
bool isHeif(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(64);
    return heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size())) ==
           heif_filetype_yes_supported;
}

using Context = std::unique_ptr<heif_context, void (*)(heif_context*)>;
using Handle = std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)>;

// The primary picture of a HEIF file, or none. Its size is that of the picture as shown (turned
// as the file says).
std::optional<std::pair<Context, Handle>> openHeif(const QString& path)
{
    Context ctx(heif_context_alloc(), heif_context_free);
    if (!ctx)
        return std::nullopt;
    heif_context_set_maximum_image_size_limit(ctx.get(), maxSide);
    if (heif_context_read_from_file(ctx.get(), QFile::encodeName(path).constData(), nullptr).code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(ctx.get(), &handle).code != heif_error_Ok)
        return std::nullopt;
    return std::make_pair(std::move(ctx), Handle(handle, heif_image_handle_release));
}

QSize heifSize(const heif_image_handle* h)
{
    return QSize(heif_image_handle_get_width(h), heif_image_handle_get_height(h));
}

QImage readHeif(const QString& path, QSize box, Scale scale)
{
    auto opened = openHeif(path);
    if (!opened)
        return {};
    const heif_image_handle* handle = opened->second.get();
    const QSize size = heifSize(handle);
    if (!withinLimits(size) || qint64(size.width()) * size.height() > maxHeifPixels)
        return {};
    heif_image* decoded = nullptr;
    if (heif_decode_image(handle, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, void (*)(const heif_image*)> img(decoded, heif_image_release);
    int stride = 0;
    const uint8_t* data = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(decoded, heif_channel_interleaved);
    const int h = heif_image_get_height(decoded, heif_channel_interleaved);
    if (!data || w <= 0 || h <= 0)
        return {};
    const QImage whole(data, w, h, stride, QImage::Format_RGBA8888);
    const QSize shown = scaledFor(whole.size(), box, scale);
    // Either way a copy: the decoded planes go with the libheif picture.
    return shown == whole.size() ? whole.copy() : whole.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage readQt(const QString& path, QSize box, Scale scale)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return {};
    const QSize size = reader.size();
    if (!withinLimits(size))
        return {};
    // The size is of the stored picture, before it is turned upright: a quarter turn swaps the box.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize scaled = scaledFor(size, turned ? box.transposed() : box, scale);
    if (scaled != size)
        reader.setScaledSize(scaled);
    QImage img;
    if (!reader.read(&img) || img.isNull())
        return {};
    return img;
}

}  // namespace

QImage read(const QString& path, QSize box, Scale scale)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.size() <= 0 || info.size() > maxFileBytes)
        return {};
    return isHeif(path) ? readHeif(path, box, scale) : readQt(path, box, scale);
}

QSize size(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {};
    if (isHeif(path)) {
        auto opened = openHeif(path);
        return opened ? heifSize(opened->second.get()) : QSize();
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
    QSize s = reader.size();
    if (s.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        s.transpose();
    return s;
}

QStringList patterns()
{
    QStringList kinds;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        kinds << QString::fromLatin1(f);
    if (heif_have_decoder_for_format(heif_compression_HEVC))
        kinds << QStringLiteral("heic") << QStringLiteral("heif");
    if (heif_have_decoder_for_format(heif_compression_AV1))
        kinds << QStringLiteral("avif");
    kinds.removeDuplicates();
    QStringList out;
    for (const QString& k : std::as_const(kinds))
        out << QStringLiteral("*.") + k << QStringLiteral("*.") + k.toUpper();
    return out;
}

}  // namespace ImageFile
