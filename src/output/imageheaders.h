#pragma once
// What the header of a picture that Qt's readers decode declares, checked against the file before
// anything is allocated from it: the least data the declared picture needs (a PNG's deflated rows,
// a JPEG's coded blocks, a GIF's coded pixels, a WebP's chunks, the rows of the kinds stored as
// they are) against what the file holds, and what a JPEG decoder holds whole; and whether a HEIF
// file's pictures are coded at the size it declares. A TIFF's header is checked by the TIFF reader
// (ImageParts).
#include <QByteArray>
#include <QSize>
#include <QtGlobal>

class QIODevice;

namespace ImageHeaders {
// Whether the header of a picture of that kind (Qt's name for it: "png", "bmp"…) fits the file:
// false when it declares more than the file can hold, as a picture cut short or a made-up header
// does; the reader then says the file is damaged. For the kinds Qt decodes whole from rows stored
// as they are, or nearly (BMP, PBM, PGM and PPM, TGA, WBMP, XBM, XPM), Qt would make the whole
// picture before it found the file too short, and show what it did not read as black. A kind or a
// header this does not make out gets no verdict here (true): the reader itself refuses what it
// cannot read; that is never so for a JPEG or a GIF whose markers or blocks cannot be followed: a
// walk that fails is no verdict that the file fits. A JPEG's markers must lead to a frame and a
// scan, passing over what libjpeg passes over, and reach its end mark; a GIF's blocks must lie
// within the file: Qt's decoders make up the part of a picture cut short (grey, or nothing) and
// say they read it. An animated WebP's frames must cover its canvas, as a GIF's its screen. It
// reads from the start of the device.
bool fits(QIODevice& device, const QByteArray& format);
// What a JPEG decoder holds for the whole picture as it reads it: every block's coefficients, for
// a picture read in several scans (a progressive one, or one whose first scan leaves components to
// later ones), however it is coded; 0 for a picture in one scan, decoded a row of blocks at a time.
qint64 jpegHeldBytes(QIODevice& device);
// A GIF's logical screen, the size Qt's reader makes every frame (invalid when it is no GIF).
QSize gifScreen(QIODevice& device);
// Whether a JPEG picture is arithmetic-coded: its data, unlike Huffman codes', does not bound the
// size its header declares.
bool jpegArithmetic(QIODevice& device);
// Whether every picture a HEIF file codes in HEVC or AV1 (the picture, its tiles, its thumbnails)
// is coded at the size its header declares for it (or, padded, a few pixels larger), and every grid
// or overlay makes a picture of exactly its declared size: libheif decodes one at the size its
// coded data (or the grid's or overlay's own data) says, whatever the header declares, so that the
// size told and the limits checked would be another's.
bool heifCodedAsDeclared(QIODevice& device);
}  // namespace ImageHeaders
