// The one reader of pictures: the logo, the photos' thumbnails and their printouts read through it.
#include "output_fixture.h"
#include "crafted_files.h"
#include "heic_file.h"
#include "picture_files.h"
#include "output/imagefile.h"
#include "output/picturereader.h"
#include "output/printlogo.h"
#include <QCoreApplication>
#include <QDir>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <gtest/gtest.h>
#include <functional>

namespace {

// A picture whose whole decode is beyond Qt's allocation limit (12000 x 9000 at 16 bits a
// channel: 864 MB) is still read smaller, for a thumbnail or a printout, with its colours where
// they were and every row counted (red and black rows in turn come out dark red, not red); its
// size is told; and the same picture in memory reads the same way.
TEST(ImageFile, ADeepPictureBeyondTheAllocationLimitIsReadSmaller) {
    OutFixture::app();
    const QString path = OutFixture::tempDir() + "/survey-16bit.png";
    ASSERT_TRUE(writePng(path, 12000, 9000, stripedAbove(9000, QColor(255, 0, 0), QColor(0, 0, 255)), 16));
    ASSERT_GT(qint64(12000) * 9000 * 8, qint64(QImageReader::allocationLimit()) << 20);
    EXPECT_EQ(ImageFile::size(path), QSize(12000, 9000));
    const QImage thumb = ImageFile::read(path, QSize(240, 240));
    ASSERT_EQ(thumb.size(), QSize(240, 180));
    EXPECT_EQ(thumb.pixelColor(120, 10), QColor(128, 0, 0));
    EXPECT_EQ(thumb.pixelColor(120, 170), QColor(0, 0, 255));
    const QImage cover = ImageFile::read(path, QSize(300, 300), ImageFile::Scale::cover);
    EXPECT_EQ(cover.size(), QSize(400, 300));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(ImageFile::fromData(bytes, QSize(240, 240)).size(), QSize(240, 180));
}

// The grey of black and white rows in turn, averaged: near 128 in each channel (a picture that
// took one row in each band would be black or white there).
void expectGrey(const QColor& c, int tolerance, const char* what) {
    for (const int v : {c.red(), c.green(), c.blue()}) EXPECT_NEAR(v, 128, tolerance) << what;
}

// Qt's allocation limit lowered to one megabyte while it lives, so that a small picture stands for
// one of camera or scanner size (900 x 800 pixels decode to 2.9 MB) and the tests stay quick.
struct SmallQtLimit {
    const int saved = QImageReader::allocationLimit();
    SmallQtLimit() { QImageReader::setAllocationLimit(1); }
    ~SmallQtLimit() { QImageReader::setAllocationLimit(saved); }
};

// Pictures beyond Qt's allocation limit that Qt decodes only whole, of each kind read in parts (an
// interlaced PNG, a TIFF in one deflated strip, a TIFF in tiles, a lossy and a lossless WebP), give
// their size and are read smaller, all their rows counted, for a thumbnail or a printout, and as
// the company's logo.
TEST(ImageFile, LargeInterlacedPngTiffAndWebpAreReadSmaller) {
    OutFixture::app();
    OutFixture::freshCompany();
    const QString dir = OutFixture::tempDir();
    const int w = 900, h = 800;
    const RowColour rows = stripedAbove(h, Qt::white, QColor(0, 0, 255));
    struct Case {
        const char* name;
        std::function<bool(const QString&)> write;
        // A lossy picture comes back near its colours; libwebp's own scaling counts the rows at
        // the edges of a smaller row by their share.
        int tolerance;
    };
    const Case cases[] = {
        {"survey-interlaced.png", [&](const QString& p) { return writePng(p, w, h, rows, 8, true); }, 1},
        {"scan-strip.tif", [&](const QString& p) { return writeTiff(p, w, h, rows, false); }, 1},
        {"scan-tiles.tif", [&](const QString& p) { return writeTiff(p, w, h, rows, true); }, 1},
        {"site.webp", [&](const QString& p) { return writeWebp(p, w, h, rows, false); }, 16},
        {"drawing.webp", [&](const QString& p) { return writeWebp(p, w, h, rows, true); }, 12},
    };
    for (const Case& c : cases) {
        const QString path = dir + "/" + c.name;
        ASSERT_TRUE(c.write(path)) << c.name;
        {
            const SmallQtLimit small;
            EXPECT_EQ(ImageFile::size(path), QSize(w, h)) << c.name;
            const QImage thumb = ImageFile::read(path, QSize(240, 240));
            ASSERT_EQ(thumb.size(), QSize(240, 214)) << c.name;
            expectGrey(thumb.pixelColor(120, 20), c.tolerance + 4, c.name);
            const QColor blue = thumb.pixelColor(120, 200);
            EXPECT_LE(blue.red() + blue.green(), 2 * c.tolerance) << c.name;
            EXPECT_GE(blue.blue(), 255 - c.tolerance) << c.name;
            ASSERT_EQ(PrintLogo::install(path), PrintLogo::Installed::installed) << c.name;
        }
        // Kept at 675 x 600, read at its printed size (54 points high at 720 dpi).
        const auto logo = PrintLogo::image(DB::shared().company());
        ASSERT_TRUE(logo) << c.name;
        EXPECT_EQ(logo->size(), QSize(608, 540)) << c.name;
    }
}

// What can be read only whole beyond a limit is refused alike by size() and read(), with the same
// reason: a lossless WebP beyond what libwebp may decode whole (that bound lowered here), a BMP
// beyond Qt's allocation limit.
TEST(ImageFile, WhatIsReadOnlyWholeIsRefusedAlikeBySizeAndRead) {
    OutFixture::app();
    const QString dir = OutFixture::tempDir();
    const int w = 900, h = 800;
    ASSERT_TRUE(writeWebp(dir + "/drawing.webp", w, h, stripedAbove(h, Qt::white, Qt::blue), true));
    QImage bmp(w, h, QImage::Format_RGB32);
    bmp.fill(Qt::darkGreen);
    ASSERT_TRUE(bmp.save(dir + "/plan.bmp", "BMP"));
    const ImageFile::DecodeLimits limits = ImageFile::decodeLimits();
    ImageFile::decodeLimits().wholePixels = qint64(w) * h - 1;
    const SmallQtLimit small;
    for (const auto& [name, kind] : {std::pair{"drawing.webp", "lossless WebP pictures are read only whole"},
                                     std::pair{"plan.bmp", "BMP pictures are read only whole"}}) {
        QString whySize, whyRead;
        EXPECT_FALSE(ImageFile::size(dir + "/" + name, &whySize).isValid()) << name;
        EXPECT_TRUE(ImageFile::read(dir + "/" + name, QSize(240, 240), ImageFile::Scale::within, &whyRead).isNull());
        EXPECT_TRUE(whySize.startsWith(QString::fromUtf8("too large to read: 900 \u00D7 800 pixels, and ")))
            << whySize.toStdString();
        EXPECT_TRUE(whySize.contains(kind)) << whySize.toStdString();
        EXPECT_EQ(whyRead, whySize);
    }
    ImageFile::decodeLimits() = limits;
}

// A phone's HEIC photo reads whole and upright, by what it holds whatever its name, scaled to a
// box as asked, and so does an AVIF picture; the picker's patterns offer it; the logo takes it.
TEST(ImageFile, ReadsHeicLikeAnyPicture) {
    OutFixture::app();
    const QString dir = OutFixture::tempDir();
    const QString heic = dir + "/IMG_4021.heic";
    ASSERT_TRUE(writeHeic(heic, 400, 300));
    ASSERT_TRUE(QFile::copy(heic, dir + "/renamed.jpg"));
    ASSERT_TRUE(writeHeic(dir + "/drawing.avif", 400, 300, heif_compression_AV1));
    for (const QString& path : {heic, dir + "/renamed.jpg", dir + "/drawing.avif"}) {
        EXPECT_EQ(ImageFile::size(path), QSize(400, 300));
        const QImage whole = ImageFile::read(path);
        ASSERT_EQ(whole.size(), QSize(400, 300)) << path.toStdString();
        // Blue above, sand below (lossy: near the colours written).
        EXPECT_LT(qAbs(whole.pixelColor(200, 50).blue() - 180), 24);
        EXPECT_LT(qAbs(whole.pixelColor(200, 250).red() - 200), 24);
    }
    struct Case {
        QSize box;
        ImageFile::Scale scale;
        QSize read;
    };
    const Case cases[] = {{{100, 100}, ImageFile::Scale::within, {100, 75}},
                          {{100, 100}, ImageFile::Scale::cover, {134, 100}},
                          {{800, 800}, ImageFile::Scale::within, {400, 300}},  // never enlarged
                          {{800, 800}, ImageFile::Scale::cover, {400, 300}}};
    for (const Case& c : cases) EXPECT_EQ(ImageFile::read(heic, c.box, c.scale).size(), c.read);

    const QStringList patterns = ImageFile::patterns();
    for (const char* p : {"*.heic", "*.HEIC", "*.heif", "*.png", "*.JPG"}) EXPECT_TRUE(patterns.contains(p)) << p;

    QFile text(dir + "/notes.heic");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    EXPECT_TRUE(ImageFile::read(text.fileName()).isNull());
    EXPECT_TRUE(ImageFile::read(dir + "/missing.png").isNull());

    OutFixture::freshCompany();
    ASSERT_EQ(PrintLogo::install(heic), PrintLogo::Installed::installed);
    const auto logo = PrintLogo::image(DB::shared().company());
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->size(), QSize(720, 540));  // kept at 800 x 600, read at its printed size
}

// A HEIF picture too large to decode to colour whole is read smaller, as a JPEG of its size is
// (here the whole-decode bound is lowered below a small phone photo, which stands for one of
// 200 megapixels), with its colours; whole it is refused, and so is one past the larger bound.
TEST(ImageFile, AHeifPictureTooLargeToDecodeWholeIsReadSmaller) {
    OutFixture::app();
    const QString heic = OutFixture::tempDir() + "/panorama.heic";
    ASSERT_TRUE(writeHeic(heic, 400, 300));
    const ImageFile::DecodeLimits saved = ImageFile::decodeLimits();
    ImageFile::decodeLimits().wholePixels = 100 * 100;
    const QImage smaller = ImageFile::read(heic, QSize(200, 200));
    const QImage cover = ImageFile::read(heic, QSize(100, 100), ImageFile::Scale::cover);
    const QImage whole = ImageFile::read(heic);
    const QSize size = ImageFile::size(heic);
    ImageFile::decodeLimits().heifPixels = 399 * 300;
    const QImage beyond = ImageFile::read(heic, QSize(200, 200));
    const QSize beyondSize = ImageFile::size(heic);
    ImageFile::decodeLimits() = saved;
    ASSERT_EQ(smaller.size(), QSize(200, 150));
    EXPECT_LT(qAbs(smaller.pixelColor(100, 25).blue() - 180), 24);
    EXPECT_LT(qAbs(smaller.pixelColor(100, 125).red() - 200), 24);
    // Read the usual way, the same colours.
    const QImage usual = ImageFile::read(heic, QSize(200, 200));
    for (const QPoint p : {QPoint(100, 25), QPoint(100, 125)})
        for (const auto channel : {&QColor::red, &QColor::green, &QColor::blue})
            EXPECT_LT(qAbs((smaller.pixelColor(p).*channel)() - (usual.pixelColor(p).*channel)()), 6);
    EXPECT_EQ(cover.size(), QSize(134, 100));
    EXPECT_TRUE(whole.isNull());
    EXPECT_EQ(size, QSize(400, 300));
    EXPECT_TRUE(beyond.isNull());
    EXPECT_FALSE(beyondSize.isValid());
}


// Every reading the program makes of a chosen or pasted picture, in a word each: its size, whether
// it reads (Add Photos), a thumbnail, a printed photo, a pasted picture (from memory), the company's
// logo. "refused: " and the reasons when none took it, else which did.
std::string everyUse(const QString& path, const QByteArray& bytes) {
    QStringList why(6), taken;
    if (ImageFile::size(path, &why[0]).isValid()) taken << "size";
    if (ImageFile::readable(path, &why[1])) taken << "readable";
    if (!ImageFile::read(path, QSize(120, 90), ImageFile::Scale::cover, &why[2]).isNull()) taken << "thumbnail";
    if (!ImageFile::read(path, QSize(1200, 1200), ImageFile::Scale::within, &why[3]).isNull()) taken << "print";
    if (!ImageFile::fromData(bytes, QSize(1200, 1200), ImageFile::Scale::within, &why[4]).isNull())
        taken << "from memory";
    // The logo last, and only when nothing took the picture: an installed logo writes files.
    if (taken.isEmpty() && PrintLogo::install(path, &why[5]) != PrintLogo::Installed::unreadable) taken << "logo";
    return (taken.isEmpty() ? "refused: " + why.join(" | ") : "taken by " + taken.join(", ")).toStdString();
}

// A crafted file and the reason every reading is to refuse it for.
struct Crafted {
    const char* name;
    QByteArray bytes;
    const char* why = "damaged or incomplete";
};

// Each file refused by every reading with its reason, taking the program (measured in a child
// process) under a second and 64 MB.
template <size_t N>
void expectRefusedByEveryUse(const QString& dir, const Crafted (&cases)[N]) {
    for (const Crafted& c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        const QString path = dir + "/" + c.name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(c.bytes) == c.bytes.size()) << c.name;
        file.close();
        const ChildRun run = runInChild([&] { return everyUse(path, c.bytes); });
        EXPECT_EQ(run.ended, "") << c.name;
        EXPECT_EQ(run.report, "refused: " + QStringList(6, QString::fromUtf8(c.why)).join(" | ").toStdString()) << c.name;
        EXPECT_LT(run.cpuMs, 1000) << c.name;
        // -1 where the peak cannot be read: the child could then take no more than 64 MB at all.
        EXPECT_LT(run.peakMb, 64) << c.name;
    }
}

// A header that declares more than the file holds or a reader takes (samples by the ten thousand,
// a tile or a strip of gigabytes, tiles by the million, a picture of gigabytes in a few hundred
// bytes, a GIF's screen of 134 MB around one pixel, however long its codes, a JPEG whose scans make
// its decoder hold every block, a HEIC's size that is not its picture's) and a
// picture cut short are refused as damaged by every reading the program makes of a chosen or
// pasted picture: its size, whether it reads (Add Photos), a thumbnail, a printed photo, from
// memory (a pasted picture), the company's logo; an arithmetic-coded JPEG, whose data tells nothing
// of its size, as too large beyond the megapixels of a picture decoded whole. All six take the
// program well under a second and 64 MB together, measured in a child process. They took up to 1.9 GB and 20 s, read a made-up
// header as a blank picture or a flat colour, read a JPEG cut short with a grey half, or told a
// HEIC's size as 20000 x 20000 for a picture of 256 x 256.
TEST(ImageFile, ACraftedHeaderIsRefusedBeforeItTakesMemory) {
    OutFixture::app();
    OutFixture::freshCompany();
    const QString dir = OutFixture::tempDir();
    // The readers are loaded before, so that no child loads one within its bound.
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::gray);
    ASSERT_TRUE(small.save(dir + "/small.png"));
    ASSERT_FALSE(ImageFile::read(dir + "/small.png", QSize(4, 4)).isNull());

    // Grey pictures of 30000 x 3000 pixels or more, each in one strip or tile of 4 bytes at the
    // start of the file unless said.
    const auto grey = [](quint32 w, quint32 h, quint16 compression, std::vector<TiffEntry> more) {
        more.insert(more.end(), {tiffLong(256, w), tiffLong(257, h), tiffShort(258, 8), tiffShort(259, compression),
                                 tiffShort(262, 1)});
        return more;
    };
    const std::vector<TiffEntry> oneStrip{tiffLong(273, 0), tiffLong(278, 30000), tiffLong(279, 4)};
    const auto strip = [&](std::vector<TiffEntry> more) {
        more.insert(more.end(), oneStrip.begin(), oneStrip.end());
        return more;
    };
    ASSERT_TRUE(writeHeic(dir + "/photo.heic", 256, 256));
    QFile heicFile(dir + "/photo.heic");
    ASSERT_TRUE(heicFile.open(QIODevice::ReadOnly));
    const QByteArray heic = heicFile.readAll();
    ASSERT_TRUE(writeHeic(dir + "/photo.avif", 256, 256, heif_compression_AV1));
    QFile avifFile(dir + "/photo.avif");
    ASSERT_TRUE(avifFile.open(QIODevice::ReadOnly));
    const QByteArray avif = avifFile.readAll();
    const QByteArray tgaFooter = QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.", 18);
    const Crafted cases[] = {
        {"samples.tif", craftedTiff(grey(30000, 3000, 1, strip({tiffShort(277, 60000)})))},
        {"extra-samples.tif",
         craftedTiff(grey(30000, 3000, 1, strip({tiffShort(277, 65535), {338, 3, 65532, QByteArray(2 * 65532, '\0')}})))},
        {"tile.tif", craftedTiff(grey(16, 16, 5, {tiffLong(322, 29984), tiffLong(323, 29984), tiffLong(324, 0),
                                                  tiffLong(325, 4)}))},
        // 3.5 million tiles of 16 x 16, their tables past the end of the file.
        {"tiles.tif", craftedTiff(grey(30000, 30000, 5, {tiffLong(322, 16), tiffLong(323, 16), {324, 4, 3515625, {}},
                                                         {325, 4, 3515625, {}}}))},
        {"strip.tif", craftedTiff(grey(30000, 30000, 5, strip({})))},
        {"lossy.webp", craftedWebp("VP8 ", lossyFrame(16383, 16383))},
        {"cut.webp", craftedWebp("VP8L", losslessOneColour(10000, 10000), 100000)},
        {"progressive.jpg", craftedJpeg(8000, 8000, true)},
        {"baseline.jpg", craftedJpeg(30000, 30000, false)},
        {"interlaced.png", craftedPng(30000, 7500, true)},
        {"screen.gif", craftedGif(5000, 5000)},
        {"one-pixel.gif", gifOnScreen(5790, 5790)},
        // The same pixel with 13 KB of codes it does not need (130 MB a reading).
        {"one-pixel-long-codes.gif", gifOnScreen(5790, 5790, 53)},
        // A JPEG whose first scan holds one of its three components: its decoder holds every
        // block, as a progressive one's does (730 MB, 14 s).
        {"scan-per-component.jpg", scanPerComponentJpeg(12000, 12000, 422000),
         "too large to read: 12000 \u00D7 12000 pixels, and JPEG pictures in several scans are read only whole, "
         "at most 133 megapixels"},
        // An arithmetic-coded JPEG in one scan (it took 2 s a reading) and a grey progressive one
        // (380 MB), each a picture of 2000 x 1500 of one colour made to declare more.
        {"arithmetic.jpg", withFrameSize(arithmeticJpeg(false), 30000, 30000),
         "too large to read: 30000 \u00D7 30000 pixels, and arithmetic-coded JPEG pictures, whose data does not "
         "bound their size, are read up to 100 megapixels"},
        {"arithmetic-progressive.jpg", withFrameSize(arithmeticJpeg(true), 14000, 14000),
         "too large to read: 14000 \u00D7 14000 pixels, and arithmetic-coded JPEG pictures in several scans are read "
         "only whole, at most 33 megapixels"},
        // A progressive colour one of 263 bytes declaring 9000 x 9000, under the megapixels of a
        // picture decoded whole: its decoder would hold 243 MB from its header alone.
        {"arithmetic-progressive-colour.jpg", withFrameSize(cameraSizedArithmeticJpeg(true), 9000, 9000),
         "too large to read: 9000 \u00D7 9000 pixels, and arithmetic-coded JPEG pictures in several scans are read "
         "only whole, at most 22 megapixels"},
        {"cut.jpg", cutJpeg()},
        // A HEIC of 256 x 256 whose header declares it larger, and smaller.
        {"larger.heic", withHeifSize(heic, 20000, 20000)},
        {"smaller.heic", withHeifSize(heic, 100, 100)},
        {"larger.avif", withHeifSize(avif, 20000, 20000)},
        // Rows that Qt decodes whole as they are stored: a picture of 130 MB in a few bytes.
        {"rows.bmp", QByteArray("BM") + le32(70) + le32(0) + le32(54) + le32(40) + le32(5600) + le32(5600) + le16(1) +
                         le16(32) + QByteArray(24, '\0') + QByteArray(16, 'x')},
        {"rows.ppm", QByteArray("P6\n5600 5600\n255\n") + QByteArray(16, 'x')},
        {"rows.pgm", QByteArray("P5\n# a comment\n5600 5600\n255\n") + QByteArray(16, 'x')},
        {"rows.tga", QByteArray::fromHex("010002000000000000000000e015e015200000") + QByteArray(16, 'x') + tgaFooter},
    };
    expectRefusedByEveryUse(dir, cases);
}

// A TIFF of one colour in one strip of that compression.
bool writeUniformTiff(const QString& path, int w, int h, quint16 compression) {
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_ADOBE_DEFLATE) TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 9);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
    const std::vector<uint8_t> row(size_t(w) * 3, 200);
    bool ok = true;
    for (int y = 0; y < h && ok; ++y) ok = TIFFWriteScanline(tif, const_cast<uint8_t*>(row.data()), uint32_t(y), 0) >= 0;
    TIFFClose(tif);
    return ok;
}

// Pictures that compress as far as their kind allows (one colour throughout, a TIFF in one strip,
// an arithmetic-coded JPEG in a few hundred bytes, of a camera's size too) still read: what a header is held to is the
// least such a file holds. So does a JPEG as cameras write it, with a small picture of its own in
// its Exif data and a second picture and padding after its end.
TEST(ImageFile, PicturesCompressedAsFarAsTheirKindAllowsStillRead) {
    OutFixture::app();
    const QString dir = OutFixture::tempDir();
    const int w = 2000, h = 1500;
    QImage flat(w, h, QImage::Format_RGB32);
    flat.fill(QColor(200, 200, 200));
    const auto save = [&](const QString& name, const char* format, bool progressive) {
        QImageWriter writer(dir + "/" + name, format);
        writer.setCompression(9);
        writer.setQuality(format == QByteArray("jpeg") ? 1 : -1);
        writer.setProgressiveScanWrite(progressive);
        return writer.write(flat);
    };
    ASSERT_TRUE(save("flat.png", "png", false));
    ASSERT_TRUE(save("flat.jpg", "jpeg", false));
    ASSERT_TRUE(save("flat-progressive.jpg", "jpeg", true));
    ASSERT_TRUE(writeWebp(dir + "/flat.webp", w, h, [](int) { return QColor(200, 200, 200); }, false));
    ASSERT_TRUE(writeWebp(dir + "/flat-lossless.webp", w, h, [](int) { return QColor(200, 200, 200); }, true));
    for (const auto& [name, compression] : {std::pair{"none.tif", COMPRESSION_NONE}, {"packbits.tif", COMPRESSION_PACKBITS},
                                            {"lzw.tif", COMPRESSION_LZW}, {"deflate.tif", COMPRESSION_ADOBE_DEFLATE},
                                            {"jpeg.tif", COMPRESSION_JPEG}})
        ASSERT_TRUE(writeUniformTiff(dir + "/" + name, w, h, quint16(compression))) << name;
    for (const char* format : {"bmp", "pbm", "pgm", "ppm", "xbm", "xpm"})
        ASSERT_TRUE(save(QStringLiteral("flat.") + format, format, false)) << format;
    // TGA, which Qt only reads, as it is stored: with an identification of one byte, since without
    // one its first bytes are those of a cursor, which Qt takes it for, and with the closing mark
    // by which it is known from its content.
    {
        QByteArray bytes = QByteArray::fromHex("010002") + QByteArray(9, '\0') + le16(w) + le16(h) +
                           QByteArray::fromHex("180000") + QByteArray::fromHex("c8c8c8").repeated(w * h) +
                           QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.", 18);
        QFile f(dir + "/flat.tga");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    const auto writeBytes = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir + "/" + name);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(writeBytes("arithmetic.jpg", arithmeticJpeg(false)));
    ASSERT_TRUE(writeBytes("arithmetic-progressive.jpg", arithmeticJpeg(true)));
    {
        QFile f(dir + "/flat.jpg");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray jpeg = f.readAll();
        QImage small(160, 120, QImage::Format_RGB32);
        small.fill(QColor(200, 200, 200));
        QByteArray preview;
        QBuffer buffer(&preview);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&buffer, "jpeg").write(small));
        const QByteArray exif = QByteArray("Exif\0\0II*\0", 10) + le32(8) + le16(0) + le32(0) + preview;
        const QByteArray app1 = QByteArray("\xFF\xE1", 2) + char((exif.size() + 2) >> 8) + char(exif.size() + 2) + exif;
        ASSERT_TRUE(writeBytes("camera.jpg", jpeg.left(2) + app1 + jpeg.mid(2) + preview + QByteArray(4096, '\0')));
    }
    for (const char* name : {"flat.png", "flat.jpg", "flat-progressive.jpg", "camera.jpg", "arithmetic.jpg",
                             "arithmetic-progressive.jpg", "flat.webp", "flat-lossless.webp", "none.tif",
                             "packbits.tif", "lzw.tif", "deflate.tif", "jpeg.tif", "flat.bmp", "flat.pbm", "flat.pgm",
                             "flat.ppm", "flat.xbm", "flat.xpm", "flat.tga"}) {
        QString why;
        EXPECT_EQ(ImageFile::size(dir + "/" + name, &why), QSize(w, h)) << name << " " << why.toStdString();
        EXPECT_EQ(ImageFile::read(dir + "/" + name, QSize(240, 240), ImageFile::Scale::within, &why).size(), QSize(240, 180))
            << name << " " << why.toStdString();
    }
    // A GIF's screen larger than its frame, as far as the frame's codes could cover it.
    EXPECT_EQ(ImageFile::sizeOfData(gifOnScreen(140, 140)), QSize(140, 140));
    EXPECT_EQ(ImageFile::fromData(gifOnScreen(140, 140)).size(), QSize(140, 140));
    // The arithmetic-coded ones in their colours, not made up.
    const QColor colour = ImageFile::read(dir + "/arithmetic.jpg", QSize(240, 240)).pixelColor(120, 90);
    EXPECT_LT(qAbs(colour.red() - 40) + qAbs(colour.green() - 110) + qAbs(colour.blue() - 60), 12);
    EXPECT_LT(qAbs(ImageFile::read(dir + "/arithmetic-progressive.jpg", QSize(240, 240)).pixelColor(120, 90).red() - 40), 4);
    // Arithmetic-coded ones of a camera's size, in one scan and progressive.
    for (const bool progressive : {false, true}) {
        QString why;
        const QByteArray bytes = cameraSizedArithmeticJpeg(progressive);
        EXPECT_EQ(ImageFile::sizeOfData(bytes, &why), progressive ? QSize(4000, 3000) : QSize(6000, 4000))
            << progressive << " " << why.toStdString();
        const QImage img = ImageFile::fromData(bytes, QSize(240, 240), ImageFile::Scale::within, &why);
        EXPECT_EQ(img.size(), progressive ? QSize(240, 180) : QSize(240, 160)) << progressive << " " << why.toStdString();
        const QColor c = img.isNull() ? QColor() : img.pixelColor(120, 80);
        EXPECT_LT(qAbs(c.red() - 40) + qAbs(c.green() - 110) + qAbs(c.blue() - 60), 12) << progressive;
    }
}

// Files a few bytes different from those refused above, which walked past the header checks: a
// JPEG with a stray byte, 5,000 fill bytes or 4,100 empty comments after its start mark (libjpeg
// passes over them), a HEIC whose main picture is a grid or an overlay of 12000 x 12000 declared as
// its one tile's 64 x 64, an animated WebP of 94 bytes on a canvas of 5790 x 5790, a GIF cut short.
// Each is refused with its reason by every reading, and takes the program no more than a small
// picture would, measured in a child process. They were taken at up to 1.8 GB and 33 s of reading,
// told 64 x 64, or read with what was cut off made up.
TEST(ImageFile, FilesAFewBytesFromARefusedOneAreRefusedToo) {
    OutFixture::app();
    OutFixture::freshCompany();
    const QString dir = OutFixture::tempDir();
    ASSERT_TRUE(writeHeic(dir + "/tile.heic", 64, 64));
    QFile tileFile(dir + "/tile.heic");
    ASSERT_TRUE(tileFile.open(QIODevice::ReadOnly));
    const QByteArray tile = tileFile.readAll();
    const QByteArray arithmetic = withFrameSize(arithmeticJpeg(false), 30000, 30000);
    const char* arithmeticWhy = "too large to read: 30000 \u00D7 30000 pixels, and arithmetic-coded JPEG pictures, whose "
                                "data does not bound their size, are read up to 100 megapixels";
    const QByteArray gif = gifFile(12, 10, gifFrame(0, 0, 12, 10, gifPixels(120)));
    const Crafted cases[] = {
        {"stray-byte.jpg", afterStart(arithmetic, QByteArray(1, '\0')), arithmeticWhy},
        {"fill.jpg", afterStart(arithmetic, QByteArray(5000, '\xff')), arithmeticWhy},
        {"comments.jpg", afterStart(arithmetic, QByteArray::fromHex("fffe0002").repeated(4100)), arithmeticWhy},
        {"stray-byte-cut.jpg", afterStart(cutJpeg(), QByteArray(1, '\0'))},
        {"stray-byte-progressive.jpg", afterStart(craftedJpeg(8000, 8000, true), QByteArray(1, '\0'))},
        {"grid.heic", derivedHeic(tile, "grid", 12000, 12000)},
        {"overlay.heic", derivedHeic(tile, "iovl", 12000, 12000)},
        {"animated.webp", animatedWebp(5790, 5790)},
        {"cut-40.gif", gif.left(40)},
        {"cut-64.gif", gif.left(64)},
    };
    expectRefusedByEveryUse(dir, cases);
    // The GIF whole, and a grid whose declared size is the one it makes, read.
    EXPECT_EQ(ImageFile::fromData(gif).size(), QSize(12, 10));
    EXPECT_EQ(ImageFile::sizeOfData(gif), QSize(12, 10));
    QString why;
    EXPECT_EQ(ImageFile::fromData(derivedHeic(tile, "grid", 64, 64), {}, ImageFile::Scale::within, &why).size(),
              QSize(64, 64)) << why.toStdString();
}

// GIFs that pass every header check and are read at the size of their screen, 5790 x 5790, however
// small their first frame (one pixel, then strips of codes that stand for no pixel; and with that
// pixel's frame to be put back as it was, for which Qt's reader keeps the screen twice): their size
// is that screen's, every reading takes them, and the program no more than the smaller picture it
// asked for. Their size was told 1 x 1, and six printed took the program from 210 MB to 882 MB.
TEST(ImageFile, AGifIsToldAndReadAtTheSizeItDecodesTo) {
    OutFixture::app();
    OutFixture::freshCompany();
    const QString dir = OutFixture::tempDir();
    for (const auto& [name, bytes] : {std::pair{"strips.gif", gifStrips()}, std::pair{"restore.gif", gifStrips(3)}}) {
        const QString path = dir + "/" + name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) << name;
        file.close();
        const ChildRun run = runInChild([&] {
            QStringList sizes;
            const auto put = [&sizes](QSize s) { sizes << QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); };
            put(ImageFile::size(path));
            put(ImageFile::sizeOfData(bytes));
            put(ImageFile::readable(path) ? QSize(1, 1) : QSize());
            put(ImageFile::read(path, QSize(120, 90), ImageFile::Scale::cover).size());
            put(ImageFile::read(path, QSize(1200, 1200)).size());
            put(ImageFile::fromData(bytes, QSize(1200, 1200)).size());
            return sizes.join(" ").toStdString();
        });
        EXPECT_EQ(run.ended, "") << name;
        EXPECT_EQ(run.report, "5790x5790 5790x5790 1x1 120x120 1200x1200 1200x1200") << name;
        EXPECT_LT(run.cpuMs, 1000) << name;
        EXPECT_LT(run.peakMb, 64) << name;
    }
}

// A file of those bytes, and beside it a small picture of 40 x 30 ("small.png"), in a fresh folder.
struct BesideASmallPicture {
    QString file, small;
    bool written = false;
    BesideASmallPicture(const char* name, const QByteArray& bytes) {
        const QString dir = OutFixture::tempDir();
        file = dir + "/" + name;
        small = dir + "/small.png";
        QFile f(file);
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        written = f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && img.save(small);
    }
};

// The readers' limits as `lower` makes them while it lives: the readers running end, and the next
// ones start under them.
struct LoweredLimits {
    const PictureReader::Limits saved = PictureReader::limits();
    explicit LoweredLimits(const std::function<void(PictureReader::Limits&)>& lower) {
        lower(PictureReader::limits());
        PictureReader::setProgram({});
    }
    ~LoweredLimits() {
        PictureReader::limits() = saved;
        PictureReader::setProgram({});
    }
};

// The limit, not the header checks, is what bounds a reading: a file that passes every check (its
// size is told) but needs more memory than its reader may take ends that reader, and is refused as
// too large to read; the program runs on with its memory flat, and the next picture is read by a
// reader started again. (The limit is lowered below the GIF's screen of 134 MB here.)
TEST(ImageFile, APictureBeyondTheReadersLimitEndsItsReaderAndIsRefused) {
    OutFixture::app();
    const BesideASmallPicture files("bomb.gif", gifStrips());
    ASSERT_TRUE(files.written);
    ChildRun run;
    {
        const LoweredLimits lowered([](PictureReader::Limits& l) { l.memoryMb = 100; });
        run = runInChild([&] {
            QString why;
            const QSize size = ImageFile::size(files.file, &why);
            const bool read = !ImageFile::read(files.file, QSize(120, 90), ImageFile::Scale::cover, &why).isNull();
            const QSize next = ImageFile::read(files.small, QSize(20, 20)).size();
            return QStringLiteral("%1x%2 %3 %4 %5x%6")
                .arg(size.width())
                .arg(size.height())
                .arg(read ? "read" : "refused:")
                .arg(why)
                .arg(next.width())
                .arg(next.height())
                .toStdString();
        });
    }
    EXPECT_EQ(run.ended, "");
    EXPECT_EQ(run.report, "5790x5790 refused: too large to read: it needs more than 100 MB of memory 20x15");
    EXPECT_LT(run.peakMb, 64);
    EXPECT_EQ(ImageFile::read(files.small).size(), QSize(40, 30));
}

// The processor-time limit bounds a reading as the memory limit does: a picture that passes every
// check (its size is told) but takes its reader more processor time than it may have (a black
// picture of 24000 x 24000 pixels, its 1.7 GB of rows deflated into 11 MB; the limit lowered to a
// second here) ends that reader, and is refused as too large to read; the next picture is read by a
// reader started again.
TEST(ImageFile, APictureBeyondTheReadersProcessorTimeEndsItsReaderAndIsRefused) {
    OutFixture::app();
    const BesideASmallPicture files("slow.png", blackPng(24000, 24000));
    ASSERT_TRUE(files.written);
    const LoweredLimits lowered([](PictureReader::Limits& l) { l.cpuSeconds = 1; });
    QString sizeWhy, why;
    EXPECT_EQ(ImageFile::size(files.file, &sizeWhy), QSize(24000, 24000)) << sizeWhy.toStdString();
    EXPECT_TRUE(ImageFile::read(files.file, QSize(120, 90), ImageFile::Scale::cover, &why).isNull());
    EXPECT_EQ(why.toStdString(), "too large to read: it needs more than 1 seconds of processor time");
    EXPECT_EQ(ImageFile::read(files.small, QSize(20, 20)).size(), QSize(20, 15));
}

// The reader program is found beside the application (a test program has the build's reader linked
// beside it): the first folder that holds it as a program. One that cannot be started, answers what no reader says, or does not
// answer in time has the picture refused with that reason, and the next reader found reads again.
TEST(ImageFile, TheReaderIsFoundAndOneThatFailsRefusesThePicture) {
    OutFixture::app();
    const QString dir = OutFixture::tempDir();
    const QStringList folders = PictureReader::folders();
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_EQ(folders.first(), QCoreApplication::applicationDirPath());
    EXPECT_FALSE(PictureReader::findIn(folders).isEmpty());
    // Readers that never answer, and that say back what they are asked.
    const auto place = [&](const QString& folder, const char* script, bool program = true) {
        QDir().mkpath(dir + "/" + folder);
        QFile file(dir + "/" + folder + "/" + PictureReader::programName);
        return file.open(QIODevice::WriteOnly) && file.write(script) > 0 &&
               file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   (program ? QFileDevice::ExeOwner : QFileDevice::Permissions()));
    };
    ASSERT_TRUE(place("not-a-program", "#!/bin/sh\nexec sleep 30\n", false));
    ASSERT_TRUE(place("sleeps", "#!/bin/sh\nexec sleep 30\n"));
    ASSERT_TRUE(place("echoes", "#!/bin/sh\nexec cat >&0\n"));
    EXPECT_EQ(PictureReader::findIn({dir + "/empty", dir + "/not-a-program", dir + "/sleeps"}),
              dir + "/sleeps/" + PictureReader::programName);
    EXPECT_EQ(PictureReader::findIn({dir + "/empty", dir + "/not-a-program"}), "");

    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    ASSERT_TRUE(img.save(dir + "/small.png"));
    const PictureReader::Limits saved = PictureReader::limits();
    PictureReader::limits().clockSeconds = 1;
    struct Case {
        QString program;
        const char* why;
    };
    const Case cases[] = {
        {dir + "/missing/" + PictureReader::programName, "the picture reader could not be started"},
        {dir + "/echoes/" + PictureReader::programName, "the picture reader gave a wrong answer"},
        {dir + "/sleeps/" + PictureReader::programName, "too large to read: it was not read within 1 seconds"},
    };
    for (const Case& c : cases) {
        PictureReader::setProgram(c.program);
        QString why;
        EXPECT_TRUE(ImageFile::read(dir + "/small.png", {}, ImageFile::Scale::within, &why).isNull()) << c.why;
        EXPECT_EQ(why.toStdString(), c.why);
        EXPECT_FALSE(ImageFile::size(dir + "/small.png").isValid()) << c.why;
    }
    PictureReader::limits() = saved;
    PictureReader::setProgram({});
    EXPECT_EQ(ImageFile::read(dir + "/small.png").size(), QSize(40, 30));
}

}  // namespace
