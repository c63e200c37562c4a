/*
 * Turns each PlanMark into a PDF annotation with an appearance of its own, and writes the sheet
 * whole. Marks are kept as entries in the order added. The qpdf model is read lazily by load(),
 * which save() calls, and every entry not yet in the model is placed then, so add() before the
 * first save only records. Frame maps the view's normalised terms onto a page's user space.
 * annotation() builds the dictionary and a form appearance for each kind, using PlanNoteFont for
 * notes. undoLast() pops the newest entry and, if it was placed, removes that same object from its
 * page's list.
 */
#include "schedule/planmarkup.h"
#include "records/badges.h"
#include "schedule/plannotefont.h"
#include "store/rec.h"
#include <QFile>
#include "store/savefile.h"
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <qpdf/Pl_Function.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace {
using Rect = QPDFObjectHandle::Rectangle;

// Numbers in content streams: C notation whatever the locale, at most three decimals.
QByteArray num(double v)
{
    // Non-finite values become 0 so they never reach the stream as text a reader cannot parse;
    // tiny values become 0 so they do not print as "-0.000".
    if (!std::isfinite(v) || std::abs(v) < 0.0005)
        v = 0;
    // Fixed three decimals, then trailing zeros and a bare point are cut: 1.5 gives "1.500" then
    // "1.5", 2 gives "2.000" then "2", and 0.12345 gives "0.123".
    QByteArray s = QByteArray::number(v, 'f', 3);
    if (s.contains('.')) {
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith('.'))
            s.chop(1);
    }
    return s == "-0" ? QByteArray("0") : s;
}

// Three components from 0 to 1 separated by spaces, the operands RG and rg take; pure red gives "1
// 0 0".
QByteArray rgb(const QColor& c) { return num(c.redF()) + ' ' + num(c.greenF()) + ' ' + num(c.blueF()); }

QPDFObjectHandle name(const char* n) { return QPDFObjectHandle::newName(n); }
// Real objects keep three decimals, the same precision num() writes into streams.
QPDFObjectHandle real(double v) { return QPDFObjectHandle::newReal(v, 3); }
QPDFObjectHandle colour(const QColor& c)
{
    return QPDFObjectHandle::newArray({real(c.redF()), real(c.greenF()), real(c.blueF())});
}
QPDFObjectHandle border(double width)
{
    QPDFObjectHandle bs = QPDFObjectHandle::newDictionary();
    bs.replaceKey("/W", real(width));
    // A border style dictionary of the given width, with style /S (solid).
    bs.replaceKey("/S", name("/S"));
    return bs;
}

// Puts the lower left corner first whatever order the corners come in, so the width and height
// arithmetic below stays positive for boxes stored upside down and for corners mapped through a
// turned page.
Rect normalised(Rect r) { return Rect(std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx), std::max(r.lly, r.ury)); }

// A page's visible box in its own user space and its turn, which together map the view's page
// terms (0-1 from the top left as shown) onto the PDF's coordinates.
struct Frame {
    // The default kept when the page gives no media box that reads as a rectangle.
    Rect box{0, 0, 612, 792};
    int rotate = 0;

    explicit Frame(QPDFObjectHandle page)
    {
        QPDFPageObjectHelper h(page);
        QPDFObjectHandle media = h.getMediaBox();
        QPDFObjectHandle crop = h.getCropBox();
        if (media.isRectangle())
            box = normalised(media.getArrayAsRectangle());
        if (crop.isRectangle()) {
            // As readers show it: the crop box, within the media box.
            const Rect c = normalised(crop.getArrayAsRectangle());
            const Rect clipped(std::max(c.llx, box.llx), std::max(c.lly, box.lly), std::min(c.urx, box.urx),
                               std::min(c.ury, box.ury));
            // A crop box wholly outside the media box gives an empty intersection, and the media
            // box is then kept.
            if (clipped.urx > clipped.llx && clipped.ury > clipped.lly)
                box = clipped;
        }
        QPDFObjectHandle r = h.getAttribute("/Rotate", false);
        const long long turn = r.isInteger() ? r.getIntValue() : 0;
        // Brought to 0, 90, 180 or 270: -90 becomes 270, 450 becomes 90, and a turn that is not a
        // multiple of 90 is rounded down, so 135 becomes 90 and 45 becomes 0.
        rotate = int(((turn % 360) + 360) % 360) / 90 * 90;
    }
    QPointF toUser(const QPointF& n) const
    {
        // User space grows upwards while view terms grow downwards, hence the flips. Unturned
        // example: box 0,0,612,792 and n = (0.5, 0.25) give (306, 594). At 90 the view's x runs up
        // the page's y, and its y runs along the page's x.
        const double w = box.urx - box.llx, h = box.ury - box.lly;
        switch (rotate) {
        case 90:
            return {box.llx + n.y() * w, box.lly + n.x() * h};
        case 180:
            return {box.urx - n.x() * w, box.lly + n.y() * h};
        case 270:
            return {box.urx - n.y() * w, box.ury - n.x() * h};
        default:
            return {box.llx + n.x() * w, box.ury - n.y() * h};
        }
    }
    Rect toUser(const QRectF& n) const
    {
        // Corners are mapped separately and then normalised, because a turn can change which
        // corner ends up lower left.
        const QPointF a = toUser(n.topLeft()), b = toUser(n.bottomRight());
        return normalised(Rect(a.x(), a.y(), b.x(), b.y()));
    }
    // The page's size in points as shown.
    QSizeF shown() const
    {
        const double w = box.urx - box.llx, h = box.ury - box.lly;
        // A quarter turn swaps width and height: a 612 by 792 box with Rotate 90 shows as 792 by
        // 612.
        return rotate % 180 ? QSizeF(h, w) : QSizeF(w, h);
    }
};

// Wraps drawing operators as a form XObject. bbox is in the form's own space, which is page user
// space unless a matrix is given.
QPDFObjectHandle form(QPDF& pdf, const QByteArray& content, const Rect& bbox, QPDFObjectHandle resources = {},
                      QPDFObjectHandle matrix = {})
{
    QPDFObjectHandle s = QPDFObjectHandle::newStream(&pdf, content.toStdString());
    QPDFObjectHandle d = s.getDict();
    d.replaceKey("/Type", name("/XObject"));
    d.replaceKey("/Subtype", name("/Form"));
    d.replaceKey("/BBox", QPDFObjectHandle::newArray(bbox));
    if (resources.isInitialized())
        d.replaceKey("/Resources", resources);
    if (matrix.isInitialized())
        d.replaceKey("/Matrix", matrix);
    return s;
}
}  // namespace

PlanMarkupFile::PlanMarkupFile(const QString& path) : path_(path)
{
    // A failed open leaves source_ null; load() then reports the file unreadable, so every save
    // fails with that line.
    source_ = std::fopen(QFile::encodeName(path).constData(), "rb");
}

PlanMarkupFile::~PlanMarkupFile()
{
    // The model goes first, because it may still read object data from source_ until it is freed.
    pdf_.reset();
    if (source_)
        std::fclose(source_);
}

bool PlanMarkupFile::load(QString* error)
{
    // Loaded once; later saves reuse the model, which already holds every placed markup.
    if (pdf_)
        return true;
    if (!source_) {
        *error = QStringLiteral("The sheet's PDF file could not be read.");
        return false;
    }
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    try {
        // Rewound so qpdf reads from the file's start whatever the handle's position. With
        // close_file false, qpdf leaves the handle open and the destructor closes it.
        std::rewind(source_);
        pdf->processFile(QFile::encodeName(path_).constData(), source_, false);
        // Reading the page tree inside the try means a damaged tree fails here, as a read error,
        // rather than later in place().
        pdf->getAllPages();
    } catch (const std::exception& e) {
        *error = QStringLiteral("The sheet's PDF file could not be read: ") + QString::fromStdString(e.what());
        return false;
    }
    pdf_ = std::move(pdf);
    // Which pages own their list, and the font program cached for the model, both start afresh
    // with a new QPDF.
    ownLists_.clear();
    font_ = std::make_unique<PlanNoteFont>();
    // Markups added before the first load go into the model now, in the order they were added.
    for (Entry& e : entries_)
        place(e);
    return true;
}

void PlanMarkupFile::add(int page, const PlanMark& mark)
{
    // Recorded whatever happens next, so the entry counts for undoLast() even when the file is not
    // loaded or its page is missing.
    entries_.push_back({page, mark, {}});
    if (pdf_)
        place(entries_.back());
}

void PlanMarkupFile::place(Entry& e)
{
    const std::vector<QPDFObjectHandle>& pages = pdf_->getAllPages();
    // Entries already placed are skipped, which lets load() go over all of them. An entry whose
    // page the file lacks stays out of the file.
    if (e.annot.isInitialized() || e.page < 0 || size_t(e.page) >= pages.size())
        return;
    QPDFObjectHandle page = pages[size_t(e.page)];
    // The page's list may be one object that other pages name too: a markup added to it would
    // show on all of them. The page gets a list of its own, holding the same annotations.
    if (!ownLists_.count(e.page)) {
        QPDFObjectHandle own = QPDFObjectHandle::newArray();
        QPDFObjectHandle old = page.getKey("/Annots");
        if (old.isArray())
            for (QPDFObjectHandle a : old.aitems())
                own.appendItem(a);
        page.replaceKey("/Annots", own);
        ownLists_.insert(e.page);
    }
    // The annotation is appended only after the page has its own list, so it joins that list and
    // no other page's.
    e.annot = annotation(page, e.mark);
    page.getKey("/Annots").appendItem(e.annot);
}

bool PlanMarkupFile::undoLast()
{
    if (entries_.empty())
        return false;
    // Copied before the pop, since the vector slot goes away.
    const Entry e = entries_.back();
    entries_.pop_back();
    // A markup never placed (file not loaded, or a page the file lacks) has nothing to take out of
    // the model.
    if (!e.annot.isInitialized() || !pdf_)
        return true;
    QPDFObjectHandle page = pdf_->getAllPages()[size_t(e.page)];
    QPDFObjectHandle list = page.getKey("/Annots");
    // Searched from the end, where the newest markup was appended. The object itself is compared,
    // so a look-alike annotation elsewhere in the list stays. When there is no array there is
    // nothing to erase.
    for (int i = list.isArray() ? list.getArrayNItems() - 1 : -1; i >= 0; --i)
        if (list.getArrayItem(i).isSameObjectAs(e.annot)) {
            list.eraseItem(i);
            break;
        }
    return true;
}

QString PlanMarkupFile::save()
{
    QString error;
    // If the file never loads, every save fails with the same line, and the entries stay for a
    // later try.
    if (!load(&error))
        return error;
    SaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly))
        return f.errorString();
    try {
        // A short write throws out of qpdf's writer, so writing stops at the first failure instead
        // of running to the end.
        Pl_Function out("plan sheet", nullptr, [&f](unsigned char const* data, size_t size) {
            if (f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
                throw std::runtime_error(f.errorString().toStdString());
        });
        QPDFWriter w(*pdf_);
        w.setOutputPipeline(&out);
        // The sheet's own streams are copied as they are: a huge picture is never unpacked here.
        w.setStreamDataMode(qpdf_s_preserve);
        w.write();
    } catch (const std::exception& e) {
        f.cancelWriting();
        return QStringLiteral("The PDF could not be written: ") + QString::fromStdString(e.what());
    }
    // A failed commit is reported as the save's error, and the markups stay as they are.
    if (!f.commit())
        return f.errorString();
    return {};
}

QPDFObjectHandle PlanMarkupFile::annotation(QPDFObjectHandle page, const PlanMark& m)
{
    QPDF& pdf = *pdf_;
    // Read on each call, so the page's boxes and turn are those of the model at that moment.
    const Frame frame(page);
    QPDFObjectHandle a = QPDFObjectHandle::newDictionary();
    a.replaceKey("/Type", name("/Annot"));
    a.replaceKey("/F", QPDFObjectHandle::newInteger(4));  // printed with the sheet
    a.replaceKey("/P", page);
    // A fresh id for /NM gives each markup its own name among the page's annotations.
    a.replaceKey("/NM", QPDFObjectHandle::newString(RecText::newId().toStdString()));
    Rect rect;
    QPDFObjectHandle look;
    switch (m.kind) {
    case PlanMark::Kind::pen: {
        QPDFObjectHandle path = QPDFObjectHandle::newArray();
        QByteArray c = "q 1 J 1 j 3 w " + rgb(m.color) + " RG\n";
        // Starts at the extremes so that the first point sets every bound.
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (qsizetype i = 0; i < m.points.size(); ++i) {
            const QPointF p = frame.toUser(m.points[i]);
            path.appendItem(real(p.x()));
            path.appendItem(real(p.y()));
            // The appearance follows the same points as /InkList: the first point moves and each
            // later one draws a line, stroked 3 wide with round caps and joins (1 J 1 j).
            c += num(p.x()) + ' ' + num(p.y()) + (i == 0 ? " m\n" : " l\n");
            x0 = std::min(x0, p.x());
            y0 = std::min(y0, p.y());
            x1 = std::max(x1, p.x());
            y1 = std::max(y1, p.y());
        }
        c += "S Q\n";
        // The stroke's round ends reach half its width past the points.
        rect = Rect(x0 - 2, y0 - 2, x1 + 2, y1 + 2);
        a.replaceKey("/Subtype", name("/Ink"));
        a.replaceKey("/InkList", QPDFObjectHandle::newArray({path}));
        a.replaceKey("/C", colour(m.color));
        a.replaceKey("/BS", border(3));
        // The form's bbox equals the annotation rect, both in user space, so no matrix is needed.
        look = form(pdf, c, rect);
        break;
    }
    case PlanMark::Kind::box: {
        rect = frame.toUser(m.rect);
        // The 3-point outline lies inside the box, as on screen.
        const double w = std::max(0.0, rect.urx - rect.llx - 3), h = std::max(0.0, rect.ury - rect.lly - 3);
        const QByteArray c = "q 3 w " + rgb(m.color) + " RG " + num(rect.llx + 1.5) + ' ' + num(rect.lly + 1.5) + ' ' +
                             num(w) + ' ' + num(h) + " re S Q\n";
        a.replaceKey("/Subtype", name("/Square"));
        a.replaceKey("/C", colour(m.color));
        a.replaceKey("/BS", border(3));
        look = form(pdf, c, rect);
        break;
    }
    case PlanMark::Kind::highlight: {
        rect = frame.toUser(m.rect);
        // A translucent yellow area without outline, whatever the mark colour.
        const QColor yellow = SysColor::yellow();
        // /G0 names the graphics state built below, which sets fill (ca) and stroke (CA) opacity
        // to 0.35; only the fill is used here.
        const QByteArray c = "q /G0 gs " + rgb(yellow) + " rg " + num(rect.llx) + ' ' + num(rect.lly) + ' ' +
                             num(rect.urx - rect.llx) + ' ' + num(rect.ury - rect.lly) + " re f Q\n";
        QPDFObjectHandle gs = QPDFObjectHandle::newDictionary();
        gs.replaceKey("/Type", name("/ExtGState"));
        gs.replaceKey("/ca", real(0.35));
        gs.replaceKey("/CA", real(0.35));
        QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
        states.replaceKey("/G0", gs);
        QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
        res.replaceKey("/ExtGState", states);
        a.replaceKey("/Subtype", name("/Square"));
        // /IC gives readers that redraw from the dictionary the same yellow as the interior, and
        // border 0 leaves no outline.
        a.replaceKey("/IC", colour(yellow));
        a.replaceKey("/BS", border(0));
        look = form(pdf, c, rect, res);
        break;
    }
    case PlanMark::Kind::note: {
        rect = frame.toUser(m.rect);
        // Drawn upright as the page is shown: the appearance is made in the view's terms and
        // turned back by the page's own turn.
        const QSizeF shown = frame.shown();
        // The note's size in view points: its normalised rect times the shown page size. For
        // example, 0.2 by 0.05 of a 792 by 612 sheet gives 158.4 by 30.6.
        const double w = m.rect.width() * shown.width(), h = m.rect.height() * shown.height();
        const PlanNoteFont::Run run = font_->run(pdf, m.text);
        // run.width is in ems, so a width of 8 needs 112 points at size 14. In a 100-point box (96
        // after the 2-point margins) the size becomes 96/8 = 12, and it never drops below 4.
        double size = 14;
        if (run.width * size > w - 4 && run.width > 0)
            size = std::max(4.0, (w - 4) / run.width);  // a text wider than its box is made to fit
        // The baseline is placed from the middle of the box, using the run's ascent and descent at
        // the chosen size.
        const double baseline = h / 2 - (run.ascent - run.descent) * size / 2;
        // White fill, then a 1.5-point black frame inset by half its width, then a clip to the
        // box, so text still too wide at size 4 is cut at the edge. Text starts 2 points in from
        // the left.
        const QByteArray c = "q 1 1 1 rg 0 0 " + num(w) + ' ' + num(h) + " re f\n" + "1.5 w 0 0 0 RG 0.75 0.75 " +
                             num(w - 1.5) + ' ' + num(h - 1.5) + " re S\n" + "0 0 " + num(w) + ' ' + num(h) +
                             " re W n\nBT /F0 " + num(size) + " Tf " + rgb(m.color) + " rg 2 " + num(baseline) +
                             " Td " + run.shown + " Tj ET Q\n";
        QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
        fonts.replaceKey("/F0", run.font);
        QPDFObjectHandle res = QPDFObjectHandle::newDictionary();
        res.replaceKey("/Font", fonts);
        // Rows for Rotate 0, 90, 180 and 270. Readers fit the appearance's bbox, once transformed
        // by /Matrix, onto /Rect, so the upright w by h drawing lands on the turned page rect.
        static const double turns[4][4] = {{1, 0, 0, 1}, {0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0}};
        const double* t = turns[frame.rotate / 90];
        QPDFObjectHandle matrix =
            QPDFObjectHandle::newArray({real(t[0]), real(t[1]), real(t[2]), real(t[3]), real(0), real(0)});
        a.replaceKey("/Subtype", name("/FreeText"));
        // /Contents keeps the plain text. /DA names the same font resource and colour at the
        // nominal 14 points, for readers that regenerate the look.
        a.replaceKey("/Contents", QPDFObjectHandle::newUnicodeString(m.text.toStdString()));
        a.replaceKey("/DA", QPDFObjectHandle::newString(("/F0 14 Tf " + rgb(m.color) + " rg").toStdString()));
        a.replaceKey("/BS", border(1.5));
        look = form(pdf, c, Rect(0, 0, w, h), res, matrix);
        break;
    }
    }
    // Every kind sets rect and look above; rect is always in page user space.
    a.replaceKey("/Rect", QPDFObjectHandle::newArray(rect));
    QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
    ap.replaceKey("/N", look);
    a.replaceKey("/AP", ap);
    // Made indirect so the page's list holds a reference to one object, which undoLast() can find
    // again with isSameObjectAs.
    return pdf.makeIndirectObject(a);
}
