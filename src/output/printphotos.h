#pragma once
// The photos of a printout. A page names each photo by its file's address; the text layout would
// read such a file whole when it first lays the picture out (a camera's 8000 x 8000 picture is
// refused beyond Qt's allocation limit) and would draw a stretched broken-picture icon for a file
// that is no picture, with the caption under it drawn over. Here each photo is read once, scaled
// down as it is read (by the program's one picture reader, ImageFile: a phone's HEIC photo too),
// and given its printed height before the page is laid out.
class QTextDocument;

namespace PrintPhotos {
// The longest side, in pixels, a photo keeps for printing: four pixels to each of the 300 it is
// shown wide, more than a printer's resolution gives it.
inline constexpr int keptSide = 1200;
// The tallest a photo is shown (pixels of the 96-dpi page, as in its width=300): well within a
// page's body, so a tall picture never runs past a page's end.
inline constexpr int tallestShown = 640;
// The text put in place of a file that cannot be read as a picture.
inline constexpr char notAPicture[] = "(not a picture)";
// Reads every picture of the text that names a local file: a picture gets its scaled image and the
// height its width asks for; a file that is missing or no picture is replaced by notAPicture in
// italics. Reads files only; safe off the main thread for a text that thread owns. In a road's work
// (TnProgress::working()), a Cancel stops it at once, the text left part read: the road makes
// nothing of it.
void load(QTextDocument& doc);
}  // namespace PrintPhotos
