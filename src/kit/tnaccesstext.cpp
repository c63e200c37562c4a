// The parts of a text a screen reader reads by: a character, a word, a sentence, a line. Qt's
// own reading (QAccessibleTextInterface's textAtOffset and its kin) steps through the text until
// a boundary it never meets at the text's end, and at -1 for words and sentences: the reader
// that asked, and the program, wait for ever. Here each part is found by stepping from the offset
// to the nearest starts either side, every step moving, so a read ends within its part.
#include "tnaccesstext.h"
#include "tnaccess.h"
#include <QPlainTextEdit>
#include <QTextBoundaryFinder>
#include <QTextEdit>
#include <algorithm>
#include <optional>

namespace {

bool endsLine(QChar c) {
    return c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// Where parts of one kind start in a text: whether a place is a start, and the places either
// side of one where a start may be.
class Starts {
public:
    Starts(const QString& text, QAccessible::TextBoundaryType b) : text_(text), b_(b) {
        switch (b) {
        case QAccessible::CharBoundary: finder_.emplace(QTextBoundaryFinder::Grapheme, text); break;
        case QAccessible::WordBoundary: finder_.emplace(QTextBoundaryFinder::Word, text); break;
        case QAccessible::SentenceBoundary: finder_.emplace(QTextBoundaryFinder::Sentence, text); break;
        default: break;  // lines, paragraphs; and the whole text (NoBoundary)
        }
    }

    bool isStart(int at) {
        if (at <= 0) return true;
        if (at >= int(text_.size())) return false;
        switch (b_) {
        case QAccessible::LineBoundary:
        case QAccessible::ParagraphBoundary: return endsLine(text_[at - 1]);
        case QAccessible::NoBoundary: return false;
        default: break;
        }
        if (!finder_) return true;
        finder_->setPosition(at);
        if (!finder_->isAtBoundary()) return false;
        // A word starts where a word begins: the spaces and marks after one go with it.
        return b_ != QAccessible::WordBoundary || (finder_->boundaryReasons() & QTextBoundaryFinder::StartOfItem);
    }

    // The start of the part holding `at` (0 <= at < the text's length).
    int startOf(int at) {
        while (at > 0 && !isStart(at)) at = previous(at);
        return std::max(at, 0);
    }
    // Where the part starting at or before `at` ends: the next start, or the text's end.
    int endAfter(int at) {
        const int n = int(text_.size());
        do at = next(at);
        while (at < n && !isStart(at));
        return std::min(at, n);
    }

private:
    // The nearest place before `at` that may be a start; always less than `at`.
    int previous(int at) {
        if (finder_) {
            finder_->setPosition(at);
            const qsizetype p = finder_->toPreviousBoundary();
            return p >= 0 && p < at ? int(p) : at - 1;
        }
        return at - 1;
    }
    // The nearest place after `at` that may be a start; always more than `at`.
    int next(int at) {
        if (finder_) {
            finder_->setPosition(at);
            const qsizetype p = finder_->toNextBoundary();
            return p > at ? int(p) : int(text_.size());
        }
        return at + 1;
    }

    const QString& text_;
    QAccessible::TextBoundaryType b_;
    std::optional<QTextBoundaryFinder> finder_;
};

}  // namespace

QString TnAccess::textPart(const QString& text, int offset, QAccessible::TextBoundaryType boundary, TextSide side,
                           int* start, int* end) {
    const int n = int(text.size());
    *start = *end = -1;
    // Outside the text (one past its end, below its start): nothing there.
    if (offset < 0 || offset > n) return {};
    if (n == 0) {
        *start = *end = 0;
        return {};
    }
    Starts starts(text, boundary);
    // The part holding the offset; at the very end, the last one.
    const int at = std::min(offset, n - 1);
    int from = starts.startOf(at);
    int to = starts.endAfter(from);
    if (side == TextSide::Before) {
        if (from == 0) return {};
        to = from;
        from = starts.startOf(from - 1);
    } else if (side == TextSide::After) {
        if (to >= n) return {};
        from = to;
        to = starts.endAfter(from);
    }
    *start = from;
    *end = to;
    return text.mid(from, to - from);
}

void TnAccess::bringWithin(int length, int& start, int& end) {
    start = std::clamp(start, 0, length);
    end = end < 0 ? length : std::clamp(end, start, length);
}

QString TnAccess::readText(QAccessibleTextInterface* t, int offset, QAccessible::TextBoundaryType boundary,
                           TextSide side, int* start, int* end) {
    if (auto* checked = dynamic_cast<TnCheckedText*>(t)) return checked->read(offset, boundary, side, start, end);
    *start = *end = -1;
    if (!t) return {};
    return textPart(t->text(0, std::max(t->characterCount(), 0)), offset, boundary, side, start, end);
}

using TnAccess::bringWithin;

int TnCheckedText::characterCount() const {
    QAccessibleTextInterface* t = qt();
    return t ? std::max(t->characterCount(), 0) : 0;
}

int TnCheckedText::selectionCount() const {
    QAccessibleTextInterface* t = qt();
    return t ? std::max(t->selectionCount(), 0) : 0;
}

void TnCheckedText::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;  // none: a reader is given the caret
    QAccessibleTextInterface* t = qt();
    if (!t || selectionIndex < 0 || selectionIndex >= selectionCount()) return;
    t->selection(selectionIndex, startOffset, endOffset);
    bringWithin(characterCount(), *startOffset, *endOffset);
}

void TnCheckedText::addSelection(int startOffset, int endOffset) {
    if (QAccessibleTextInterface* t = qt()) {
        bringWithin(characterCount(), startOffset, endOffset);
        t->addSelection(startOffset, endOffset);
    }
}

void TnCheckedText::removeSelection(int selectionIndex) {
    QAccessibleTextInterface* t = qt();
    if (t && selectionIndex >= 0 && selectionIndex < selectionCount()) t->removeSelection(selectionIndex);
}

void TnCheckedText::setSelection(int selectionIndex, int startOffset, int endOffset) {
    QAccessibleTextInterface* t = qt();
    // A selection the text has, or the first one, which setting makes.
    if (!t || selectionIndex < 0 || selectionIndex >= std::max(selectionCount(), 1)) return;
    bringWithin(characterCount(), startOffset, endOffset);
    t->setSelection(selectionIndex, startOffset, endOffset);
}

int TnCheckedText::cursorPosition() const {
    QAccessibleTextInterface* t = qt();
    return t ? std::clamp(t->cursorPosition(), 0, characterCount()) : 0;
}

void TnCheckedText::setCursorPosition(int position) {
    if (QAccessibleTextInterface* t = qt()) t->setCursorPosition(std::clamp(position, 0, characterCount()));
}

QString TnCheckedText::text(int startOffset, int endOffset) const {
    QAccessibleTextInterface* t = qt();
    if (!t) return {};
    bringWithin(characterCount(), startOffset, endOffset);
    return t->text(startOffset, endOffset);
}

QString TnCheckedText::read(int offset, QAccessible::TextBoundaryType b, TnAccess::TextSide side, int* startOffset,
                            int* endOffset) const {
    *startOffset = *endOffset = -1;
    QAccessibleTextInterface* t = qt();
    if (!t) return {};
    const int n = characterCount();
    // A box of several lines is read by the lines it shows (wrapped where the box wraps them), as
    // Qt's text of such a box finds them: by its layout, which always ends.
    if (b == QAccessible::LineBoundary && offset >= 0 && offset <= n &&
        (qobject_cast<QTextEdit*>(w_.data()) || qobject_cast<QPlainTextEdit*>(w_.data()))) {
        // The line before or after is the one holding the place just before this line or just
        // after it (Qt's own steps to them go a place past the text's ends).
        QString part = t->textAtOffset(offset, b, startOffset, endOffset);
        const int from = *startOffset, to = *endOffset;
        if (side == TnAccess::TextSide::At || from < 0) return part;
        *startOffset = *endOffset = -1;
        if (side == TnAccess::TextSide::Before) return from > 0 ? t->textAtOffset(from - 1, b, startOffset, endOffset) : QString();
        if (to >= n) return {};
        // A line ended by a line feed leaves the place after it on the same line; a wrapped one
        // gives it to the next.
        part = t->textAtOffset(to, b, startOffset, endOffset);
        if (*startOffset > from) return part;
        *startOffset = *endOffset = -1;
        return to + 1 < n ? t->textAtOffset(to + 1, b, startOffset, endOffset) : QString();
    }
    return TnAccess::textPart(t->text(0, n), offset, b, side, startOffset, endOffset);
}

QString TnCheckedText::textBeforeOffset(int offset, QAccessible::TextBoundaryType b, int* startOffset,
                                        int* endOffset) const {
    return read(offset, b, TnAccess::TextSide::Before, startOffset, endOffset);
}

QString TnCheckedText::textAtOffset(int offset, QAccessible::TextBoundaryType b, int* startOffset,
                                    int* endOffset) const {
    return read(offset, b, TnAccess::TextSide::At, startOffset, endOffset);
}

QString TnCheckedText::textAfterOffset(int offset, QAccessible::TextBoundaryType b, int* startOffset,
                                       int* endOffset) const {
    return read(offset, b, TnAccess::TextSide::After, startOffset, endOffset);
}

QRect TnCheckedText::characterRect(int offset) const {
    QAccessibleTextInterface* t = qt();
    // A character there (Qt's measure of the place at the end reads past it).
    return t && offset >= 0 && offset < characterCount() ? t->characterRect(offset) : QRect();
}

int TnCheckedText::offsetAtPoint(const QPoint& point) const {
    QAccessibleTextInterface* t = qt();
    return t ? std::clamp(t->offsetAtPoint(point), -1, characterCount()) : -1;
}

void TnCheckedText::scrollToSubstring(int startIndex, int endIndex) {
    if (QAccessibleTextInterface* t = qt()) {
        bringWithin(characterCount(), startIndex, endIndex);
        t->scrollToSubstring(startIndex, endIndex);
    }
}

QString TnCheckedText::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;
    QAccessibleTextInterface* t = qt();
    if (!t || offset < 0 || offset > characterCount()) return {};
    return t->attributes(offset, startOffset, endOffset);
}
