#include "output/imageheaders.h"
#include <QByteArray>
#include <QIODevice>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

namespace ImageHeaders {

namespace {

QByteArray bytesAt(QIODevice& device, qint64 pos, qint64 n)
{
    return pos >= 0 && device.seek(pos) ? device.read(n) : QByteArray();
}

quint32 be16(const QByteArray& b, int i) { return quint32(uchar(b[i])) << 8 | uchar(b[i + 1]); }
quint32 be32(const QByteArray& b, int i) { return be16(b, i) << 16 | be16(b, i + 2); }
quint32 le16(const QByteArray& b, int i) { return quint32(uchar(b[i + 1])) << 8 | uchar(b[i]); }
quint32 le32(const QByteArray& b, int i) { return le16(b, i + 2) << 16 | le16(b, i); }

// ---------------------------------------------------------------- JPEG

// The frame of a JPEG: its size and its components' sampling, from the first frame header.
struct JpegFrame {
    quint32 width = 0, height = 0;
    int hMax = 1, vMax = 1;
    std::vector<std::pair<int, int>> sampling;  // each component's horizontal and vertical factor
    bool huffman = true, progressive = false;

    // Each component's blocks of 8 x 8 samples, rounded up to whole units of its sampling as the
    // decoder keeps them when `padded`.
    double blocks(bool padded) const
    {
        double n = 0;
        for (const auto& [h, v] : sampling) {
            const double w = std::ceil(std::ceil(double(width) * h / hMax) / 8);
            const double t = std::ceil(std::ceil(double(height) * v / vMax) / 8);
            n += padded ? std::ceil(w / h) * h * std::ceil(t / v) * v : w * t;
        }
        return n;
    }
};

std::optional<JpegFrame> jpegFrame(QIODevice& device)
{
    if (bytesAt(device, 0, 2) != QByteArray("\xFF\xD8", 2))
        return std::nullopt;
    qint64 pos = 2;
    for (int markers = 0; markers < 4096; ++markers) {
        const QByteArray m = bytesAt(device, pos, 4);
        if (m.size() < 2 || uchar(m[0]) != 0xFF)
            return std::nullopt;
        const int marker = uchar(m[1]);
        if (marker == 0xFF) {  // a fill byte
            ++pos;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // markers without a segment
            pos += 2;
            continue;
        }
        if (m.size() < 4 || marker == 0xD9 || marker == 0xDA)  // the end, or a scan before any frame
            return std::nullopt;
        const int length = int(be16(m, 2));
        if (length < 2)
            return std::nullopt;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (!frame) {
            pos += 2 + length;
            continue;
        }
        const QByteArray s = bytesAt(device, pos + 4, length - 2);
        if (s.size() < 6 || s.size() < 6 + 3 * uchar(s[5]))
            return std::nullopt;
        JpegFrame f;
        f.height = be16(s, 1);
        f.width = be16(s, 3);
        for (int c = 0; c < uchar(s[5]); ++c) {
            const int h = uchar(s[7 + 3 * c]) >> 4, v = uchar(s[7 + 3 * c]) & 15;
            if (h == 0 || v == 0)
                return std::nullopt;  // the decoder refuses it by itself
            f.sampling.emplace_back(h, v);
            f.hMax = std::max(f.hMax, h);
            f.vMax = std::max(f.vMax, v);
        }
        f.huffman = marker < 0xC8;
        f.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        if (f.width == 0 || f.height == 0 || f.sampling.empty())
            return std::nullopt;
        return f;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- PNG

bool pngFits(QIODevice& device)
{
    const QByteArray h = bytesAt(device, 0, 33);
    if (h.size() < 33 || !h.startsWith("\x89PNG\r\n\x1A\n") || h.mid(12, 4) != "IHDR")
        return true;
    const double width = be32(h, 16), height = be32(h, 20);
    const int depth = uchar(h[24]), colour = uchar(h[25]);
    const int channels = colour == 0 || colour == 3 ? 1 : colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 0;
    if (channels == 0 || width == 0 || height == 0)
        return false;
    // Deflate makes no more than 1032 bytes of 2 bits (the shortest code for a copy of 258 bytes
    // and its distance): the rows need at least their 1032nd part.
    const double rowsBytes = std::ceil(width * height * channels * depth / 8);
    return rowsBytes <= 1032.0 * double(device.size());
}

// ---------------------------------------------------------------- JPEG

bool jpegFits(QIODevice& device)
{
    const auto f = jpegFrame(device);
    // With Huffman codes (all but the rare arithmetic coding) every block of every component takes
    // at least one bit.
    return !f || !f->huffman || f->blocks(false) <= 8.0 * double(device.size());
}

// ---------------------------------------------------------------- GIF

bool gifFits(QIODevice& device)
{
    const QByteArray head = bytesAt(device, 0, 13);
    if (head.size() < 13 || !(head.startsWith("GIF87a") || head.startsWith("GIF89a")))
        return true;
    qint64 pos = 13;
    if (uchar(head[10]) & 0x80)
        pos += 3LL << ((uchar(head[10]) & 7) + 1);  // the global colour table
    // Blocks up to the first picture: extensions are skipped, sub-block by sub-block.
    const auto skipBlocks = [&device](qint64& at, double enough) {
        double data = 0;
        while (data < enough) {
            const QByteArray n = bytesAt(device, at, 1);
            if (n.isEmpty() || n[0] == 0)
                break;
            data += uchar(n[0]);
            at += 1 + uchar(n[0]);
        }
        return data;
    };
    for (int blocks = 0; blocks < 4096; ++blocks) {
        const QByteArray b = bytesAt(device, pos, 2);
        if (b.size() < 2)
            return true;
        if (uchar(b[0]) == 0x21) {
            pos += 2;
            skipBlocks(pos, 1e18);
            ++pos;
            continue;
        }
        if (uchar(b[0]) != 0x2C)
            return true;
        const QByteArray d = bytesAt(device, pos, 11);
        if (d.size() < 11)
            return false;
        const double pixels = double(le16(d, 5)) * le16(d, 7);
        pos += 10;
        if (uchar(d[9]) & 0x80)
            pos += 3LL << ((uchar(d[9]) & 7) + 1);  // the picture's own colour table
        const QByteArray code = bytesAt(device, pos, 1);
        if (code.isEmpty())
            return false;
        ++pos;
        // Each code has at least one bit more than the first code size and stands for at most 4096
        // pixels (the longest a table of 12-bit codes holds).
        const double bitsPerCode = std::max(2, uchar(code[0]) + 1);
        const double needed = pixels / 4096 * bitsPerCode / 8;
        return pixels == 0 || skipBlocks(pos, needed) >= needed;
    }
    return true;
}

// ---------------------------------------------------------------- WebP

bool webpFits(QIODevice& device)
{
    const QByteArray head = bytesAt(device, 0, 12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WEBP")
        return true;
    // The file holds all its RIFF size says, and every chunk up to the picture's lies within it.
    const qint64 end = 8 + qint64(le32(head, 4));
    if (end > device.size() || end < 20)
        return false;
    for (qint64 pos = 12; pos + 8 <= end;) {
        const QByteArray c = bytesAt(device, pos, 18);
        if (c.size() < 8)
            return false;
        const qint64 size = le32(c, 4);
        if (pos + 8 + size > end)
            return false;
        const QByteArray kind = c.left(4);
        if (kind == "VP8 ") {
            if (size < 10 || c.size() < 18)
                return false;
            // Its first partition lies within the chunk and holds the modes of every block of 16 x 16
            // pixels, which a key frame codes with fixed odds: 3 bits or more a block, 2 at the least.
            const qint64 partition = (le16(c, 8) | qint64(uchar(c[10])) << 16) >> 5;
            const double blocks = std::ceil((le16(c, 14) & 0x3FFF) / 16.0) * std::ceil((le16(c, 16) & 0x3FFF) / 16.0);
            return partition <= size - 10 && 2 * blocks <= 8.0 * double(partition);
        }
        if (kind == "VP8L" || kind == "ANMF")
            return true;
        pos += 8 + size + (size & 1);
    }
    return true;
}

// ---------------------------------------------------------------- Rows stored as they are

// The picture's rows as BMP stores them, uncompressed or with bit fields: each padded to 4 bytes,
// the last one perhaps without its padding. A picture coded in runs (RLE) can be as short as its
// end mark, and is not measured.
std::optional<double> bmpNeeds(QIODevice& device)
{
    const QByteArray h = bytesAt(device, 0, 34);
    if (h.size() < 26 || !h.startsWith("BM"))
        return std::nullopt;
    const quint32 header = le32(h, 14);
    double w, t, bits;
    quint32 compression = 0;
    if (header == 12) {
        w = le16(h, 18);
        t = le16(h, 20);
        bits = le16(h, 24);
    } else if (header >= 40 && h.size() >= 34) {
        w = std::abs(double(qint32(le32(h, 18))));
        t = std::abs(double(qint32(le32(h, 22))));
        bits = le16(h, 28);
        compression = le32(h, 30);
    } else {
        return std::nullopt;
    }
    if (compression != 0 && compression != 3 && compression != 6)
        return std::nullopt;
    const double row = std::ceil(w * bits / 32) * 4;
    return t <= 0 ? 0 : double(le32(h, 10)) + row * (t - 1) + std::ceil(w * bits / 8);
}

// A PNM header's numbers (width, height and, but for a bitmap, the largest value), each after
// white space or a comment; the data starts after one white space character.
std::optional<double> pnmNeeds(QIODevice& device)
{
    const QByteArray h = bytesAt(device, 0, 4096);
    if (h.size() < 3 || h[0] != 'P' || h[1] < '1' || h[1] > '6')
        return std::nullopt;
    const char kind = h[1];
    const bool bitmap = kind == '1' || kind == '4';
    std::vector<double> values;
    qsizetype i = 2;
    while (values.size() < (bitmap ? 2u : 3u)) {
        while (i < h.size() && (std::isspace(uchar(h[i])) || h[i] == '#')) {
            if (h[i] == '#')
                while (i < h.size() && h[i] != '\n' && h[i] != '\r')
                    ++i;
            else
                ++i;
        }
        double v = 0;
        const qsizetype start = i;
        while (i < h.size() && std::isdigit(uchar(h[i])) && i - start < 12)
            v = v * 10 + (h[i++] - '0');
        if (i == start || i >= h.size())
            return std::nullopt;
        values.push_back(v);
    }
    const double pixels = values[0] * values[1];
    const double bytes = !bitmap && values[2] > 255 ? 2 : 1;
    const double data = kind == '4'   ? std::ceil(values[0] / 8) * values[1]
                        : kind == '5' ? pixels * bytes
                        : kind == '6' ? pixels * 3 * bytes
                        : kind == '1' ? pixels                                 // a digit a pixel
                                      : pixels * (kind == '3' ? 3 : 1) * 2 - 1;  // a number and a space each
    return double(i + 1) + data;
}

// A TGA picture: its pixels as they are (Qt reads no other TGA).
std::optional<double> tgaNeeds(QIODevice& device)
{
    const QByteArray h = bytesAt(device, 0, 18);
    if (h.size() < 18)
        return std::nullopt;
    const int type = uchar(h[2]);
    const double bytes = std::ceil(uchar(h[16]) / 8.0);
    const double pixels = double(le16(h, 12)) * le16(h, 14);
    const double map = uchar(h[1]) == 1 ? le16(h, 5) * std::ceil(uchar(h[7]) / 8.0) : 0;
    const double start = 18 + uchar(h[0]) + map;
    if (type >= 1 && type <= 3)
        return start + pixels * bytes;
    return std::nullopt;
}

// A WBMP picture: a type, a header byte, the width and the height in groups of seven bits, then
// a bit a pixel, each row to a whole byte.
std::optional<double> wbmpNeeds(QIODevice& device)
{
    const QByteArray h = bytesAt(device, 0, 16);
    qsizetype i = 2;
    double sides[2] = {0, 0};
    for (double& side : sides) {
        for (int groups = 0;; ++groups) {
            if (i >= h.size() || groups == 5)
                return std::nullopt;
            const uchar b = uchar(h[i++]);
            side = side * 128 + (b & 0x7F);
            if (!(b & 0x80))
                break;
        }
    }
    return double(i) + std::ceil(sides[0] / 8) * sides[1];
}

// An XPM picture's header string ("width height colours characters-a-pixel") and its rows, each
// of a string of those characters for every pixel.
std::optional<double> xpmNeeds(QIODevice& device)
{
    const QByteArray h = bytesAt(device, 0, 4096);
    const qsizetype open = h.indexOf('{');
    const qsizetype quote = open < 0 ? -1 : h.indexOf('"', open);
    if (!h.contains("XPM") || quote < 0)
        return std::nullopt;
    const QList<QByteArray> v = h.mid(quote + 1, h.indexOf('"', quote + 1) - quote - 1).simplified().split(' ');
    double n[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        n[i] = v.value(i).toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    return double(quote) + n[0] * n[1] * std::max(1.0, n[3]);
}

// An XBM picture: "#define …_width" and "…_height", then a byte for every eight pixels of a row,
// each written as "0x" and a digit at the least.
std::optional<double> xbmNeeds(QIODevice& device)
{
    const QByteArray h = bytesAt(device, 0, 4096);
    const auto value = [&h](const char* suffix) -> std::optional<double> {
        const qsizetype at = h.indexOf(suffix);
        if (at < 0)
            return std::nullopt;
        bool ok = false;
        const double v = h.mid(at + qstrlen(suffix)).simplified().split(' ').value(0).toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    };
    const std::optional<double> w = value("_width"), t = value("_height");
    if (!w || !t)
        return std::nullopt;
    return std::ceil(*w / 8) * *t * 3;
}

}  // namespace

bool fits(QIODevice& device, const QByteArray& format)
{
    if (format == "png")
        return pngFits(device);
    if (format == "jpeg")
        return jpegFits(device);
    if (format == "gif")
        return gifFits(device);
    if (format == "webp")
        return webpFits(device);
    std::optional<double> needed;
    if (format == "bmp")
        needed = bmpNeeds(device);
    else if (format == "pbm" || format == "pgm" || format == "ppm")
        needed = pnmNeeds(device);
    else if (format == "tga")
        needed = tgaNeeds(device);
    else if (format == "wbmp")
        needed = wbmpNeeds(device);
    else if (format == "xpm")
        needed = xpmNeeds(device);
    else if (format == "xbm")
        needed = xbmNeeds(device);
    return !needed || *needed <= double(device.size());
}

qint64 jpegWholeBytes(QIODevice& device)
{
    const auto f = jpegFrame(device);
    if (!f || !f->progressive)
        return 0;
    // 64 coefficients of 2 bytes a block.
    return qint64(std::min(f->blocks(true) * 128, 9e18));
}

}  // namespace ImageHeaders
