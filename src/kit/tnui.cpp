/*
 * Keeps the appearance store: six fixed colour finishes with their metal gradients, a zoom read
 * from settings and stepped through a fixed list, fonts scaled by that zoom, the application
 * palette, and the root look of each window. TnUI::shared() is built on first use; it loads the
 * embedded fonts and then reads the finish and zoom from settings. setTheme and setZoom store the
 * value, rebuild the application palette only if applyPalette has already found a QApplication,
 * emit their signals and then write the setting. applyPalette installs the style and the
 * application-wide event filters on its first successful call, and sets palette and fonts on every
 * call. kovaRoot and the menu filter follow later changes through tnOnAppearance.
 */
#include "tnui.h"
#include "kit/tnfocus.h"
#include "store/settings.h"
#include "tnaccess.h"
#include "tncontrols.h"
#include "tnmenus.h"
#include "tnpaint.h"
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QScreen>
#include <QStyleFactory>
#include <QWidget>
#include <cmath>

namespace {
// Builds an opaque colour from 0..1 components, the form in which the finish table is written.
QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b), 1.0f); }


// The theme key holds a finish id string and the zoom key holds a double.
const char* kThemeKey = "kova.ui.theme";
const char* kZoomKey = "kova.ui.zoom";
}  // namespace

const QList<TnTheme>& TnTheme::all() {
    // Each entry follows TnTheme's field order: id, name, deep, base, panel, raised, metalHi,
    // metalMid, metalLo, accent, accent2, text, dim, well. The first entry is the fallback of
    // named() and the default of reload().
    static const QList<TnTheme> finishes = {
        {"gunmetal-blue", "Gunmetal Blue", rgb(0.035, 0.05, 0.075), rgb(0.085, 0.115, 0.155), rgb(0.105, 0.14, 0.185),
         rgb(0.15, 0.195, 0.25), rgb(0.86, 0.91, 0.97), rgb(0.4, 0.5, 0.62), rgb(0.13, 0.18, 0.25), rgb(0.3, 0.74, 1),
         rgb(0.55, 0.9, 1), rgb(0.92, 0.95, 0.99), rgb(0.58, 0.66, 0.76), rgb(0.02, 0.03, 0.05)},
        {"anodized-red", "Anodized Red", rgb(0.07, 0.015, 0.025), rgb(0.17, 0.035, 0.055), rgb(0.215, 0.05, 0.07),
         rgb(0.3, 0.075, 0.1), rgb(1, 0.8, 0.8), rgb(0.7, 0.22, 0.25), rgb(0.28, 0.05, 0.08), rgb(1, 0.33, 0.28),
         rgb(1, 0.62, 0.35), rgb(1, 0.94, 0.93), rgb(0.8, 0.6, 0.6), rgb(0.04, 0.008, 0.012)},
        {"rose-gold", "Rose Gold", rgb(0.12, 0.07, 0.07), rgb(0.235, 0.15, 0.145), rgb(0.285, 0.19, 0.18),
         rgb(0.375, 0.26, 0.245), rgb(1, 0.9, 0.86), rgb(0.86, 0.6, 0.54), rgb(0.45, 0.28, 0.25), rgb(1, 0.66, 0.62),
         rgb(1, 0.82, 0.62), rgb(1, 0.95, 0.93), rgb(0.85, 0.7, 0.66), rgb(0.07, 0.04, 0.04)},
        {"lavender-violet", "Lavender Violet", rgb(0.06, 0.035, 0.1), rgb(0.135, 0.085, 0.215), rgb(0.175, 0.115, 0.27),
         rgb(0.245, 0.17, 0.36), rgb(0.95, 0.9, 1), rgb(0.62, 0.5, 0.85), rgb(0.25, 0.16, 0.4), rgb(0.78, 0.6, 1),
         rgb(1, 0.68, 0.92), rgb(0.97, 0.95, 1), rgb(0.72, 0.65, 0.85), rgb(0.035, 0.02, 0.06)},
        {"black-chrome", "Black Chrome", rgb(0.01, 0.01, 0.012), rgb(0.055, 0.055, 0.062), rgb(0.075, 0.075, 0.084),
         rgb(0.12, 0.12, 0.132), rgb(1, 1, 1), rgb(0.55, 0.56, 0.6), rgb(0.1, 0.1, 0.12), rgb(0.8, 0.92, 1),
         rgb(0.4, 1, 0.85), rgb(0.96, 0.96, 0.98), rgb(0.6, 0.61, 0.66), rgb(0, 0, 0)},
        {"graphite-gray", "Graphite Gray", rgb(0.11, 0.115, 0.122), rgb(0.2, 0.205, 0.215), rgb(0.245, 0.25, 0.262),
         rgb(0.32, 0.326, 0.34), rgb(0.97, 0.97, 0.98), rgb(0.62, 0.63, 0.66), rgb(0.28, 0.29, 0.31), rgb(1, 0.7, 0.22),
         rgb(1, 0.85, 0.45), rgb(0.97, 0.97, 0.98), rgb(0.7, 0.71, 0.74), rgb(0.065, 0.068, 0.072)},
    };
    return finishes;
}

TnTheme TnTheme::named(const QString& id) {
    for (const TnTheme& t : all())
        if (t.id == id) return t;
    // An unknown or empty id gives the first finish, so a stale setting still leaves the store
    // with a finish.
    return all().first();
}

QGradientStops TnTheme::chromeStops() const {
    // The hard band comes from metalMid at 0.48 meeting metalLo at 0.52, a step only 4 % tall; the
    // highlight returns at the bottom.
    return {{0.0, metalHi}, {0.18, tnAlpha(metalHi, 0.85)}, {0.48, metalMid},
            {0.52, metalLo}, {0.8, metalMid},           {1.0, tnAlpha(metalHi, 0.9)}};
}

QGradientStops TnTheme::chromeSoftStops() const {
    return {{0.0, tnAlpha(metalHi, 0.95)}, {0.55, tnAlpha(metalMid, 0.95)}, {0.92, metalLo}, {1.0, metalMid}};
}

QGradientStops TnTheme::rimStops() const {
    return {{0.0, tnAlpha(metalHi, 0.95)}, {1.0 / 3, tnAlpha(metalMid, 0.6)}, {2.0 / 3, metalLo}, {1.0, tnAlpha(metalMid, 0.8)}};
}

// The gradient varies along y only (x stays 0), so the stops span the height between top and
// bottom whatever the width.
static QLinearGradient vertical(const QGradientStops& stops, qreal top, qreal bottom) {
    QLinearGradient g(0, top, 0, bottom);
    g.setStops(stops);
    return g;
}

QLinearGradient TnTheme::chrome(qreal top, qreal bottom) const { return vertical(chromeStops(), top, bottom); }
QLinearGradient TnTheme::chromeSoft(qreal top, qreal bottom) const { return vertical(chromeSoftStops(), top, bottom); }
QLinearGradient TnTheme::rim(qreal top, qreal bottom) const { return vertical(rimStops(), top, bottom); }

// ---------------------------------------------------------------------------------------------

TnUI& TnUI::shared() {
    // Created on the first call; the pointer is never deleted, so no destructor of the store runs
    // at exit.
    static TnUI* ui = new TnUI();  // lives for the whole process
    return *ui;
}

TnUI::TnUI() {
    // Fonts are registered before anything builds a font. Without a QCoreApplication, loadFonts
    // returns without marking itself done, so a later baseFont call still registers them.
    loadFonts();
    reload();
}

void TnUI::reload() {
    // With no stored keys, the theme falls back to the first finish's id and the zoom to 0.0,
    // which startZoom turns into 1.0.
    QSettings s = AppSettings::open();
    const QString id = s.value(kThemeKey, TnTheme::all().first().id).toString();
    theme_ = TnTheme::named(id);
    zoom_ = startZoom(s.value(kZoomKey, 0.0).toDouble());
}

// Worked cases: NaN or 0 gives 1.0; +inf gives 2.0 and -inf gives 0.85; 1.234 gives 1.23; 0.5 or
// any negative value gives 0.85; 3 gives 2.0.
double TnUI::startZoom(double stored) {
    if (std::isnan(stored) || stored == 0) return 1.0;
    if (std::isinf(stored)) return stored > 0 ? maxZoom : minZoom;
    double z = std::round(stored * 100.0) / 100.0;
    if (z < minZoom) z = minZoom;
    if (z > maxZoom) z = maxZoom;
    return z;
}

const QList<double>& TnUI::zoomSteps() {
    // The first and last steps equal minZoom and maxZoom, so stepping stays inside the bounds that
    // startZoom uses.
    static const QList<double> steps = {0.85, 0.9, 1.0, 1.1, 1.25, 1.4, 1.5, 1.75, 2.0};
    return steps;
}

double TnUI::nextZoom(double after) {
    // The 0.001 tolerance keeps a value a hair above a step from counting as below it. After 1.0
    // comes 1.1, after 1.2 comes 1.25, and after 2.0 no step is larger, so maxZoom is returned.
    for (double s : zoomSteps())
        if (s > after + 0.001) return s;
    return maxZoom;
}

double TnUI::previousZoom(double before) {
    const QList<double>& steps = zoomSteps();
    // Walks from the largest step down: before 1.3 gives 1.25, before 0.9 gives 0.85, and before
    // 0.85 finds nothing smaller, so minZoom is returned.
    for (auto it = steps.crbegin(); it != steps.crend(); ++it)
        if (*it < before - 0.001) return *it;
    return minZoom;
}

int TnUI::zoomPercent() const { return int(std::lround(zoom_ * 100.0)); }

void TnUI::setTheme(const TnTheme& t) {
    // Until applyPalette has run, a change is only stored and announced. The setting is written
    // after the listeners have run.
    theme_ = t;
    if (paletteApplied_) applyPalette();
    emit themeChanged(theme_);
    emit appearanceChanged();
    AppSettings::open().setValue(kThemeKey, theme_.id);
}

void TnUI::setZoom(double z) {
    zoom_ = z;
    if (paletteApplied_) applyPalette();
    emit zoomChanged(zoom_);
    emit appearanceChanged();
    AppSettings::open().setValue(kZoomKey, zoom_);
}

// --- Fonts ------------------------------------------------------------------------------------

void TnUI::loadFonts() {
    // A call made without an application object leaves `loaded` false, so the fonts are still
    // registered once one exists. The result of addApplicationFont is not checked.
    static bool loaded = false;
    if (loaded || !QCoreApplication::instance()) return;
    loaded = true;
    static const char* files[] = {
        ":/fonts/Inter-Light.otf",     ":/fonts/Inter-Regular.otf",     ":/fonts/Inter-Medium.otf",
        ":/fonts/Inter-SemiBold.otf",  ":/fonts/Inter-Bold.otf",        ":/fonts/Inter-ExtraBold.otf",
        ":/fonts/Quicksand-Light.ttf", ":/fonts/Quicksand-Regular.ttf", ":/fonts/Quicksand-Medium.ttf",
        ":/fonts/Quicksand-Bold.ttf",  ":/fonts/DejaVuSansMono.ttf",    ":/fonts/DejaVuSansMono-Bold.ttf",
        ":/fonts/MaterialIcons-Regular.ttf",
    };
    for (const char* f : files) QFontDatabase::addApplicationFont(QString::fromLatin1(f));
}

// Example: 13 px at 96 dpi gives 9.75 pt, and at 144 dpi gives 6.5 pt. The value falls back to 96
// dpi when there is no GUI application or primary screen, or when the screen reports a
// non-positive dpi.
qreal TnUI::pointsFor(qreal pixels) {
    qreal dpi = 96.0;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QScreen* s = app->primaryScreen()) dpi = s->logicalDotsPerInchY();
    if (dpi <= 0) dpi = 96.0;
    return pixels * 72.0 / dpi;
}

QFont TnUI::baseFont(qreal pixelSize, QFont::Weight weight, TnDesign design) {
    loadFonts();
    QFont f;
    switch (design) {
    // Inter follows Quicksand in the family list, so it serves as Quicksand's fallback family.
    case TnDesign::Rounded: f.setFamilies({"Quicksand", "Inter"}); break;
    case TnDesign::Default: f.setFamilies({"Inter"}); break;
    case TnDesign::Monospaced:
        f.setFamilies({"DejaVu Sans Mono"});
        f.setStyleHint(QFont::Monospace);
        f.setFixedPitch(true);
        break;
    }
    // Quicksand stops at bold: heavier weights use its boldest face.
    if (design == TnDesign::Rounded && weight > QFont::Bold) weight = QFont::Bold;
    f.setWeight(weight);
    // The 0.5 pt floor keeps a zero or negative pixel request from reaching setPointSizeF.
    f.setPointSizeF(std::max<qreal>(0.5, pointsFor(pixelSize)));
    f.setKerning(true);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont TnUI::font(qreal size, QFont::Weight weight, TnDesign design) const {
    // The zoom scales the pixel size before the conversion to points: 13 at zoom 1.25 gives 16.25
    // px, which is 12.1875 pt at 96 dpi.
    return baseFont(size * zoom_, weight, design);
}

// --- Palette and root look ----------------------------------------------------------------------

static QColor mix(const QColor& a, const QColor& b, double t) {
    // A linear blend weighted toward a: t = 1 gives a and t = 0 gives b, always opaque. The
    // highlight below is 55 % accent and 45 % panel.
    return QColor::fromRgbF(float(a.redF() * t + b.redF() * (1 - t)), float(a.greenF() * t + b.greenF() * (1 - t)),
                            float(a.blueF() * t + b.blueF() * (1 - t)), 1.0f);
}

QPalette TnUI::paletteFor(const TnTheme& t) {
    QPalette p;
    const QColor highlight = mix(t.accent, t.panel, 0.55);
    // Active and Inactive get identical roles here. The Inactive highlight is overwritten just
    // after with a fainter mix (35 % accent), so that line has to follow this loop.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Window, t.base);
        p.setColor(g, QPalette::WindowText, t.text);
        p.setColor(g, QPalette::Base, t.well);
        p.setColor(g, QPalette::AlternateBase, mix(t.panel, t.well, 0.35));
        p.setColor(g, QPalette::Text, t.text);
        p.setColor(g, QPalette::PlaceholderText, tnAlpha(t.dim, 0.75));
        p.setColor(g, QPalette::Button, t.raised);
        p.setColor(g, QPalette::ButtonText, t.text);
        p.setColor(g, QPalette::BrightText, Qt::white);
        p.setColor(g, QPalette::Highlight, highlight);
        p.setColor(g, QPalette::Link, t.accent2);
        p.setColor(g, QPalette::LinkVisited, t.accent);
        p.setColor(g, QPalette::ToolTipBase, t.raised);
        p.setColor(g, QPalette::ToolTipText, t.text);
        p.setColor(g, QPalette::Light, mix(t.raised, t.metalMid, 0.7));
        p.setColor(g, QPalette::Midlight, t.raised);
        p.setColor(g, QPalette::Mid, t.metalLo);
        p.setColor(g, QPalette::Dark, t.deep);
        p.setColor(g, QPalette::Shadow, Qt::black);
    }
    p.setColor(QPalette::Inactive, QPalette::Highlight, mix(t.accent, t.panel, 0.35));
    // Selected text, the open menu bar title and selected cells: white where it reads on the
    // finish's highlight, dark where the highlight is pale.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
        p.setColor(g, QPalette::HighlightedText, TnPaint::labelOn({p.color(g, QPalette::Highlight)}));
    // The Disabled group gets its own dimmed colours; the roles it does not set keep the default
    // QPalette values.
    const QColor off = tnAlpha(t.dim, 0.55);
    p.setColor(QPalette::Disabled, QPalette::Window, t.base);
    p.setColor(QPalette::Disabled, QPalette::Base, t.well);
    p.setColor(QPalette::Disabled, QPalette::Button, t.panel);
    p.setColor(QPalette::Disabled, QPalette::WindowText, off);
    p.setColor(QPalette::Disabled, QPalette::Text, off);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, off);
    p.setColor(QPalette::Disabled, QPalette::PlaceholderText, tnAlpha(t.dim, 0.4));
    p.setColor(QPalette::Disabled, QPalette::Highlight, t.metalLo);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, off);
    p.setColor(QPalette::Disabled, QPalette::Light, t.raised);
    p.setColor(QPalette::Disabled, QPalette::Mid, t.metalLo);
    p.setColor(QPalette::Disabled, QPalette::Dark, t.deep);
    p.setColor(QPalette::Disabled, QPalette::Link, off);
    return p;
}

namespace {
// Puts the one menu look on every menu of the application as it is first polished (before it
// sizes itself) and keeps it in step with the finish and the zoom.
class MenuLook : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        // The property marks a menu so that repeated Polish events connect it only once. The
        // QPointer turns the callback into a no-op once the menu is gone.
        if (e->type() == QEvent::Polish && !o->property("tnMenuLook").toBool()) {
            if (auto* m = qobject_cast<QMenu*>(o)) {
                m->setProperty("tnMenuLook", true);
                QPointer<QMenu> mp(m);
                tnOnAppearance(m, [mp] {
                    if (mp) tnStyleMenu(mp);
                });
            }
        }
        // Returning false lets every event still reach its object.
        return false;
    }
};
}  // namespace

namespace {
// One of Qt's own buttons that shows only a symbol (a line's delete, a date's clear) is announced
// by its tooltip, the words a sighted user gets from it, unless it was given a name of its own: a
// screen reader would otherwise meet an unnamed button. The name written here is remembered, so a
// name given before or after the tooltip is never overwritten. Buttons that paint their own text
// are named by the kit's accessibility factory instead (tnaccess.h).
class ToolTipNames : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Polish && e->type() != QEvent::ToolTipChange) return false;
        auto* b = qobject_cast<QAbstractButton*>(o);
        // Buttons with text of their own, buttons other than tool or push buttons, and chrome
        // buttons are left alone.
        if (!b || !b->text().isEmpty() || !(qobject_cast<QToolButton*>(b) || qobject_cast<QPushButton*>(b)) ||
            qobject_cast<TnChromeButton*>(b))
            return false;
        const QVariant written = b->property("tnToolTipName");
        if (!written.isValid() && b->toolTip().isEmpty()) return false;
        // Example: the filter wrote "Delete", then the tooltip becomes "Remove"; the name still
        // equals the written "Delete", so it becomes "Remove". A name set elsewhere, such as
        // "Trash", differs from the written one and is kept.
        if (b->accessibleName().isEmpty() || (written.isValid() && b->accessibleName() == written.toString())) {
            b->setAccessibleName(b->toolTip());
            b->setProperty("tnToolTipName", b->toolTip());
        }
        return false;
    }
};
}  // namespace

void TnUI::applyPalette() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    // The first call that finds a QApplication installs the style and the filters, each parented
    // to the application; later calls only set the palette and fonts again.
    if (!paletteApplied_) {
        paletteApplied_ = true;
        // TnStyle wraps Fusion; if Fusion cannot be created, the current style stays.
        if (QStyle* fusion = QStyleFactory::create("Fusion")) QApplication::setStyle(new TnStyle(fusion));
        app->installEventFilter(new MenuLook(app));
        app->installEventFilter(new ToolTipNames(app));
        app->installEventFilter(new TnTextTabOut(app));
        tnReturnPressesButtons(app);
        tnMenusOpenOnAnItem(app);
        TnAccess::install();
    }
    QApplication::setPalette(paletteFor(theme_));
    // The application font is 13 at 100 % in the default design, scaled by the current zoom.
    const QFont f = font(13, TnWeight::regular, TnDesign::Default);
    QApplication::setFont(f);
    // Platform themes may give menus, tooltips and message boxes fonts of their own.
    for (const char* cls : {"QMenu", "QMenuBar", "QTipLabel", "QMessageBox"})
        QApplication::setFont(f, cls);
}

namespace {
// Paints the finish's background gradient under a window's content.
class RootPainter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            // The filter is installed only by kovaRoot on a QWidget, which is what makes this cast
            // hold.
            auto* w = static_cast<QWidget*>(o);
            const TnTheme& t = TnUI::shared().theme();
            // A filter runs before the widget's own paint handler and returns false, so the
            // content paints over this gradient. The theme is read at paint time.
            QPainter p(w);
            QLinearGradient g(0, 0, 0, w->height());
            g.setColorAt(0, t.base);
            g.setColorAt(1, t.deep);
            p.fillRect(w->rect(), g);
        }
        return false;
    }
};
}  // namespace

void kovaRoot(QWidget* window) {
    // The tnRoot property keeps a second call from adding a second painter and a second
    // connection.
    if (!window || window->property("tnRoot").toBool()) return;
    window->setProperty("tnRoot", true);
    window->installEventFilter(new RootPainter(window));
    QPointer<QWidget> w(window);
    // Sets the palette now and on each later change; update() repaints the gradient, since
    // RootPainter reads the current finish whenever it paints.
    tnOnAppearance(window, [w] {
        if (!w) return;
        w->setPalette(TnUI::paletteFor(TnUI::shared().theme()));
        w->update();
    });
}
