#pragma once
// A capsule progress bar with a glow and a label (the spent bar of the job cost).
//
//   GlowBar(fraction, label)
//     fraction  how full the bar is; 1.0 is full. Above 1.0 the full bar turns orange to red with a
//               red glow; below 0 or not a number counts as 0. The fill never disappears: at least a
//               6 x zoom stub.
//     label     drawn on the bar unchanged, monospaced 9.5 bold white with a black shadow.
// The track is 14 x zoom high and as wide as offered; the glow is painted inside the widget (the
// widget keeps a margin of glowMargin x zoom around the track for it).
#include <QColor>
#include <QString>
#include <QWidget>

struct TnTheme;

class GlowBar : public QWidget {
    Q_OBJECT
public:
    explicit GlowBar(double fraction = 0, const QString& label = {}, QWidget* parent = nullptr);
    void set(double fraction, const QString& label);
    double fraction() const { return fraction_; }
    QString label() const { return label_; }

    // The rules of the fill.
    static double clamp(double fraction);         // 0..1; 0 for below 0 or not a number
    static bool over(double fraction) { return fraction > 1.0; }
    static qreal fillWidth(double fraction, qreal trackWidth, qreal zoom);  // max(6 x zoom, c x W)
    struct Colors {
        QColor from, to;  // the fill gradient, leading to trailing
        QColor glow;      // the glow, at 0.8 opacity
    };
    static Colors colors(const TnTheme& t, double fraction);

    // The track inside the widget.
    QRectF track() const;
    static constexpr qreal barHeight = 14, glowMargin = 4;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double fraction_;
    QString label_;
};
