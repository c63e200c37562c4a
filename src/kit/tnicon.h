#pragma once
// Symbol images: each symbol name of the interface ("building.2.fill", "printer.fill", ...) is drawn
// as a glyph of the embedded Material Icons font, at a size in points at 100 % times the zoom, in a
// given colour. A name the table does not know draws a neutral fallback glyph.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QPainter;
class QPainterPath;
class QRectF;

namespace TnIcon {
// The code point of the glyph standing for `symbol`; 0 when the name is unknown.
char32_t codePoint(const QString& symbol);
// True when the name has a glyph of its own (not the fallback).
bool known(const QString& symbol);
// Every symbol name the table maps, sorted.
QStringList symbols();
// The glyph as text (the fallback glyph for an unknown name); draw it with font().
QString glyph(const QString& symbol);
// The icon font at `pixelSize` logical pixels (no zoom applied).
QFont font(qreal pixelSize);
// Paints the glyph centred in `rect` at `pixelSize` logical pixels (no zoom applied).
void paint(QPainter* p, const QRectF& rect, const QString& symbol, qreal pixelSize, const QColor& color);
// The glyph's outline centred in `rect` (for glows and shadows).
QPainterPath path(const QRectF& rect, const QString& symbol, qreal pixelSize);
// A pixmap of the glyph, `size` points at 100 % times the zoom, square, for the screen's
// device pixel ratio.
QPixmap pixmap(const QString& symbol, qreal size, const QColor& color);
// A QIcon of the glyph for menus and buttons (normal and disabled looks).
QIcon icon(const QString& symbol, qreal size, const QColor& color);
}  // namespace TnIcon
