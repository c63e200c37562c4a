#include "output/imagefile.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <libheif/heif.h>
#include <memory>
#include <png.h>
#include <vector>

namespace ImageFile {

namespace {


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

// A picture to read: a file, or bytes (a pasted picture, one a document carries).
struct Source {
    QString path;
    const QByteArray* bytes = nullptr;
    std::unique_ptr<QIODevice> open() const
    {
        std::unique_ptr<QIODevice> d;
        if (bytes)
            d = std::make_unique<QBuffer>(const_cast<QByteArray*>(bytes));
        else
            d = std::make_unique<QFile>(path);
        if (!d->open(QIODevice::ReadOnly))
            return nullptr;
        return d;
    }
    bool fits() const
    {
        if (bytes)
            return !bytes->isEmpty() && bytes->size() <= maxFileBytes;
        const QFileInfo info(path);
        return !path.isEmpty() && info.isFile() && info.size() > 0 && info.size() <= maxFileBytes;
    }
};

// Whether the picture is a HEIF picture libheif reads (by its content, not its name).
bool isHeif(const Source& src)
{
    const auto d = src.open();
    if (!d)
        return false;
    const QByteArray head = d->read(64);
    return heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size())) ==
           heif_filetype_yes_supported;
}

using Context = std::unique_ptr<heif_context, void (*)(heif_context*)>;
using Handle = std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)>;

// The primary picture of a HEIF file, or none. Its size is that of the picture as shown (turned
// as the file says).
std::optional<std::pair<Context, Handle>> openHeif(const Source& src)
{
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

bool heifWithinLimits(const QSize& s)
{
    return withinLimits(s) && qint64(s.width()) * s.height() <= heifLimits().pixels;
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

QImage readHeif(const Source& src, QSize box, Scale scale)
{
    auto opened = openHeif(src);
    if (!opened)
        return {};
    const heif_image_handle* handle = opened->second.get();
    const QSize size = heifSize(handle);
    if (!heifWithinLimits(size))
        return {};
    if (qint64(size.width()) * size.height() > heifLimits().wholePixels) {
        const QSize shown = scaledFor(size, box, scale);
        return shown == size ? QImage() : readHeifPlanes(handle, shown);
    }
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

// Reads a PNG row by row, each row added into the scaled picture as it comes: what is held is
// one row of the file and the scaled picture, whatever the file's size and depth (Qt's reader
// decodes the whole picture first, and refuses one beyond its allocation limit). Interlaced files
// come in passes over the whole picture, and are left to Qt's reader.
QImage readPngScaled(const Source& src, QSize shown)
{
    const auto device = src.open();
    if (!device || shown.isEmpty())
        return {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return {};
    png_infop info = png_create_info_struct(png);
    struct Done {
        png_structp& png;
        png_infop& info;
        ~Done() { png_destroy_read_struct(&png, &info, nullptr); }
    } done{png, info};
    if (!info)
        return {};
    png_set_read_fn(png, device.get(), [](png_structp p, png_bytep data, png_size_t length) {
        auto* d = static_cast<QIODevice*>(png_get_io_ptr(p));
        if (d->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
            png_error(p, "cut short");
    });
    QImage out;
    std::vector<png_byte> row;
    std::vector<quint64> sums;
    std::vector<quint32> perColumn;
    // libpng says a broken file by jumping back here: what was made so far goes.
    if (setjmp(png_jmpbuf(png)))
        return {};
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (!withinLimits(QSize(int(std::min<png_uint_32>(w, INT_MAX)), int(std::min<png_uint_32>(h, INT_MAX)))) ||
        png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return {};
    // Every kind and depth to 8-bit RGBA.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4)
        return {};
    const int ow = std::min(shown.width(), int(w)), oh = std::min(shown.height(), int(h));
    out = QImage(ow, oh, QImage::Format_RGBA8888_Premultiplied);
    if (out.isNull())
        return {};
    row.resize(size_t(w) * 4);
    sums.assign(size_t(ow) * 4, 0);
    perColumn.assign(size_t(ow), 0);
    for (png_uint_32 x = 0; x < w; ++x)
        ++perColumn[size_t(quint64(x) * quint64(ow) / w)];
    int outRow = 0;
    quint64 rowsIn = 0;
    const auto putRow = [&] {
        uchar* line = out.scanLine(outRow);
        for (int ox = 0; ox < ow; ++ox) {
            const quint64 n = quint64(perColumn[size_t(ox)]) * rowsIn;
            for (int c = 0; c < 4; ++c)
                line[ox * 4 + c] = uchar((sums[size_t(ox) * 4 + size_t(c)] + n / 2) / n);
        }
        std::fill(sums.begin(), sums.end(), 0);
        rowsIn = 0;
    };
    for (png_uint_32 y = 0; y < h; ++y) {
        png_read_row(png, row.data(), nullptr);
        const int oy = int(quint64(y) * quint64(oh) / h);
        if (oy != outRow) {
            putRow();
            outRow = oy;
        }
        for (png_uint_32 x = 0; x < w; ++x) {
            const png_byte* px = row.data() + size_t(x) * 4;
            quint64* sum = sums.data() + size_t(quint64(x) * quint64(ow) / w) * 4;
            const quint32 a = px[3];
            // Premultiplied, so that a see-through pixel lends no colour to its neighbours.
            sum[0] += (px[0] * a + 127) / 255;
            sum[1] += (px[1] * a + 127) / 255;
            sum[2] += (px[2] * a + 127) / 255;
            sum[3] += a;
        }
        ++rowsIn;
    }
    putRow();
    png_read_end(png, nullptr);
    return out;
}

QImage readQt(const Source& src, QSize box, Scale scale)
{
    const auto device = src.open();
    if (!device)
        return {};
    QImageReader reader(device.get());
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
    // Qt decodes a PNG whole whatever size is asked for, and refuses one beyond its allocation
    // limit: such a picture, asked for smaller, is read row by row into the smaller size.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    const qint64 whole = qint64(size.width()) * size.height() * std::max(32, int(QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel())) / 8;
    if (reader.format() == "png" && limit > 0 && whole > limit && scaled != size)
        if (QImage img = readPngScaled(src, scaled); !img.isNull())
            return img;
    if (scaled != size)
        reader.setScaledSize(scaled);
    QImage img;
    if (!reader.read(&img) || img.isNull())
        return {};
    return img;
}

QImage readSource(const Source& src, QSize box, Scale scale)
{
    if (!src.fits())
        return {};
    return isHeif(src) ? readHeif(src, box, scale) : readQt(src, box, scale);
}

// The size a picture declares, and only when it is one read() takes: within the limits.
QSize sizeOf(const Source& src)
{
    if (!src.fits())
        return {};
    if (isHeif(src)) {
        auto opened = openHeif(src);
        const QSize s = opened ? heifSize(opened->second.get()) : QSize();
        return heifWithinLimits(s) ? s : QSize();
    }
    const auto device = src.open();
    if (!device)
        return {};
    QImageReader reader(device.get());
    reader.setAutoTransform(true);
    reader.setDecideFormatFromContent(true);
    QSize s = reader.size();
    if (!withinLimits(s))
        return {};
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        s.transpose();
    return s;
}

}  // namespace

HeifLimits& heifLimits()
{
    static HeifLimits limits;
    return limits;
}

QImage read(const QString& path, QSize box, Scale scale) { return readSource({path}, box, scale); }

QImage fromData(const QByteArray& bytes, QSize box, Scale scale) { return readSource({{}, &bytes}, box, scale); }

QSize size(const QString& path) { return sizeOf({path}); }

QSize sizeOfData(const QByteArray& bytes) { return sizeOf({{}, &bytes}); }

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
