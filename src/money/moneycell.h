#pragma once
// One money amount of a figure table, right-aligned in a fixed width.
//
//   MoneyCell(v, w, bold, tint)
//     v     amount in whole cents, written by Money::fmt with the dollar sign ("-$1,234.50")
//     w     width of the cell in points at 100 % (the cell is w x zoom wide, or wider for an amount
//           that does not fit even in its least type, or as wide as its column gives it)
//     bold  heavy type (totals); else medium. Monospaced 11.5 x zoom.
//     tint  overrides the colour; without one: red below zero, the finish's text colour otherwise
//           (zero included).
// Too long an amount shrinks down to 70 % of its size, then widens the cell: it is never cut.
// Painted with QPainter; repaints on every change of finish or zoom. The setters change the cell in
// place (no repaint when unchanged).
#include "kit/tnfit.h"
#include "store/money.h"
#include <QColor>
#include <QWidget>
#include <optional>

struct TnTheme;

class MoneyCell : public QWidget, public TnFitCell {
    Q_OBJECT
public:
    explicit MoneyCell(qint64 v = 0, qreal w = 96, bool bold = false, std::optional<QColor> tint = std::nullopt,
                       QWidget* parent = nullptr);

    void setValue(qint64 v);
    void setTint(std::optional<QColor> tint);
    void setBold(bool bold);
    // Value and tint at once (one repaint).
    void set(qint64 v, std::optional<QColor> tint);

    qint64 value() const { return v_; }
    qreal cellWidth() const { return w_; }
    bool bold() const { return bold_; }
    const std::optional<QColor>& tint() const { return tint_; }
    QString text() const { return text(v_); }
    QColor color() const;

    // The rules, for the cell and for anyone drawing the same figure.
    static QString text(qint64 v);
    static QColor color(const TnTheme& t, qint64 v, const std::optional<QColor>& tint);
    static constexpr qreal minScale = 0.7;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // w x zoom, or the least width that shows the amount whole.
    int neededWidth() const override;
    int fullWidth() const override;
    qreal scaleIn(int px) const override;
    void rowScaleChanged() override { update(); }
    // The same for a column of amounts (texts as text() writes them) in cells w wide.
    static int neededWidth(const QStringList& texts, qreal w, bool bold);
    void setColumnWidth(int px) override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void applyLook();
    QFont font() const { return font(bold_); }
    static QFont font(bool bold);
    qint64 v_;
    qreal w_;
    int column_ = 0;
    int needed_ = 0;          // neededWidth() for the amount and weight shown, at neededZoom_
    qreal neededZoom_ = 0;
    bool bold_;
    std::optional<QColor> tint_;
};
