#include "output/printlogo.h"
#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include "store/db.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include "store/savefile.h"
#include <QSvgRenderer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>
#include <cmath>
#include <functional>
#include <libheif/heif.h>
#include <memory>
#include <poppler-qt6.h>

Q_GUI_EXPORT int qt_defaultDpiY();

namespace PrintLogo {

namespace {

constexpr int maxSide = 20000;  // a logo file larger than this on either side is not a logo

// A chosen logo file: its size in points and how to draw it into a rectangle.
struct Picture {
    QSizeF size;
    std::function<void(QPainter&, const QRectF&)> draw;
};

std::optional<QImage> readImage(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > maxSide || size.height() > maxSide)) return std::nullopt;
    QImage img = reader.read();
    if (img.isNull() || img.width() <= 0 || img.height() <= 0 || img.width() > maxSide || img.height() > maxSide)
        return std::nullopt;
    return img;
}

std::optional<QImage> readHeif(const QString& path) {
    std::unique_ptr<heif_context, void (*)(heif_context*)> ctx(heif_context_alloc(), heif_context_free);
    if (!ctx || heif_context_read_from_file(ctx.get(), QFile::encodeName(path).constData(), nullptr).code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* handle = nullptr;
    if (heif_context_get_primary_image_handle(ctx.get(), &handle).code != heif_error_Ok) return std::nullopt;
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> h(handle, heif_image_handle_release);
    const int w = heif_image_handle_get_width(handle), hgt = heif_image_handle_get_height(handle);
    if (w <= 0 || hgt <= 0 || w > maxSide || hgt > maxSide) return std::nullopt;
    heif_image* decoded = nullptr;
    if (heif_decode_image(handle, &decoded, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_image, void (*)(const heif_image*)> img(decoded, heif_image_release);
    int stride = 0;
    const uint8_t* data = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    if (!data) return std::nullopt;
    return QImage(data, w, hgt, stride, QImage::Format_RGBA8888).copy();
}

std::optional<Picture> readPicture(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("svg") || ext == QLatin1String("svgz")) {
        auto svg = std::make_shared<QSvgRenderer>(path);
        if (!svg->isValid()) return std::nullopt;
        const QSizeF size = svg->defaultSize();
        if (size.width() <= 0 || size.height() <= 0) return std::nullopt;
        return Picture{size, [svg](QPainter& p, const QRectF& r) { svg->render(&p, r); }};
    }
    if (ext == QLatin1String("pdf")) {
        std::shared_ptr<Poppler::Document> doc(Poppler::Document::load(path).release());
        if (!doc || doc->isLocked() || doc->numPages() < 1) return std::nullopt;
        std::shared_ptr<Poppler::Page> page(doc->page(0).release());
        if (!page) return std::nullopt;
        const QSizeF size = page->pageSizeF();
        if (size.width() <= 0 || size.height() <= 0) return std::nullopt;
        return Picture{size, [doc, page, size](QPainter& p, const QRectF& r) {
                           const double dpi = 72.0 * std::min(r.width() / size.width(), r.height() / size.height());
                           p.drawImage(r, page->renderToImage(dpi, dpi));
                       }};
    }
    std::optional<QImage> img = (ext == QLatin1String("heic") || ext == QLatin1String("heif")) ? readHeif(path)
                                                                                            : readImage(path);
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

}  // namespace

QString dir() {
    const QString path = QFileInfo(DB::shared().filesRoot()).absolutePath() + QStringLiteral("/Logo");
    // While the store keeps no changes nothing is written to the data folder, not even a folder.
    if (DB::shared().writing()) QDir().mkpath(path);
    return path;
}

std::optional<QImage> image(const std::optional<Rec>& company) {
    if (!company) return std::nullopt;
    const QString name = company->s(QStringLiteral("logo"));
    // Only one plain file name: a field holding a path never reaches outside the two folders.
    if (name.isEmpty() || !DB::plainComponent(name)) return std::nullopt;
    for (const QString& path : {dir() + QLatin1Char('/') + name, DB::shared().fileURL(name, company->id)}) {
        if (path.isEmpty() || !QFileInfo(path).isFile()) continue;
        if (auto img = readImage(path)) return img;
    }
    return std::nullopt;
}

QSizeF shownSize(const QSizeF& image) {
    double w = image.width() * 54.0 / image.height(), h = 54;
    if (!(w < 170)) {
        w = 170;
        h = image.height() * 170.0 / image.width();
    }
    return {w, h};
}

void attach(QTextDocument& doc) {
    static const QString token = QStringLiteral("QRLOGOMARK");
    QTextCursor found = doc.find(token, 0, QTextDocument::FindCaseSensitively);
    if (found.isNull()) return;
    QTextCursor at(&doc);
    at.setPosition(found.selectionStart() + 1);
    const QTextCharFormat fmt = at.charFormat();  // the format of the token's first character
    found.removeSelectedText();
    const std::optional<QImage> logo = image(DB::shared().company());
    if (!logo) return;
    const QSizeF pt = shownSize(QSizeF(logo->size()));
    // Image sizes in rich text are in pixels of the standard 96-dpi screen; the layout scales them
    // to its device, so a print layout in points shows them at the sizes computed here.
    const double px = qt_defaultDpiY() / 72.0;
    const QUrl name(QStringLiteral("qrlogo://logo.png"));
    doc.addResource(QTextDocument::ImageResource, name, *logo);
    QTextImageFormat img;
    img.merge(fmt);
    img.setObjectType(QTextFormat::ImageObject);  // the merged text format must not turn it back into text
    img.setName(name.toString());
    img.setWidth(pt.width() * px);
    img.setHeight(pt.height() * px);
    found.insertImage(img);
    // The logo's cell asks for 90 pixels; a wider logo widens its column, as it does on screen,
    // instead of being drawn over the company's name beside it.
    if (QTextTable* table = found.currentTable()) {
        const QTextTableCell cell = table->cellAt(found);
        QTextTableFormat tf = table->format();
        QList<QTextLength> widths = tf.columnWidthConstraints();
        if (cell.isValid() && widths.size() == table->columns() && widths[cell.column()].type() == QTextLength::FixedLength &&
            widths[cell.column()].rawValue() < img.width()) {
            widths[cell.column()] = QTextLength(QTextLength::FixedLength, img.width());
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

Installed install(const QString& path) {
    const std::optional<Rec> company = DB::shared().company();
    if (!company || !DB::plainComponent(company->id)) return Installed::unreadable;
    // The logo's files would outlive a record that is not kept, and replace the ones it names.
    if (!DB::shared().writing()) return Installed::writingOff;
    const std::optional<Picture> pic = readPicture(path);
    if (!pic) return Installed::unreadable;
    const std::optional<QByteArray> png = pngOf(*pic);
    if (!png) return Installed::unreadable;
    const QString folder = dir();
    const QString base = company->id + QStringLiteral("-logo");
    QString ext = QFileInfo(path).suffix().toLower();
    if (ext.isEmpty() || !DB::plainComponent(ext)) ext = QStringLiteral("img");
    const QString pngName = base + QStringLiteral(".png");
    const QString originalName = base + QStringLiteral("-original.") + ext;

    // The new logo is written first: a failed write leaves the old logo and its record as they were.
    SaveFile out(folder + QLatin1Char('/') + pngName);
    if (!out.open(QIODevice::WriteOnly) || out.write(*png) != png->size() || !out.commit()) return Installed::notWritten;
    QFile chosen(path);
    if (chosen.open(QIODevice::ReadOnly)) {
        SaveFile copy(folder + QLatin1Char('/') + originalName);
        if (copy.open(QIODevice::WriteOnly)) {
            copy.write(chosen.readAll());
            copy.commit();
        }
    }
    // Only then the older files of this company go (an original of another type, anything named so).
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.startsWith(base) && entry != pngName && entry != originalName) QFile::remove(folder + QLatin1Char('/') + entry);

    Rec rec = *company;
    rec.f.insert(QStringLiteral("logo"), pngName);
    DB::shared().save(rec);
    return Installed::installed;
}

void choose() {
    const QString path = TnSystem::openFile(
        nullptr, QStringLiteral("Choose your company logo for printouts and PDFs"),
        QStringLiteral("Logo (*.png *.jpg *.jpeg *.tif *.tiff *.heic *.heif *.pdf *.svg *.gif *.bmp "
                       "*.PNG *.JPG *.JPEG *.TIF *.TIFF *.HEIC *.HEIF *.PDF *.SVG *.GIF *.BMP)"));
    if (path.isEmpty()) return;
    switch (install(path)) {
    case Installed::installed:
        break;
    case Installed::unreadable:
        TnAlert::show(QStringLiteral("That logo file could not be read"),
                      QStringLiteral("Try a PNG, JPEG, HEIC, PDF or SVG file."));
        break;
    case Installed::notWritten:
        TnAlert::show(QStringLiteral("The logo could not be saved"),
                      QStringLiteral("The logo folder %1 could not be written to. Nothing was changed.")
                          .arg(QDir::toNativeSeparators(dir())));
        break;
    case Installed::writingOff:
        TnAlert::show(QStringLiteral("The logo was not set"),
                      QStringLiteral("Changes to the data folder are not being kept now (the data file "
                                     "could not be opened for writing, as said at launch), so the logo "
                                     "cannot be stored. Nothing was changed."));
        break;
    }
}

}  // namespace PrintLogo
