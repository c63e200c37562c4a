/*
 * Builds the font resource that a note's appearance draws its text with. The bundled TrueType file
 * is read once from the Qt resources. When it loads, each run becomes a Type0 font with Identity-H
 * encoding over a CIDFontType2 whose codes are glyph indexes, carrying only the widths and
 * ToUnicode entries of the glyphs that run uses. All runs share one embedded program: program()
 * reuses one already in the file's notes, or adds one, and caches it. When the font does not load,
 * runs use the standard Helvetica-Bold with WinAnsi encoding and an estimated width.
 */
#include "schedule/plannotefont.h"
#include <QFile>
#include <QMap>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace {
const char* const kFontFile = ":/notefont/DejaVuSans-Bold.ttf";  // embedded at build time
const char* const kFontName = "/DejaVuSans-Bold";

// Four uppercase hex digits, as CMap and Identity-H codes are written: 0x41 gives "0041".
QByteArray hex4(uint v) { return QByteArray::number(v, 16).rightJustified(4, '0').toUpper(); }

QByteArray utf16Hex(char32_t c)
{
    QByteArray out;
    // A character outside the basic plane becomes two UTF-16 units and so eight digits: U+1F600
    // gives D83DDE00.
    const QString s = QString::fromUcs4(&c, 1);
    for (QChar u : s)
        out += hex4(u.unicode());
    return out;
}

// The reverse map readers use to turn the note's glyphs back into text (copy, search, extraction).
QByteArray toUnicode(const QMap<quint32, char32_t>& glyphs)
{
    QByteArray c = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                   "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                   "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    auto it = glyphs.cbegin();
    while (it != glyphs.cend()) {
        QByteArray block;
        int n = 0;
        // The CMap format allows at most 100 mappings in one beginbfchar section, so 250 glyphs
        // are written as sections of 100, 100 and 50.
        for (; it != glyphs.cend() && n < 100; ++it, ++n)
            block += '<' + hex4(it.key()) + "> <" + utf16Hex(it.value()) + ">\n";
        c += QByteArray::number(n) + " beginbfchar\n" + block + "endbfchar\n";
    }
    c += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return c;
}

QPDFObjectHandle pdfName(const char* n) { return QPDFObjectHandle::newName(n); }
QPDFObjectHandle integer(long long v) { return QPDFObjectHandle::newInteger(v); }
}  // namespace

PlanNoteFont::PlanNoteFont()
{
    QFile f(QString::fromLatin1(kFontFile));
    if (f.open(QIODevice::ReadOnly))
        file_ = f.readAll();
    // At pixel size 1000 the raw font's metrics come in thousandths of an em, the unit of PDF
    // glyph widths. A missing resource leaves raw_ invalid, and run() falls back.
    if (!file_.isEmpty())
        raw_.loadFromData(file_, 1000, QFont::PreferNoHinting);
}

// The embedded font program of an earlier note in this file, else a new one.
QPDFObjectHandle PlanNoteFont::program(QPDF& pdf)
{
    // Cached for this object's life; PlanMarkupFile makes a new one for each loaded model.
    if (descriptor_.isInitialized())
        return descriptor_;
    // Notes already in the file carry the program. Finding it by font name and a FontFile2 stream
    // lets this file reuse it, so saving again does not embed another copy.
    for (QPDFObjectHandle page : pdf.getAllPages()) {
        QPDFObjectHandle annots = page.getKey("/Annots");
        if (!annots.isArray())
            continue;
        for (QPDFObjectHandle a : annots.aitems()) {
            if (!a.isDictionary() || !a.getKey("/Subtype").isNameAndEquals("/FreeText"))
                continue;
            QPDFObjectHandle n = a.getKey("/AP").getKeyIfDict("/N");
            if (!n.isStream())
                continue;
            QPDFObjectHandle font = n.getDict().getKeyIfDict("/Resources").getKeyIfDict("/Font").getKeyIfDict("/F0");
            QPDFObjectHandle kids = font.getKeyIfDict("/DescendantFonts");
            if (!kids.isArray() || kids.getArrayNItems() < 1)
                continue;
            QPDFObjectHandle d = kids.getArrayItem(0).getKeyIfDict("/FontDescriptor");
            if (d.getKeyIfDict("/FontName").isNameAndEquals(kFontName) && d.getKey("/FontFile2").isStream())
                return descriptor_ = d;
        }
    }
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf);
    const QByteArray packed = qCompress(file_, 9).mid(4);  // zlib data without Qt's length prefix
    stream.replaceStreamData(packed.toStdString(), pdfName("/FlateDecode"), QPDFObjectHandle::newNull());
    // /Length1 is the length of the unpacked font program.
    stream.getDict().replaceKey("/Length1", integer(file_.size()));
    QPDFObjectHandle d = QPDFObjectHandle::newDictionary();
    d.replaceKey("/Type", pdfName("/FontDescriptor"));
    d.replaceKey("/FontName", pdfName(kFontName));
    d.replaceKey("/Flags", integer(32));
    d.replaceKey("/FontBBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(-1069, -415, 1975, 1174)));
    d.replaceKey("/ItalicAngle", integer(0));
    // Both in thousandths of an em. The descent is negated because QRawFont gives it as a positive
    // distance below the baseline.
    d.replaceKey("/Ascent", integer(qRound(raw_.ascent())));
    d.replaceKey("/Descent", integer(-qRound(raw_.descent())));
    d.replaceKey("/CapHeight", integer(qRound(raw_.capHeight())));
    d.replaceKey("/StemV", integer(120));
    d.replaceKey("/FontFile2", stream);
    return descriptor_ = pdf.makeIndirectObject(d);
}

PlanNoteFont::Run PlanNoteFont::run(QPDF& pdf, const QString& text)
{
    Run r;
    if (!raw_.isValid()) {
        QPDFObjectHandle f = QPDFObjectHandle::newDictionary();
        f.replaceKey("/Type", pdfName("/Font"));
        f.replaceKey("/Subtype", pdfName("/Type1"));
        f.replaceKey("/BaseFont", pdfName("/Helvetica-Bold"));
        f.replaceKey("/Encoding", pdfName("/WinAnsiEncoding"));
        r.font = pdf.makeIndirectObject(f);
        QByteArray bytes;
        for (QChar c : text)
            bytes += c.unicode() >= 0x20 && c.unicode() <= 0xFF && c.unicode() != 0x7F ? char(c.unicode()) : '?';
        // A flat 0.61 em per character, so ten characters count as 6.1 ems when annotation() sizes
        // the text.
        r.width = 0.61 * bytes.size();
        r.shown = '<' + bytes.toHex().toUpper() + '>';
        return r;
    }
    const QList<uint> points = text.toUcs4();
    QList<quint32> glyphs = raw_.glyphIndexesForString(text);
    glyphs.resize(points.size());  // one glyph per character: the font has no shaping here
    const QList<QPointF> advances = raw_.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    QMap<quint32, char32_t> used;
    QMap<quint32, int> widths;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        // At pixel size 1000, an advance of 700 puts 700 into /W and adds 0.7 ems to the run's
        // width.
        const int w = qRound(advances.value(i).x());
        r.shown += hex4(glyphs[i]);
        r.width += w / 1000.0;
        // Keyed by glyph, so a glyph used several times appears once in /W.
        widths.insert(glyphs[i], w);
        // Glyph 0 marks a character the font lacks: it is still drawn, but it is left out of
        // ToUnicode.
        if (glyphs[i] != 0)
            used.insert(glyphs[i], char32_t(points[i]));
    }
    r.shown = '<' + r.shown + '>';
    r.ascent = raw_.ascent() / 1000.0;
    r.descent = raw_.descent() / 1000.0;

    // Each glyph is listed once, as its code followed by a one-element width array, for example 36
    // [700].
    QPDFObjectHandle w = QPDFObjectHandle::newArray();
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
        w.appendItem(integer(it.key()));
        w.appendItem(QPDFObjectHandle::newArray({integer(it.value())}));
    }
    QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
    info.replaceKey("/Registry", QPDFObjectHandle::newString("Adobe"));
    info.replaceKey("/Ordering", QPDFObjectHandle::newString("Identity"));
    info.replaceKey("/Supplement", integer(0));
    QPDFObjectHandle cid = QPDFObjectHandle::newDictionary();
    cid.replaceKey("/Type", pdfName("/Font"));
    cid.replaceKey("/Subtype", pdfName("/CIDFontType2"));
    cid.replaceKey("/BaseFont", pdfName(kFontName));
    cid.replaceKey("/CIDSystemInfo", info);
    cid.replaceKey("/FontDescriptor", program(pdf));
    // Identity makes the two-byte codes in r.shown the glyph indexes themselves.
    cid.replaceKey("/CIDToGIDMap", pdfName("/Identity"));
    // /DW 1000 covers any code missing from /W.
    cid.replaceKey("/DW", integer(1000));
    cid.replaceKey("/W", w);
    QPDFObjectHandle f = QPDFObjectHandle::newDictionary();
    f.replaceKey("/Type", pdfName("/Font"));
    f.replaceKey("/Subtype", pdfName("/Type0"));
    f.replaceKey("/BaseFont", pdfName(kFontName));
    f.replaceKey("/Encoding", pdfName("/Identity-H"));
    // Each run gets its own font objects holding only its glyphs, while the program behind them is
    // the shared descriptor.
    f.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({pdf.makeIndirectObject(cid)}));
    f.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&pdf, toUnicode(used).toStdString()));
    r.font = pdf.makeIndirectObject(f);
    return r;
}
