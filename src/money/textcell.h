#pragma once
// One line of text in a table cell, painted: a fixed width (points at 100 %) or stretching, cut
// with an ellipsis when too long. The font is made by a function so it follows the zoom. A cell
// that shows a figure (setFigure) is never cut: its type shrinks and then the cell widens.
#include "kit/tnfit.h"
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class TextCell : public QWidget, public TnFitCell {
    Q_OBJECT
public:
    using FontFn = std::function<QFont()>;
    using ColorFn = std::function<QColor()>;
    // width: points at 100 %; none stretches. align: Qt::AlignLeft or Qt::AlignRight.
    TextCell(const QString& text, FontFn font, ColorFn color, std::optional<qreal> width,
             Qt::Alignment align = Qt::AlignLeft, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    // The text is a figure: drawn whole, shrinking down to minScale of its size, then widening the cell.
    void setFigure(qreal minScale);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int neededWidth() const override;
    int fullWidth() const override;
    qreal scaleIn(int px) const override;
    void rowScaleChanged() override { update(); }
    void setColumnWidth(int px) override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void applyLook();
    QString text_;
    FontFn font_;
    ColorFn color_;
    std::optional<qreal> width_;
    Qt::Alignment align_;
    std::optional<qreal> figure_;  // the least scale of a figure's type
    int column_ = 0;
};
