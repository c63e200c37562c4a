#pragma once
// Picture files written row by row through the libraries that read them, so that a picture of
// camera or scanner size is made without ever holding it: each row is of one colour, given by
// `rowColour`. Rows that alternate between black and white average to grey only when a smaller
// picture is made of all the rows, not when it takes one row of each band.
#include <QFile>
#include <QString>
#include <QColor>
#include <QStringList>
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <map>
#include <png.h>
#include <tiffio.h>
#include <vector>
#include <webp/encode.h>

using RowColour = std::function<QColor(int y)>;

// In the upper half of a picture `h` high, rows of `stripe` and black in turn; `below` under it.
inline RowColour stripedAbove(int h, QColor stripe, QColor below)
{
    return [=](int y) { return y >= h / 2 ? below : y % 2 ? QColor(Qt::black) : stripe; };
}

// A PNG of 8 or 16 bits a channel, RGB, interlaced (seven passes) or not. Compresses to little.
inline bool writePng(const QString& path, int w, int h, const RowColour& rowColour, int depth = 8,
                     bool interlaced = false)
{
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    std::map<QRgb, std::vector<png_byte>> made;  // a row of each colour, made once
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y) {
            const QColor c = rowColour(y);
            std::vector<png_byte>& row = made[c.rgb()];
            if (row.empty()) {
                const int channel[3] = {c.red(), c.green(), c.blue()};
                const size_t bytes = size_t(depth / 8);
                row.resize(size_t(w) * 3 * bytes);
                for (size_t i = 0; i < row.size(); ++i)  // 16 bits: the same byte twice (0xff -> 0xffff)
                    row[i] = png_byte(channel[i / bytes % 3]);
            }
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// A TIFF of 8-bit RGB: deflated in one strip as tall as the picture, or LZW in 256 x 256 tiles with
// an alpha (opaque) after the colour.
inline bool writeTiff(const QString& path, int w, int h, const RowColour& rowColour, bool tiled)
{
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    const int samples = tiled ? 4 : 3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    bool ok = true;
    const auto fill = [&](uint8_t* px, const QColor& c) {
        px[0] = uint8_t(c.red());
        px[1] = uint8_t(c.green());
        px[2] = uint8_t(c.blue());
        if (samples == 4)
            px[3] = 255;
    };
    if (tiled) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        const int tile = 256;
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(tile));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(tile));
        std::vector<uint8_t> buf(size_t(tile) * tile * size_t(samples));
        for (int ty = 0; ty < h && ok; ty += tile) {
            for (int r = 0; r < tile; ++r) {
                const QColor c = rowColour(std::min(ty + r, h - 1));
                for (int x = 0; x < tile; ++x)
                    fill(buf.data() + (size_t(r) * tile + size_t(x)) * size_t(samples), c);
            }
            for (int tx = 0; tx < w && ok; tx += tile)
                ok = TIFFWriteTile(tif, buf.data(), uint32_t(tx), uint32_t(ty), 0, 0) >= 0;
        }
    } else {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
        std::vector<uint8_t> row(size_t(w) * size_t(samples));
        for (int y = 0; y < h && ok; ++y) {
            const QColor c = rowColour(y);
            for (int x = 0; x < w; ++x)
                fill(row.data() + size_t(x) * size_t(samples), c);
            ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
        }
    }
    TIFFClose(tif);
    return ok;
}

// A WebP, lossless or lossy. libwebp's encoder takes the whole picture: keep it small.
inline bool writeWebp(const QString& path, int w, int h, const RowColour& rowColour, bool lossless)
{
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        const QColor c = rowColour(y);
        for (int x = 0; x < w; ++x) {
            uint8_t* px = rgb.data() + (size_t(y) * size_t(w) + size_t(x)) * 3;
            px[0] = uint8_t(c.red());
            px[1] = uint8_t(c.green());
            px[2] = uint8_t(c.blue());
        }
    }
    uint8_t* out = nullptr;
    const size_t n = lossless ? WebPEncodeLosslessRGB(rgb.data(), w, h, w * 3, &out)
                              : WebPEncodeRGB(rgb.data(), w, h, w * 3, 90, &out);
    QFile f(path);
    const bool ok = n > 0 && f.open(QIODevice::WriteOnly) && f.write(reinterpret_cast<const char*>(out), qint64(n)) == qint64(n);
    WebPFree(out);
    return ok;
}

// The CRC-32 that closes each PNG chunk.
inline quint32 pngCrc(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char ch : bytes) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// Three PNG files whose header reads but whose picture does not, as a camera's card or a broken
// download leaves them: a good picture cut short, one with a wrong checksum in its data, and one
// that declares 0 x 0 pixels (its header's checksum right). Gives their paths.
inline QStringList writeBrokenPngs(const QString& dir)
{
    QStringList paths;
    const QString good = dir + "/whole.png";
    if (!writePng(good, 300, 200, [](int y) { return QColor(y % 256, 90, 200); }))
        return paths;
    QFile f(good);
    if (!f.open(QIODevice::ReadOnly))
        return paths;
    const QByteArray bytes = f.readAll();
    f.close();
    QFile::remove(good);
    const auto write = [&](const QString& name, const QByteArray& content) {
        QFile out(dir + "/" + name);
        if (out.open(QIODevice::WriteOnly) && out.write(content) == content.size())
            paths << out.fileName();
    };
    write("cut.png", bytes.left(bytes.size() / 2));
    QByteArray checksum = bytes;
    const qsizetype data = checksum.indexOf("IDAT");
    checksum[data + 4] = char(checksum[data + 4] ^ 0x5a);
    write("checksum.png", checksum);
    QByteArray empty = bytes;
    for (int i = 16; i < 24; ++i)  // the header's width and height
        empty[i] = 0;
    const quint32 crc = pngCrc(empty.mid(12, 17));  // "IHDR" and its 13 bytes
    for (int i = 0; i < 4; ++i)
        empty[29 + i] = char(crc >> (24 - 8 * i));
    write("nothing.png", empty);
    return paths;
}
