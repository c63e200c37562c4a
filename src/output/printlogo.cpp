#include "output/printlogo.h"
#include "kit/tnabout.h"
#include "kit/tnprogress.h"
#include "kit/tnsystem.h"
#include "output/imagefile.h"
#include "output/printfonts.h"
#include "store/db.h"
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryFile>
#include "store/savefile.h"
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <poppler-qt6.h>

Q_GUI_EXPORT int qt_defaultDpiY();

namespace PrintLogo {

namespace {

// A chosen logo file: its size in points and how to draw it into a rectangle.
struct Picture {
    QSizeF size;
    std::function<void(QPainter&, const QRectF&)> draw;
};

// A picture file through the reader every picture of the program goes through (HEIC included);
// `why` gets why it is none.
std::optional<QImage> readImage(const QString& path, QSize box = {}, QString* why = nullptr) {
    QImage img = ImageFile::read(path, box, ImageFile::Scale::within, why);
    if (img.isNull()) return std::nullopt;
    return img;
}

std::optional<Picture> readPicture(const QString& path, QString* why) {
    const QString ext = QFileInfo(path).suffix().toLower();
    const auto none = [why](const QString& reason) {
        *why = reason;
        return std::nullopt;
    };
    if (ext == QLatin1String("svg") || ext == QLatin1String("svgz")) {
        auto svg = std::make_shared<QSvgRenderer>(path);
        if (!svg->isValid()) return none(QStringLiteral("not a drawing that can be read"));
        const QSizeF size = svg->defaultSize();
        if (size.width() <= 0 || size.height() <= 0) return none(QStringLiteral("a drawing of no size"));
        return Picture{size, [svg](QPainter& p, const QRectF& r) { svg->render(&p, r); }};
    }
    if (ext == QLatin1String("pdf")) {
        std::shared_ptr<Poppler::Document> doc(Poppler::Document::load(path).release());
        if (!doc) return none(QStringLiteral("not a PDF that can be read"));
        if (doc->isLocked()) return none(QStringLiteral("a PDF locked with a password"));
        if (doc->numPages() < 1) return none(QStringLiteral("a PDF without pages"));
        std::shared_ptr<Poppler::Page> page(doc->page(0).release());
        if (!page) return none(QStringLiteral("not a PDF that can be read"));
        const QSizeF size = page->pageSizeF();
        if (size.width() <= 0 || size.height() <= 0) return none(QStringLiteral("a PDF page of no size"));
        return Picture{size, [doc, page, size](QPainter& p, const QRectF& r) {
                           const double dpi = 72.0 * std::min(r.width() / size.width(), r.height() / size.height());
                           p.drawImage(r, page->renderToImage(dpi, dpi));
                       }};
    }
    // No larger than the normalised logo can use: it touches the 2400 x 600 box.
    std::optional<QImage> img = readImage(path, QSize(2400, 600), why);
    if (!img) return std::nullopt;
    const QImage copy = *img;
    return Picture{QSizeF(copy.size()), [copy](QPainter& p, const QRectF& r) { p.drawImage(r, copy); }};
}

std::optional<QByteArray> pngOf(const Picture& pic) {
    const double w = pic.size.width(), h = pic.size.height();
    if (!(w > 0) || !(h > 0)) return std::nullopt;
    const double scale = std::min(2400.0 / w, 600.0 / h);
    const int pw = std::max(1, int(std::lround(std::min(w * scale, 2400.0))));
    const int ph = std::max(1, int(std::lround(std::min(h * scale, 600.0))));
    QImage out(pw, ph, QImage::Format_ARGB32);
    if (out.isNull()) return std::nullopt;
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        pic.draw(p, QRectF(0, 0, pw, ph));
    }
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    if (!out.save(&buf, "PNG")) return std::nullopt;
    return data;
}

// The logo folder's place, and whether the store keeps changes now, as the window's thread finds
// them; a road that writes the logo's files is handed them (it reads nothing of the store).
struct Folder {
    QString path;
    bool writing = false;
    // Makes the folder when missing: "" when it is there, else why not. While the store keeps no
    // changes nothing is written to the data folder, not even a folder.
    QString make() const { return writing ? SaveFile::makeFolder(path) : QString(); }
};
Folder logoFolder() {
    return {QFileInfo(DB::shared().filesRoot()).absolutePath() + QStringLiteral("/Logo"), DB::shared().writing()};
}

}  // namespace

QString dir(QString* why) {
    const Folder folder = logoFolder();
    const QString notMade = folder.make();
    if (why) *why = notMade;
    return folder.path;
}

namespace {
// The most a logo is shown at in a page header, in points.
constexpr double shownHeight = 54, shownWidth = 170;
}  // namespace

std::optional<QImage> image(const std::optional<Rec>& company) {
    if (!company) return std::nullopt;
    const QString name = company->s(QStringLiteral("logo"));
    // Only one plain file name: a field holding a path never reaches outside the two folders.
    if (name.isEmpty() || !DB::plainComponent(name)) return std::nullopt;
    // Whatever the file (one a restored backup or a synced data folder brings), the logo is read no
    // larger than it prints: its shown size at the resolution printouts are laid out at.
    const QSize printed(int(shownWidth * PrintFonts::unitsPerPoint), int(shownHeight * PrintFonts::unitsPerPoint));
    for (const QString& path : {dir() + QLatin1Char('/') + name, DB::shared().fileURL(name, company->id)}) {
        if (path.isEmpty() || !QFileInfo(path).isFile()) continue;
        if (auto img = readImage(path, printed)) return img;
    }
    return std::nullopt;
}

QSizeF shownSize(const QSizeF& image) {
    double w = image.width() * shownHeight / image.height(), h = shownHeight;
    if (!(w < shownWidth)) {
        w = shownWidth;
        h = image.height() * shownWidth / image.width();
    }
    return {w, h};
}

QString cell() {
    return QStringLiteral("<td width=90 valign=top><img src='") + QLatin1String(logoName) + QStringLiteral("'></td>");
}

namespace {

// The room kept between a wide logo and the company's name beside it, in points.
constexpr qreal logoGap = 6;

// The width in points of each line of a table cell's text, as laid out without wrapping.
QList<qreal> lineWidths(const QTextTableCell& cell) {
    const QPaintDevice* device = PrintFonts::layoutDevice();
    QList<qreal> widths{0};
    QTextFrame::iterator it = cell.begin();
    for (; !it.atEnd(); ++it) {
        const QTextBlock b = it.currentBlock();
        if (!b.isValid()) continue;
        if (b != cell.firstCursorPosition().block()) widths.append(0);
        for (auto f = b.begin(); !f.atEnd(); ++f) {
            const QTextFragment frag = f.fragment();
            const QFontMetricsF fm(frag.charFormat().font(), device);
            const QStringList parts = frag.text().split(QChar::LineSeparator);
            for (qsizetype i = 0; i < parts.size(); ++i) {
                if (i > 0) widths.append(0);
                widths.last() += fm.horizontalAdvance(parts[i]) / PrintFonts::unitsPerPoint;
            }
        }
    }
    return widths;
}

// The widest word of the cell's text, in points: what its column cannot be narrower than.
qreal widestWord(const QTextTableCell& cell) {
    qreal widest = 0;
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
        const QTextBlock b = it.currentBlock();
        for (auto f = b.begin(); !f.atEnd(); ++f) {
            const QTextFragment frag = f.fragment();
            const QFontMetricsF fm(frag.charFormat().font(), PrintFonts::layoutDevice());
            QString text = frag.text();
            text.replace(QChar::LineSeparator, QLatin1Char(' '));
            for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                widest = std::max(widest, fm.horizontalAdvance(word) / PrintFonts::unitsPerPoint);
        }
    }
    return widest;
}

// With a wide logo the header's company and title columns would share what is left equally, and
// the title would wrap ("Application for Payment #2" losing its number to a line of its own). The
// title's column asks for its widest line whole; the company's name and address give up room
// first, down to their widest word; only then does the logo give up room, down to half its width
// (the logo is the company's mark: it stays recognisable). Only a title that does not fit even
// then wraps at its words, and the company keeps what room is left. The share is a percentage of
// the table, worked out for the narrowest usual page (A4 portrait): on a wider page it is more
// than enough, on a narrower one the texts wrap rather than running off the page. Gives the width
// the logo is shown at.
qreal fitColumns(QTextTable* table, int logoColumn, qreal logoPoints) {
    constexpr qreal narrowestText = 595 - 84;  // A4 portrait, less the page's own margins
    constexpr qreal slack = 12;                // cell paddings and rounding
    const int company = logoColumn + 1, title = logoColumn + 2;
    if (title >= table->columns()) return logoPoints;
    const qreal room = narrowestText - slack - logoGap;  // for the three columns
    const qreal companyNeed = lineWidths(table->cellAt(0, company)).first() + slack;
    const qreal companyLeast = std::min(companyNeed, widestWord(table->cellAt(0, company)) + slack);
    const QList<qreal> titleLines = lineWidths(table->cellAt(0, title));
    const qreal titleNeed = *std::max_element(titleLines.cbegin(), titleLines.cend()) + slack;
    const qreal logo = std::clamp(room - companyLeast - titleNeed, logoPoints / 2, logoPoints);
    // The title's column is held to what it needs, so that the company's column has whatever the
    // page leaves (more on a wider page). A title that wraps all the same keeps its widest word
    // and leaves the company its name's line where it can.
    qreal titleRoom = titleNeed;
    if (room - logo - titleNeed < companyLeast)
        titleRoom = std::max(std::min(titleNeed, widestWord(table->cellAt(0, title)) + slack), room - logo - companyNeed);
    QTextTableFormat tf = table->format();
    QList<QTextLength> widths = tf.columnWidthConstraints();
    widths.resize(table->columns());
    widths[title] = QTextLength(QTextLength::PercentageLength, titleRoom * 100 / narrowestText);
    tf.setColumnWidthConstraints(widths);
    table->setFormat(tf);
    return logo;
}

}  // namespace

void attach(QTextDocument& doc) {
    // The first picture named after the logo: only the header writes one, since every record text
    // is escaped before it goes into a page and so can never make a picture.
    QTextCursor found;
    for (QTextBlock b = doc.begin(); b.isValid() && found.isNull(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (frag.charFormat().isImageFormat() && frag.charFormat().toImageFormat().name() == QLatin1String(logoName)) {
                found = QTextCursor(&doc);
                found.setPosition(frag.position());
                found.setPosition(frag.position() + frag.length(), QTextCursor::KeepAnchor);
                break;
            }
        }
    }
    if (found.isNull()) return;
    const std::optional<QImage> logo = image(DB::shared().company());
    if (!logo) {
        found.removeSelectedText();  // gone since the page was made: the cell stays empty
        return;
    }
    QSizeF pt = shownSize(QSizeF(logo->size()));
    // Image sizes in rich text are in pixels of the standard 96-dpi screen; the layout scales them
    // to its device, so a print layout in points shows them at the sizes computed here.
    const double px = qt_defaultDpiY() / 72.0;
    doc.addResource(QTextDocument::ImageResource, QUrl(QLatin1String(logoName)), *logo);
    QTextTable* table = found.currentTable();
    const QTextTableCell cell = table ? table->cellAt(found.selectionStart()) : QTextTableCell();
    const qreal natural = pt.width();
    if (cell.isValid()) pt *= fitColumns(table, cell.column(), pt.width()) / pt.width();
    QTextImageFormat img = found.charFormat().toImageFormat();
    img.setWidth(pt.width() * px);
    img.setHeight(pt.height() * px);
    found.setCharFormat(img);
    // The logo's cell asks for 90 pixels; a wider logo widens its column to itself and a small gap,
    // as it does on screen, instead of being drawn over the company's name beside it. A logo that
    // gave up room to the texts beside it narrows its column the same way, or the room it gave up
    // would stay unused.
    if (cell.isValid()) {
        const bool gaveUp = pt.width() < natural;
        const qreal column = img.width() + logoGap * px;
        QTextTableFormat tf = table->format();
        QList<QTextLength> widths = tf.columnWidthConstraints();
        if (widths.size() == table->columns() && widths[cell.column()].type() == QTextLength::FixedLength &&
            (gaveUp ? widths[cell.column()].rawValue() != column : widths[cell.column()].rawValue() < column)) {
            widths[cell.column()] = QTextLength(QTextLength::FixedLength, column);
            tf.setColumnWidthConstraints(widths);
            table->setFormat(tf);
        }
    }
}

std::optional<QByteArray> pngData(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    const QImage copy = image;
    return pngOf(Picture{QSizeF(copy.size()), [copy](QPainter& p, const QRectF& r) { p.drawImage(r, copy); }});
}

namespace {

// The current company, when a logo can be installed for it (`why` says why not otherwise).
std::optional<Rec> logoCompany(Installed* refused, QString* why) {
    const std::optional<Rec> company = DB::shared().company();
    if (!company || !DB::plainComponent(company->id)) {
        *refused = Installed::unreadable;
        return std::nullopt;
    }
    // The logo's files would outlive a record that is not kept, and replace the ones it names.
    if (!DB::shared().writing()) {
        *refused = Installed::writingOff;
        *why = DB::shared().whyNotWriting();
        return std::nullopt;
    }
    return company;
}

// The chosen file read and normalised into the logo's PNG, or why it cannot be. Touches nothing of
// the store or the windows: safe on any thread.
std::optional<QByteArray> logoPng(const QString& path, QString* why) {
    const std::optional<Picture> pic = readPicture(path, why);
    if (!pic) return std::nullopt;
    std::optional<QByteArray> png = pngOf(*pic);
    if (!png) *why = QStringLiteral("too large to turn into a logo");
    return png;
}

// The chosen file copied whole, from one open of it, into a file of the program's own that keeps
// its kind in its name: the logo is read from the copy, and the copy is what is kept as the
// original, so that what was read is what is kept, whatever stands at the chosen name meanwhile.
// Touches nothing of the store or the windows: safe on any thread.
std::unique_ptr<QTemporaryFile> copyChosen(const QString& path, QString* why) {
    const std::unique_ptr<QFile> in = SaveFile::openPlain(path, why);
    if (!in) return nullptr;
    const QString ext = QFileInfo(path).suffix().toLower();
    auto copy = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/qr-logo-XXXXXX") +
                                                 (DB::plainComponent(ext) ? u'.' + ext : QString()));
    if (!copy->open()) {
        *why = copy->errorString();
        return nullptr;
    }
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (qint64 n; (n = in->read(buffer.data(), buffer.size())) != 0;) {
        if (n < 0 || copy->write(buffer.constData(), n) != n) {
            *why = n < 0 ? in->errorString() : copy->errorString();
            return nullptr;
        }
    }
    if (!copy->flush()) {
        *why = copy->errorString();
        return nullptr;
    }
    return copy;
}

// The logo's files as written for a company: the PNG's name, and what there is to say of them
// (written but not confirmed on the disk, or the chosen file's copy not kept).
struct Written {
    Installed result = Installed::notWritten;
    QString pngName;
    QString why;
};

// Writes the logo's files for the company into its folder: the PNG, and the chosen file's copy
// (`chosen`, read whole) as the original. They touch neither the store nor a window, and may be
// written on any thread.
Written writeFiles(const Rec& company, const Folder& into, const QString& path, QIODevice& chosen,
                   const QByteArray& png) {
    Written w;
    const QString notMade = into.make();
    const QString& folder = into.path;
    if (!notMade.isEmpty()) {
        w.why = notMade;
        return w;
    }
    const QString base = company.id + QStringLiteral("-logo");
    QString ext = QFileInfo(path).suffix().toLower();
    if (ext.isEmpty() || !DB::plainComponent(ext)) ext = QStringLiteral("img");
    const QString pngName = base + QStringLiteral(".png");
    const QString originalName = base + QStringLiteral("-original.") + ext;

    // The new logo is written first: a failed write leaves the old logo and its record as they were.
    SaveFile out(folder + QLatin1Char('/') + pngName);
    if (!out.open(QIODevice::WriteOnly) || out.write(png) != png.size() || !out.commit()) {
        w.why = out.errorString();
        return w;
    }
    // The copy of the chosen file: when it cannot be kept, the older originals stay (one of them
    // may be all there is of an earlier choice), and the user is told.
    QString notKept = chosen.seek(0) ? SaveFile::copy(chosen, folder + QLatin1Char('/') + originalName)
                                     : chosen.errorString();
    // Only then the older files of this company go (an original of another type, anything named so).
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.startsWith(base) && entry != pngName && entry != originalName && notKept.isEmpty())
            QFile::remove(folder + QLatin1Char('/') + entry);
    w.result = Installed::installed;
    w.pngName = pngName;
    w.why = notKept.isEmpty() ? out.unconfirmed()
                              : QStringLiteral("The logo is set, but the copy of the chosen file could not be kept "
                                               "in the logo folder %1 (%2). The earlier copies stay.")
                                    .arg(QDir::toNativeSeparators(folder), notKept);
    return w;
}

// Records the written PNG's name on the company.
Installed record(const Rec& company, const Written& w, QString* why) {
    if (why) *why = w.why;
    if (w.result != Installed::installed) return w.result;
    Rec rec = company;
    rec.f.insert(QStringLiteral("logo"), w.pngName);
    DB::shared().save(rec);
    return Installed::installed;
}

// Writes the logo's files for the company and records the PNG's name on it.
Installed put(const Rec& company, const QString& path, QIODevice& chosen, const QByteArray& png, QString* why) {
    return record(company, writeFiles(company, logoFolder(), path, chosen, png), why);
}

}  // namespace

Installed install(const QString& path, QString* why) {
    Installed refused = Installed::unreadable;
    QString reason;
    const std::optional<Rec> company = logoCompany(&refused, &reason);
    if (company) {
        if (const std::unique_ptr<QTemporaryFile> copy = copyChosen(path, &reason))
            if (const std::optional<QByteArray> png = logoPng(copy->fileName(), &reason))
                return put(*company, path, *copy, *png, why);
    }
    if (why && !reason.isEmpty()) *why = reason;
    return refused;
}

namespace {

// Installs the file as the current company's logo as install() does, its reading and normalising
// on a thread of their own while the window answers (a camera's picture takes seconds to decode),
// through the progress window with Cancel once it lasts. None when nothing is to be said: the user
// cancelled the reading, or another company was chosen meanwhile; nothing changes then.
std::optional<Installed> installAnswering(const QString& path, QString* why) {
    Installed refused = Installed::unreadable;
    const std::optional<Rec> company = logoCompany(&refused, why);
    if (!company) return refused;
    std::optional<QByteArray> png;
    std::unique_ptr<QTemporaryFile> copy;
    QString unreadable;
    TnProgress road(QApplication::activeWindow(), QStringLiteral("Reading the logo\u2026"));
    road.run([&] {
        copy = copyChosen(path, &unreadable);
        if (copy) png = logoPng(copy->fileName(), &unreadable);
    });
    if (road.cancelled()) return std::nullopt;
    if (!png) {
        *why = unreadable;
        return Installed::unreadable;
    }
    // The window answered while the file was read, and before the progress window showed anything
    // could change: the logo goes to the company it was chosen for while that is still the current
    // one, as its record is now.
    const std::optional<Rec> now = DB::shared().company();
    if (!now || now->id != company->id) return std::nullopt;
    if (!DB::shared().writing()) {
        *why = DB::shared().whyNotWriting();
        return Installed::writingOff;
    }
    // The files are written, and synced to the disk, while the window answers too; once they are
    // begun the logo is set, whatever comes.
    if (!road.commit()) return std::nullopt;
    // The folder is found here, from the store as it is now: the road reads nothing of it.
    const Folder folder = logoFolder();
    Written written;
    road.run([&] { written = writeFiles(*now, folder, path, *copy, *png); });
    return record(*now, written, why);
}

}  // namespace

void choose() {
    const QString path = TnSystem::openFile(
        nullptr, QStringLiteral("Choose your company logo for printouts and PDFs"),
        QStringLiteral("Logo (*.png *.jpg *.jpeg *.tif *.tiff *.heic *.heif *.pdf *.svg *.gif *.bmp "
                       "*.PNG *.JPG *.JPEG *.TIF *.TIFF *.HEIC *.HEIF *.PDF *.SVG *.GIF *.BMP)"));
    if (path.isEmpty()) return;
    QString why;
    const std::optional<Installed> installed = installAnswering(path, &why);
    if (!installed) return;  // cancelled, or left for another company, while it was read
    switch (*installed) {
    case Installed::installed:
        if (!why.isEmpty()) TnAlert::show(QStringLiteral("Company logo set"), why);  // in place, but not confirmed
        break;
    case Installed::unreadable:
        // Why, as every place that reads a picture says it, then what to try.
        TnAlert::show(QStringLiteral("That logo file could not be read"),
                      (why.isEmpty() ? QString()
                                     : QStringLiteral("\u201C") + QFileInfo(path).fileName() +
                                           QStringLiteral("\u201D: ") + why + QStringLiteral(". ")) +
                          QStringLiteral("Try a PNG, JPEG, HEIC, PDF or SVG file."),
                      TnAlert::Holds::onlyNow);
        break;
    case Installed::notWritten: {
        // The folder itself may be what could not be made (a file of its name in the way).
        const QString folder = dir();
        TnAlert::show(QStringLiteral("The logo could not be saved"),
                      (QFileInfo(folder).isDir()
                           ? QStringLiteral("The logo folder %1 could not be written to (%2). Nothing was changed.")
                           : QStringLiteral("The logo folder %1 could not be made (%2). Nothing was changed."))
                          .arg(QDir::toNativeSeparators(folder), why));
        break;
    }
    case Installed::writingOff:
        TnAlert::show(QStringLiteral("The logo was not set"),
                      QStringLiteral("Changes to the data folder are not being kept now (%1), so the logo "
                                     "cannot be stored. Nothing was changed.")
                          .arg(why));
        break;
    }
}

}  // namespace PrintLogo
