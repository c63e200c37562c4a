#include "output/printphotos.h"
#include "output/imagefile.h"
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <algorithm>
#include <vector>

namespace PrintPhotos {

namespace {

// The photo of that file, scaled down to keptSide as it is read; a null image when it is none, or
// when the road it is read for was cancelled (`cancelled` then says so).
QImage read(const QString& path, bool* cancelled) {
    QString why;
    QImage image = ImageFile::read(path, QSize(keptSide, keptSide), ImageFile::Scale::within, &why);
    *cancelled = image.isNull() && why == QLatin1String(ImageFile::cancelledWhy);
    return image;
}

struct Picture {
    int position;
    QTextImageFormat format;
};

}  // namespace

void load(QTextDocument& doc) {
    const auto local = [](const QTextFormat& f) {
        return f.isImageFormat() && f.toImageFormat().name().startsWith(QLatin1String("file:"));
    };
    // The formats are few: a page without photos is not walked.
    const QList<QTextFormat> formats = doc.allFormats();
    if (std::none_of(formats.cbegin(), formats.cend(), local)) return;
    std::vector<Picture> pictures;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (const QTextFragment frag = it.fragment(); local(frag.charFormat()))
                for (int i = 0; i < frag.length(); ++i)  // one character per picture
                    pictures.push_back({frag.position() + i, frag.charFormat().toImageFormat()});
    // From the end, so that a replaced picture does not move the ones still to do.
    for (auto p = pictures.rbegin(); p != pictures.rend(); ++p) {
        QTextCursor c(&doc);
        c.setPosition(p->position);
        c.setPosition(p->position + 1, QTextCursor::KeepAnchor);
        const QUrl url(p->format.name());
        bool cancelled = false;
        const QImage image = read(url.toLocalFile(), &cancelled);
        if (cancelled) return;  // the printout is not made: the rest is not read
        if (image.isNull()) {
            QTextCharFormat text;
            text.setFontItalic(true);
            c.insertText(QLatin1String(notAPicture), text);
            continue;
        }
        doc.addResource(QTextDocument::ImageResource, url, image);
        // As wide as the page asks (its own width without one), as high as that makes it, and
        // never taller than tallestShown.
        qreal width = p->format.width() > 0 ? p->format.width() : image.width();
        qreal height = width * image.height() / image.width();
        if (height > tallestShown) {
            width = width * tallestShown / height;
            height = tallestShown;
        }
        QTextImageFormat sized = p->format;
        sized.setWidth(width);
        sized.setHeight(height);
        c.setCharFormat(sized);
    }
}

}  // namespace PrintPhotos
