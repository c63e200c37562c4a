#pragma once
// The kit's four interactive controls: the metal (or accent) capsule button, the round orb button
// with a symbol, the segmented choice and the labelled on/off switch. Colours come from the current
// finish; lengths are x zoom except the fixed hairlines and small shadows.
#include "tnaccess.h"
#include "tnpaint.h"
#include "tnui.h"
#include <QAbstractButton>
#include <QList>
#include <QPair>
#include <QPushButton>
#include <QVariant>
#include <QWidget>

class QApplication;
class QKeyEvent;
class QVariantAnimation;

// The label colour on the kit's accent2-to-accent fills (a selected segment, a lit orb's symbol,
// a lit symbol circle): white, or dark where the finish's accents are too pale for white.
QColor accentLabel(const TnTheme& t);

// Return and Enter press a button that has the keyboard, as Space does: in the kit's dialogs
// (TnDialog) and, once tnReturnPressesButtons has run, in every other window. A check box, a radio
// button or a switch is a choice, no such button: Return there is what it is in a field.
bool tnReturnPresses(const QAbstractButton* button);
// Return or Enter without modifiers (keypad Enter with its keypad one).
bool tnIsReturn(const QKeyEvent* e);
// Makes Return press the focused button in the windows that are not dialogs (the kit's dialogs do
// it themselves; Qt's own keep their default button). A button that answers Return itself (a
// rail button) keeps its own answer. Once per application.
void tnReturnPressesButtons(QApplication* app);

// A text button in the kit's style: a metal capsule, or an accent capsule for the main action
// (`prominent`); `compact` gives the smaller text and padding. An optional symbol stands before
// the text (or alone). Its drop shadow and glow are painted under it by its parent.
class TnChromeButton : public QPushButton, public TnHalo {
    Q_OBJECT
public:
    explicit TnChromeButton(const QString& text = {}, bool prominent = false, bool compact = false,
                            QWidget* parent = nullptr);
    TnChromeButton(const QString& symbol, const QString& text, bool prominent, bool compact,
                   QWidget* parent = nullptr);
    bool prominent() const { return prominent_; }
    bool compact() const { return compact_; }
    // A destructive action ("Delete"): the accent body in red.
    bool destructive() const { return destructive_; }
    void setDestructive(bool on);
    static QColor destructiveRed() { return QColor(0xFF, 0x45, 0x3A); }
    // The colour the label stands on (the body averaged over the label's band, gloss included)
    // and the label colour that reads on it: the look's own colour (white on the accent, dark on
    // metal) unless it falls below 4.5:1 there, then the other one.
    static QColor fillUnderLabel(const TnTheme& t, bool prominent, bool destructive = false);
    static QColor labelColor(const TnTheme& t, bool prominent, bool destructive = false);
    void setProminent(bool on);
    void setCompact(bool on);
    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);

    // Metrics at the current zoom.
    qreal fontSize() const;         // (11 compact, else 12.5) x zoom
    qreal paddingX() const;         // (10 compact, else 16) x zoom
    qreal paddingY() const;         // (4 compact, else 7) x zoom
    static constexpr qreal rimWidth = 1.0;  // fixed

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    qreal haloReach() const override;
    void paintHalo(QPainter* p) const override;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void applyLook();
    void paintButton(QPainter& p) const;
    QRectF capsuleRect() const;
    bool prominent_;
    bool compact_;
    bool destructive_ = false;
    QString symbol_;
};

// A round metal button with a symbol: the header's finish, zoom and help buttons. `size` is the
// diameter at 100 %; `lit` gives the glowing accent look; `help` is the tooltip and accessible name.
class TnOrbButton : public QAbstractButton, public TnHalo {
    Q_OBJECT
public:
    TnOrbButton(const QString& symbol, qreal size, bool lit, const QString& help, QWidget* parent = nullptr);
    QString symbol() const { return symbol_; }
    qreal orbSize() const { return size_; }  // the diameter at 100 %
    bool lit() const { return lit_; }
    QString help() const { return help_; }
    void setSymbol(const QString& s);
    void setLit(bool on);
    void setHelp(const QString& h);

    // Metrics at the current zoom (d = size x zoom).
    qreal diameter() const;
    qreal innerDiameter() const;   // d - 2 x 0.12 d
    qreal symbolSize() const;      // 0.36 d
    QSizeF highlightSize() const;  // 0.62 d x 0.3 d
    qreal highlightRise() const;   // 0.22 d

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    qreal haloReach() const override;
    void paintHalo(QPainter* p) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void applyLook();
    QString symbol_;
    qreal size_;
    bool lit_;
    QString help_;
};

// A segmented choice between a few values, shown in a capsule track. A click writes the item's
// value: selection() changes and selected(value) is emitted (also for the selected segment). It
// takes the keyboard focus: the arrow keys choose the previous or next item.
// A screen reader meets it as the kit's choice boxes: a combo box whose value is the chosen item's
// name, its items in a list inside it, the chosen one selected.
class TnSegment : public QWidget, public TnHalo, public TnAccessible {
    Q_OBJECT
public:
    using Item = QPair<QVariant, QString>;
    explicit TnSegment(const QList<Item>& items = {}, const QVariant& selection = {}, QWidget* parent = nullptr);
    void setItems(const QList<Item>& items);
    const QList<Item>& items() const { return items_; }
    QVariant selection() const { return selection_; }
    // Sets the shown value without emitting selected().
    void setSelection(const QVariant& v);
    // The segment rectangles (equal widths) in widget coordinates.
    QList<QRectF> segmentRects() const;
    qreal trackPadding() const;  // 3 x zoom
    qreal spacing() const;       // 3 x zoom

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    qreal haloReach() const override;
    void paintHalo(QPainter* p) const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::ComboBox; }
    QString accessibleValue() const override;
    int accessibleItemCount() const override { return int(items_.size()); }
    QString accessibleItemName(int i) const override;
    QRect accessibleItemRect(int i) const override;
    bool accessibleItemChosen(int i) const override { return i == chosenIndex(); }

signals:
    void selected(const QVariant& value);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void applyLook();
    void choose(int i);
    int chosenIndex() const;
    int segmentAt(const QPointF& pos) const;
    QList<Item> items_;
    QVariant selection_;
    int pressed_ = -1;
};

// A labelled on/off switch. A click toggles isOn; the knob slides in 0.15 s (ease out), also when
// the state is set from outside, with signals blocked or not. toggled(bool) reports user clicks and outside changes alike;
// clicked() reports user clicks only.
class TnSwitch : public QAbstractButton, public TnHalo {
    Q_OBJECT
public:
    explicit TnSwitch(const QString& title = {}, bool on = false, QWidget* parent = nullptr);
    bool isOn() const { return isChecked(); }
    void setOn(bool on) { setChecked(on); }
    QString title() const { return text(); }
    void setTitle(const QString& t);

    // Metrics at the current zoom.
    QSizeF trackSize() const;  // 34 x 18 x zoom
    qreal knobSize() const;    // 15 x zoom
    qreal knobInset() const;   // 1.5 x zoom
    qreal spacing() const;     // 8 x zoom
    // Where the knob is: 0 at the leading end, 1 at the trailing end (animated).
    qreal knobPosition() const { return pos_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    qreal haloReach() const override;
    void paintHalo(QPainter* p) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void applyLook();
    void slideKnob();
    QRectF trackRect() const;
    qreal pos_ = 0;
    QVariantAnimation* anim_;
};
