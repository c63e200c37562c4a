#include "output/imageparts.h"
#include "output/imagefile.h"
#include <QIODevice>
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <optional>
#include <png.h>
#include <tiffio.h>
#include <vector>
#include <webp/decode.h>

namespace ImageParts {

namespace {

// Adds the pixels of a picture into a smaller one, each smaller pixel the average of the pixels it
// covers (colour weighted by alpha, so that a see-through pixel lends no colour to its neighbours).
// Rows that come top to bottom, each whole once, are summed one smaller row at a time; the passes of
// an interlaced picture, which each come over the whole picture, are summed into every smaller row.
class Shrink {
public:
    Shrink(QSize in, QSize out, bool inOrder)
        : w_(in.width()), h_(in.height()), ow_(std::min(out.width(), w_)), oh_(std::min(out.height(), h_)),
          inOrder_(inOrder)
    {
        if (w_ <= 0 || h_ <= 0 || ow_ <= 0 || oh_ <= 0)
            return;
        image_ = QImage(ow_, oh_, QImage::Format_RGBA8888_Premultiplied);
        if (image_.isNull())
            return;
        column_.resize(size_t(w_));
        perColumn_.assign(size_t(ow_), 0);
        for (int x = 0; x < w_; ++x)
            ++perColumn_[size_t(column_[size_t(x)] = int(qint64(x) * ow_ / w_))];
        perRow_.assign(size_t(oh_), 0);
        for (int y = 0; y < h_; ++y)
            ++perRow_[size_t(rowOf(y))];
        sums_.assign(size_t(ow_) * 4 * (inOrder_ ? 1 : size_t(oh_)), 0);
    }
    bool ok() const { return !image_.isNull(); }

    // The 8-bit RGBA pixels of row `y` at columns first, first + step, …
    void add(int y, const uchar* rgba, bool premultiplied, int first = 0, int step = 1)
    {
        const int oy = rowOf(y);
        if (inOrder_ && oy != row_) {
            put(row_);
            row_ = oy;
        }
        quint64* band = sums_.data() + (inOrder_ ? 0 : size_t(oy) * size_t(ow_) * 4);
        for (int x = first; x < w_; x += step) {
            const uchar* px = rgba + size_t(x) * 4;
            quint64* sum = band + size_t(column_[size_t(x)]) * 4;
            const quint32 a = px[3];
            for (int c = 0; c < 3; ++c)
                sum[c] += premultiplied ? std::min<quint32>(px[c], a) : (px[c] * a + 127) / 255;
            sum[3] += a;
        }
    }

    QImage finish()
    {
        if (inOrder_)
            put(row_);
        else
            for (int oy = 0; oy < oh_; ++oy)
                put(oy);
        return image_;
    }

private:
    int rowOf(int y) const { return int(qint64(y) * oh_ / h_); }
    void put(int oy)
    {
        quint64* band = sums_.data() + (inOrder_ ? 0 : size_t(oy) * size_t(ow_) * 4);
        uchar* line = image_.scanLine(oy);
        for (int ox = 0; ox < ow_; ++ox) {
            const quint64 n = quint64(perColumn_[size_t(ox)]) * perRow_[size_t(oy)];
            for (int c = 0; c < 4; ++c)
                line[ox * 4 + c] = uchar((band[size_t(ox) * 4 + size_t(c)] + n / 2) / n);
        }
        if (inOrder_)
            std::fill(sums_.begin(), sums_.end(), 0);
    }

    int w_, h_, ow_, oh_;
    bool inOrder_;
    int row_ = 0;
    QImage image_;
    std::vector<int> column_;
    std::vector<quint32> perColumn_, perRow_;
    std::vector<quint64> sums_;
};

// ---------------------------------------------------------------- TIFF

// A TIFF picture read through the device, libtiff's complaints kept to itself (a damaged file is
// said by the read that fails), none of libtiff's own allocations beyond `maxAlloc`. The tables of
// strips and tiles are read when first asked for, not as the file opens, so that their number is
// looked at before they take memory.
class TiffFile {
public:
    TiffFile(QIODevice& device, tmsize_t maxAlloc)
    {
        std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                            TIFFOpenOptionsFree);
        if (!options)
            return;
        const auto quiet = [](TIFF*, void*, const char*, const char*, va_list) { return 1; };
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quiet, nullptr);
        TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), maxAlloc);
        tif_ = TIFFClientOpenExt(
            "picture", "rmD", &device,
            [](thandle_t d, tdata_t data, tmsize_t n) -> tmsize_t {
                return tmsize_t(static_cast<QIODevice*>(d)->read(static_cast<char*>(data), qint64(n)));
            },
            [](thandle_t, tdata_t, tmsize_t) -> tmsize_t { return 0; },
            [](thandle_t d, toff_t off, int whence) -> toff_t {
                auto* dev = static_cast<QIODevice*>(d);
                const qint64 base = whence == SEEK_CUR ? dev->pos() : whence == SEEK_END ? dev->size() : 0;
                const qint64 to = base + qint64(off);
                return to >= 0 && dev->seek(to) ? toff_t(to) : toff_t(-1);
            },
            [](thandle_t) { return 0; },
            [](thandle_t d) -> toff_t { return toff_t(static_cast<QIODevice*>(d)->size()); },
            [](thandle_t, tdata_t*, toff_t*) { return 0; }, [](thandle_t, tdata_t, toff_t) {}, options.get());
    }
    ~TiffFile()
    {
        if (tif_)
            TIFFClose(tif_);
    }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;
    TIFF* get() const { return tif_; }
    QSize size() const
    {
        uint32_t w = 0, h = 0;
        TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &h);
        return w > 0 && h > 0 && w <= INT_MAX && h <= INT_MAX ? QSize(int(w), int(h)) : QSize();
    }

private:
    TIFF* tif_ = nullptr;
};

// The layouts read row by row here, whatever their strips: grey of 1 to 16 bits, a palette of 1 to 8
// bits, RGB of 8 or 16 bits, each with an alpha after its colour or without, samples side by side.
struct RowLayout {
    uint16_t bits = 0, samples = 0, photometric = 0;
    int channels = 1;
    bool alpha = false, associated = false;
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;  // the palette
};

std::optional<RowLayout> rowLayout(TIFF* tif)
{
    RowLayout l;
    uint16_t planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    if (TIFFIsTiled(tif) || !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric) || format != SAMPLEFORMAT_UINT ||
        (planar != PLANARCONFIG_CONTIG && l.samples > 1))
        return std::nullopt;
    const auto bitsIn = [&](std::initializer_list<int> allowed) {
        return std::find(allowed.begin(), allowed.end(), int(l.bits)) != allowed.end();
    };
    switch (l.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
        if (!bitsIn({1, 2, 4, 8, 16}))
            return std::nullopt;
        break;
    case PHOTOMETRIC_PALETTE:
        if (!bitsIn({1, 2, 4, 8}) || !TIFFGetField(tif, TIFFTAG_COLORMAP, &l.red, &l.green, &l.blue))
            return std::nullopt;
        break;
    case PHOTOMETRIC_RGB:
        if (!bitsIn({8, 16}))
            return std::nullopt;
        l.channels = 3;
        break;
    default:
        return std::nullopt;
    }
    if (l.samples < l.channels || (l.bits < 8 && l.samples != 1))
        return std::nullopt;
    uint16_t extras = 0;
    uint16_t* kinds = nullptr;
    if (l.samples > l.channels && TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extras, &kinds) && extras > 0) {
        l.associated = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
        l.alpha = l.associated || kinds[0] == EXTRASAMPLE_UNASSALPHA;
    }
    return l;
}

// One stored row of that layout as 8-bit RGBA.
void rowToRgba(const RowLayout& l, const uchar* in, int width, uchar* out)
{
    const auto sample = [&](size_t i) -> quint32 {
        if (l.bits == 8)
            return in[i];
        if (l.bits == 16) {
            quint16 v;
            std::memcpy(&v, in + 2 * i, 2);  // libtiff gives them in the machine's order
            return v;
        }
        const size_t bit = i * l.bits;
        return (in[bit / 8] >> (8 - l.bits - bit % 8)) & ((1u << l.bits) - 1);
    };
    const quint32 top = (1u << l.bits) - 1;
    const auto to8 = [top](quint32 v) { return uchar((v * 255 + top / 2) / top); };
    for (int x = 0; x < width; ++x) {
        const size_t s = size_t(x) * l.samples;
        uchar* px = out + size_t(x) * 4;
        if (l.photometric == PHOTOMETRIC_PALETTE) {
            const quint32 i = sample(s);
            px[0] = uchar(l.red[i] >> 8);
            px[1] = uchar(l.green[i] >> 8);
            px[2] = uchar(l.blue[i] >> 8);
        } else if (l.channels == 1) {
            const uchar g = to8(sample(s));
            px[0] = px[1] = px[2] = l.photometric == PHOTOMETRIC_MINISWHITE ? uchar(255 - g) : g;
        } else {
            for (int c = 0; c < 3; ++c)
                px[c] = to8(sample(s + size_t(c)));
        }
        px[3] = l.alpha ? to8(sample(s + size_t(l.channels))) : 255;
    }
}

// The other layouts are turned into colour by libtiff a band at a time: a strip, or a row of tiles.
int bandOf(TIFF* tif, QSize size)
{
    uint32_t band = 0;
    if (TIFFIsTiled(tif))
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
    else
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
    return int(std::clamp<uint32_t>(band, 1, uint32_t(size.height())));
}

// Whether a band in colour and the strip or tile it is turned from fit the bound together.
bool bandsFit(TIFF* tif, QSize size)
{
    char message[1024] = "";
    const uint64_t band = uint64_t(size.width()) * uint64_t(bandOf(tif, size)) * 4;
    const uint64_t part = TIFFIsTiled(tif) ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
    return TIFFRGBAImageOK(tif, message) && band + part <= uint64_t(ImageFile::maxPartBytes);
}

// ---------------------------------------------------------------- what a TIFF header declares

// As many samples as a pixel of a scan or a layered export carries: colour, alpha and extra
// channels. A header that declares more is no picture.
constexpr uint16_t maxSamples = 64;

// How many times its stored size a strip or tile may grow when decoded, by its compression: none, 1;
// PackBits, 64 (2 bytes for a run of 128); LZW, 4096 (a code of 9 bits or more for a string of at
// most 4096 bytes); deflate, 1032 (2 bits for a copy of 258 bytes); JPEG, 2048 (a bit or more for a
// block of 64 samples, which the finest colour subsampling turns into less than 256 bytes). 0 for
// the others, which do not tell.
uint64_t mostGrowth(uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;
    case COMPRESSION_LZW: return 4096;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1032;
    case COMPRESSION_JPEG: return 2048;
    default: return 0;
    }
}

// Whether every strip or tile lies within the file and holds at least what its compression needs
// for what it decodes to.
bool partsInFile(TIFF* tif, QSize size, uint64_t fileSize)
{
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const uint64_t growth = mostGrowth(compression), slack = growth > 1 ? 1024 : 0;
    const bool tiled = TIFFIsTiled(tif);
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, uint32_t(size.height()));
    const uint32_t stripsPerPlane = (uint32_t(size.height()) + rowsPerStrip - 1) / rowsPerStrip;
    const uint32_t parts = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    // Beyond one, each needs its place and its length in the file, 2 bytes each at the least.
    if (parts > 1 && uint64_t(parts) * 4 > fileSize)
        return false;
    for (uint32_t i = 0; i < parts; ++i) {
        int failed = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &failed);
        const uint64_t stored = TIFFGetStrileByteCountWithErr(tif, i, &failed);
        if (failed || offset > fileSize || stored > fileSize - offset)
            return false;
        if (growth == 0)
            continue;
        const uint32_t first = i % stripsPerPlane * rowsPerStrip;
        const uint64_t decoded = tiled ? TIFFTileSize64(tif)
                                       : TIFFVStripSize64(tif, std::min(rowsPerStrip, uint32_t(size.height()) - first));
        if (decoded > stored * growth + slack)
            return false;
    }
    return true;
}

QImage readTiffRows(TIFF* tif, const RowLayout& l, QSize size, QSize shown)
{
    Shrink shrink(size, shown, true);
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (!shrink.ok() || scanline <= 0)
        return {};
    std::vector<uchar> stored(static_cast<size_t>(scanline)), row(size_t(size.width()) * 4);
    for (int y = 0; y < size.height(); ++y) {
        if (TIFFReadScanline(tif, stored.data(), uint32_t(y), 0) < 0)
            return {};
        rowToRgba(l, stored.data(), size.width(), row.data());
        shrink.add(y, row.data(), l.associated);
    }
    return shrink.finish();
}

QImage readTiffBands(TIFF* tif, QSize size, QSize shown)
{
    char message[1024] = "";
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, tif, 1, message))
        return {};
    struct End {
        TIFFRGBAImage& img;
        ~End() { TIFFRGBAImageEnd(&img); }
    } end{img};
    // The rows as stored, top to bottom: the picture is turned upright afterwards, as the file says.
    img.req_orientation = img.orientation;
    Shrink shrink(size, shown, true);
    if (!shrink.ok())
        return {};
    const int band = bandOf(tif, size), w = size.width();
    std::vector<uint32_t> raster(size_t(w) * size_t(band));
    std::vector<uchar> row(size_t(w) * 4);
    for (int top = 0; top < size.height(); top += band) {
        const int n = std::min(band, size.height() - top);
        img.row_offset = top;
        img.col_offset = 0;
        if (!TIFFRGBAImageGet(&img, raster.data(), uint32_t(w), uint32_t(n)))
            return {};
        for (int r = 0; r < n; ++r) {
            const uint32_t* px = raster.data() + size_t(r) * size_t(w);
            for (int x = 0; x < w; ++x) {
                row[size_t(x) * 4] = uchar(TIFFGetR(px[x]));
                row[size_t(x) * 4 + 1] = uchar(TIFFGetG(px[x]));
                row[size_t(x) * 4 + 2] = uchar(TIFFGetB(px[x]));
                row[size_t(x) * 4 + 3] = uchar(TIFFGetA(px[x]));
            }
            shrink.add(top + r, row.data(), true);  // libtiff gives colour multiplied by alpha
        }
    }
    return shrink.finish();
}

}  // namespace

QString tooLargeWhole(QSize size, const QString& kind, qint64 maxPixels)
{
    return QStringLiteral("too large to read: %1 \u00D7 %2 pixels, and %3 are read only whole, at most %4 megapixels")
        .arg(size.width())
        .arg(size.height())
        .arg(kind)
        .arg(maxPixels / 1000000);
}

// ---------------------------------------------------------------- PNG

QImage readPng(QIODevice& device, QSize shown)
{
    if (shown.isEmpty())
        return {};
    // libpng says a broken file by jumping back to the setjmp below, quietly.
    png_structp png = png_create_read_struct(
        PNG_LIBPNG_VER_STRING, nullptr, [](png_structp p, png_const_charp) { png_longjmp(p, 1); },
        [](png_structp, png_const_charp) {});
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
    png_set_read_fn(png, &device, [](png_structp p, png_bytep data, png_size_t length) {
        auto* d = static_cast<QIODevice*>(png_get_io_ptr(p));
        if (d->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
            png_error(p, "cut short");
    });
    // Made before the jump point, so that a jump back leaves them whole to be freed.
    std::vector<png_byte> row;
    std::optional<Shrink> shrink;
    if (setjmp(png_jmpbuf(png)))
        return {};
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (w == 0 || h == 0 || w > INT_MAX / 4 || h > INT_MAX)
        return {};
    // Every kind and depth to 8-bit RGBA.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    // An interlaced picture comes in seven passes over the whole picture, each row of a pass holding
    // only that pass's pixels where they stand; every pass reads through all the rows.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 4)
        return {};
    shrink.emplace(QSize(int(w), int(h)), shown, passes == 1);
    if (!shrink->ok())
        return {};
    row.resize(size_t(w) * 4);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(png, row.data(), nullptr);
            if (passes == 1)
                shrink->add(int(y), row.data(), false);
            else if (PNG_ROW_IN_INTERLACE_PASS(y, pass))
                shrink->add(int(y), row.data(), false, int(PNG_PASS_START_COL(pass)), int(PNG_PASS_COL_OFFSET(pass)));
        }
    }
    png_read_end(png, nullptr);
    return shrink->finish();
}

// ---------------------------------------------------------------- TIFF

bool tiffHeaderFits(QIODevice& device)
{
    // Opened with no allocation beyond the bound: what libtiff takes for the directory itself (the
    // tables of strips and tiles) is checked as it reads them.
    const TiffFile file(device, tmsize_t(ImageFile::maxPartBytes));
    TIFF* tif = file.get();
    const QSize size = tif ? file.size() : QSize();
    if (!size.isValid())
        return false;
    uint16_t samples = 1, bits = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    if (samples < 1 || samples > maxSamples || bits < 1 || bits > 64)
        return false;
    // A row is held whole by every reader; a tile, and a strip of a layout not read row by row, too.
    const uint64_t row = TIFFScanlineSize64(tif);
    const uint64_t whole = TIFFIsTiled(tif) ? TIFFTileSize64(tif) : rowLayout(tif) ? row : TIFFStripSize64(tif);
    const auto fits = [](uint64_t n) { return n > 0 && n <= uint64_t(ImageFile::maxPartBytes); };
    return fits(row) && fits(whole) && partsInFile(tif, size, uint64_t(device.size()));
}

QString tiffProblem(QIODevice& device, QSize size, qint64 wholePixels)
{
    const TiffFile file(device, tmsize_t(ImageFile::maxFileBytes));
    // A file libtiff cannot open is said by the read, as damaged.
    if (!file.get() || rowLayout(file.get()) || bandsFit(file.get(), size))
        return {};
    return tooLargeWhole(size, QStringLiteral("TIFF pictures stored this way"), wholePixels);
}

QImage readTiff(QIODevice& device, QSize shown)
{
    // A strip's stored data is read whole, and the file holds it.
    const TiffFile file(device, tmsize_t(ImageFile::maxFileBytes));
    if (!file.get())
        return {};
    const QSize size = file.size();
    if (!size.isValid())
        return {};
    if (const auto layout = rowLayout(file.get()))
        return readTiffRows(file.get(), *layout, size, shown);
    return bandsFit(file.get(), size) ? readTiffBands(file.get(), size, shown) : QImage();
}

// ---------------------------------------------------------------- WebP

QString webpProblem(QIODevice& device, QSize size, qint64 wholePixels, qint64 losslessPixels)
{
    const QByteArray head = device.peek(4096);
    WebPBitstreamFeatures f;
    if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size()), &f) != VP8_STATUS_OK)
        return {};
    // libwebp decodes no animation (Qt's reader does, whole) and decodes a lossless picture whole.
    if (f.has_animation)
        return tooLargeWhole(size, QStringLiteral("animated WebP pictures"), wholePixels);
    if (f.format != 1 && qint64(size.width()) * size.height() > losslessPixels)
        return tooLargeWhole(size, QStringLiteral("lossless WebP pictures"), losslessPixels);
    return {};
}

QImage readWebp(QIODevice& device, QSize shown)
{
    WebPDecoderConfig config;
    if (shown.isEmpty() || !WebPInitDecoderConfig(&config))
        return {};
    const QByteArray head = device.peek(4096);
    if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size()), &config.input) !=
            VP8_STATUS_OK ||
        config.input.has_animation)
        return {};
    const QSize size(config.input.width, config.input.height);
    QImage out(shown.boundedTo(size), QImage::Format_RGBA8888_Premultiplied);
    if (out.isNull())
        return {};
    // Scaled by libwebp as it decodes, straight into the smaller picture.
    config.options.use_scaling = out.size() != size;
    config.options.scaled_width = out.width();
    config.options.scaled_height = out.height();
    config.output.colorspace = MODE_rgbA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out.bits();
    config.output.u.RGBA.stride = int(out.bytesPerLine());
    config.output.u.RGBA.size = size_t(out.sizeInBytes());
    std::unique_ptr<WebPIDecoder, void (*)(WebPIDecoder*)> decoder(WebPIDecode(nullptr, 0, &config), WebPIDelete);
    if (!decoder)
        return {};
    // Fed a part of the file at a time.
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    while (status == VP8_STATUS_SUSPENDED) {
        const QByteArray part = device.read(1 << 20);
        if (part.isEmpty())
            break;
        status = WebPIAppend(decoder.get(), reinterpret_cast<const uint8_t*>(part.constData()), size_t(part.size()));
    }
    decoder.reset();
    WebPFreeDecBuffer(&config.output);
    return status == VP8_STATUS_OK ? out : QImage();
}

}  // namespace ImageParts
