#pragma once
// A key figure in a raised tile with an icon disc.
//
//   KPITile(title, value, symbol, note, warn)
//     title   name of the figure, shown upper-cased (9 heavy rounded, dim)
//     value   the figure, formatted by the caller (15 heavy mono, text colour); one line that
//             shrinks down to 60 % of its size, the tile's least width holding it whole there
//     symbol  a symbol name of the icon layer, in a 34 x 34 disc on the well colour with a metal ring
//     note    a third line (10 bold rounded, accent2), wrapped; none: no third line
//     warn    symbol, value and the disc's glow in orange (title and note keep their colours)
// A TnPanel (radius 16, padding 10) that stretches to the width it is offered, so tiles in a row
// share it. Painted with QPainter; set() changes it in place.
#include "kit/tnwidgets.h"
#include <QColor>
#include <QPointer>
#include <QString>
#include <optional>

class KPITile : public TnPanel {
    Q_OBJECT
public:
    KPITile(const QString& title, const QString& value, const QString& symbol,
            std::optional<QString> note = std::nullopt, bool warn = false, QWidget* parent = nullptr);

    // Everything at once; repaints (and re-measures for a changed note) only when something changed.
    void set(const QString& title, const QString& value, const QString& symbol, std::optional<QString> note,
             bool warn);
    void setValue(const QString& value);

    QString title() const { return title_; }
    QString value() const { return value_; }
    QString symbol() const { return symbol_; }
    std::optional<QString> note() const { return note_; }
    bool warn() const { return warn_; }

    // The colours of the warning rule (symbol, figure, glow) for a finish.
    struct Colors {
        QColor symbol, value, glow;
    };
    static Colors colors(const TnTheme& t, bool warn);
    static constexpr qreal minScale = 0.6;
    // Tiles that stand together (a row of key figures) draw their figures in one size, set by the
    // one needing most room.
    static void group(const QList<KPITile*>& tiles);
    // The font the figure is drawn in: the group's one size, or its own fit without a group.
    QFont figureFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QFont titleFont() const;
    QFont valueFont() const;
    QFont noteFont() const;
    qreal textLeft() const;  // x of the text column
    qreal noteHeight(qreal columnWidth) const;
    QFont ownFit() const;    // the figure's fit in this tile's own text column
    void updateGroup();      // repaints the tiles of the group: the one size may have changed
    void name();  // the accessible name and description from what the tile shows
    QString title_, value_, symbol_;
    std::optional<QString> note_;
    bool warn_;
    QList<QPointer<KPITile>> group_;
};
