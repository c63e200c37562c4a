#include "tnkeylist.h"
#include "tnaccess.h"
#include "tnpaint.h"
#include "tnui.h"
#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

namespace {

// The ring around the current row: a sibling laid over the rows, so that it shows over any fill a
// row paints, and lets the mouse through to them.
class KeyRing : public QWidget {
public:
    explicit KeyRing(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor c = tnTheme().accent;
        c.setAlphaF(0.95f);
        p.setPen(QPen(c, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(TnPaint::rounded(QRectF(rect()).adjusted(1, 1, -1, -1), tnLen(10)));
    }
};

// --- What a screen reader meets -------------------------------------------------------------------

// One row as an item of the list: known by its key, so that it stays the same item while the owner
// makes the row's widget anew.
// The list, or null once it is going: from its own destructor on it is a plain widget whose rows
// are gone, while what points to it still holds.
TnKeyList* alive(QWidget* list) { return qobject_cast<TnKeyList*>(list); }

class KeyListItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    KeyListItem(TnKeyList* list, const QString& key) : list_(list), key_(key) {}
    // Held as a plain widget: from the list's destructor on it is no longer a list, and reading the
    // pointer as one then would be wrong.
    TnKeyList* list() const { return alive(list_); }
    const QString& key() const { return key_; }

    bool isValid() const override { return list() && list()->indexOf(key_) >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        const TnKeyList::Row* r = row();
        return r && t == QAccessible::Name ? r->name : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const TnKeyList::Row* r = row();
        if (!r || !r->widget)
            return {};
        return QRect(r->widget->mapToGlobal(QPoint(0, 0)), r->widget->size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        const TnKeyList::Row* r = row();
        if (!r) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.selectable = true;
        s.focused = list()->hasFocus() && list()->current() == key_;
        s.selected = list()->open() == key_;
        s.active = list()->current() == key_;
        if (!r->widget || !r->widget->isVisible()) {
            s.invisible = true;
        } else if (r->widget->visibleRegion().isEmpty()) {
            // Scrolled out of the list's view: there, but not showing.
            s.offscreen = true;
        }
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& action) override
    {
        // Refused, as a click is, while a modal window blocks the list's window.
        if (!isValid() || TnAccess::blockedByModal(list_))
            return;
        TnKeyList* l = list();
        if (action == setFocusAction()) {
            l->setFocus(Qt::OtherFocusReason);
            l->setCurrent(key_);
        } else if (action == pressAction()) {
            l->setCurrent(key_);
            // Opened after the call has answered, as a platform button's press is, if a click
            // would still reach the row then (a question may have opened since).
            QTimer::singleShot(0, l, [w = list_, key = key_] {
                if (TnKeyList* l = alive(w); l && l->indexOf(key) >= 0 && TnAccess::takesPress(l))
                    emit l->activated(key);
            });
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    const TnKeyList::Row* row() const
    {
        TnKeyList* l = list();
        const int i = l ? l->indexOf(key_) : -1;
        return i >= 0 ? &l->rows()[i] : nullptr;
    }
    QPointer<QWidget> list_;
    QString key_;
};

class KeyListFace : public QAccessibleWidget {
public:
    explicit KeyListFace(TnKeyList* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~KeyListFace() override
    {
        for (QAccessible::Id id : std::as_const(items_))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return list() ? int(list()->rows().size()) : 0; }
    QAccessibleInterface* child(int index) const override
    {
        if (!list())
            return nullptr;
        const QList<TnKeyList::Row>& rows = list()->rows();
        if (index < 0 || index >= rows.size())
            return nullptr;
        const QString& key = rows[index].key;
        if (const QAccessible::Id id = items_.value(key))
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(id))
                return known;
        forgetGone();
        auto* item = new KeyListItem(list(), key);
        items_.insert(key, QAccessible::registerAccessibleInterface(item));
        return item;
    }
    int indexOfChild(const QAccessibleInterface* c) const override
    {
        const auto* item = dynamic_cast<const KeyListItem*>(c);
        return item && list() ? list()->indexOf(item->key()) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (!list())
            return nullptr;
        const QPoint at = list()->mapFromGlobal(QPoint(x, y));
        const QList<TnKeyList::Row>& rows = list()->rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].widget && rows[i].widget->geometry().contains(at))
                return child(i);
        return nullptr;
    }

private:
    TnKeyList* list() const { return alive(widget()); }
    // The items of rows no longer listed go before new ones are made.
    void forgetGone() const
    {
        for (auto it = items_.begin(); it != items_.end();) {
            if (list()->indexOf(it.key()) < 0) {
                QAccessible::deleteAccessibleInterface(it.value());
                it = items_.erase(it);
            } else {
                ++it;
            }
        }
    }
    mutable QHash<QString, QAccessible::Id> items_;
};

QAccessibleInterface* keyListFace(const QString& className, QObject* object)
{
    if (className == QLatin1String("TnKeyList") && object && object->isWidgetType())
        return new KeyListFace(static_cast<TnKeyList*>(object));
    return nullptr;
}

}  // namespace

// --- TnKeyList ------------------------------------------------------------------------------------

TnKeyList::TnKeyList(const QString& name, QWidget* parent) : QWidget(parent), ring_(new KeyRing(this))
{
    static const bool installed = [] {
        QAccessible::installFactory(keyListFace);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(name);
    ring_->hide();
}

int TnKeyList::indexOf(const QString& key) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].key == key)
            return i;
    return -1;
}

void TnKeyList::setRows(const QList<Row>& rows)
{
    rows_ = rows;
    if (indexOf(current_) < 0)
        current_ = indexOf(open_) >= 0 ? open_ : rows_.isEmpty() ? QString() : rows_.first().key;
    placeRing();
}

void TnKeyList::setOpen(const QString& key)
{
    if (key == open_)
        return;
    open_ = key;
    const int i = indexOf(key);
    if (i >= 0) {
        current_ = key;
        placeRing();
        QAccessibleEvent ev(this, QAccessible::Selection);
        ev.setChild(i);
        QAccessible::updateAccessibility(&ev);
    }
}

void TnKeyList::setCurrent(const QString& key)
{
    if (indexOf(key) < 0 || key == current_)
        return;
    current_ = key;
    placeRing();
    if (hasFocus()) {
        reveal();
        tellFocus();
    }
}

void TnKeyList::moveTo(int index)
{
    if (rows_.isEmpty())
        return;
    setCurrent(rows_[std::clamp(index, 0, int(rows_.size()) - 1)].key);
}

void TnKeyList::keyPressEvent(QKeyEvent* e)
{
    // One row is open at a time: with Shift or Ctrl a key that moves moves as it does alone.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool opens = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space;
    const Qt::KeyboardModifiers allowed = opens ? Qt::KeyboardModifiers() : (Qt::ShiftModifier | Qt::ControlModifier);
    if (mods & ~allowed) {
        QWidget::keyPressEvent(e);
        return;
    }
    const int at = indexOf(current_);
    const int n = int(rows_.size());
    // A page: as many rows as the view around the list shows, less one to keep the place.
    auto page = [this] {
        const QWidget* view = parentWidget() ? parentWidget() : this;
        const int rowHeight = rows_.isEmpty() || !rows_.first().widget ? 1 : std::max(1, rows_.first().widget->height());
        return std::max(1, std::min(view->height(), height()) / rowHeight - 1);
    };
    switch (e->key()) {
    case Qt::Key_Up: moveTo(at < 0 ? n - 1 : at - 1); break;
    case Qt::Key_Down: moveTo(at + 1); break;
    case Qt::Key_Home: moveTo(0); break;
    case Qt::Key_End: moveTo(n - 1); break;
    case Qt::Key_PageUp: moveTo(at - page()); break;
    case Qt::Key_PageDown: moveTo(at + page()); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!current_.isEmpty())
            emit activated(current_);
        break;
    default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
}

void TnKeyList::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    placeRing();
    reveal();
    tellFocus();
}

void TnKeyList::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    placeRing();
}

bool TnKeyList::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == watched_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show))
        placeRing();
    return QWidget::eventFilter(watched, e);
}

void TnKeyList::placeRing()
{
    const int i = indexOf(current_);
    QWidget* row = i >= 0 ? rows_[i].widget : nullptr;
    if (row != watched_) {
        if (watched_)
            watched_->removeEventFilter(this);
        watched_ = row;
        if (row)
            row->installEventFilter(this);
    }
    if (!hasFocus()) {
        ring_->hide();
        return;
    }
    // Without rows the ring goes round the part of the list in view, so that the keyboard's place
    // still shows.
    const QRect r = row ? QRect(row->mapTo(this, QPoint(0, 0)), row->size()) : visibleRegion().boundingRect();
    ring_->setGeometry(r);
    ring_->raise();
    ring_->show();
    ring_->update();
}

void TnKeyList::reveal()
{
    const int i = indexOf(current_);
    QWidget* row = i >= 0 ? rows_[i].widget : nullptr;
    if (!row)
        return;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget() && area->widget()->isAncestorOf(row)) {
            area->ensureWidgetVisible(row, 0, tnPx(4));
            break;
        }
}

void TnKeyList::tellFocus()
{
    const int i = indexOf(current_);
    if (!hasFocus() || i < 0)
        return;
    QAccessibleEvent ev(this, QAccessible::Focus);
    ev.setChild(i);
    QAccessible::updateAccessibility(&ev);
}
