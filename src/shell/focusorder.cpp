#include "shell/focusorder.h"
#include "kit/tnwidgets.h"
#include <QAbstractSpinBox>
#include "kit/tnaccess.h"
#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>

namespace {
// The declared control, kept beside the screen (a child, so it goes with it).
class Declared : public QObject {
public:
    Declared(QWidget* screen, QWidget* control) : QObject(screen), control(control) {}
    QPointer<QWidget> control;
};

Declared* declaredOf(const QWidget* screen) {
    for (QObject* o : screen->children())
        if (auto* d = dynamic_cast<Declared*>(o)) return d;
    return nullptr;
}

// The new content's place and size, and so which of its controls show and where, are known once
// the layouts queued on its making have run (laying one out can queue another: a title row that
// wraps as it gets its width, a message placed where it shows).
void layOut() {
    for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Qt tells a screen reader that the keyboard went to the control whose focus it clears: the part
// going would be announced as it goes, and read hidden and of no size once gone. The keyboard
// leaves it untold; the control of the new content is told when it takes it.
void leaveQuietly(QWidget* f) {
    TnAccess::untold([f] { f->clearFocus(); });
}

void take(QWidget* control, QWidget* top) {
    control->setFocus(Qt::OtherFocusReason);
    tnShowWhole(control, top);
}

// A control that takes typed text.
bool takesText(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w);
}

// Where a control stands in `within` as it is laid out, the scroll areas on the way unscrolled: the
// order in which it is read does not change as it scrolls.
QPoint laidOutAt(const QWidget* w, const QWidget* within) {
    QPoint at;
    for (; w && w != within; w = w->parentWidget()) {
        const QWidget* view = w->parentWidget();
        const auto* area = view ? qobject_cast<const QScrollArea*>(view->parentWidget()) : nullptr;
        if (!area || area->widget() != w) at += w->pos();
    }
    return at;
}

bool tabStop(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy(); }

bool takesTab(const QWidget* screen, const QWidget* w) {
    return w && tabStop(w) && w->isEnabled() && w->isVisibleTo(screen);
}
}  // namespace

namespace FocusOrder {

void declare(QWidget* screen, QWidget* control) {
    if (Declared* d = declaredOf(screen)) d->control = control;
    else new Declared(screen, control);
}

QWidget* first(QWidget* screen) {
    if (!screen) return nullptr;
    if (Declared* d = declaredOf(screen))
        if (takesTab(screen, d->control)) return d->control;
    // A part of the screen may name its own (the list of a project's content).
    for (QObject* o : screen->findChildren<QObject*>())
        if (auto* d = dynamic_cast<Declared*>(o); d && takesTab(screen, d->control)) return d->control;
    // Else the first control the eye meets; before the screen is laid out, the first in Tab order.
    const QList<QWidget*> seen = inReadingOrder(screen);
    if (!seen.isEmpty()) return seen.first();
    for (QWidget* w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain())
        if (screen->isAncestorOf(w) && takesTab(screen, w)) return w;
    return nullptr;
}

QList<QWidget*> inReadingOrder(QWidget* within) {
    struct Seen {
        QWidget* w;
        QRect r;
    };
    QList<Seen> all;
    for (QWidget* w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain())
        if (within->isAncestorOf(w) && takesTab(within, w) && !w->size().isEmpty())
            all.append({w, QRect(laidOutAt(w, within), w->size())});
    // Lines from the top: a control whose top stands within half a height (the lower of the two)
    // of the top of a line's first control is on that line; each line is read from the left.
    std::stable_sort(all.begin(), all.end(), [](const Seen& a, const Seen& b) { return a.r.top() < b.r.top(); });
    QList<QWidget*> out;
    out.reserve(all.size());
    for (qsizetype k = 0; k < all.size();) {
        qsizetype end = k + 1;
        while (end < all.size() &&
               all[end].r.top() < all[k].r.top() + std::min(all[k].r.height(), all[end].r.height()) / 2)
            ++end;
        std::stable_sort(all.begin() + k, all.begin() + end, [](const Seen& a, const Seen& b) { return a.r.left() < b.r.left(); });
        for (; k < end; ++k) out.append(all[k].w);
    }
    return out;
}

bool give(QWidget* screen, QWidget* top) {
    layOut();
    QWidget* w = first(screen);
    if (!w) return false;
    take(w, top ? top : screen);
    return true;
}

QList<QWidget*> around(const QList<QWidget*>& rows, qsizetype at) {
    at = std::clamp<qsizetype>(at, 0, rows.size());
    QList<QWidget*> out;
    out.reserve(rows.size());
    for (qsizetype k = at; k < rows.size(); ++k) out.append(rows[k]);
    for (qsizetype k = at - 1; k >= 0; --k) out.append(rows[k]);
    return out;
}

bool Handover::note(QWidget* going) {
    if (!going) return false;
    const bool was = due_;
    QWidget* window = going->window();
    // The window's own: a window behind another (the help window in front) keeps its focus widget.
    QWidget* f = window->focusWidget();
    if (f && (f == going || going->isAncestorOf(f))) {
        typing_ = typing_ || takesText(f);
        leaveQuietly(f);
        due_ = true;
    } else if (!f && QApplication::activeWindow() == window) {
        due_ = true;  // lost already: nowhere is no place for the keyboard
    }
    return due_ && !was;
}

bool Handover::drop(QWidget* going) {
    if (!going) return false;
    const bool held = note(going);
    going->hide();
    going->deleteLater();
    return held;
}

bool Handover::to(const QList<QWidget*>& candidates, QWidget* top) {
    if (!due_) return false;
    layOut();
    // After typing, the first control of the candidates that takes no text; where they hold only
    // text boxes, the first of those rather than nowhere.
    QWidget* box = nullptr;
    for (QWidget* c : candidates) {
        if (!c) continue;
        QList<QWidget*> controls;
        if (takesTab(c->window(), c)) controls = {c};
        else if (QWidget* w = first(c)) controls = {w};
        if (typing_ && controls.size() == 1 && c != controls.first()) controls += inReadingOrder(c);
        for (QWidget* control : std::as_const(controls)) {
            if (typing_ && takesText(control)) {
                if (!box) box = control;
                continue;
            }
            due_ = false;
            take(control, top);
            return true;
        }
    }
    if (!box) return false;
    due_ = false;
    take(box, top);
    return true;
}

void tabThrough(QWidget* holder, const QList<QWidget*>& rows) {
    if (!holder) return;
    // The last Tab stop before the holder, outside it.
    QWidget* prev = holder->previousInFocusChain();
    while (prev && prev != holder && (!tabStop(prev) || holder->isAncestorOf(prev))) prev = prev->previousInFocusChain();
    if (!prev || prev == holder) return;
    // A control made of others that stands for one of them (a field with its box) moves with all
    // of them: Tab stops at it too, and would find it where it was made.
    const auto compound = [](const QWidget* w) {
        return w->focusPolicy() != Qt::NoFocus && w->focusProxy() && w->isAncestorOf(w->focusProxy());
    };
    // Each row's controls in their Tab order, wherever the window's chain holds them: once moved
    // here they no longer follow their row (its parts that take no keyboard stay where they were
    // made), so a row is never read by walking on from it.
    QHash<const QWidget*, QList<QWidget*>> inRow;
    for (QWidget* row : rows) inRow.insert(row, {});
    QWidget* window = holder->window();
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (!holder->isAncestorOf(w) || (!tabStop(w) && !compound(w))) continue;
        // The row it stands in, unless it is part of a compound control (which moves it along).
        QWidget* row = nullptr;
        bool part = false;
        for (QWidget* p = w->parentWidget(); p && p != holder && !row; p = p->parentWidget()) {
            if (inRow.contains(p)) row = p;
            else if (compound(p)) part = true;
        }
        if (row && !part && !compound(row)) inRow[row].append(w);
    }
    QList<QWidget*> stops;
    for (QWidget* row : rows) {
        if (tabStop(row) || compound(row)) stops.append(row);
        stops += inRow.value(row);
    }
    for (QWidget* w : std::as_const(stops)) {
        QWidget::setTabOrder(prev, w);
        prev = w;
    }
}

}  // namespace FocusOrder
