#pragma once
// Pictures read from files: the company logo, the photos' thumbnails and the photos of printouts
// and PDFs all read them here, so that what one shows the others show. Every kind Qt's image
// readers know and the HEIF kinds (HEIC from phones, AVIF) through libheif; turned upright as the
// file says; scaled down as they are read. A file from outside is bad input until read: one
// larger than the limits is refused from its header, before anything is decoded. Read smaller,
// a picture of any kind and depth takes no more memory than the smaller picture and one row of
// the file (a PNG beyond Qt's allocation limit is read row by row), except a HEIF picture, which
// is decoded whole first (see HeifLimits).
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace ImageFile {
// Files larger than this on disk, and pictures that declare a side longer than this, are refused.
inline constexpr qint64 maxFileBytes = 256LL * 1024 * 1024;
inline constexpr int maxSide = 30000;

// How large a HEIF picture may be: libheif decodes it whole before it is scaled. Up to
// `wholePixels` it is decoded to 8-bit RGBA (4 bytes a pixel: 400 MB); beyond, up to `pixels`, it
// is read only smaller, from its 8-bit luma and quarter-size chroma planes (1.5 bytes a pixel:
// 600 MB at most), scaled as they are turned into colour. Larger ones are refused.
struct HeifLimits {
    qint64 wholePixels = 100LL * 1000 * 1000;
    qint64 pixels = 400LL * 1000 * 1000;
};
HeifLimits& heifLimits();

enum class Scale {
    within,  // the whole picture inside the box (none larger than the box)
    cover,   // the smallest size that covers the box (the box cut from it shows no border)
};
// The picture in the file, or a null image when it is none (missing, unreadable, not a picture,
// beyond the limits). With a box, it comes no larger than the scale asks (never enlarged).
QImage read(const QString& path, QSize box = {}, Scale scale = Scale::within);
// The same for a picture held in memory (a pasted picture, one a document carries).
QImage fromData(const QByteArray& bytes, QSize box = {}, Scale scale = Scale::within);
// The size the picture declares, read from its header: invalid when it is none, or one read()
// refuses (beyond the limits).
QSize size(const QString& path);
QSize sizeOfData(const QByteArray& bytes);
// The name patterns of every kind read ("*.png", "*.PNG", "*.heic", …), for a file picker.
QStringList patterns();
}  // namespace ImageFile
