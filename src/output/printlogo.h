#pragma once
// The company logo of printouts. File > Set Company Logo for Printouts… lets the user pick an
// image or PDF file; it is normalised into a PNG fitted into 2400 x 600 pixels, kept in the logo
// folder ("Logo" beside the folder of attached files) as <company id>-logo.png with a copy of the
// chosen file as <company id>-logo-original.<ext>, and named in the company's field "logo".
#include "store/rec.h"
#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

class QTextDocument;

namespace PrintLogo {
// The logo folder, created on each call while the store keeps changes; `why` gets why it could not
// be made ("" when it is there).
QString dir(QString* why = nullptr);
// The company's logo: the file its "logo" field names (one plain file name), from the logo folder
// or else from the company's attached files, read no larger than it is printed (170 x 54 points at
// the 720 dpi printouts are laid out at); none when missing, unreadable, empty or huge.
std::optional<QImage> image(const std::optional<Rec>& company);
// The name of the logo's picture in a page. Record texts are escaped before they go into a page,
// so no text can make a picture of that name: a text that spells it prints as typed.
inline constexpr char logoName[] = "qrlogo://logo.png";
// The header's logo cell: a picture of that name.
QString cell();
// Gives the page's first logo picture the current company's logo, 54 points high unless that makes
// it 170 points wide or more (without a logo the picture is removed), and widens its column to it.
// Beside a wide logo the title keeps its line: the company's name and address wrap first, then the
// logo gives up room, down to half its width. Later logo pictures stay as they are.
void attach(QTextDocument& doc);
// The size in points a logo of that size is shown at in a page header.
QSizeF shownSize(const QSizeF& image);
// The whole interaction of File > Set Company Logo for Printouts….
void choose();
// Installs the file as the current company's logo. Nothing changes when it is not installed:
// `unreadable` when there is no current company or the file cannot be read as a picture (`why`
// then says why the file was not read, as the picture reader says it: "damaged or incomplete");
// `notWritten` when the PNG cannot be written; `writingOff` when the store keeps no changes
// (nothing is written then). For those two, `why` says why; when installed, it holds what the user
// is told still: that the copy of the chosen file could not be kept, or the note of
// SaveFile::unconfirmed() (else it is emptied).
enum class Installed { installed, unreadable, notWritten, writingOff };
Installed install(const QString& path, QString* why = nullptr);
// PNG data of the image scaled (up or down) to touch the 2400 x 600 box; none for an empty image.
std::optional<QByteArray> pngData(const QImage& image);
}  // namespace PrintLogo
