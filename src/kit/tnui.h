#pragma once
// The appearance store: the six colour finishes, the interface zoom, the zoom-scaled fonts and the
// root look of every window. Every length of the interface is given at 100 % and multiplied by the
// zoom where it is used (tnLen); every text font is made by tnFont / tnMono. A change of finish or
// zoom emits TnUI::appearanceChanged(), on which every kit widget and every screen re-applies its
// fonts, margins and sizes and repaints.
#include <QColor>
#include <QFont>
#include <QGradientStops>
#include <QLinearGradient>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QString>
#include <cmath>

class QWidget;

// One colour finish. Two finishes are equal when their ids are equal.
struct TnTheme {
    QString id;
    QString name;
    QColor deep;      // darkest background: bottom of the window gradient, bottom of an unlit orb
    QColor base;      // window background: top of the window gradient, bottom of a panel
    QColor panel;     // panel surface
    QColor raised;    // raised surface: top of a panel, top of an unlit orb
    QColor metalHi;   // highlight of the metal gradients and rims
    QColor metalMid;  // middle metal tone; lower edge of a well
    QColor metalLo;   // shadow metal tone
    QColor accent;    // tint of every window, prominent buttons, lit orbs, selections, glows
    QColor accent2;   // second accent, paired with accent in every accent gradient
    QColor text;      // primary text
    QColor dim;       // secondary text: captions, unselected segments, the credit link
    QColor well;      // sunken surfaces: wells, segment track, a switch that is off

    bool operator==(const TnTheme& o) const { return id == o.id; }
    bool operator!=(const TnTheme& o) const { return id != o.id; }

    // The six finishes in menu order.
    static const QList<TnTheme>& all();
    // The finish whose id equals `id` exactly (case-sensitive), else the first finish.
    static TnTheme named(const QString& id);

    // The hard metal gradient (hard band across the middle) and the soft one, as stops from top
    // (0) to bottom (1), and as vertical linear gradients from y = top to y = bottom.
    QGradientStops chromeStops() const;
    QGradientStops chromeSoftStops() const;
    // The rim gradient drawn inside the edge of panels and controls.
    QGradientStops rimStops() const;
    QLinearGradient chrome(qreal top, qreal bottom) const;
    QLinearGradient chromeSoft(qreal top, qreal bottom) const;
    QLinearGradient rim(qreal top, qreal bottom) const;
};

// How a text font is drawn: the rounded design (Quicksand), the default design (Inter) or
// the monospaced design (DejaVu Sans Mono).
enum class TnDesign { Default, Rounded, Monospaced };

// Font weights named as the interface names them.
namespace TnWeight {
inline constexpr QFont::Weight light = QFont::Light;
inline constexpr QFont::Weight regular = QFont::Normal;
inline constexpr QFont::Weight medium = QFont::Medium;
inline constexpr QFont::Weight semibold = QFont::DemiBold;
inline constexpr QFont::Weight bold = QFont::Bold;
inline constexpr QFont::Weight heavy = QFont::ExtraBold;
}  // namespace TnWeight

class TnUI : public QObject {
    Q_OBJECT
public:
    // The one store of the process, created on first use from the settings.
    static TnUI& shared();

    const TnTheme& theme() const { return theme_; }
    // Publishes the finish and writes its id under "kova.ui.theme" (also when it is unchanged).
    void setTheme(const TnTheme& t);
    void setTheme(const QString& id) { setTheme(TnTheme::named(id)); }

    double zoom() const { return zoom_; }
    // Publishes the value as given (no rounding or clamping) and writes it under "kova.ui.zoom".
    void setZoom(double z);

    // 0.85, 0.9, 1.0, 1.1, 1.25, 1.4, 1.5, 1.75, 2.0.
    static const QList<double>& zoomSteps();
    static constexpr double minZoom = 0.85;
    static constexpr double maxZoom = 2.0;
    // The next larger / smaller step (with a tolerance of 0.001), bounded by 2.0 / 0.85.
    static double nextZoom(double after);
    static double previousZoom(double before);
    void zoomIn() { setZoom(nextZoom(zoom_)); }
    void zoomOut() { setZoom(previousZoom(zoom_)); }
    void actualSize() { setZoom(1.0); }
    // Zoom in whole percent, halves away from zero (1.25 -> 125).
    int zoomPercent() const;

    // The start-up reading of a stored zoom: 0 (or absent) -> 1.0, else rounded to two decimals
    // (halves away from zero) and kept within 0.85 ... 2.0.
    static double startZoom(double stored);
    // Reads both settings again as at start-up, without writing (start-up and tests).
    void reload();

    // length x zoom.
    qreal len(qreal points) const { return points * zoom_; }
    // The zoom-scaled font: `size` points at 100 % (logical pixels) times the zoom.
    QFont font(qreal size, QFont::Weight weight, TnDesign design = TnDesign::Rounded) const;
    QFont mono(qreal size, QFont::Weight weight = QFont::Normal) const { return font(size, weight, TnDesign::Monospaced); }
    // An unscaled font of the design (for fixed texts such as printouts).
    static QFont baseFont(qreal pixelSize, QFont::Weight weight, TnDesign design);
    // Converts a length in logical pixels to Qt's point size once, for every font of the kit.
    static qreal pointsFor(qreal pixels);

    // Fusion style, a dark palette from the finish and the zoomed application font on the whole
    // application; made again on every change of finish or zoom once called. From then on every
    // symbol-only button is announced to screen readers by its tooltip.
    void applyPalette();
    // The palette of the finish (window, base, text, placeholder, button text, highlight, link).
    static QPalette paletteFor(const TnTheme& t);

    // Loads the embedded fonts (once). Called by the store and the icon layer; harmless to call again.
    static void loadFonts();

signals:
    void themeChanged(const TnTheme& theme);
    void zoomChanged(double zoom);
    // One hook for both: the finish or the zoom changed. Re-apply fonts, margins, sizes; repaint.
    void appearanceChanged();

private:
    TnUI();
    TnTheme theme_;
    double zoom_ = 1.0;
    bool paletteApplied_ = false;
};

// Shorthands on TnUI::shared().
inline qreal tnLen(qreal points) { return TnUI::shared().len(points); }
// The same length rounded to whole pixels (margins, spacings, fixed sizes).
inline int tnPx(qreal points) { return int(std::lround(tnLen(points))); }
// The colour with this opacity (0 to 1).
inline QColor tnAlpha(QColor c, qreal a)
{
    c.setAlphaF(float(a));
    return c;
}
inline QFont tnFont(qreal size, QFont::Weight weight, TnDesign design = TnDesign::Rounded) {
    return TnUI::shared().font(size, weight, design);
}
inline QFont tnMono(qreal size, QFont::Weight weight = QFont::Normal) { return TnUI::shared().mono(size, weight); }
inline const TnTheme& tnTheme() { return TnUI::shared().theme(); }

// Calls `apply` now and on every appearance change while `owner` lives: the one way a screen
// re-applies its fonts, margins and sizes.
template <class F>
void tnOnAppearance(QObject* owner, F apply) {
    apply();
    QObject::connect(&TnUI::shared(), &TnUI::appearanceChanged, owner, apply);
}

// The root look of a window's content: the finish's background gradient (base at the top, deep at
// the bottom), the accent as highlight and the dark palette; follows every change of finish.
void kovaRoot(QWidget* window);
