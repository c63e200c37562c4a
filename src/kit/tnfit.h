#pragma once
// Figures (amounts, numbers, percentages) are never shown cut: one that is too wide for its place
// is drawn in smaller type, down to a least share of its size, and one that does not fit even then
// makes its place wider. A figure of a table column asks its column for that width, and the column
// grows as one (every cell and its head), its usual width staying the least.
#include <QFont>
#include <QLabel>
#include <QList>
#include <QString>
#include <QStringList>

class QPainter;

namespace FitText {
struct Fit {
    QFont font;  // the font to draw with (the given one, or a smaller copy)
    bool whole;  // false when even the least size is wider than the width: its owner must grow
};
// The font that shows `text` on one line in `width` logical pixels: the given one when it fits,
// else scaled down as far as needed but never below `minScale` of its size.
Fit fit(const QString& text, const QFont& font, qreal width, qreal minScale);
// The least width, in whole logical pixels, that shows `text` whole at `minScale` of the font's size.
int least(const QString& text, const QFont& font, qreal minScale);
// The largest least() of many texts (a column's figures). In a font of fixed pitch only the
// longest texts are measured: a list of thousands of figures costs a few measurements.
int least(const QStringList& texts, const QFont& font, qreal minScale);
// The one font of figures that stand together (a card's amounts, a row of tiles): of the fit()s of
// each text in its width, the smallest, so the figure needing most room sets the size of all.
QFont fitGroup(const QList<QPair<QString, qreal>>& figures, const QFont& font, qreal minScale);
// The widths of figures side by side in `width` (their gaps left out), each needing needs[i] to
// show whole in full type: equal shares when each fits its share; else the spare width goes to
// the figures, each its need and an equal part of what is left; only when even that is short do
// they narrow alike, in proportion to their needs, so that their type shrinks alike.
QList<qreal> share(const QList<qreal>& needs, qreal width);
// Draws `text` on one line in `r` (vertically centred, aligned as asked) in fit()'s font. Never cut:
// a figure too wide even at the least size is drawn whole past the rectangle.
// `cap`, below 1, draws it no larger than that share of the font's size (a row's one size).
void draw(QPainter& p, const QRectF& r, const QString& text, const QFont& font, qreal minScale, Qt::Alignment align,
          qreal cap = 1);
// The share of the font's size fit() draws `text` at in `width`.
qreal scale(const QString& text, const QFont& font, qreal width, qreal minScale);
}  // namespace FitText

// A widget showing a figure in a column of a table. It asks for its usual width at the current
// zoom, or more when its figure needs it (neededWidth); the table gives every cell of the column
// the widest of those (setColumnWidth, 0 for none) so that figures and heads stay in line.
class TnFitCell {
public:
    virtual ~TnFitCell() = default;
    virtual int neededWidth() const = 0;
    // The width the figure itself takes in its full type, whatever the cell's usual width (a row
    // gives spare width to its figures up to this, and a gap, before their type shrinks).
    virtual int fullWidth() const { return neededWidth(); }
    virtual void setColumnWidth(int px) = 0;
    // The share of its size the figure is drawn at in `px` (1 when it fits in full type).
    virtual qreal scaleIn(int px) const = 0;
    // Figures of one row of a table are drawn in one size: the smallest share any of them needs
    // (rowScale), set by the table.
    void setRowScale(qreal s);
    qreal rowScale() const { return rowScale_; }
    // Gives every cell the widest width they need, and at least `least` pixels; returns it.
    static int alignColumn(const QList<TnFitCell*>& cells, int least = 0);
    // Gives the cells of a row (null where a column has none) the widths of their columns, and
    // their figures one size (shareRowScale).
    static void setColumnWidths(const QList<TnFitCell*>& cells, const QList<int>& px);
    // Gives the cells of a row (null where none) one rowScale: the least of their scaleIn(px[i]).
    static void shareRowScale(const QList<TnFitCell*>& cells, const QList<int>& px);

protected:
    virtual void rowScaleChanged() {}

private:
    qreal rowScale_ = 1;
};

// A one-line figure in a label: the label is at least `width` points at 100 % (x zoom) wide and
// grows to show its text whole at `minScale` of its font; its figure is drawn in the alignment
// the label has, in fit()'s font. The label's text, font and palette are set as on any label.
class TnFigureLabel : public QLabel, public TnFitCell {
    Q_OBJECT
public:
    TnFigureLabel(qreal width, qreal minScale, QWidget* parent = nullptr);
    // Sets the text and widens the label when the new text needs it.
    void setFigure(const QString& text);
    int neededWidth() const override;
    int fullWidth() const override;
    void setColumnWidth(int px) override;
    qreal scaleIn(int px) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void rowScaleChanged() override { update(); }
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void applyWidth();
    qreal width_;
    qreal minScale_;
    int column_ = 0;
};
