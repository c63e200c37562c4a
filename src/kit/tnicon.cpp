#include "tnicon.h"
#include "tnui.h"
#include <QApplication>
#include <QHash>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace {
struct Entry {
    const char* name;
    char32_t code;
};

// Symbol name -> glyph of the Material Icons font.
const Entry kTable[] = {
    {"arrow.left.and.right", 0xe8d4},  // swap_horiz
    {"arrow.right.doc.on.clipboard", 0xea8e},  // content_paste_go
    {"arrow.triangle.2.circlepath", 0xe627},  // sync
    {"arrow.triangle.branch", 0xe0b6},  // call_split
    {"arrow.up.doc.fill", 0xe9fc},  // upload_file
    {"arrow.up.forward.app", 0xe89e},  // open_in_new
    {"arrow.up.left.and.arrow.down.right", 0xea10},  // fit_screen
    {"arrow.uturn.backward", 0xe166},  // undo
    {"backward.end", 0xe5dc},  // first_page
    {"bold", 0xe238},  // format_bold
    {"bolt.fill", 0xea0b},  // bolt
    {"book", 0xe0e0},  // import_contacts
    {"building.2.fill", 0xea40},  // apartment
    {"building.columns", 0xe84f},  // account_balance
    {"building.columns.fill", 0xe84f},  // account_balance
    {"calendar.day.timeline.left", 0xeb85},  // view_timeline
    {"camera.fill", 0xe412},  // photo_camera
    {"cart", 0xe8cc},  // shopping_cart
    {"cart.fill", 0xe8cc},  // shopping_cart
    {"chart.bar", 0xe26b},  // bar_chart
    {"chart.bar.doc.horizontal.fill", 0xf071},  // summarize
    {"chart.bar.fill", 0xe26b},  // bar_chart
    {"chart.line.uptrend.xyaxis", 0xe8e5},  // trending_up
    {"chart.pie.fill", 0xe6c4},  // pie_chart
    {"checklist", 0xe6b1},  // checklist
    {"checkmark.seal", 0xef76},  // verified
    {"checkmark.seal.fill", 0xef76},  // verified
    {"chevron.down", 0xe5cf},  // expand_more
    {"chevron.left", 0xe5cb},  // chevron_left
    {"chevron.right", 0xe5cc},  // chevron_right
    {"chevron.up.chevron.down", 0xe5d7},  // unfold_more
    {"clock.arrow.circlepath", 0xe889},  // history
    {"clock.fill", 0xe8b5},  // schedule
    {"creditcard", 0xe870},  // credit_card
    {"creditcard.fill", 0xe870},  // credit_card
    {"cross.case.fill", 0xf109},  // medical_services
    {"doc.fill", 0xe873},  // description
    {"doc.on.doc", 0xe14d},  // content_copy
    {"doc.plaintext.fill", 0xef42},  // article
    {"doc.richtext", 0xf009},  // feed
    {"doc.richtext.fill", 0xf009},  // feed
    {"doc.text", 0xe873},  // description
    {"doc.text.fill", 0xe873},  // description
    {"doc.text.magnifyingglass", 0xe880},  // find_in_page
    {"dollarsign.circle.fill", 0xe263},  // monetization_on
    {"envelope.badge.fill", 0xf18a},  // mark_email_unread
    {"exclamationmark.triangle", 0xf083},  // warning_amber
    {"exclamationmark.triangle.fill", 0xe002},  // warning
    {"externaldrive.fill", 0xe161},  // save
    {"forward.end", 0xe5dd},  // last_page
    {"function", 0xe24a},  // functions
    {"gauge.open.with.lines.needle.33percent", 0xe9e4},  // speed
    {"gauge.with.dots.needle.67percent", 0xe9e4},  // speed
    {"gearshape", 0xe8b8},  // settings
    {"hammer.fill", 0xf10b},  // handyman
    {"helmet.fill", 0xea3d},  // engineering
    {"info.circle.fill", 0xe88e},  // info
    {"italic", 0xe23f},  // format_italic
    {"keyboard", 0xe312},  // keyboard
    {"lightbulb.fill", 0xe0f0},  // lightbulb
    {"link", 0xe157},  // link
    {"list.bullet", 0xe241},  // format_list_bulleted
    {"list.number", 0xe242},  // format_list_numbered
    {"lock.doc.fill", 0xe897},  // lock
    {"lock.fill", 0xe897},  // lock
    {"map.fill", 0xe55b},  // map
    {"minus.circle", 0xe15d},  // remove_circle_outline
    {"minus.circle.fill", 0xe15c},  // remove_circle
    {"minus.magnifyingglass", 0xe900},  // zoom_out
    {"number.square.fill", 0xe9ef},  // tag
    {"paintbrush.pointed.fill", 0xe3ae},  // brush
    {"paintpalette.fill", 0xe40a},  // palette
    {"paperclip", 0xe226},  // attach_file
    {"percent", 0xeb58},  // percent
    {"person.2.wave.2.fill", 0xf233},  // groups
    {"person.3.fill", 0xf233},  // groups
    {"person.crop.circle.badge.plus", 0xe7fe},  // person_add
    {"person.crop.circle.fill", 0xe853},  // account_circle
    {"person.crop.rectangle.stack.fill", 0xe0ba},  // contacts
    {"plus", 0xe145},  // add
    {"plus.magnifyingglass", 0xe8ff},  // zoom_in
    {"plusminus", 0xe3ca},  // exposure
    {"printer.fill", 0xe8ad},  // print
    {"questionmark", 0xeb8b},  // question_mark
    {"questionmark.bubble.fill", 0xe0c6},  // live_help
    {"rectangle", 0xe3c3},  // crop_landscape
    {"rectangle.grid.1x2", 0xe8e9},  // view_agenda
    {"rectangle.portrait", 0xe3c5},  // crop_portrait
    {"ruler.fill", 0xe41c},  // straighten
    {"shield.lefthalf.filled", 0xe9e0},  // shield
    {"shield.slash.fill", 0xf012},  // gpp_bad
    {"signature", 0xe746},  // draw
    {"square.and.arrow.up.fill", 0xe6b8},  // ios_share
    {"square.and.arrow.up.on.square.fill", 0xe2c6},  // file_upload
    {"square.grid.2x2", 0xe9b0},  // grid_view
    {"square.stack.3d.up.fill", 0xe53b},  // layers
    {"sun.max.fill", 0xe430},  // wb_sunny
    {"tablecells", 0xe265},  // table_chart
    {"text.aligncenter", 0xe234},  // format_align_center
    {"text.alignleft", 0xe236},  // format_align_left
    {"text.alignright", 0xe237},  // format_align_right
    {"textformat", 0xe165},  // text_format
    {"textformat.abc", 0xe167},  // font_download
    {"textformat.size", 0xe245},  // format_size
    {"textformat.size.larger", 0xe264},  // title
    {"trash", 0xe872},  // delete
    {"tray.full.fill", 0xe156},  // inbox
    {"truck.box.fill", 0xe558},  // local_shipping
    {"underline", 0xe249},  // format_underlined
    {"wand.and.stars", 0xe663},  // auto_fix_high
    {"wrench.adjustable.fill", 0xe869},  // build
    {"wrench.and.screwdriver.fill", 0xe869},  // build
    {"xmark.circle.fill", 0xe5c9},  // cancel
};

// A neutral ring for names the table does not know.
constexpr char32_t kFallback = 0xe836;  // radio_button_unchecked

const QHash<QString, char32_t>& table() {
    static const QHash<QString, char32_t> t = [] {
        QHash<QString, char32_t> h;
        for (const Entry& e : kTable) h.insert(QString::fromLatin1(e.name), e.code);
        return h;
    }();
    return t;
}

qreal screenRatio() {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* s = app->primaryScreen()) return s->devicePixelRatio();
    return 1.0;
}
}  // namespace

namespace TnIcon {

char32_t codePoint(const QString& symbol) { return table().value(symbol, 0); }

bool known(const QString& symbol) { return table().contains(symbol); }

QStringList symbols() {
    QStringList l = table().keys();
    std::sort(l.begin(), l.end());
    return l;
}

QString glyph(const QString& symbol) {
    char32_t c = codePoint(symbol);
    if (!c) c = kFallback;
    return QString::fromUcs4(&c, 1);
}

QFont font(qreal pixelSize) {
    TnUI::loadFonts();
    QFont f(QStringLiteral("Material Icons"));
    f.setStyleStrategy(QFont::NoFontMerging);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setPointSizeF(std::max<qreal>(0.5, TnUI::pointsFor(pixelSize)));
    return f;
}

// The glyphs fill about five sixths of their em square: the em is made larger so that the drawn
// symbol is as tall as the size asked for, like a symbol set in text of that size.
constexpr qreal kEmScale = 1.2;

void paint(QPainter* p, const QRectF& rect, const QString& symbol, qreal pixelSize, const QColor& color) {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->fillPath(path(rect, symbol, pixelSize), color);
    p->restore();
}

namespace {
// The zoom magnifiers drawn as shapes rather than glyphs: the icon font's plus and minus inside
// the lens are a pixel thin at the header's size and look alike. Here the lens and the sign are
// stroked at least 1.2 and 1.4 pixels wide at every size, so "+" and "−" stay apart.
QPainterPath magnifier(const QRectF& rect, qreal size, bool plus) {
    const qreal ring = std::max(1.2, 0.1 * size), bar = std::max(1.4, 0.13 * size);
    const QPointF o(rect.center().x() - size / 2, rect.center().y() - size / 2);
    const QPointF c = o + QPointF(0.42 * size, 0.42 * size);
    const qreal r = 0.33 * size;
    QPainterPathStroker st;
    st.setCapStyle(Qt::RoundCap);
    QPainterPath lens;
    lens.addEllipse(c, r, r);
    st.setWidth(ring);
    QPainterPath out = st.createStroke(lens);
    QPainterPath handle;
    handle.moveTo(c + QPointF(r * 0.75, r * 0.75));
    handle.lineTo(o + QPointF(0.94 * size, 0.94 * size));
    st.setWidth(std::max(ring * 1.4, 0.15 * size));
    out = out.united(st.createStroke(handle));
    const qreal arm = std::max(0.2 * size, r - ring / 2 - 0.6);
    QPainterPath sign;
    sign.moveTo(c - QPointF(arm, 0));
    sign.lineTo(c + QPointF(arm, 0));
    if (plus) {
        sign.moveTo(c - QPointF(0, arm));
        sign.lineTo(c + QPointF(0, arm));
    }
    st.setWidth(bar);
    st.setCapStyle(Qt::FlatCap);
    return out.united(st.createStroke(sign));
}
}  // namespace

QPainterPath path(const QRectF& rect, const QString& symbol, qreal pixelSize) {
    if (symbol == QLatin1String("plus.magnifyingglass") || symbol == QLatin1String("minus.magnifyingglass"))
        return magnifier(rect, pixelSize * 1.15, symbol.startsWith(QLatin1String("plus")));
    const QFont f = font(pixelSize * kEmScale);
    const QFontMetricsF fm(f);
    const QString g = glyph(symbol);
    QPainterPath out;
    out.addText(QPointF(0, 0), f, g);
    // Centre the glyph's em box (not its ink) so that symbols of one size line up.
    const qreal w = fm.horizontalAdvance(g);
    const qreal h = fm.ascent() + fm.descent();
    out.translate(rect.center().x() - w / 2, rect.center().y() - h / 2 + fm.ascent());
    return out;
}

QPixmap pixmap(const QString& symbol, qreal size, const QColor& color) {
    const qreal px = size * TnUI::shared().zoom();
    const qreal dpr = screenRatio();
    const int side = std::max(1, int(std::ceil(px)));
    QPixmap pm(QSize(side, side) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(&p, QRectF(0, 0, side, side), symbol, px, color);
    return pm;
}

QIcon icon(const QString& symbol, qreal size, const QColor& color) {
    QIcon i;
    i.addPixmap(pixmap(symbol, size, color), QIcon::Normal);
    QColor off = color;
    off.setAlphaF(off.alphaF() * 0.4f);
    i.addPixmap(pixmap(symbol, size, off), QIcon::Disabled);
    return i;
}

}  // namespace TnIcon
