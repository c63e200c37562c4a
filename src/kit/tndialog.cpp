#include "tndialog.h"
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

TnDialog::TnDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

bool tnRunModal(QDialog* dialog, const std::function<void()>& accepted)
{
    const QPointer<QDialog> d(dialog);
    const bool yes = d->exec() == QDialog::Accepted && d;
    if (yes && accepted)
        accepted();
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
