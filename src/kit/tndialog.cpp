#include "tndialog.h"
#include "tncontrols.h"
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {
// A push or tool button of this window with the keyboard; a check box or a switch is not one:
// Return there goes to the default button, as it does from a field.
QAbstractButton* focusedButton(const QDialog* dialog)
{
    auto* b = qobject_cast<QAbstractButton*>(dialog->focusWidget());
    if (!b || b->window() != dialog || !b->isVisible())
        return nullptr;
    return !b->isCheckable() || qobject_cast<QToolButton*>(b) ? b : nullptr;
}
}  // namespace

TnDialog::TnDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->window() == this)
            followKeyboard();
    });
}

void TnDialog::followKeyboard()
{
    // A default that is not the lent one was set by the dialog's code (a prompt makes its accept
    // button the default once it has a field): it is the dialog's own from now on.
    QPushButton* current = nullptr;
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->isDefault() && b->window() == this)
            current = b;
    if (current != lent_) {
        own_ = current;
        lent_ = nullptr;
        auto* chrome = qobject_cast<TnChromeButton*>(current);
        ownAccent_ = chrome && chrome->prominent();
    }
    QPushButton* before = lent_ ? lent_.data() : own_.data();
    QPushButton* wearer = qobject_cast<QPushButton*>(focusedButton(this));
    if (!wearer)
        wearer = own_;
    if (wearer == before)
        return;
    if (wearer)
        wearer->setDefault(true);  // and no longer the one before
    else if (before)
        before->setDefault(false);
    lent_ = wearer == own_ ? nullptr : wearer;
    if (ownAccent_) {
        if (auto* from = qobject_cast<TnChromeButton*>(before))
            from->setProminent(false);
        if (auto* to = qobject_cast<TnChromeButton*>(wearer))
            to->setProminent(true);
    }
}

bool tnRunModal(QDialog* dialog, const std::function<void()>& accepted)
{
    const QPointer<QDialog> d(dialog);
    const bool yes = d->exec() == QDialog::Accepted && d;
    if (yes && accepted)
        accepted();
    // Until the window below takes the keyboard back, the closed dialog's control may still have
    // it, and Qt tells a screen reader that the keyboard is on a control as it destroys it: it
    // goes untold.
    if (QWidget* f = QApplication::focusWidget(); d && f && d->isAncestorOf(f)) {
        const QAccessible::UpdateHandler was = QAccessible::installUpdateHandler([](QAccessibleEvent*) {});
        f->clearFocus();
        QAccessible::installUpdateHandler(was);
    }
    delete d.data();
    return yes;
}

void TnDialog::keyPressEvent(QKeyEvent* e)
{
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    const bool plain = !e->modifiers() || (e->modifiers() == Qt::KeypadModifier && e->key() == Qt::Key_Enter);
    if (enter && plain) {
        // A focused button that takes Return itself (the default one) has already been pressed;
        // one that ignores it comes here.
        if (QAbstractButton* b = focusedButton(this)) {
            if (b->isEnabled())
                b->click();
            return;
        }
    }
    QDialog::keyPressEvent(e);
}
