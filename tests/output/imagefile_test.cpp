// The one reader of pictures: the logo, the photos' thumbnails and their printouts read through it.
#include "output_fixture.h"
#include "heic_file.h"
#include "output/imagefile.h"
#include "output/printlogo.h"
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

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

}  // namespace
