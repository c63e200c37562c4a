#pragma once
// What the header of a picture that Qt's readers decode declares, checked against the file before
// anything is allocated from it: the least data the declared picture needs (a PNG's deflated rows,
// a JPEG's coded blocks, a GIF's coded pixels, a WebP's chunks, the rows of the kinds stored as
// they are) against what the file holds, and what a JPEG decoder holds whole. A TIFF's header is
// checked by the TIFF reader (ImageParts).
#include <QByteArray>
#include <QtGlobal>

class QIODevice;

namespace ImageHeaders {
// Whether the header of a picture of that kind (Qt's name for it: "png", "bmp"…) fits the file:
// false when it declares more than the file can hold, as a picture cut short or a made-up header
// does; the reader then says the file is damaged. For the kinds Qt decodes whole from rows stored
// as they are, or nearly (BMP, PBM, PGM and PPM, TGA, WBMP, XBM, XPM), Qt would make the whole
// picture before it found the file too short, and show what it did not read as black. A kind or a
// header this does not make out gets no verdict here (true): the reader itself refuses what it
// cannot read. It reads from the start of the device.
bool fits(QIODevice& device, const QByteArray& format);
// What a JPEG decoder holds for the whole picture as it reads it: every block's coefficients, for
// a progressive picture (one read in several scans); 0 for one decoded a row of blocks at a time.
qint64 jpegWholeBytes(QIODevice& device);
}  // namespace ImageHeaders
