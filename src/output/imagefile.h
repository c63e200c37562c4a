#pragma once
// Pictures read from files: the company logo, the photos' thumbnails and the photos of printouts
// and PDFs, and the pictures pasted or dropped into a document all read them here, so that what
// one shows the others show, and what one refuses the others refuse for the same reason. Every
// kind Qt's image readers know and the HEIF kinds (HEIC from phones, AVIF) through libheif; turned
// upright as the file says; scaled down as they are read. A file from outside is bad input until
// read: one larger than the limits is refused from its header, before anything is decoded, and
// one that is damaged or cut short is refused when its decoding fails (a JPEG or a GIF cut short,
// which Qt's decoders read with a part made up, from their markers and blocks).
//
// Every picture is decoded by the picture reader program (PictureReader), in a process of its own
// held by the system's limits on its memory and processor time, and comes back scaled to the size
// asked: whatever a file's header says, the application holds no more than the picture it asked
// for, and a file whose reading runs past those limits is refused as too large to read. The
// header checks give the reason first where they can; the limits are what bound a reading. Each
// call waits for its answer and may be made from any thread; made from the work of a road
// (TnProgress::working()), it stops waiting as soon as the road is cancelled or the application
// quits: the reader is ended then, and the next reading starts another.
//
// Read smaller, a picture takes no more memory than the smaller picture and one part of the file:
// a PNG (interlaced too), TIFF or lossy WebP beyond Qt's allocation limit is read row by row, strip
// by strip or tile by tile into the smaller size. A HEIF or lossless WebP picture is decoded whole
// first by its library (see DecodeLimits), and the other kinds Qt decodes whole are read only up to
// Qt's allocation limit (the application's, which the reader takes with each question); beyond,
// size() and read() refuse them alike and say why.
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace ImageFile {
// Files larger than this on disk, and pictures that declare a side longer than this, are refused.
inline constexpr qint64 maxFileBytes = 256LL * 1024 * 1024;
inline constexpr int maxSide = 30000;

// The one bound on what a header may make a reader take for one part of a picture: a stored row,
// a strip or a tile decoded whole, a band of rows turned into colour, a library's own buffer for
// them. Every reader checks what a header declares (samples, bits, the sizes of rows, strips and
// tiles and their number, and, where the kind of picture tells, the least the file must hold for
// them) against it and against the file before it allocates anything, and refuses a header that
// goes past either as damaged, in size() as in read(): a few bytes that declare a picture of
// gigabytes take no more than they are.
inline constexpr qint64 maxPartBytes = 64LL * 1024 * 1024;

// How large a picture may be that its library decodes whole before it is scaled. A HEIF picture up
// to `wholePixels` is decoded to 8-bit RGBA (4 bytes a pixel: 400 MB); beyond, up to `heifPixels`,
// it is read only smaller, from its 8-bit luma and quarter-size chroma planes (1.5 bytes a pixel:
// 600 MB at most), scaled as they are turned into colour. A lossless WebP picture beyond Qt's
// allocation limit is decoded by libwebp into 4 bytes a pixel as it is scaled, up to `wholePixels`.
// Larger ones are refused.
struct DecodeLimits {
    qint64 wholePixels = 100LL * 1000 * 1000;
    qint64 heifPixels = 400LL * 1000 * 1000;
};
DecodeLimits& decodeLimits();

// The reason a reading gives when the road it was made for was cancelled (or the application is
// quitting) before the picture was read: it says nothing of the file, and is no refusal to keep.
inline constexpr char cancelledWhy[] = "cancelled";

enum class Scale {
    within,  // the whole picture inside the box (none larger than the box)
    cover,   // the smallest size that covers the box (the box cut from it shows no border)
};
// The picture in the file, or a null image when it is none (missing, unreadable, not a picture,
// damaged or cut short, beyond the limits); `why` then gets the reason, a short phrase that follows
// a file's name ("damaged or incomplete", "not a picture"), and is emptied otherwise. With a box,
// it comes no larger than the scale asks (never enlarged).
QImage read(const QString& path, QSize box = {}, Scale scale = Scale::within, QString* why = nullptr);
// The same for a picture held in memory (a pasted picture, one a document carries).
QImage fromData(const QByteArray& bytes, QSize box = {}, Scale scale = Scale::within, QString* why = nullptr);
// Whether the file reads as a picture, all of it (a file cut short or damaged does not); `why` as
// for read(). It is decoded to tell, at a small size.
bool readable(const QString& path, QString* why = nullptr);
// The size the picture decodes to, read from its header (a GIF's screen, not its first frame's; a
// HEIF picture's as its grid or overlay makes it): invalid when it is none, or one that read()
// refuses even smaller (beyond the limits), with the reason in `why`. A picture beyond Qt's
// allocation limit is read only smaller: asked for whole, read() refuses it.
QSize size(const QString& path, QString* why = nullptr);
QSize sizeOfData(const QByteArray& bytes, QString* why = nullptr);
// Whether the file holds a kind of picture this reader knows, by its content, whether or not it
// reads (a dropped file that is a picture is refused with its reason, not taken as text). Told
// here from the file's first bytes, the marks each kind starts with, without decoding anything:
// it may be asked on the window's thread.
bool recognised(const QString& path);
// The name patterns of every kind read ("*.png", "*.PNG", "*.heic", …), for a file picker: a list
// the application knows, which asks no reader.
QStringList patterns();
}  // namespace ImageFile
