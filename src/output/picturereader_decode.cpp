#include "output/picturereader_decode.h"
#include "output/imageheaders.h"
#include "output/imageparts.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <libheif/heif.h>
#include <memory>
#include <optional>
#include <vector>

namespace PictureDecode {

using ImageFile::DecodeLimits;
using ImageFile::maxFileBytes;
using ImageFile::maxSide;
using ImageFile::Scale;

namespace {

// The bounds of the reading under way on this thread, as it was asked with them.
thread_local const DecodeLimits* limitsInForce = nullptr;
const DecodeLimits& decodeLimits() { return *limitsInForce; }
struct LimitsInForce {
    explicit LimitsInForce(const DecodeLimits& limits) { limitsInForce = &limits; }
    ~LimitsInForce() { limitsInForce = nullptr; }
    LimitsInForce(const LimitsInForce&) = delete;
    LimitsInForce& operator=(const LimitsInForce&) = delete;
};

// ---------------------------------------------------------------- why a picture is refused
// Short phrases that follow a file's name in a message: "roof.png (not a picture)", "“roof.png”
// could not be read: damaged or incomplete."

// Nothing (a null picture, an invalid size), with the reason in `why`.
template <class T = QImage>
T refuse(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return T();
}

QString damaged() { return QStringLiteral("damaged or incomplete"); }
QString notAPicture() { return QStringLiteral("not a picture"); }

// Empty when a picture of that size may be read, else why not.
QString sizeProblem(const QSize& s)
{
    if (!s.isValid() || s.isEmpty())
        return damaged();  // a header that declares no pixels
    if (s.width() > maxSide || s.height() > maxSide)
        return QStringLiteral("too large: %1 \u00D7 %2 pixels, at most %3 on a side")
            .arg(s.width())
            .arg(s.height())
            .arg(maxSide);
    return {};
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
    // Rounded up, so that a cover never falls short of the box, but not past the ratio's rounding
    // error: 9000 x (240 / 9000) stays 240, and a within never passes its box.
    const auto side = [ratio](int length) { return std::max(1, int(std::ceil(length * ratio - 1e-6))); };
    return QSize(side(size.width()), side(size.height()));
}

// A picture to read: a file, or bytes (a pasted picture, one a document carries).
struct Source {
    QString path;
    const QByteArray* bytes = nullptr;
    std::unique_ptr<QIODevice> open(QString* why = nullptr) const
    {
        std::unique_ptr<QIODevice> d;
        if (bytes)
            d = std::make_unique<QBuffer>(const_cast<QByteArray*>(bytes));
        else
            d = std::make_unique<QFile>(path);
        if (!d->open(QIODevice::ReadOnly)) {
            refuse(why, d->errorString());
            return nullptr;
        }
        return d;
    }
    // Empty when the file is one to read, else why not.
    QString problem() const
    {
        const QFileInfo info(path);
        if (!bytes && (path.isEmpty() || !info.exists()))
            return QStringLiteral("not there");
        if (!bytes && !info.isFile())
            return QStringLiteral("not a file");
        const qint64 length = bytes ? bytes->size() : info.size();
        if (length == 0)
            return QStringLiteral("empty");
        if (length > maxFileBytes)
            return QStringLiteral("larger than %1 MB").arg(maxFileBytes >> 20);
        return {};
    }
};

// Whether the picture is a HEIF picture libheif reads (by its content, not its name).
bool isHeif(const Source& src)
{
    const auto d = src.open();
    if (!d)
        return false;
    const QByteArray head = d->peek(64);
    return heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size())) ==
           heif_filetype_yes_supported;
}

using Context = std::unique_ptr<heif_context, void (*)(heif_context*)>;
using Handle = std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)>;

// The primary picture of a HEIF file, or none. Its size is that of the picture as shown (turned
// as the file says).
std::optional<std::pair<Context, Handle>> openHeif(const Source& src)
{
    // libheif tells the size the header declares and decodes the size the coded data says: they are
    // to be one, or what is told and bounded is not what is decoded.
    if (const auto device = src.open(); !device || !ImageHeaders::heifCodedAsDeclared(*device))
        return std::nullopt;
    Context ctx(heif_context_alloc(), heif_context_free);
    if (!ctx)
        return std::nullopt;
    heif_context_set_maximum_image_size_limit(ctx.get(), maxSide);
    const heif_error opened =
        src.bytes ? heif_context_read_from_memory_without_copy(ctx.get(), src.bytes->constData(), size_t(src.bytes->size()), nullptr)
                  : heif_context_read_from_file(ctx.get(), QFile::encodeName(src.path).constData(), nullptr);
    if (opened.code != heif_error_Ok)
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

// Empty when a HEIF picture of that size is read, else why not.
QString heifProblem(const QSize& s)
{
    if (const QString side = sizeProblem(s); !side.isEmpty())
        return side;
    if (qint64(s.width()) * s.height() > decodeLimits().heifPixels)
        return QStringLiteral("too large: %1 \u00D7 %2 pixels, at most %3 megapixels")
            .arg(s.width())
            .arg(s.height())
            .arg(decodeLimits().heifPixels / 1000000);
    return {};
}

// A HEIF picture too large to be decoded to colour whole, read smaller: decoded to its 8-bit luma
// and quarter-size chroma planes, which are averaged into the smaller size and only then turned
// into colour (the turn is linear, so averaging first gives the same colours).
QImage readHeifPlanes(const heif_image_handle* handle, QSize shown)
{
    std::unique_ptr<heif_decoding_options, void (*)(heif_decoding_options*)> options(heif_decoding_options_alloc(),
                                                                                     heif_decoding_options_free);
    if (!options)
        return {};
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    if (heif_decode_image(handle, &decoded, heif_colorspace_YCbCr, heif_chroma_420, options.get()).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, void (*)(const heif_image*)> img(decoded, heif_image_release);
    int strideY = 0, strideCb = 0, strideCr = 0;
    const uint8_t* yPlane = heif_image_get_plane_readonly(decoded, heif_channel_Y, &strideY);
    const uint8_t* cbPlane = heif_image_get_plane_readonly(decoded, heif_channel_Cb, &strideCb);
    const uint8_t* crPlane = heif_image_get_plane_readonly(decoded, heif_channel_Cr, &strideCr);
    const int w = heif_image_get_width(decoded, heif_channel_Y), h = heif_image_get_height(decoded, heif_channel_Y);
    const int cw = heif_image_get_width(decoded, heif_channel_Cb), ch = heif_image_get_height(decoded, heif_channel_Cb);
    if (!yPlane || !cbPlane || !crPlane || w <= 0 || h <= 0 || cw <= 0 || ch <= 0 ||
        heif_image_get_bits_per_pixel_range(decoded, heif_channel_Y) != 8)
        return {};
    // How the file says its colour is coded; without a word, as libheif takes it: BT.601, full range.
    double kr = 0.299, kb = 0.114;
    bool fullRange = true;
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok && nclx) {
        fullRange = nclx->full_range_flag != 0;
        if (nclx->matrix_coefficients == heif_matrix_coefficients_ITU_R_BT_709_5)
            kr = 0.2126, kb = 0.0722;
        else if (nclx->matrix_coefficients == heif_matrix_coefficients_ITU_R_BT_2020_2_non_constant_luminance)
            kr = 0.2627, kb = 0.0593;
        heif_nclx_color_profile_free(nclx);
    }
    const int ow = std::min(shown.width(), w), oh = std::min(shown.height(), h);
    QImage out(ow, oh, QImage::Format_RGB32);
    if (out.isNull())
        return {};
    std::vector<quint64> sums(size_t(ow) * 3, 0);
    std::vector<quint32> perColumn(size_t(ow), 0);
    std::vector<int> column(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
        column[size_t(x)] = int(qint64(x) * ow / w);
        ++perColumn[size_t(column[size_t(x)])];
    }
    const auto channel = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
    int outRow = 0;
    quint64 rowsIn = 0;
    const auto putRow = [&] {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(outRow));
        for (int ox = 0; ox < ow; ++ox) {
            const double n = double(quint64(perColumn[size_t(ox)]) * rowsIn);
            double y = double(sums[size_t(ox) * 3]) / n, cb = double(sums[size_t(ox) * 3 + 1]) / n - 128,
                   cr = double(sums[size_t(ox) * 3 + 2]) / n - 128;
            if (!fullRange) {
                y = (y - 16) * 255 / 219;
                cb = cb * 255 / 224;
                cr = cr * 255 / 224;
            }
            const double r = y + 2 * (1 - kr) * cr, b = y + 2 * (1 - kb) * cb;
            const double g = (y - kr * r - kb * b) / (1 - kr - kb);
            line[ox] = qRgb(channel(r), channel(g), channel(b));
        }
        std::fill(sums.begin(), sums.end(), 0);
        rowsIn = 0;
    };
    for (int y = 0; y < h; ++y) {
        const int oy = int(qint64(y) * oh / h);
        if (oy != outRow) {
            putRow();
            outRow = oy;
        }
        const uint8_t* luma = yPlane + qint64(y) * strideY;
        const int cy = std::min(y / 2, ch - 1);
        const uint8_t* blue = cbPlane + qint64(cy) * strideCb;
        const uint8_t* red = crPlane + qint64(cy) * strideCr;
        for (int x = 0; x < w; ++x) {
            quint64* sum = sums.data() + size_t(column[size_t(x)]) * 3;
            const int cx = std::min(x / 2, cw - 1);
            sum[0] += luma[x];
            sum[1] += blue[cx];
            sum[2] += red[cx];
        }
        ++rowsIn;
    }
    putRow();
    return out;
}

QImage readHeif(const Source& src, QSize box, Scale scale, QString* why)
{
    auto opened = openHeif(src);
    if (!opened)
        return refuse(why, damaged());
    const heif_image_handle* handle = opened->second.get();
    const QSize size = heifSize(handle);
    if (const QString problem = heifProblem(size); !problem.isEmpty())
        return refuse(why, problem);
    if (qint64(size.width()) * size.height() > decodeLimits().wholePixels) {
        const QSize shown = scaledFor(size, box, scale);
        if (shown == size)
            return refuse(why, QStringLiteral("too large to read at full size: %1 \u00D7 %2 pixels")
                                   .arg(size.width())
                                   .arg(size.height()));
        const QImage smaller = readHeifPlanes(handle, shown);
        return smaller.isNull() ? refuse(why, damaged()) : smaller;
    }
    heif_image* decoded = nullptr;
    if (heif_decode_image(handle, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
        return refuse(why, damaged());
    std::unique_ptr<heif_image, void (*)(const heif_image*)> img(decoded, heif_image_release);
    int stride = 0;
    const uint8_t* data = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(decoded, heif_channel_interleaved);
    const int h = heif_image_get_height(decoded, heif_channel_interleaved);
    if (!data || w <= 0 || h <= 0)
        return refuse(why, damaged());
    const QImage whole(data, w, h, stride, QImage::Format_RGBA8888);
    const QSize shown = scaledFor(whole.size(), box, scale);
    // Either way a copy: the decoded planes go with the libheif picture.
    return shown == whole.size() ? whole.copy() : whole.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// ---------------------------------------------------------------- the kinds Qt reads

// The picture turned upright as the file says (Qt's own reading does the same).
QImage upright(QImage img, QImageIOHandler::Transformations t)
{
    if (img.isNull() || t == QImageIOHandler::TransformationNone)
        return img;
    if (t == QImageIOHandler::TransformationRotate270)
        return img.transformed(QTransform().rotate(270));
    img = img.mirrored(t & QImageIOHandler::TransformationMirror, t & QImageIOHandler::TransformationFlip);
    return t & QImageIOHandler::TransformationRotate90 ? img.transformed(QTransform().rotate(90)) : img;
}

QImageReader& prepared(QImageReader& reader)
{
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
    return reader;
}

// Qt's allocation limit in bytes (0: none), and in pixels of 4 bytes for a message.
qint64 qtLimit() { return qint64(QImageReader::allocationLimit()) * 1024 * 1024; }

// Whether Qt's reader would decode this picture whole and refuse it beyond its allocation limit
// (it does so for a PNG too, whatever size is asked for; its JPEG reader decodes smaller itself).
bool beyondQt(QImageReader& reader, const QSize& size)
{
    if (qtLimit() <= 0 || (reader.format() != "png" && reader.supportsOption(QImageIOHandler::ScaledSize)))
        return false;
    const int bits = std::max(32, int(QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel()));
    return qint64(size.width()) * size.height() * bits / 8 > qtLimit();
}

// For a picture beyond Qt's limit: empty when it is read smaller by a reader of ours, else why not.
QString beyondQtProblem(const Source& src, QImageReader& reader, const QSize& size)
{
    const QByteArray format = reader.format();
    if (format == "png")
        return {};
    const auto device = src.open();
    if (!device)
        return damaged();
    if (format == "tiff")
        return ImageParts::tiffProblem(*device, size, qtLimit() / 4);
    if (format == "webp")
        return ImageParts::webpProblem(*device, size, qtLimit() / 4, decodeLimits().wholePixels);
    return ImageParts::tooLargeWhole(size, QString::fromLatin1(format.toUpper()) + QStringLiteral(" pictures"),
                                     qtLimit() / 4);
}

// Empty when what the header declares fits the file and what is read (ImageHeaders, and for a TIFF
// ImageParts), else why not.
QString headerProblem(const Source& src, const QByteArray& format, const QSize& size)
{
    const auto device = src.open();
    if (!device)
        return damaged();
    if (!(format == "tiff" ? ImageParts::tiffHeaderFits(*device) : ImageHeaders::fits(*device, format)))
        return damaged();
    if (format != "jpeg")
        return {};
    // A JPEG read in several scans (a progressive one, or one whose components come in scans of
    // their own) has its decoder hold every block's coefficients: bounded as a picture decoded whole
    // is, in the megapixels of 4 bytes that they come to. An arithmetic-coded one's data sets no
    // least size for it (a few hundred bytes hold a picture of 24 megapixels): what its decoder holds
    // then follows from its header alone, and is held to what a header may make a reader hold for
    // one part of a picture; and its decoding takes as long as its header says, so that it is held
    // to the megapixels of a picture decoded whole, in one scan as in several.
    const bool arithmetic = ImageHeaders::jpegArithmetic(*device);
    const qint64 held = ImageHeaders::jpegHeldBytes(*device);
    const qint64 most = arithmetic ? ImageFile::maxPartBytes : decodeLimits().wholePixels * 4;
    if (held > most)
        return ImageParts::tooLargeWhole(size,
                                         arithmetic ? QStringLiteral("arithmetic-coded JPEG pictures in several scans")
                                                    : QStringLiteral("JPEG pictures in several scans"),
                                         qint64(double(most) / double(held) * size.width() * size.height()));
    if (arithmetic && qint64(size.width()) * size.height() > decodeLimits().wholePixels)
        return QStringLiteral("too large to read: %1 \u00D7 %2 pixels, and arithmetic-coded JPEG pictures, whose data "
                              "does not bound their size, are read up to %3 megapixels")
            .arg(size.width())
            .arg(size.height())
            .arg(decodeLimits().wholePixels / 1000000);
    return {};
}

// Empty when a picture that Qt's reader knows is one read() takes, else why not: its size, what
// its header declares, and beyond Qt's allocation limit whether a reader of ours takes it. size()
// asks the same, so that it refuses what read() refuses, for the same reason.
QString qtProblem(const Source& src, QImageReader& reader, const QSize& size)
{
    if (const QString problem = sizeProblem(size); !problem.isEmpty())
        return problem;
    if (const QString problem = headerProblem(src, reader.format(), size); !problem.isEmpty())
        return problem;
    return beyondQt(reader, size) ? beyondQtProblem(src, reader, size) : QString();
}

// The size Qt's reader makes the picture: for a GIF its logical screen, whatever its first frame's.
QSize madeSize(const Source& src, QImageReader& reader)
{
    if (reader.format() == "gif") {
        const auto device = src.open();
        const QSize screen = device ? ImageHeaders::gifScreen(*device) : QSize();
        if (!screen.isEmpty())
            return screen;
    }
    return reader.size();
}

// Opens the source with Qt's reader and checks what its header declares; gives what `use` makes of
// the reader and the size it makes the picture, or refuses with the reason.
template <class T, class Use>
T withQtReader(const Source& src, QString* why, Use&& use)
{
    const auto device = src.open(why);
    if (!device)
        return T();
    QImageReader reader(device.get());
    prepared(reader);
    if (!reader.canRead())
        return refuse<T>(why, notAPicture());
    const QSize size = madeSize(src, reader);
    if (const QString problem = qtProblem(src, reader, size); !problem.isEmpty())
        return refuse<T>(why, problem);
    return use(reader, size);
}

QImage readQt(const Source& src, QSize box, Scale scale, QString* why)
{
    return withQtReader<QImage>(src, why, [&](QImageReader& reader, const QSize size) -> QImage {
        // The size is of the stored picture, before it is turned upright: a quarter turn swaps the box.
        const QImageIOHandler::Transformations turn = reader.transformation();
        const QSize scaled = scaledFor(size, turn & QImageIOHandler::TransformationRotate90 ? box.transposed() : box, scale);
        if (beyondQt(reader, size)) {
            // Qt would decode it whole and refuse it: read smaller, in parts, by a reader of ours.
            if (scaled == size)
                return refuse(why, QStringLiteral("too large to read at full size: %1 \u00D7 %2 pixels")
                                       .arg(size.width())
                                       .arg(size.height()));
            const auto parts = src.open(why);
            if (!parts)
                return {};
            const QByteArray format = reader.format();
            const QImage img = format == "png"    ? ImageParts::readPng(*parts, scaled)
                               : format == "tiff" ? ImageParts::readTiff(*parts, scaled)
                                                  : ImageParts::readWebp(*parts, scaled);
            return img.isNull() ? refuse(why, damaged()) : upright(img, turn);
        }
        if (scaled != size)
            reader.setScaledSize(scaled);
        QImage img;
        if (!reader.read(&img) || img.isNull())
            return refuse(why, damaged());
        return img;
    });
}

QImage readSource(const Source& src, QSize box, Scale scale, QString* why)
{
    if (why)
        why->clear();
    if (const QString problem = src.problem(); !problem.isEmpty())
        return refuse(why, problem);
    return isHeif(src) ? readHeif(src, box, scale, why) : readQt(src, box, scale, why);
}

// The size a picture declares, and only when it is one read() takes smaller.
QSize sizeOf(const Source& src, QString* why)
{
    if (why)
        why->clear();
    if (const QString problem = src.problem(); !problem.isEmpty())
        return refuse<QSize>(why, problem);
    if (isHeif(src)) {
        auto opened = openHeif(src);
        if (!opened)
            return refuse<QSize>(why, damaged());
        const QSize s = heifSize(opened->second.get());
        const QString problem = heifProblem(s);
        return problem.isEmpty() ? s : refuse<QSize>(why, problem);
    }
    return withQtReader<QSize>(src, why, [](QImageReader& reader, QSize s) {
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            s.transpose();
        return s;
    });
}

}  // namespace

QImage read(const QString& path, const QByteArray* bytes, QSize box, Scale scale, const DecodeLimits& limits, QString* why)
{
    const LimitsInForce inForce(limits);
    return readSource({path, bytes}, box, scale, why);
}

QSize size(const QString& path, const QByteArray* bytes, const DecodeLimits& limits, QString* why)
{
    const LimitsInForce inForce(limits);
    return sizeOf({path, bytes}, why);
}

bool recognised(const QString& path, const QByteArray* bytes)
{
    const Source src{path, bytes};
    if (!src.problem().isEmpty())
        return false;
    if (isHeif(src))
        return true;
    const auto device = src.open();
    if (!device)
        return false;
    QImageReader reader(device.get());
    return prepared(reader).canRead();
}

QStringList kinds()
{
    QStringList kinds;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        kinds << QString::fromLatin1(f);
    if (heif_have_decoder_for_format(heif_compression_HEVC))
        kinds << QStringLiteral("heic") << QStringLiteral("heif");
    if (heif_have_decoder_for_format(heif_compression_AV1))
        kinds << QStringLiteral("avif");
    kinds.removeDuplicates();
    return kinds;
}

}  // namespace PictureDecode
