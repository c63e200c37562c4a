#pragma once
// Pictures whose header declares more than the file holds, made byte by byte (a few bytes that
// declare gigabytes), and a way to run a reading of one in a child process that reports what it
// took: processor time and the growth of its resident memory at its highest.
#include <QByteArray>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

inline QByteArray byteList(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out += char(v);
    return out;
}
inline QByteArray le16(quint32 v) { return byteList({int(v & 255), int(v >> 8 & 255)}); }
inline QByteArray le32(quint32 v) { return le16(v) + le16(v >> 16); }

// A little-endian TIFF of one directory: each entry a tag, a type (3 short, 4 long) and its values,
// those longer than 4 bytes after the directory.
struct TiffEntry {
    quint16 tag, type;
    quint32 count;
    QByteArray values;
};
inline TiffEntry tiffShort(quint16 tag, quint16 v) { return {tag, 3, 1, le16(v)}; }
inline TiffEntry tiffLong(quint16 tag, quint32 v) { return {tag, 4, 1, le32(v)}; }
inline QByteArray craftedTiff(std::vector<TiffEntry> entries)
{
    std::sort(entries.begin(), entries.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
    QByteArray out = QByteArray("II*\0", 4) + le32(8) + le16(quint32(entries.size()));
    const quint32 after = 8 + 2 + 12 * quint32(entries.size()) + 4;
    QByteArray values;
    for (const TiffEntry& e : entries) {
        out += le16(e.tag) + le16(e.type) + le32(e.count);
        if (e.values.size() <= 4) {
            out += e.values + QByteArray(4 - e.values.size(), '\0');
        } else {
            out += le32(after + quint32(values.size()));
            values += e.values;
        }
    }
    return out + le32(0) + values + QByteArray(4, '\0');
}

// The JPEG with its frame header made to declare `w` x `h`; empty when it has none.
inline QByteArray withFrameSize(QByteArray bytes, int w, int h)
{
    for (qsizetype i = 2; i + 9 < bytes.size();) {
        const int marker = uchar(bytes[i + 1]), length = uchar(bytes[i + 2]) << 8 | uchar(bytes[i + 3]);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            bytes[i + 5] = char(h >> 8);
            bytes[i + 6] = char(h);
            bytes[i + 7] = char(w >> 8);
            bytes[i + 8] = char(w);
            return bytes;
        }
        i += 2 + length;
    }
    return {};
}

// A small JPEG written by Qt (progressive or not), its frame header then made to declare `w` x `h`.
inline QByteArray craftedJpeg(int w, int h, bool progressive)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    writer.write(img);
    return withFrameSize(bytes, w, h);
}

// Arithmetic-coded JPEGs of 2000 x 1500 pixels of one colour, as libjpeg-turbo writes them (its
// arithmetic coder takes next to nothing for a block like the one before): a colour one (RGB 40,
// 110, 60) in one scan, and a grey one (40) in several.
inline QByteArray arithmeticJpeg(bool progressive)
{
    const QByteArray luma = "ffdb004300080606070605080707070909080a0c140d0c0b0b0c1912130f141d1a1f1e1d1a1c1c20242e"
                            "2720222c231c1c2837292c30313434341f27393d38323c2e333432";
    if (progressive)
        return QByteArray::fromHex("ffd8" + luma +
                                   "ffca000b0805dc07d001011100ffcc00040010ffda0008010100000001ff007867a0ffcc00041005ffda"
                                   "0008010100010502a5e4ffcc00041005ffda0008010100063f02a5e4ffcc00041005ffda000801010001"
                                   "3f21a5e4ffda00080101000000104bc6ffcc00041005ffda0008010100013f10a5e4ffd9");
    return QByteArray::fromHex("ffd8" + luma +
                               "ffdb0043010909090c0b0c180d0d1832211c213232323232323232323232323232323232323232323232"
                               "323232323232323232323232323232323232323232323232323232ffc900110805dc07d0030122000211"
                               "01031101ffcc000a0010100501101105ffda000c03010002110311003f00ff00730ef91949d94375ffd9");
}

// A colour JPEG of w x h with Huffman codes whose first scan holds only its first component, and
// `dataBytes` bytes of codes in it (each block takes two bits of them: no change, end of block).
inline QByteArray scanPerComponentJpeg(int w, int h, int dataBytes)
{
    const QByteArray table = QByteArray::fromHex("01") + QByteArray(15, '\0') + QByteArray(1, '\0');
    return QByteArray::fromHex("ffd8ffdb004300") + QByteArray(64, '\1') + QByteArray::fromHex("ffc0001108") +
           char(h >> 8) + char(h) + char(w >> 8) + char(w) + QByteArray::fromHex("03012200021100031100") +
           QByteArray::fromHex("ffc4002600") + table + QByteArray::fromHex("10") + table +
           QByteArray::fromHex("ffda0008010100003f00") + QByteArray(dataBytes, '\0') + QByteArray::fromHex("ffd9");
}

// Arithmetic-coded JPEGs of one colour (RGB 40, 110, 60) of a camera's size, each in a few hundred
// bytes: one of 6000 x 4000 pixels in one scan, and a progressive one of 4000 x 3000 (its first scan
// the three components' DC, then one scan for each component's AC), whose decoder holds 36 MB.
inline QByteArray cameraSizedArithmeticJpeg(bool progressive)
{
    if (progressive)
        return QByteArray::fromHex(
            "ffd8ffe000104a46494600010100000100010000ffdb004300080606070605080707070909080a0c140d0c0b0b0c1912130f141d1a1f1e"
            "1d1a1c1c20242e2720222c231c1c2837292c30313434341f27393d38323c2e333432ffdb0043010909090c0b0c180d0d1832211c2132"
            "32323232323232323232323232323232323232323232323232323232323232323232323232323232323232323232323232ffca00110"
            "80bb80fa003012200021101031101ffcc000600100110ffda000c03010002100310000000ff0072f9d09868aaa4ffcc00041005ffda00"
            "08010100013f00a5e3ffcc00041105ffda0008010201013f00a5e4ffcc00041105ffda0008010301013f00a5e4ffd9");
    const QByteArray start =
        "ffd8ffe000104a46494600010100000100010000ffdb004300100b0c0e0c0a100e0d0e1211101318281a181616183123251d283a333d3c"
        "3933383740485c4e404457453738506d51575f626768673e4d71797064785c656763ffdb0043011112121815182f1a1a2f6342384263"
        "63636363636363636363636363636363636363636363636363636363636363636363636363636363636363636363636363";
    return QByteArray::fromHex(start + "ffc90011080fa0177003012200021101031101ffcc000a0010100501101105ffda000c0301000211"
                                       "0311003f00fee5e2bb5e255044ffd9");
}

// A JPEG of rows of changing colour cut in half, as a camera's card or a broken download leaves it.
inline QByteArray cutJpeg()
{
    QImage img(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(x % 256, y, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(img);
    return bytes.left(bytes.size() / 2);
}

// A PNG (8-bit RGB) whose data is the start of a deflated stream, each chunk's checksum right.
inline QByteArray craftedPng(quint32 w, quint32 h, bool interlaced)
{
    const auto be32 = [](quint32 v) { return byteList({int(v >> 24), int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)}); };
    const auto chunk = [&](const QByteArray& kindAndData) {
        quint32 crc = 0xffffffffu;
        for (const char ch : kindAndData) {
            crc ^= quint8(ch);
            for (int k = 0; k < 8; ++k)
                crc = crc & 1 ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
        }
        return be32(quint32(kindAndData.size() - 4)) + kindAndData + be32(~crc);
    };
    return QByteArray("\x89PNG\r\n\x1A\n", 8) +
           chunk("IHDR" + be32(w) + be32(h) + byteList({8, 2, 0, 0, interlaced ? 1 : 0})) +
           chunk("IDAT" + byteList({0x78, 0x9C})) + chunk("IEND");
}

// A PNG of w x h black pixels (8-bit RGB) that passes every header check but takes its reader
// seconds of processor time: its rows deflated as copies of 258 bytes in 13 bits each (159 to 1,
// within what deflate can hold), each chunk's checksum and the stream's own right.
inline QByteArray blackPng(quint32 w, quint32 h)
{
    const auto be32 = [](quint32 v) { return byteList({int(v >> 24), int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)}); };
    const quint64 rows = quint64(h) * (quint64(w) * 3 + 1);  // each row its filter byte and its pixels
    QByteArray idat = "IDAT" + byteList({0x78, 0x01});
    idat.reserve(qsizetype(rows / 158 + 64));
    quint64 bits = 0;
    int held = 0;
    const auto put = [&](quint32 v, int n) {  // n bits, the lowest first
        bits |= quint64(v) << held;
        for (held += n; held >= 8; held -= 8, bits >>= 8)
            idat += char(bits & 255);
    };
    // Fixed codes, written first bit first: a literal 0 (00110000), a copy of 258 (11000101) from
    // one back (00000), the end of the block (0000000).
    put(3, 3);  // the last block, of fixed codes
    put(0x0C, 8);
    quint64 left = rows - 1;
    for (; left >= 258; left -= 258)
        put(0xA3, 13);
    for (; left > 0; --left)
        put(0x0C, 8);
    put(0, 7);
    if (held)
        put(0, 8 - held);
    idat += be32(quint32(rows % 65521) << 16 | 1);  // the stream's checksum of that many zeros
    const auto chunk = [&](const QByteArray& kindAndData) {
        static const std::vector<quint32> table = [] {
            std::vector<quint32> t(256);
            for (quint32 n = 0; n < 256; ++n) {
                quint32 c = n;
                for (int k = 0; k < 8; ++k)
                    c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
                t[n] = c;
            }
            return t;
        }();
        quint32 crc = 0xffffffffu;
        for (const char ch : kindAndData)
            crc = table[(crc ^ quint8(ch)) & 255] ^ (crc >> 8);
        return be32(quint32(kindAndData.size() - 4)) + kindAndData + be32(~crc);
    };
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + chunk("IHDR" + be32(w) + be32(h) + byteList({8, 2, 0, 0, 0})) +
           chunk(idat) + chunk("IEND");
}

// A GIF whose screen and picture are w x h, with no pixel data.
inline QByteArray craftedGif(int w, int h)
{
    return "GIF89a" + le16(w) + le16(h) + QByteArray(3, '\0') + "," + le32(0) + le16(w) + le16(h) +
           QByteArray("\0\x08\0;", 4);
}

// A GIF of one pixel (its colour coded in two bytes) on a screen of w x h: 35 bytes, and
// `junkBlocks` blocks of 255 bytes of codes more, which the pixel does not need.
inline QByteArray gifOnScreen(int w, int h, int junkBlocks = 0)
{
    QByteArray junk;
    for (int i = 0; i < junkBlocks; ++i)
        junk += char(255) + QByteArray(255, '\0');
    return "GIF89a" + le16(w) + le16(h) + byteList({0x80, 0, 0}) + QByteArray(6, '\xff') + "," + le32(0) + le16(1) +
           le16(1) + byteList({0, 2, 2, 0x44, 0x01}) + junk + QByteArray(1, '\0') + ";";
}

// A HEIC file with the size its header declares for its picture made `w` x `h`.
inline QByteArray withHeifSize(QByteArray heic, quint32 w, quint32 h)
{
    const qsizetype at = heic.indexOf("ispe");
    if (at < 0)
        return {};
    for (int i = 0; i < 4; ++i) {
        heic[at + 8 + i] = char(w >> (24 - 8 * i));
        heic[at + 12 + i] = char(h >> (24 - 8 * i));
    }
    return heic;
}

// A WebP of one chunk of `kind`; its RIFF size says `missing` more bytes than the file holds.
inline QByteArray craftedWebp(const char* kind, const QByteArray& chunk, quint32 missing = 0)
{
    const quint32 size = quint32(chunk.size()) + missing;
    return "RIFF" + le32(4 + 8 + size) + "WEBP" + kind + le32(size) + chunk;
}
// A lossy key frame of w x h whose first partition (the modes of its blocks) is 10 bytes long.
inline QByteArray lossyFrame(int w, int h)
{
    const quint32 tag = 1 << 4 | 10 << 5;  // a key frame, shown
    return byteList({int(tag & 255), int(tag >> 8 & 255), int(tag >> 16)}) + byteList({0x9D, 0x01, 0x2A}) + le16(w) + le16(h) +
           QByteArray(20, '\0');
}
// A lossless picture of w x h whose every pixel takes no bits: one colour, however large.
inline QByteArray losslessOneColour(int w, int h)
{
    return QByteArray("\x2F", 1) + le32(quint32(w - 1) | quint32(h - 1) << 14 | 1u << 28) +
           QByteArray("\x88\x88\x08\0\0\0", 6);
}

// The JPEG with `extra` put right after its start mark: a stray byte, fill bytes or empty comments,
// which libjpeg passes over before it reads the frame.
inline QByteArray afterStart(const QByteArray& jpeg, const QByteArray& extra) { return jpeg.left(2) + extra + jpeg.mid(2); }

// GIF pictures made code by code, in four colours (black, white, red, blue): the pixels coded as
// they are, a clear code after every two so that each code keeps 3 bits, or codes that only clear
// the table and stand for no pixel at all.
inline QByteArray gifCodes(const std::vector<int>& codes)
{
    QByteArray out;
    quint32 acc = 0;
    int bits = 0;
    for (const int code : codes) {
        acc |= quint32(code) << bits;
        for (bits += 3; bits >= 8; bits -= 8, acc >>= 8)
            out += char(acc & 255);
    }
    return bits ? out + char(acc & 255) : out;
}
inline QByteArray gifPixels(int n)
{
    std::vector<int> codes{4};
    for (int i = 0; i < n; ++i) {
        if (i && i % 2 == 0)
            codes.push_back(4);
        codes.push_back(1 + (i / 7) % 3);
    }
    codes.push_back(5);
    return gifCodes(codes);
}
inline QByteArray gifPadding(int bytes) { return gifCodes(std::vector<int>(size_t(bytes) * 8 / 3, 4)); }
// A frame at (x, y) of w x h with those codes, in sub-blocks; with a disposal (3: restore what was
// there before) when it is given.
inline QByteArray gifFrame(int x, int y, int w, int h, const QByteArray& codes, int disposal = 0)
{
    QByteArray out;
    if (disposal)
        out += byteList({0x21, 0xF9, 4, disposal << 2, 0, 0, 0, 0});
    out += "," + le16(x) + le16(y) + le16(w) + le16(h) + byteList({0, 2});
    for (qsizetype at = 0; at < codes.size(); at += 255)
        out += char(std::min<qsizetype>(255, codes.size() - at)) + codes.mid(at, 255);
    return out + QByteArray(1, '\0');
}
inline QByteArray gifFile(int w, int h, const QByteArray& frames)
{
    return "GIF89a" + le16(w) + le16(h) + byteList({0x81, 0, 0}) +
           QByteArray::fromHex("000000ffffffff00000000ff") + frames + ";";
}
// A pixel on a screen of 5790 x 5790, then strips across the screen whose codes clear the table and
// stand for no pixel: enough codes that they could stand for the whole screen. The first frame can
// restore what was there before it.
inline QByteArray gifStrips(int disposal = 0)
{
    QByteArray frames = gifFrame(0, 0, 1, 1, gifPixels(1), disposal);
    for (int top = 0; top < 5790; top += 579)
        frames += gifFrame(0, top, 5790, 579, gifPadding(310));
    return gifFile(5790, 5790, frames);
}

// An animated WebP of one frame of 1 x 1 pixel on a canvas of w x h.
inline QByteArray animatedWebp(int w, int h)
{
    const auto le24 = [](quint32 v) { return byteList({int(v & 255), int(v >> 8 & 255), int(v >> 16 & 255)}); };
    const auto chunk = [](const char* kind, const QByteArray& data) {
        return kind + le32(quint32(data.size())) + data + (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
    };
    const QByteArray frame = chunk("VP8L", losslessOneColour(1, 1));
    const QByteArray body = "WEBP" + chunk("VP8X", byteList({0x02, 0, 0, 0}) + le24(w - 1) + le24(h - 1)) +
                            chunk("ANIM", QByteArray(4, '\0') + le16(0)) +
                            chunk("ANMF", le24(0) + le24(0) + le24(0) + le24(0) + le24(100) + byteList({0}) + frame);
    return "RIFF" + le32(quint32(body.size())) + body;
}

// A HEIC whose main picture is a grid ("grid") or an overlay ("iovl") of w x h made of the one
// coded picture of `heic` (a picture of 64 x 64), its declared size (ispe) 64 x 64 as the tile's.
inline QByteArray derivedHeic(const QByteArray& heic, const char* kind, quint16 w, quint16 h)
{
    const auto be16 = [](quint32 v) { return byteList({int(v >> 8 & 255), int(v & 255)}); };
    const auto be32 = [&](quint32 v) { return be16(v >> 16) + be16(v); };
    const auto box = [&](const char* type, const QByteArray& data) { return be32(quint32(data.size() + 8)) + type + data; };
    const auto full = [&](const char* type, int version, const QByteArray& data) {
        return box(type, byteList({version, 0, 0, 0}) + data);
    };
    const auto boxAt = [&](const char* type) {
        const qsizetype at = heic.indexOf(type);
        if (at < 4)
            return QByteArray();
        const quint32 size = quint32(uchar(heic[at - 4])) << 24 | quint32(uchar(heic[at - 3])) << 16 |
                             quint32(uchar(heic[at - 2])) << 8 | uchar(heic[at - 1]);
        return heic.mid(at - 4, size);
    };
    const QByteArray ftyp = boxAt("ftyp"), hvcC = boxAt("hvcC"), mdat = boxAt("mdat");
    if (ftyp.isEmpty() || hvcC.isEmpty() || mdat.size() <= 8)
        return {};
    const QByteArray coded = mdat.mid(8);
    const QByteArray derived = QByteArray(kind) == "grid" ? byteList({0, 0, 0, 0}) + be16(w) + be16(h)
                                                          : byteList({0, 0}) + QByteArray(8, '\xff') + be16(w) + be16(h) +
                                                                be16(0) + be16(0);
    const auto infe = [&](int id, const char* type) { return full("infe", 2, be16(id) + be16(0) + type + QByteArray(1, '\0')); };
    const QByteArray ipco = box("ipco", hvcC + full("ispe", 0, be32(64) + be32(64)));
    const QByteArray ipma = full("ipma", 0, be32(2) + be16(1) + byteList({2, 0x81, 2}) + be16(2) + byteList({1, 2}));
    const auto meta = [&](quint32 codedAt) {
        const QByteArray iloc = full("iloc", 1, byteList({0x44, 0}) + be16(2) + be16(1) + be16(0) + be16(0) + be16(1) +
                                                    be32(codedAt) + be32(quint32(coded.size())) + be16(2) + be16(1) +
                                                    be16(0) + be16(1) + be32(0) + be32(quint32(derived.size())));
        return full("meta", 0,
                    full("hdlr", 0, be32(0) + "pict" + QByteArray(13, '\0')) + full("pitm", 0, be16(2)) + iloc +
                        full("iinf", 0, be16(2) + infe(1, "hvc1") + infe(2, kind)) +
                        full("iref", 0, box("dimg", be16(2) + be16(1) + be16(1))) + box("iprp", ipco + ipma) +
                        box("idat", derived));
    };
    const quint32 codedAt = quint32(ftyp.size() + meta(0).size() + 8);
    return ftyp + meta(codedAt) + box("mdat", coded);
}

// What a reading in a child process took.
struct ChildRun {
    std::string report;      // what the reading said, "" when the child did not end by itself
    std::string ended;       // how it ended when not by itself: a signal, a time limit
    double cpuMs = 0;        // processor time of the reading
    double peakMb = -1;      // growth of resident memory at its highest; -1 when it cannot be read
};

namespace crafted_detail {
inline long statusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, n, key) == 0)
            return std::stol(line.substr(n));
    return -1;
}
}  // namespace crafted_detail

// Runs `read` in a forked child, whose resident high-water mark is set back to its resident size
// first, and gives what it reported, its processor time (a busy machine leaves it as it is) and the
// growth of its resident memory at its highest. Where the mark cannot be set back, the child may
// take no more than 64 MB of address space beyond what it holds, so that the bound is kept all the
// same; else a generous limit of address space stops a runaway reading before it takes the machine
// (not under the address sanitizer, which maps terabytes). A child still running after 30 s is
// ended; one that runs out of memory says so.
inline ChildRun runInChild(const std::function<std::string()>& reading)
{
    using namespace crafted_detail;
    int out[2];
    if (pipe(out) != 0)
        return {{}, "no pipe", 0, -1};
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        {
            std::ofstream("/proc/self/clear_refs") << "5";
        }
        const long rss = statusKb("VmRSS:");
        const bool measured = rss > 0 && statusKb("VmHWM:") <= rss + 1024;
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        const rlim_t room = (measured ? 1024 : 64) * rlim_t(1024 * 1024);
        const rlimit limit{rlim_t(statusKb("VmSize:")) * 1024 + room, RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
#endif
        timespec a{}, b{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
        std::string report;
        try {
            report = reading();
        } catch (const std::bad_alloc&) {
            report = "ran out of memory";
        } catch (...) {
            report = "threw";
        }
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
        const double cpuMs = double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_nsec - a.tv_nsec) / 1e6;
        const double peakMb = measured ? double(statusKb("VmHWM:") - rss) / 1024 : -1;
        const std::string line = std::to_string(cpuMs) + " " + std::to_string(peakMb) + " " + report;
        [[maybe_unused]] const ssize_t written = write(out[1], line.data(), line.size());
        _exit(0);
    }
    close(out[1]);
    ChildRun run;
    if (pid < 0) {
        close(out[0]);
        run.ended = "no child";
        return run;
    }
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
        if (waited == 3000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.ended = "still reading after 30 s";
            break;
        }
        usleep(10000);
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    close(out[0]);
    if (run.ended.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        run.ended = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "failed";
    if (!run.ended.empty())
        return run;
    const size_t first = text.find(' '), second = text.find(' ', first + 1);
    run.cpuMs = std::stod(text.substr(0, first));
    run.peakMb = std::stod(text.substr(first + 1, second - first - 1));
    run.report = text.substr(second + 1);
    return run;
}
