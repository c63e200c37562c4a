#pragma once
// How a control shows that it has the keyboard, the same on every control in every finish: the
// kit's focus ring, and the application's style, Qt's Fusion with that ring where Qt's own controls
// (tool buttons, check boxes, item views) show focus (Fusion's faint outline is all but invisible on
// the dark finishes and on light symbols). And how the keyboard leaves a text box.
#include <QProxyStyle>

class QPainterPath;
struct TnTheme;

// The ring, drawn inside the edge of `shape`: a band of the finish's accent at the edge and a dark
// line inside it, so that it reads on dark panels and on light or accent-coloured bodies alike.
// Fixed widths at every zoom.
void tnFocusRing(QPainter* p, const QPainterPath& shape, const TnTheme& t);

class TnStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit TnStyle(QStyle* base);
    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override;
};

// Ctrl+Tab and Ctrl+Shift+Tab take the keyboard out of every multi-line text box of the
// application, forward and back, as Tab and Shift+Tab would from any other control: a document's
// body types Tab as a character, so Tab alone cannot leave it. While a text box has the keyboard the
// two keys are never taken by a shortcut. TnUI puts it on the application once.
class TnTextTabOut : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override;
};
