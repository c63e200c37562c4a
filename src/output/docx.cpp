/*
 * Turns a QTextDocument into a Word archive in memory and then on disk. write() first gathers each
 * distinct picture name's source on the calling thread, then decodes them through the progress
 * window's run (or directly), so picture decoding is kept apart from the walk. A Writer then walks
 * the root frame once, emitting document.xml and appending a Media entry for every picture it
 * places. The relationships part is built from that Media list afterwards, so document() must run
 * before media() is read. All parts are handed to a ZipSave archive, whose close compresses,
 * reports progress and renames the file into place.
 */
#include "output/docx.h"
#include "kit/tnprogress.h"
#include "output/imagefile.h"
#include "output/richtext.h"
#include "output/zipsave.h"
#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QXmlStreamWriter>
#include <zip.h>
#include <algorithm>
#include <cmath>

namespace Docx {

namespace {

// XML namespace addresses of the WordprocessingML, relationship and DrawingML parts; relBase is
// the prefix that documentRels joins with a relationship type such as "image".
const QString nsW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString nsR = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString nsWp = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
const QString nsA = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString nsPic = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture");
const QString relBase = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");

// Page: US Letter with 0.75 inch margins, in twentieths of a point.
constexpr int pageW = 12240, pageH = 15840, margin = 1080;
// 12240 - 2 * 1080 = 10080 twips, seven inches of text across the page.
constexpr int textWidth = pageW - 2 * margin;
// A picture is at most as wide as the text, in English Metric Units (914400 an inch, 9525 a pixel).
constexpr qint64 emuPerPixel = 9525;
// 914400 EMU per inch over 1440 twips per inch gives 635; 10080 * 635 = 6400800 EMU, the widest a
// picture may be.
constexpr qint64 maxPictureWidth = qint64(textWidth) * 635;  // twips -> EMU

// A file under word/media; its position in the Writer's list plus one is the number in its
// "rIdImg" relationship id and its docPr id.
struct Media {
    QString name;  // "image1.png"
    QByteArray bytes;
};

// A picture of the text as it goes into the document: its bytes, their kind ("png") and its size
// in pixels (invalid when it is none: it is then left out).
struct Picture {
    QByteArray bytes;
    QString ext;
    QSize pixels;
};

// What a picture of the text is made from, taken from the text on its own thread: the bytes of its
// data address when it has one (they go in as they are, with no second encoding), otherwise the
// document's resource.
struct Source {
    QString name;
    QByteArray bytes;
    QString ext;
    QImage image;
    QByteArray resource;
};

// Must run on the document's own thread, since it asks the document for its resource. For a
// "data:" address with ";base64" before the comma and a PNG, JPEG or GIF type, the bytes after the
// comma are decoded and kept as they are. Any other address, or a data address of another kind or
// that decodes to nothing, falls back to the document's image resource.
Source source(const QTextDocument& doc, const QString& name) {
    Source src{name, {}, {}, {}, {}};
    if (name.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        const qsizetype comma = name.indexOf(QLatin1Char(','));
        // head is the text between "data:" and the comma; the comma > 0 test below rejects an
        // address without one.
        const QStringView head = QStringView(name).mid(5, comma - 5);
        if (comma > 0 && head.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
            // The type is what comes before the first ';', which the ";base64" ending guarantees
            // is present.
            const QStringView mime = head.left(head.indexOf(QLatin1Char(';')));
            if (mime == QLatin1String("image/png")) src.ext = QStringLiteral("png");
            else if (mime == QLatin1String("image/jpeg")) src.ext = QStringLiteral("jpeg");
            else if (mime == QLatin1String("image/gif")) src.ext = QStringLiteral("gif");
            if (!src.ext.isEmpty()) src.bytes = QByteArray::fromBase64(QStringView(name).mid(comma + 1).toLatin1());
        }
    }
    // Reached both for plain names and for data addresses that yielded no bytes.
    if (src.bytes.isEmpty()) {
        const QVariant r = doc.resource(QTextDocument::ImageResource, QUrl(name));
        src.image = r.value<QImage>();
        // A resource that is not already a QImage is kept as raw bytes, to be decoded later by the
        // picture reader in picture().
        if (src.image.isNull() && r.canConvert<QByteArray>()) src.resource = r.toByteArray();
    }
    return src;
}

// The picture made from its source, read by the picture reader where it must be: the size of data
// bytes from their header, a resource's bytes decoded (no larger than the text keeps a picture),
// and otherwise the image as PNG.
Picture picture(const Source& src) {
    // Data bytes go in unchanged; only their size is asked of the reader, and an invalid size
    // makes the Writer skip the picture.
    if (!src.bytes.isEmpty()) return {src.bytes, src.ext, ImageFile::sizeOfData(src.bytes)};
    QImage img = src.image;
    // Raw resource bytes are decoded within the box the text view keeps pictures in, so a huge
    // resource cannot yield a huge image.
    if (img.isNull() && !src.resource.isEmpty()) img = ImageFile::fromData(src.resource, RichTextView::pictureKeptBox());
    // A default Picture has an invalid size, which the Writer treats as "leave out".
    if (img.isNull()) return {};
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    // Anything that is not passed-through data is re-encoded as PNG; a failed save leaves the
    // picture out.
    if (!img.save(&b, "PNG")) return {};
    return {png, QStringLiteral("png"), img.size()};
}

// Every picture of the text by its name. A reader is asked for them on a thread of the progress
// window's, never on the window's own (the first asking starts a reader); none is read when the
// road was cancelled meanwhile.
QHash<QString, Picture> pictures(const QTextDocument& doc, TnProgress* progress) {
    // Sources are taken on this thread in text order; `seen` keeps each name once, so a picture
    // used many times is decoded once.
    QList<Source> sources;
    QSet<QString> seen;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (const QTextCharFormat f = it.fragment().charFormat(); f.isImageFormat()) {
                const QString name = f.toImageFormat().name();
                if (!seen.contains(name)) {
                    seen.insert(name);
                    sources << source(doc, name);
                }
            }
    QHash<QString, Picture> out;
    if (sources.isEmpty()) return out;
    // Fills `out` by reference; cancelling between pictures stops the loop and leaves only the
    // pictures read so far, which the caller then treats as a cancelled write.
    const auto read = [&] {
        for (const Source& src : std::as_const(sources)) {
            if (progress && progress->cancelled()) return;
            out.insert(src.name, picture(src));
        }
    };
    // With a progress window the reading goes through its run; without one it runs right here.
    if (progress) progress->run(read);
    else read();
    return out;
}

// Characters that XML 1.0 cannot carry are left out.
QString xmlSafe(const QString& s) {
    // Drops control characters below U+0020 other than newline and carriage return, e.g. "a\x01b"
    // becomes "ab". Tabs never reach it, since run() turns them into w:tab first.
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c.unicode() >= 0x20 || c == QLatin1Char('\n') || c == QLatin1Char('\r')) out += c;
    return out;
}

// One-pass writer: document() fills xml_ and media_ together, so call it once and only then read
// media(). lastBottom_ carries spacing from one paragraph to the next, and stopped_ ends the walk
// after a cancel.
class Writer {
public:
    Writer(const QTextDocument& doc, const QHash<QString, Picture>& pictures, TnProgress* progress)
        : doc_(doc), pictures_(pictures), x_(&xml_), progress_(progress) {}

    QByteArray document() {
        x_.writeStartDocument(QStringLiteral("1.0"), true);
        x_.writeNamespace(nsW, QStringLiteral("w"));
        x_.writeNamespace(nsR, QStringLiteral("r"));
        x_.writeNamespace(nsWp, QStringLiteral("wp"));
        x_.writeNamespace(nsA, QStringLiteral("a"));
        x_.writeNamespace(nsPic, QStringLiteral("pic"));
        x_.writeStartElement(nsW, QStringLiteral("document"));
        x_.writeStartElement(nsW, QStringLiteral("body"));
        // The body's content comes first; the section properties (page size and margins) must be
        // the body's last child.
        frame(doc_.rootFrame()->begin());
        x_.writeStartElement(nsW, QStringLiteral("sectPr"));
        w(QStringLiteral("pgSz"), {{"w", QString::number(pageW)}, {"h", QString::number(pageH)}});
        const QString m = QString::number(margin);
        // Header and footer distances of 720 twips, half an inch; no gutter.
        w(QStringLiteral("pgMar"), {{"top", m}, {"right", m}, {"bottom", m}, {"left", m}, {"header", "720"},
                                    {"footer", "720"}, {"gutter", "0"}});
        x_.writeEndElement();
        x_.writeEndElement();
        x_.writeEndElement();
        x_.writeEndDocument();
        return xml_;
    }
    const QList<Media>& media() const { return media_; }

private:
    // An empty element of the w namespace with w attributes.
    void w(const QString& name, const QList<QPair<QString, QString>>& attrs = {}) {
        // Every attribute is written in the w namespace, e.g. w:val.
        x_.writeEmptyElement(nsW, name);
        for (const auto& [k, v] : attrs) x_.writeAttribute(nsW, k, v);
    }
    void val(const QString& name, const QString& v) { w(name, {{QStringLiteral("val"), v}}); }

    // The blocks and tables from `it` to the end of its frame (or cell).
    void frame(QTextFrame::iterator it) {
        // stopped_ is tested on every item, so a cancel deep inside a table unwinds all nested
        // frames, while document() still closes its open elements.
        for (; !it.atEnd() && !stopped_; ++it) {
            if (QTextFrame* child = it.currentFrame()) {
                // Tables get their own markup; any other nested frame is flattened into the
                // surrounding body.
                if (auto* t = qobject_cast<QTextTable*>(child)) table(t);
                else frame(child->begin());
            } else {
                // Blocks inside tables are counted too; every 64th block steps the progress
                // window, and a false answer from step stops the walk.
                paragraph(it.currentBlock());
                // Blocks are the measure of the way: the progress window counts them.
                if (progress_ && ++blocks_ % 64 == 0 && !progress_->step(blocks_)) stopped_ = true;
            }
        }
    }

    void paragraph(const QTextBlock& block) {
        const QTextBlockFormat bf = block.blockFormat();
        x_.writeStartElement(nsW, QStringLiteral("p"));
        x_.writeStartElement(nsW, QStringLiteral("pPr"));
        // The text view lets the space under one paragraph and above the next overlap; Word adds
        // them, so only what the top margin has beyond the previous bottom one is written.
        const qreal top = std::max<qreal>(0, bf.topMargin()), bottom = std::max<qreal>(0, bf.bottomMargin());
        // Pixels times 15 gives twips (one pixel is 0.75 pt). For example, if the previous bottom
        // margin is 12 px and this top margin is 20 px, before = (20 - 12) * 15 = 120; a top
        // margin of 8 px gives 0.
        const int before = int(std::lround(std::max<qreal>(0, top - lastBottom_) * 15));
        const int after = int(std::lround(bottom * 15));
        // Remembered for the next paragraph; table() resets it to 0.
        lastBottom_ = bottom;
        w(QStringLiteral("spacing"), {{"before", QString::number(before)}, {"after", QString::number(after)}});
        QTextList* list = block.textList();
        // List items get a half-inch indent with a quarter-inch hanging part, where the mark and
        // its tab sit.
        if (list) w(QStringLiteral("ind"), {{"left", "720"}, {"hanging", "360"}});
        const Qt::Alignment a = bf.alignment();
        // Centre wins over right and justify; left or no alignment writes no jc at all, leaving
        // Word's default.
        if (a & Qt::AlignHCenter) val(QStringLiteral("jc"), QStringLiteral("center"));
        else if (a & Qt::AlignRight) val(QStringLiteral("jc"), QStringLiteral("right"));
        else if (a & Qt::AlignJustify) val(QStringLiteral("jc"), QStringLiteral("both"));
        x_.writeEndElement();  // pPr
        if (list) {
            // The list's mark as text: "•" for bullets, the item's number otherwise.
            const QTextListFormat::Style s = list->format().style();
            // An undefined style counts as a bullet; numbered styles use QTextList::itemText for
            // the mark.
            const bool bullet = s == QTextListFormat::ListDisc || s == QTextListFormat::ListCircle ||
                                s == QTextListFormat::ListSquare || s == QTextListFormat::ListStyleUndefined;
            // The mark is written in the block's character format, so it matches the paragraph's
            // text style.
            run(block.charFormat(), bullet ? QStringLiteral("\u2022\t") : list->itemText(block) + QLatin1Char('\t'));
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid()) continue;
            const QTextCharFormat cf = f.charFormat();
            if (cf.isImageFormat()) {
                // An image fragment may hold several object characters of one format; each becomes
                // its own picture.
                for (int i = 0; i < f.length(); ++i) picture(cf.toImageFormat());
            } else {
                run(cf, f.text());
            }
        }
        x_.writeEndElement();  // p
    }

    void runProperties(const QTextCharFormat& cf) {
        x_.writeStartElement(nsW, QStringLiteral("rPr"));
        // The first named family, else the document's default, is passed through
        // QFont::substitute. The name goes to all three font slots.
        QString family = cf.fontFamilies().toStringList().value(0);
        if (family.isEmpty()) family = doc_.defaultFont().family();
        family = QFont::substitute(family);
        w(QStringLiteral("rFonts"), {{"ascii", family}, {"hAnsi", family}, {"cs", family}});
        // DemiBold (600) or heavier counts as bold, since Word has only on and off.
        if (cf.fontWeight() >= QFont::DemiBold) w(QStringLiteral("b"));
        if (cf.fontItalic()) w(QStringLiteral("i"));
        if (cf.foreground().style() != Qt::NoBrush)
            val(QStringLiteral("color"), cf.foreground().color().name().mid(1).toUpper());
        qreal pt = cf.fontPointSize();
        // A size set only in pixels is converted at 0.75 pt per pixel, e.g. 16 px becomes 12 pt.
        // Failing that, the document default is used, then 12.
        if (pt <= 0 && cf.hasProperty(QTextFormat::FontPixelSize)) pt = cf.intProperty(QTextFormat::FontPixelSize) * 0.75;
        if (pt <= 0) pt = doc_.defaultFont().pointSizeF();
        if (pt <= 0) pt = 12;
        // Word sizes are in half points: 10.5 pt gives 21.
        const QString half = QString::number(std::lround(pt * 2));
        val(QStringLiteral("sz"), half);
        val(QStringLiteral("szCs"), half);
        if (cf.fontUnderline()) val(QStringLiteral("u"), QStringLiteral("single"));
        x_.writeEndElement();
    }

    // One run: text with its tabs and line breaks.
    void run(const QTextCharFormat& cf, const QString& text) {
        x_.writeStartElement(nsW, QStringLiteral("r"));
        runProperties(cf);
        // Plain characters pile up in `pending` and are written as one w:t with
        // xml:space="preserve", so leading and trailing spaces survive.
        QString pending;
        const auto flush = [&] {
            if (pending.isEmpty()) return;
            x_.writeStartElement(nsW, QStringLiteral("t"));
            x_.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            x_.writeCharacters(xmlSafe(pending));
            x_.writeEndElement();
            pending.clear();
        };
        for (QChar c : text) {
            if (c == QLatin1Char('\t')) {
                flush();
                w(QStringLiteral("tab"));
            } else if (c == QChar::LineSeparator || c == QLatin1Char('\n')) {
                flush();
                w(QStringLiteral("br"));
            } else if (c != QChar::ObjectReplacementCharacter) {
                pending += c;
            }
        }
        flush();
        x_.writeEndElement();
    }

    void picture(const QTextImageFormat& f) {
        // A name missing from the hash (failed or never read) gives an invalid size. Nothing is
        // written then and nothing is appended, so media numbers stay consecutive.
        const Picture pic = pictures_.value(f.name());
        const QSize px = pic.pixels;
        if (!px.isValid()) return;
        // Numbered from 1 in placement order: the first picture is "image1.png", and n is its id
        // in rIdImgN and docPr. A picture placed twice is stored twice.
        media_.append({QStringLiteral("image%1.").arg(media_.size() + 1) + pic.ext, pic.bytes});
        const int n = media_.size();
        // The format's width and height in pixels are used when set. With only a width, the height
        // keeps the aspect ratio: 800x600 at width 400 gives height 300. Otherwise the picture's
        // own pixels are used.
        qint64 cx = qint64(f.width() > 0 ? f.width() : px.width()) * emuPerPixel;
        qint64 cy = qint64(f.height() > 0 ? f.height() : (f.width() > 0 ? f.width() * px.height() / px.width() : px.height())) *
                    emuPerPixel;
        // Too wide a picture is shrunk to the text width with its ratio kept. For example, 1000 px
        // is 9525000 EMU, so cx becomes 6400800 and cy is scaled by the same factor.
        if (cx > maxPictureWidth) {
            cy = cy * maxPictureWidth / cx;
            cx = maxPictureWidth;
        }
        const QString sx = QString::number(cx), sy = QString::number(cy), id = QString::number(n);
        x_.writeStartElement(nsW, QStringLiteral("r"));
        x_.writeStartElement(nsW, QStringLiteral("drawing"));
        x_.writeStartElement(nsWp, QStringLiteral("inline"));
        x_.writeEmptyElement(nsWp, QStringLiteral("extent"));
        x_.writeAttribute(QStringLiteral("cx"), sx);
        x_.writeAttribute(QStringLiteral("cy"), sy);
        x_.writeEmptyElement(nsWp, QStringLiteral("docPr"));
        x_.writeAttribute(QStringLiteral("id"), id);
        x_.writeAttribute(QStringLiteral("name"), QStringLiteral("Picture ") + id);
        x_.writeStartElement(nsA, QStringLiteral("graphic"));
        x_.writeStartElement(nsA, QStringLiteral("graphicData"));
        x_.writeAttribute(QStringLiteral("uri"), nsPic);
        x_.writeStartElement(nsPic, QStringLiteral("pic"));
        x_.writeStartElement(nsPic, QStringLiteral("nvPicPr"));
        x_.writeEmptyElement(nsPic, QStringLiteral("cNvPr"));
        x_.writeAttribute(QStringLiteral("id"), id);
        x_.writeAttribute(QStringLiteral("name"), media_.last().name);
        x_.writeEmptyElement(nsPic, QStringLiteral("cNvPicPr"));
        x_.writeEndElement();
        x_.writeStartElement(nsPic, QStringLiteral("blipFill"));
        x_.writeEmptyElement(nsA, QStringLiteral("blip"));
        // Must match the relationship id documentRels writes for this media entry.
        x_.writeAttribute(nsR, QStringLiteral("embed"), QStringLiteral("rIdImg") + id);
        x_.writeStartElement(nsA, QStringLiteral("stretch"));
        x_.writeEmptyElement(nsA, QStringLiteral("fillRect"));
        x_.writeEndElement();
        x_.writeEndElement();
        x_.writeStartElement(nsPic, QStringLiteral("spPr"));
        x_.writeStartElement(nsA, QStringLiteral("xfrm"));
        x_.writeEmptyElement(nsA, QStringLiteral("off"));
        x_.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
        x_.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
        x_.writeEmptyElement(nsA, QStringLiteral("ext"));
        x_.writeAttribute(QStringLiteral("cx"), sx);
        x_.writeAttribute(QStringLiteral("cy"), sy);
        x_.writeEndElement();
        x_.writeStartElement(nsA, QStringLiteral("prstGeom"));
        x_.writeAttribute(QStringLiteral("prst"), QStringLiteral("rect"));
        x_.writeEmptyElement(nsA, QStringLiteral("avLst"));
        x_.writeEndElement();
        x_.writeEndElement();  // spPr
        x_.writeEndElement();  // pic
        x_.writeEndElement();  // graphicData
        x_.writeEndElement();  // graphic
        x_.writeEndElement();  // inline
        x_.writeEndElement();  // drawing
        x_.writeEndElement();  // r
    }

    void table(QTextTable* t) {
        // Columns share the text width evenly, e.g. three columns get 3360 twips each; at least
        // one column is assumed.
        const int cols = std::max(1, t->columns());
        const int colW = textWidth / cols;
        x_.writeStartElement(nsW, QStringLiteral("tbl"));
        x_.writeStartElement(nsW, QStringLiteral("tblPr"));
        // 5000 in fiftieths of a percent: the table spans the full text width.
        w(QStringLiteral("tblW"), {{"w", "5000"}, {"type", "pct"}});
        // Any border width above zero becomes the same thin black single line on every side and
        // between cells; the width itself is not carried over.
        if (t->format().border() > 0) {
            x_.writeStartElement(nsW, QStringLiteral("tblBorders"));
            for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
                w(QString::fromLatin1(side), {{"val", "single"}, {"sz", "4"}, {"space", "0"}, {"color", "000000"}});
            x_.writeEndElement();
        }
        // Cell padding in pixels becomes twips on all four sides.
        const QString pad = QString::number(std::lround(std::max<qreal>(0, t->format().cellPadding()) * 15));
        x_.writeStartElement(nsW, QStringLiteral("tblCellMar"));
        for (const char* side : {"top", "left", "bottom", "right"})
            w(QString::fromLatin1(side), {{"w", pad}, {"type", "dxa"}});
        x_.writeEndElement();
        x_.writeEndElement();  // tblPr
        x_.writeStartElement(nsW, QStringLiteral("tblGrid"));
        for (int c = 0; c < cols; ++c) w(QStringLiteral("gridCol"), {{"w", QString::number(colW)}});
        x_.writeEndElement();
        for (int r = 0; r < t->rows(); ++r) {
            x_.writeStartElement(nsW, QStringLiteral("tr"));
            for (int c = 0; c < cols; ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                // cellAt returns the spanning cell for every position it covers, so only the
                // column where a cell starts writes a w:tc, with gridSpan covering the rest.
                if (!cell.isValid() || cell.column() != c) continue;  // covered by a cell to the left
                x_.writeStartElement(nsW, QStringLiteral("tc"));
                x_.writeStartElement(nsW, QStringLiteral("tcPr"));
                w(QStringLiteral("tcW"), {{"w", QString::number(colW * cell.columnSpan())}, {"type", "dxa"}});
                if (cell.columnSpan() > 1) val(QStringLiteral("gridSpan"), QString::number(cell.columnSpan()));
                // A row-spanning cell starts with "restart" and continues with "continue" in the
                // rows below.
                if (cell.rowSpan() > 1) val(QStringLiteral("vMerge"), cell.row() == r ? QStringLiteral("restart") : QStringLiteral("continue"));
                x_.writeEndElement();
                // Content goes only in the cell's first row; continuing rows need an empty
                // paragraph, since every w:tc must hold one.
                if (cell.row() == r) frame(cell.begin());
                else w(QStringLiteral("p"));
                x_.writeEndElement();  // tc
            }
            x_.writeEndElement();  // tr
        }
        x_.writeEndElement();  // tbl
        // Word needs a paragraph between a table and whatever follows it.
        w(QStringLiteral("p"));
        // After a table there is no previous bottom margin, so the next paragraph's top margin is
        // written in full.
        lastBottom_ = 0;
    }

    const QTextDocument& doc_;
    const QHash<QString, Picture>& pictures_;
    QByteArray xml_;
    QXmlStreamWriter x_;
    QList<Media> media_;
    qreal lastBottom_ = 0;  // the bottom margin of the paragraph before, in pixels
    TnProgress* progress_;
    int blocks_ = 0;
    bool stopped_ = false;  // cancelled: the rest is left out and nothing is written
};

// libzip's hooks while it compresses and writes at close: the progress window moves on from the
// document's blocks, and its Cancel stops the close (libzip then leaves no file).
struct ZipProgress {
    // `blocks` is the offset at which the archive's hundred steps begin.
    TnProgress* progress;
    qint64 blocks;
};
void zipProgressed(zip_t*, double fraction, void* state) {
    auto* p = static_cast<ZipProgress*>(state);
    // libzip's fraction from 0 to 1 becomes steps 0 to 100 past the block count.
    p->progress->step(p->blocks + qint64(fraction * 100));
}
int zipCancelled(zip_t*, void* state) {
    // A nonzero answer asks libzip to abandon the close.
    return static_cast<ZipProgress*>(state)->progress->cancelled() ? 1 : 0;
}

// Defaults cover the rels and xml parts and the three picture kinds Source can yield; overrides
// name the main document and styles parts.
QByteArray contentTypes() {
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
        "<Default Extension=\"gif\" ContentType=\"image/gif\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
        "</Types>");
}

// The package's single root relationship points at word/document.xml.
QByteArray packageRels() {
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>");
}

// rId1 is the styles part; the pictures follow as rIdImg1, rIdImg2, and so on in media order,
// matching the ids the Writer embedded.
QByteArray documentRels(const QList<Media>& media) {
    QByteArray out;
    QXmlStreamWriter x(&out);
    x.writeStartDocument(QStringLiteral("1.0"), true);
    const QString ns = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
    x.writeDefaultNamespace(ns);
    x.writeStartElement(ns, QStringLiteral("Relationships"));
    const auto rel = [&](const QString& id, const QString& type, const QString& target) {
        x.writeEmptyElement(ns, QStringLiteral("Relationship"));
        x.writeAttribute(QStringLiteral("Id"), id);
        x.writeAttribute(QStringLiteral("Type"), relBase + type);
        x.writeAttribute(QStringLiteral("Target"), target);
    };
    rel(QStringLiteral("rId1"), QStringLiteral("styles"), QStringLiteral("styles.xml"));
    for (int i = 0; i < media.size(); ++i)
        rel(QStringLiteral("rIdImg%1").arg(i + 1), QStringLiteral("image"), QStringLiteral("media/") + media[i].name);
    x.writeEndElement();
    x.writeEndDocument();
    return out;
}

// Sets Word's defaults to the document's default font, passed through QFont::substitute, at its
// size in half points (12 pt when unset), and declares the Normal paragraph style.
QByteArray styles(const QTextDocument& doc) {
    const QString family = QFont::substitute(doc.defaultFont().family());
    qreal pt = doc.defaultFont().pointSizeF();
    if (pt <= 0) pt = 12;
    QByteArray out;
    QXmlStreamWriter x(&out);
    x.writeStartDocument(QStringLiteral("1.0"), true);
    x.writeNamespace(nsW, QStringLiteral("w"));
    x.writeStartElement(nsW, QStringLiteral("styles"));
    x.writeStartElement(nsW, QStringLiteral("docDefaults"));
    x.writeStartElement(nsW, QStringLiteral("rPrDefault"));
    x.writeStartElement(nsW, QStringLiteral("rPr"));
    x.writeEmptyElement(nsW, QStringLiteral("rFonts"));
    for (const char* a : {"ascii", "hAnsi", "cs"}) x.writeAttribute(nsW, QString::fromLatin1(a), family);
    x.writeEmptyElement(nsW, QStringLiteral("sz"));
    x.writeAttribute(nsW, QStringLiteral("val"), QString::number(std::lround(pt * 2)));
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndElement();  // docDefaults
    x.writeStartElement(nsW, QStringLiteral("style"));
    x.writeAttribute(nsW, QStringLiteral("type"), QStringLiteral("paragraph"));
    x.writeAttribute(nsW, QStringLiteral("default"), QStringLiteral("1"));
    x.writeAttribute(nsW, QStringLiteral("styleId"), QStringLiteral("Normal"));
    x.writeEmptyElement(nsW, QStringLiteral("name"));
    x.writeAttribute(nsW, QStringLiteral("val"), QStringLiteral("Normal"));
    x.writeEndElement();
    x.writeEndElement();  // styles
    x.writeEndDocument();
    return out;
}

}  // namespace

bool write(const QTextDocument& text, const QString& path, QString* error, TnProgress* progress) {
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    // The blocks, then the close as a hundred more.
    ZipProgress zipProgress{progress, text.blockCount()};
    if (progress) progress->setTotal(zipProgress.blocks + 100);
    const QHash<QString, Picture> pics = pictures(text, progress);
    // Cancelled while pictures were being read: the picture set is incomplete, so nothing is
    // written.
    if (progress && progress->cancelled()) return fail(QStringLiteral("cancelled"));
    // The Writer keeps a reference to `pics`, which lives until this function returns.
    Writer w(text, pics, progress);
    // Every part stays in memory until the archive is closed (libzip reads them then).
    struct Part {
        QByteArray name;
        QByteArray bytes;
        bool stored;  // already compressed (pictures): kept as it is
    };
    // w.document() runs in this list before w.media() is read below, as the Writer requires.
    QList<Part> parts = {
        {"[Content_Types].xml", contentTypes(), false},
        {"_rels/.rels", packageRels(), false},
        {"word/document.xml", w.document(), false},
    };
    // A cancel during the walk leaves a truncated document.xml, which is dropped here.
    if (progress && progress->cancelled()) return fail(QStringLiteral("cancelled"));
    parts.append({"word/_rels/document.xml.rels", documentRels(w.media()), false});
    parts.append({"word/styles.xml", styles(text), false});
    // Pictures are already compressed, so they are marked to be stored as they are.
    for (const Media& m : w.media()) parts.append({"word/media/" + m.name.toUtf8(), m.bytes, true});

    // Written beside the target and renamed over it only when whole.
    ZipSave archive(path);
    zip_t* z = archive.archive();
    // Without an open archive, close() gives the reason.
    if (!z) return fail(archive.close());
    for (const Part& p : parts) {
        // With freep 0 libzip never frees the buffer, so each QByteArray in `parts` must stay
        // alive until the close.
        zip_source_t* src = zip_source_buffer(z, p.bytes.constData(), zip_uint64_t(p.bytes.size()), 0);
        // Entry names are UTF-8, and a second entry of the same name replaces the first.
        const zip_int64_t index = src ? zip_file_add(z, p.name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            // A source that zip_file_add refused still belongs to the caller, so it is freed here.
            if (src) zip_source_free(src);
            return fail(QString::fromLocal8Bit(zip_strerror(z)));
        }
        if (p.stored) zip_set_file_compression(z, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    if (progress) {
        // The callbacks are registered only with a window, since both dereference it; 0.01 reports
        // each percent.
        zip_register_progress_callback_with_state(z, 0.01, zipProgressed, nullptr, &zipProgress);
        zip_register_cancel_callback_with_state(z, zipCancelled, nullptr, &zipProgress);
    }
    // The close compresses, writes and renames; a non-empty answer, a cancel included, means no
    // file was put in place.
    if (const QString why = archive.close(); !why.isEmpty()) return fail(why);
    // Holds the note when the disk did not confirm the file, and is emptied otherwise.
    if (error) *error = archive.unconfirmed();
    return true;
}

}  // namespace Docx
