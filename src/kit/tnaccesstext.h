#pragma once
// Qt's text of a widget as a screen reader reads it through the kit: every offset, range and
// selection brought within the text before Qt's text code sees it (Qt's boxes take them on trust),
// and words, sentences and characters read by TnAccess::textPart (Qt's own reading of them never
// ends at the text's end). Nothing is read once the widget or Qt's interface of it is gone.
#include "tnaccess.h"
#include <QAccessible>
#include <QPointer>
#include <QWidget>
#include <functional>

class TnCheckedText : public QAccessibleTextInterface {
public:
    // `qt` gives Qt's text interface of `w`, or null once either is gone.
    TnCheckedText(QWidget* w, std::function<QAccessibleTextInterface*()> qt) : w_(w), qt_(std::move(qt)) {}

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType b, int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType b, int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType b, int* startOffset, int* endOffset) const override;
    int characterCount() const override;
    // A part by its boundary (TnAccess::readText).
    QString read(int offset, QAccessible::TextBoundaryType b, TnAccess::TextSide side, int* startOffset,
                 int* endOffset) const;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    QAccessibleTextInterface* qt() const { return w_ ? qt_() : nullptr; }
    QPointer<QWidget> w_;
    std::function<QAccessibleTextInterface*()> qt_;
};
