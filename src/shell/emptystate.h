#pragma once
// The centred message of an empty or unavailable screen: a large glowing symbol, a title, a short
// explanation and an optional action, centred in all the space it is given, or in the part of it
// that the window shows where the space is larger than the window.
#include <QWidget>

class QLabel;

class EmptyState : public QWidget {
    Q_OBJECT
public:
    // symbol: an icon-layer symbol name. action (may be null) is re-parented under the text.
    EmptyState(const QString& symbol, const QString& title, const QString& text,
               QWidget* action = nullptr, QWidget* parent = nullptr);

    // Change what is shown in place (a refresh keeps the widget).
    void setContent(const QString& symbol, const QString& title, const QString& text);
    QString symbol() const { return symbol_; }
    QString title() const;
    QString text() const;
    QWidget* action() const { return action_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void centreInView();
    void applyLook();
    void fitText();
    void fitTitle();
    QString titleText_;
    QString symbol_;
    class GlowSymbol* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* text_ = nullptr;
    QWidget* action_ = nullptr;
};
