#pragma once
// One money amount of a figure table, right-aligned in a fixed width.
//
//   MoneyCell(v, w, bold, tint)
//     v     amount in whole cents, written by Money::fmt with the dollar sign ("-$1,234.50")
//     w     width of the cell in points at 100 % (the cell is w x zoom wide, never wider)
//     bold  heavy type (totals); else medium. Monospaced 11.5 x zoom.
//     tint  overrides the colour; without one: red below zero, the finish's text colour otherwise
//           (zero included).
// Too long an amount shrinks to 70 % of its size, then is cut. Painted with QPainter; repaints on
// every change of finish or zoom. The setters change the cell in place (no repaint when unchanged).
#include "store/money.h"
#include <QColor>
#include <QWidget>
#include <optional>

struct TnTheme;

class MoneyCell : public QWidget {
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

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void applyLook();
    QFont font() const;
    qint64 v_;
    qreal w_;
    bool bold_;
    std::optional<QColor> tint_;
};
