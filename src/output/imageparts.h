#pragma once
// Pictures too large for Qt's reader to decode whole, read in parts into a smaller size: a PNG row
// by row (an interlaced one pass by pass), a TIFF row by row, strip by strip or tile by tile, a WebP
// through libwebp's own scaling. Each smaller pixel is the average of the pixels it covers, so thin
// lines and fine patterns keep their weight. What is held is one part of the file and the smaller
// picture, whatever the file's size, except for a lossless WebP picture, which libwebp decodes whole
// as it scales. ImageFile decides when they are used; they read the picture as it is stored, before
// it is turned upright.
#include <QImage>
#include <QSize>
#include <QString>

class QIODevice;

namespace ImageParts {
// The reason given for a picture that could be read only whole and is too large for that.
QString tooLargeWhole(QSize size, const QString& kind, qint64 maxPixels);

// Each gives the picture at `shown` (no larger than the stored one), or a null image when the file
// is damaged or cut short.
QImage readPng(QIODevice& device, QSize shown);
QImage readTiff(QIODevice& device, QSize shown);
QImage readWebp(QIODevice& device, QSize shown);

// Whether what a TIFF header declares fits what is read and the file, whichever reader reads it
// (Qt's or these): false for samples or bits a picture has not, a row, a tile or a strip read whole
// beyond ImageFile::maxPartBytes, a strip or tile outside the file or holding less than its
// compression needs for what it decodes to, or a file libtiff cannot open within that bound.
bool tiffHeaderFits(QIODevice& device);

// Whether a TIFF or WebP picture of that size can be read in parts: empty when it can, else why
// not (its kind is read only whole, and it is larger than `wholePixels` allows).
QString tiffProblem(QIODevice& device, QSize size, qint64 wholePixels);
QString webpProblem(QIODevice& device, QSize size, qint64 wholePixels, qint64 losslessPixels);
}  // namespace ImageParts
