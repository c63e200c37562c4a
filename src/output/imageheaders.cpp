#include "output/imageheaders.h"
#include "output/imagefile.h"
#include <QByteArray>
#include <QIODevice>
#include <QSize>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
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
    // How many components the first scan names: fewer than the frame's make the decoder take the
    // picture in several scans, holding every block until the last.
    int firstScan = 0;

    // Whether the decoder holds every block's coefficients until the picture is read: a progressive
    // picture, and one whose components come in several scans, however they are coded.
    bool heldWhole() const { return progressive || firstScan < int(sampling.size()); }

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

// The bytes of a file from its start, a part at a time: -1 past its end.
class Cursor {
public:
    explicit Cursor(QIODevice& device) : device_(device) {}
    int at(qint64 pos)
    {
        if (pos < partAt_ || pos >= partAt_ + part_.size()) {
            part_ = bytesAt(device_, pos, 1 << 16);
            partAt_ = pos;
            if (part_.isEmpty())
                return -1;
        }
        return uchar(part_[pos - partAt_]);
    }
    // Where the next `byte` lies from `pos` on; -1 when none does.
    qint64 find(qint64 pos, uchar byte)
    {
        for (; at(pos) >= 0; pos = partAt_ + part_.size()) {
            const char* from = part_.constData() + (pos - partAt_);
            if (const void* hit = std::memchr(from, byte, size_t(part_.size() - (pos - partAt_))))
                return partAt_ + (static_cast<const char*>(hit) - part_.constData());
        }
        return -1;
    }

private:
    QIODevice& device_;
    QByteArray part_;
    qint64 partAt_ = 0;
};

// The frame of a JPEG, read as libjpeg reads the markers before the first scan: bytes that are no
// marker (stray bytes, fill bytes, any number of them) are passed over, and every segment is
// followed, however many. None when libjpeg would refuse the file before its first scan (no start
// mark, no frame before it, a second frame, a segment cut short, no scan at all): damaged.
std::optional<JpegFrame> jpegFrame(QIODevice& device)
{
    if (bytesAt(device, 0, 2) != QByteArray("\xFF\xD8", 2))
        return std::nullopt;
    Cursor file(device);
    std::optional<JpegFrame> found;
    for (qint64 pos = 2;;) {
        // The next marker: past any bytes up to a 0xFF, past fill bytes, not a stuffed zero.
        int c = file.at(pos++);
        while (c >= 0 && c != 0xFF)
            c = file.at(pos++);
        while (c == 0xFF)
            c = file.at(pos++);
        if (c < 0)
            return std::nullopt;
        if (c == 0)
            continue;
        const int marker = c;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))  // markers without a segment
            continue;
        if (marker == 0xD8 || marker == 0xD9)  // a second start, or the end before any scan
            return std::nullopt;
        const int high = file.at(pos), low = file.at(pos + 1);
        if (high < 0 || low < 0)
            return std::nullopt;
        const int length = high << 8 | low;
        if (length < 2)
            return std::nullopt;
        if (marker == 0xDA) {  // the first scan: none before a frame
            if (!found || file.at(pos + 2) < 0)
                return std::nullopt;
            found->firstScan = file.at(pos + 2);
            return found;
        }
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (found)
                return std::nullopt;
            const QByteArray s = bytesAt(device, pos + 2, length - 2);
            if (s.size() < 6 || s.size() < 6 + 3 * uchar(s[5]))
                return std::nullopt;
            JpegFrame f;
            f.height = be16(s, 1);
            f.width = be16(s, 3);
            for (int i = 0; i < uchar(s[5]); ++i) {
                const int h = uchar(s[7 + 3 * i]) >> 4, v = uchar(s[7 + 3 * i]) & 15;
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
            f.firstScan = int(f.sampling.size());  // until a scan says otherwise
            found = f;
        }
        pos += length;
    }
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

// Whether the markers of a JPEG lead from its start to its end mark within the file, over every
// scan's coded data: a file cut short ends first (Qt's decoder would make up its missing part as
// grey and say it read). What follows the end mark, as some cameras leave there, is not looked at.
bool jpegEnds(QIODevice& device)
{
    Cursor file(device);
    for (qint64 pos = 2;;) {
        // Coded data, and stray bytes between segments (the decoder passes over them), up to the
        // next marker.
        if (file.at(pos) != 0xFF) {
            pos = file.find(pos, 0xFF);
            if (pos < 0)
                return false;
            continue;
        }
        const int marker = file.at(pos + 1);
        if (marker < 0)
            return false;
        if (marker == 0xD9)
            return true;
        // A fill byte; a stuffed 0xFF in coded data; a restart mark; markers without a segment.
        if (marker == 0xFF || marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            pos += marker == 0xFF ? 1 : 2;
            continue;
        }
        const int high = file.at(pos + 2), low = file.at(pos + 3);
        if (high < 0 || low < 0)
            return false;
        pos += 2 + (high << 8 | low);
    }
}

bool jpegFits(QIODevice& device)
{
    // A file whose markers do not lead to a frame and a scan is damaged: never taken as one that fits.
    const auto f = jpegFrame(device);
    if (!f)
        return false;
    // With Huffman codes every block of every component takes at least one bit. Arithmetic codes
    // take as good as nothing for a block like the one before (a picture of one colour of 2000 x
    // 1500 pixels in 215 bytes): those are bounded by the pixels they declare (ImageFile).
    if (f->huffman && f->blocks(false) > 8.0 * double(device.size()))
        return false;
    return jpegEnds(device);
}

// ---------------------------------------------------------------- GIF

// Whether a GIF's blocks lie within the file, from its header to its end mark: one cut short ends
// in the middle of a block, where Qt's reader would show what it read and say it read it all. A
// file that ends after a whole frame without its end mark, or holds what is no block after its
// frames, shows those frames whole.
bool gifEnds(QIODevice& device)
{
    const QByteArray head = bytesAt(device, 0, 13);
    if (head.size() < 13)
        return false;
    qint64 pos = 13;
    if (uchar(head[10]) & 0x80)
        pos += 3LL << ((uchar(head[10]) & 7) + 1);
    const qint64 length = device.size();
    Cursor file(device);
    for (bool framed = false;;) {
        const int b = file.at(pos);
        if (b == 0x3B)
            return true;
        if (b != 0x21 && b != 0x2C)
            return framed;
        if (b == 0x21) {
            pos += 2;
        } else {
            const QByteArray d = bytesAt(device, pos, 10);
            if (d.size() < 10)
                return false;
            pos += 10;
            if (uchar(d[9]) & 0x80)
                pos += 3LL << ((uchar(d[9]) & 7) + 1);
            ++pos;  // the first code size
        }
        // Its sub-blocks, up to the empty one that ends them.
        for (;;) {
            const int n = file.at(pos);
            if (n < 0 || pos + 1 + n > length)
                return false;
            pos += 1 + n;
            if (n == 0)
                break;
        }
        framed = framed || b == 0x2C;
    }
}

bool gifCovers(QIODevice& device)
{
    const QByteArray head = bytesAt(device, 0, 13);
    if (head.size() < 13 || !(head.startsWith("GIF87a") || head.startsWith("GIF89a")))
        return true;
    // Qt's reader makes the whole logical screen for the first frame, however small that frame: the
    // screen's pixels, or the first frame's where the screen is empty, are what the frames must
    // cover, each no more than its own pixels and than its codes can. What they leave, which no
    // data holds, is held to what a header may make a reader take for one part of a picture.
    const double margin = double(ImageFile::maxPartBytes) / 4;
    double screen = double(le16(head, 6)) * le16(head, 8);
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
    // Each code has at least one bit more than the first code size and stands for at most 4096
    // pixels (the longest a table of 12-bit codes holds): the least data for `pixels`.
    const auto needed = [](double pixels, int codeSize) { return pixels / 4096 * std::max(2, codeSize + 1) / 8; };
    bool first = true;
    for (int blocks = 0; blocks < 4096 && (first || screen > margin); ++blocks) {
        const QByteArray b = bytesAt(device, pos, 2);
        if (b.size() < 2)
            return first;
        if (uchar(b[0]) == 0x21) {
            pos += 2;
            skipBlocks(pos, 1e18);
            ++pos;
            continue;
        }
        if (uchar(b[0]) != 0x2C)
            return first;  // the end, or what Qt's reader refuses by itself
        const QByteArray d = bytesAt(device, pos, 11);
        if (d.size() < 11)
            return false;
        const double pixels = double(le16(d, 5)) * le16(d, 7);
        if (first && screen == 0)
            screen = pixels;
        pos += 10;
        if (uchar(d[9]) & 0x80)
            pos += 3LL << ((uchar(d[9]) & 7) + 1);  // the picture's own colour table
        const QByteArray code = bytesAt(device, pos, 1);
        if (code.isEmpty())
            return false;
        ++pos;
        // The first frame's codes cover that frame; all the frames together cover the screen (a
        // later frame may fill what the first left).
        const double data = skipBlocks(pos, needed(pixels, uchar(code[0])));
        if (first && data < needed(pixels, uchar(code[0])))
            return false;
        screen -= std::min(pixels, data * 8 / std::max(2, uchar(code[0]) + 1) * 4096);
        first = false;
        if (screen > margin)
            skipBlocks(pos, 1e18);  // the rest of its codes, up to the next frame
        ++pos;  // the block terminator
    }
    return screen <= margin;
}

bool gifFits(QIODevice& device)
{
    const QByteArray head = bytesAt(device, 0, 6);
    if (!(head.startsWith("GIF87a") || head.startsWith("GIF89a")))
        return true;
    return gifEnds(device) && gifCovers(device);
}

// ---------------------------------------------------------------- WebP

// Whether the frames of an animated WebP, from its first at `pos`, cover its canvas (the VP8X
// chunk's), which Qt's reader makes whole for the first frame however small that frame: what they
// leave, which no data holds, is held to what a header may make a reader take for one part of a
// picture, as a GIF's screen is.
bool webpFramesCover(QIODevice& device, qint64 pos, qint64 end)
{
    const auto le24 = [](const QByteArray& b, int i) { return qint64(le16(b, i)) | qint64(uchar(b[i + 2])) << 16; };
    const QByteArray x = bytesAt(device, 12, 18);
    if (x.size() < 18 || x.left(4) != "VP8X")
        return false;
    double uncovered = double(le24(x, 12) + 1) * double(le24(x, 15) + 1);
    for (int frames = 0; pos + 8 <= end && frames < 65536; ++frames) {
        const QByteArray c = bytesAt(device, pos, 20);
        if (c.size() < 8)
            return false;
        const qint64 size = le32(c, 4);
        if (pos + 8 + size > end)
            return false;
        if (c.left(4) == "ANMF") {
            if (size < 16 || c.size() < 20)
                return false;
            uncovered -= double(le24(c, 14) + 1) * double(le24(c, 17) + 1);
        }
        pos += 8 + size + (size & 1);
    }
    return uncovered <= double(ImageFile::maxPartBytes) / 4;
}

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
        if (kind == "VP8L")
            return true;
        if (kind == "ANMF")
            return webpFramesCover(device, pos, end);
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

// ---------------------------------------------------------------- HEIF

// The boxes within `data` from `from` to `to`: each its type and where its content lies.
struct Box {
    QByteArray type;
    qint64 start = 0, end = 0;
};
std::vector<Box> boxesIn(const QByteArray& data, qint64 from, qint64 to)
{
    std::vector<Box> out;
    for (qint64 pos = from; pos + 8 <= to;) {
        qint64 size = be32(data, int(pos)), header = 8;
        if (size == 1) {
            if (pos + 16 > to)
                break;
            size = qint64(be32(data, int(pos) + 8)) << 32 | be32(data, int(pos) + 12);
            header = 16;
        } else if (size == 0) {
            size = to - pos;
        }
        if (size < header || size > to - pos)
            break;
        out.push_back({data.mid(pos + 4, 4), pos + header, pos + size});
        pos += size;
    }
    return out;
}

// Bits read from the front, 0 past the end (which `ok` then says).
struct Bits {
    const std::vector<uchar>& bytes;
    size_t at = 0;
    bool ok = true;
    quint32 take(int n)
    {
        quint32 v = 0;
        for (int i = 0; i < n; ++i, ++at) {
            if (at / 8 >= bytes.size()) {
                ok = false;
                return 0;
            }
            v = v << 1 | ((bytes[at / 8] >> (7 - at % 8)) & 1);
        }
        return v;
    }
    quint32 golomb()  // ue(v)
    {
        int zeros = 0;
        while (take(1) == 0 && ok)
            if (++zeros > 31) {
                ok = false;
                return 0;
            }
        return zeros == 0 ? 0 : quint32((1ull << zeros) - 1 + take(zeros));
    }
};

// The size an HEVC sequence parameter set codes its pictures at, within their conformance window.
std::optional<QSize> hevcSize(const QByteArray& nal)
{
    std::vector<uchar> rbsp;  // without the bytes that keep start codes out of the data
    for (qsizetype i = 2, zeros = 0; i < nal.size(); ++i) {
        const uchar b = uchar(nal[i]);
        if (zeros >= 2 && b == 3) {
            zeros = 0;
            continue;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        rbsp.push_back(b);
    }
    Bits bits{rbsp};
    bits.take(4);
    const int subLayers = int(bits.take(3));
    bits.take(1);
    bits.take(88 + 8);  // the general profile, tier and level
    std::vector<std::pair<bool, bool>> present;
    for (int i = 0; i < subLayers; ++i) {
        const bool profile = bits.take(1);
        present.emplace_back(profile, bits.take(1));
    }
    if (subLayers > 0)
        bits.take(2 * (8 - subLayers));
    for (const auto& [profile, level] : present)
        bits.take((profile ? 88 : 0) + (level ? 8 : 0));
    bits.golomb();
    const quint32 chroma = bits.golomb();
    if (chroma == 3)
        bits.take(1);
    qint64 w = bits.golomb(), h = bits.golomb();
    if (bits.take(1)) {
        const qint64 subW = chroma == 1 || chroma == 2 ? 2 : 1, subH = chroma == 1 ? 2 : 1;
        const qint64 left = bits.golomb(), right = bits.golomb(), top = bits.golomb(), bottom = bits.golomb();
        w -= subW * (left + right);
        h -= subH * (top + bottom);
    }
    if (!bits.ok || w <= 0 || h <= 0 || w > INT_MAX || h > INT_MAX)
        return std::nullopt;
    return QSize(int(w), int(h));
}

// The size in an HEVC configuration box's first sequence parameter set.
std::optional<QSize> hvcCSize(const QByteArray& data, const Box& box)
{
    qint64 pos = box.start + 22;
    if (pos >= box.end)
        return std::nullopt;
    const int arrays = uchar(data[pos++]);
    for (int a = 0; a < arrays && pos + 3 <= box.end; ++a) {
        const int type = uchar(data[pos]) & 0x3F, count = int(be16(data, int(pos) + 1));
        pos += 3;
        for (int n = 0; n < count && pos + 2 <= box.end; ++n) {
            const qint64 length = be16(data, int(pos));
            if (pos + 2 + length > box.end)
                return std::nullopt;
            if (type == 33)
                return hevcSize(data.mid(pos + 2, length));
            pos += 2 + length;
        }
    }
    return std::nullopt;
}

// The largest frame the sequence header among these AV1 OBUs allows, which an AVIF picture is
// coded at; none without one.
std::optional<QSize> av1Size(const QByteArray& data)
{
    const Box box{{}, 0, data.size()};
    qint64 pos = 0;
    while (pos < box.end) {
        const uchar header = uchar(data[pos++]);
        if (header & 4)
            ++pos;  // the extension
        qint64 size = box.end - pos;
        if (header & 2) {
            size = 0;
            for (int i = 0;; ++i) {
                if (pos >= box.end || i == 8)
                    return std::nullopt;
                const uchar b = uchar(data[pos++]);
                size |= qint64(b & 0x7F) << (7 * i);
                if (!(b & 0x80))
                    break;
            }
        }
        if (size < 0 || size > box.end - pos)
            return std::nullopt;
        if ((header >> 3 & 15) != 1) {  // not a sequence header
            pos += size;
            continue;
        }
        const QByteArray obu = data.mid(pos, size);
        const std::vector<uchar> bytes(obu.begin(), obu.end());
        Bits bits{bytes};
        bits.take(3);
        bits.take(1);
        if (bits.take(1)) {  // a reduced header, for a still picture
            bits.take(5);
        } else {
            int delayBits = 0;
            bool decoderModel = false;
            if (bits.take(1)) {  // timing
                bits.take(64);
                if (bits.take(1))
                    bits.golomb();
                if ((decoderModel = bits.take(1))) {
                    delayBits = int(bits.take(5)) + 1;
                    bits.take(32 + 5 + 5);
                }
            }
            const bool displayDelay = bits.take(1);
            const int points = int(bits.take(5)) + 1;
            for (int i = 0; i < points && bits.ok; ++i) {
                bits.take(12);
                if (bits.take(5) > 7)
                    bits.take(1);
                if (decoderModel && bits.take(1))
                    bits.take(2 * delayBits + 1);
                if (displayDelay && bits.take(1))
                    bits.take(4);
            }
        }
        const int widthBits = int(bits.take(4)) + 1, heightBits = int(bits.take(4)) + 1;
        const qint64 w = qint64(bits.take(widthBits)) + 1, h = qint64(bits.take(heightBits)) + 1;
        if (!bits.ok || w > INT_MAX || h > INT_MAX)
            return std::nullopt;
        return QSize(int(w), int(h));
    }
    return std::nullopt;
}

// Where each item of a HEIF file starts (its first extent), by the item location box: in the file,
// or for those kept in the metadata, in its data box `idat` (given as an offset of its own).
struct ItemStart {
    bool inMeta = false;
    qint64 offset = 0, length = 0;
};
std::map<quint32, ItemStart> itemStarts(const QByteArray& data, const Box& iloc)
{
    std::map<quint32, ItemStart> out;
    qint64 pos = iloc.start;
    const auto take = [&](int bytes) -> qint64 {
        qint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | (pos < iloc.end ? uchar(data[pos++]) : (pos = iloc.end + 1, 0));
        return v;
    };
    const int version = int(take(1));
    take(3);
    const int sizes = int(take(2));
    const int offsetSize = sizes >> 12, lengthSize = sizes >> 8 & 15, baseSize = sizes >> 4 & 15;
    const int indexSize = version == 1 || version == 2 ? sizes & 15 : 0;
    const qint64 count = take(version < 2 ? 2 : 4);
    for (qint64 i = 0; i < count && pos <= iloc.end; ++i) {
        const quint32 id = quint32(take(version < 2 ? 2 : 4));
        const int method = version == 1 || version == 2 ? int(take(2) & 15) : 0;
        take(2);
        const qint64 base = take(baseSize);
        const qint64 extents = take(2);
        for (qint64 e = 0; e < extents && pos <= iloc.end; ++e) {
            take(indexSize);
            const qint64 offset = take(offsetSize);
            const qint64 length = take(lengthSize);
            if (e == 0 && method < 2)
                out[id] = {method == 1, base + offset, length};
        }
    }
    if (pos > iloc.end)
        out.clear();
    return out;
}

// The type of each item ("hvc1", "av01", "grid", "iovl", "Exif"…), by the item information box.
std::map<quint32, QByteArray> itemTypes(const QByteArray& data, const Box& iinf)
{
    std::map<quint32, QByteArray> out;
    if (iinf.end - iinf.start < 6)
        return out;
    const int version = uchar(data[iinf.start]);
    for (const Box& infe : boxesIn(data, iinf.start + (version == 0 ? 6 : 8), iinf.end)) {
        if (infe.type != "infe" || infe.end - infe.start < 4)
            continue;
        const int v = uchar(data[infe.start]);
        const qint64 idBytes = v == 3 ? 4 : 2;
        if (v < 2 || infe.end - infe.start < 4 + idBytes + 2 + 4)
            continue;
        const quint32 id = idBytes == 4 ? be32(data, int(infe.start) + 4) : be16(data, int(infe.start) + 4);
        out[id] = data.mid(infe.start + 4 + idBytes + 2, 4);
    }
    return out;
}

// The size a grid or an overlay item makes, from its data: a grid's rows and columns of tiles,
// or an overlay's pictures, are put together into a picture of that size, whatever its declared
// size says.
std::optional<QSize> derivedSize(const QByteArray& type, const QByteArray& item)
{
    const qint64 at = type == "grid" ? 4 : type == "iovl" ? 10 : -1;
    if (at < 0 || item.size() < 2)
        return std::nullopt;
    const bool wide = uchar(item[1]) & 1;
    if (item.size() < at + (wide ? 8 : 4))
        return std::nullopt;
    const quint32 w = wide ? be32(item, int(at)) : be16(item, int(at));
    const quint32 h = wide ? be32(item, int(at) + 4) : be16(item, int(at) + 2);
    if (w == 0 || h == 0)
        return std::nullopt;
    return QSize(int(std::min<quint32>(w, INT_MAX)), int(std::min<quint32>(h, INT_MAX)));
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

qint64 jpegHeldBytes(QIODevice& device)
{
    const auto f = jpegFrame(device);
    if (!f || !f->heldWhole())
        return 0;
    // 64 coefficients of 2 bytes a block.
    return qint64(std::min(f->blocks(true) * 128, 9e18));
}

bool heifCodedAsDeclared(QIODevice& device)
{
    // The metadata box, found among the file's boxes and read whole: a photo's is a few kilobytes.
    std::optional<Box> meta;
    for (qint64 pos = 0, boxes = 0; !meta; ++boxes) {
        const QByteArray h = bytesAt(device, pos, 16);
        if (h.size() < 8)
            return true;
        if (boxes == 1024)
            return false;
        qint64 size = be32(h, 0);
        if (size == 1 && h.size() == 16)
            size = qint64(be32(h, 8)) << 32 | be32(h, 12);
        else if (size == 0)
            size = device.size() - pos;
        if (size < 8 || pos + size > device.size())
            return false;
        if (h.mid(4, 4) == "meta") {
            if (size > ImageFile::maxPartBytes)
                return false;
            meta = Box{"meta", pos, pos + size};
        }
        pos += size;
    }
    const QByteArray data = bytesAt(device, meta->start, meta->end - meta->start);
    if (data.size() != meta->end - meta->start || data.size() < 12)
        return false;
    // Its content follows its header (8 bytes) and its version and flags.
    std::vector<Box> properties;
    std::vector<std::pair<quint32, std::vector<int>>> items;  // each item and its properties (from 1)
    std::map<quint32, ItemStart> starts;
    std::map<quint32, QByteArray> types;
    QByteArray idat;
    for (const Box& b : boxesIn(data, 12, data.size())) {
        if (b.type == "iloc")
            starts = itemStarts(data, b);
        if (b.type == "iinf")
            types = itemTypes(data, b);
        if (b.type == "idat")
            idat = data.mid(b.start, b.end - b.start);
        if (b.type != "iprp")
            continue;
        for (const Box& c : boxesIn(data, b.start, b.end)) {
            if (c.type == "ipco") {
                properties = boxesIn(data, c.start, c.end);
            } else if (c.type == "ipma" && c.end - c.start >= 8) {
                const int version = uchar(data[c.start]);
                const bool wide = uchar(data[c.start + 3]) & 1;
                const quint32 entries = be32(data, int(c.start) + 4);
                qint64 pos = c.start + 8;
                for (quint32 e = 0; e < entries; ++e) {
                    if (pos + (version < 1 ? 3 : 5) > c.end)
                        return false;
                    const quint32 id = version < 1 ? be16(data, int(pos)) : be32(data, int(pos));
                    pos += version < 1 ? 2 : 4;
                    const int count = uchar(data[pos++]);
                    if (pos + count * (wide ? 2 : 1) > c.end)
                        return false;
                    std::vector<int> indices;
                    for (int a = 0; a < count; ++a, pos += wide ? 2 : 1)
                        indices.push_back(wide ? int(be16(data, int(pos)) & 0x7FFF) : uchar(data[pos]) & 0x7F);
                    items.emplace_back(id, std::move(indices));
                }
            }
        }
    }
    for (const auto& [id, indices] : items) {
        std::optional<QSize> coded, declared;
        const auto type = types.find(id);
        if (type != types.end() && (type->second == "grid" || type->second == "iovl")) {
            // Its data is a few bytes, kept in the metadata or in the file.
            const auto start = starts.find(id);
            if (start == starts.end())
                return false;
            const qint64 length = std::min<qint64>(start->second.length > 0 ? start->second.length : 64, 64);
            const QByteArray item = start->second.inMeta ? idat.mid(start->second.offset, length)
                                                         : bytesAt(device, start->second.offset, length);
            if (!(coded = derivedSize(type->second, item)))
                return false;
        }
        for (const int i : indices) {
            if (i < 1 || size_t(i) > properties.size())
                continue;
            const Box& p = properties[size_t(i) - 1];
            if (p.type == "hvcC" && !(coded = hvcCSize(data, p)))
                return false;
            if (p.type == "av1C") {
                // Its sequence header, after its configuration (4 bytes), or else at the start of the
                // item's data.
                coded = av1Size(data.mid(p.start + 4, p.end - p.start - 4));
                const auto start = starts.find(id);
                if (!coded && start != starts.end())
                    coded = av1Size(start->second.inMeta ? idat.mid(start->second.offset, 4096)
                                                          : bytesAt(device, start->second.offset, 4096));
                if (!coded)
                    return false;
            }
            if (p.type == "ispe" && p.end - p.start >= 12)
                declared = QSize(int(std::min<quint32>(be32(data, int(p.start) + 4), INT_MAX)),
                                 int(std::min<quint32>(be32(data, int(p.start) + 8), INT_MAX)));
        }
        // An encoder may leave the padding of its last coding blocks (64 pixels at most) uncut: a few
        // rows or columns more than declared, and never fewer.
        const auto within = [](int c, int d) { return c >= d && c - d < 64; };
        const bool derived = type != types.end() && (type->second == "grid" || type->second == "iovl");
        if (derived && coded && (!declared || *coded != *declared))
            return false;
        if (coded && declared && !(within(coded->width(), declared->width()) && within(coded->height(), declared->height())))
            return false;
    }
    return true;
}

QSize gifScreen(QIODevice& device)
{
    const QByteArray head = bytesAt(device, 0, 13);
    if (head.size() < 13 || !(head.startsWith("GIF87a") || head.startsWith("GIF89a")))
        return {};
    return QSize(int(le16(head, 6)), int(le16(head, 8)));
}

bool jpegArithmetic(QIODevice& device)
{
    const auto f = jpegFrame(device);
    return f && !f->huffman;
}

}  // namespace ImageHeaders
