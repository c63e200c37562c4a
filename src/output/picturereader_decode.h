#pragma once
// Pictures decoded in the process that asks: what the picture reader program does for the
// application with every picture it is sent (ImageFile asks it, never this, so that no file can
// take the application's memory or time). Each reading is as ImageFile's says, with the bounds it
// is given; Qt's allocation limit is the process's own (QImageReader::setAllocationLimit).
#include "output/imagefile.h"
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace PictureDecode {
// The picture in the file at `path`, or in `bytes` when they are given.
QImage read(const QString& path, const QByteArray* bytes, QSize box, ImageFile::Scale scale,
            const ImageFile::DecodeLimits& limits, QString* why);
QSize size(const QString& path, const QByteArray* bytes, const ImageFile::DecodeLimits& limits, QString* why);
bool recognised(const QString& path, const QByteArray* bytes);
// Qt's names of the kinds read ("png", "heic", …).
QStringList kinds();
}  // namespace PictureDecode
