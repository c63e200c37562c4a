// The one reader of pictures: the logo, the photos' thumbnails and their printouts read through it.
#include "output_fixture.h"
#include "heic_file.h"
#include "output/imagefile.h"
#include "output/printlogo.h"
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <gtest/gtest.h>
#include <png.h>
#include <vector>

namespace {

// A PNG of 16 bits a channel written row by row (no picture of its size is ever held): red above,
// blue below, a one-pixel green line across the middle. Compresses to little.
bool writeDeepPng(const QString& path, int w, int h) {
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f) return false;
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
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> red(size_t(w) * 6, 0), blue(size_t(w) * 6, 0), green(size_t(w) * 6, 0);
    for (int x = 0; x < w; ++x) {
        red[size_t(x) * 6] = red[size_t(x) * 6 + 1] = 0xff;
        green[size_t(x) * 6 + 2] = green[size_t(x) * 6 + 3] = 0xff;
        blue[size_t(x) * 6 + 4] = blue[size_t(x) * 6 + 5] = 0xff;
    }
    for (int y = 0; y < h; ++y) png_write_row(png, (y < h / 2 ? red : y == h / 2 ? green : blue).data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// A picture whose whole decode is beyond Qt's allocation limit (12000 x 9000 at 16 bits a
// channel: 864 MB) is still read smaller, for a thumbnail or a printout, with its colours where
// they were; its size is told; and the same picture in memory reads the same way.
TEST(ImageFile, ADeepPictureBeyondTheAllocationLimitIsReadSmaller) {
    OutFixture::app();
    const QString path = OutFixture::tempDir() + "/survey-16bit.png";
    ASSERT_TRUE(writeDeepPng(path, 12000, 9000));
    ASSERT_GT(qint64(12000) * 9000 * 8, qint64(QImageReader::allocationLimit()) << 20);
    EXPECT_EQ(ImageFile::size(path), QSize(12000, 9000));
    const QImage thumb = ImageFile::read(path, QSize(240, 240));
    ASSERT_EQ(thumb.size(), QSize(240, 180));
    EXPECT_EQ(thumb.pixelColor(120, 10), QColor(255, 0, 0));
    EXPECT_EQ(thumb.pixelColor(120, 170), QColor(0, 0, 255));
    const QImage cover = ImageFile::read(path, QSize(300, 300), ImageFile::Scale::cover);
    EXPECT_EQ(cover.size(), QSize(400, 300));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(ImageFile::fromData(bytes, QSize(240, 240)).size(), QSize(240, 180));
}

// A phone's HEIC photo reads whole and upright, by what it holds whatever its name, scaled to a
// box as asked; the picker's patterns offer it; the logo takes it.
TEST(ImageFile, ReadsHeicLikeAnyPicture) {
    OutFixture::app();
    const QString dir = OutFixture::tempDir();
    const QString heic = dir + "/IMG_4021.heic";
    ASSERT_TRUE(writeHeic(heic, 400, 300));
    ASSERT_TRUE(QFile::copy(heic, dir + "/renamed.jpg"));
    for (const QString& path : {heic, dir + "/renamed.jpg"}) {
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
    EXPECT_EQ(logo->size(), QSize(800, 600));
}

// A HEIF picture too large to decode to colour whole is read smaller, as a JPEG of its size is
// (here the whole-decode bound is lowered below a small phone photo, which stands for one of
// 200 megapixels), with its colours; whole it is refused, and so is one past the larger bound.
TEST(ImageFile, AHeifPictureTooLargeToDecodeWholeIsReadSmaller) {
    OutFixture::app();
    const QString heic = OutFixture::tempDir() + "/panorama.heic";
    ASSERT_TRUE(writeHeic(heic, 400, 300));
    const ImageFile::HeifLimits saved = ImageFile::heifLimits();
    ImageFile::heifLimits().wholePixels = 100 * 100;
    const QImage smaller = ImageFile::read(heic, QSize(200, 200));
    const QImage cover = ImageFile::read(heic, QSize(100, 100), ImageFile::Scale::cover);
    const QImage whole = ImageFile::read(heic);
    const QSize size = ImageFile::size(heic);
    ImageFile::heifLimits().pixels = 399 * 300;
    const QImage beyond = ImageFile::read(heic, QSize(200, 200));
    const QSize beyondSize = ImageFile::size(heic);
    ImageFile::heifLimits() = saved;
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

}  // namespace
