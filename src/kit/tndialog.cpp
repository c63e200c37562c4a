#include "tndialog.h"
#include "tncontrols.h"
#include "tnaccess.h"
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace {
// A button of this window with the keyboard; a check box or a switch is not one: Return there
// goes to the default button, as it does from a field.
QAbstractButton* focusedButton(const QDialog* dialog)
{
    auto* b = qobject_cast<QAbstractButton*>(dialog->focusWidget());
    if (!b || b->window() != dialog || !b->isVisible())
        return nullptr;
    return tnReturnPresses(b) ? b : nullptr;
}
}  // namespace

TnDialog::TnDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now->window() == this)
            followKeyboard();
    });
}

void TnDialog::setDefaultButton(QPushButton* button)
{
    // The accent goes back where the dialog drew it before another button is declared.
    if (accentLent_)
        accentLent_->setProminent(false);
    accentLent_ = nullptr;
    if (auto* chrome = qobject_cast<TnChromeButton*>(own_.data()); chrome && ownAccent_)
        chrome->setProminent(true);
    own_ = button;
    auto* chrome = qobject_cast<TnChromeButton*>(button);
    ownAccent_ = chrome && chrome->prominent();
    followKeyboard();
}

void TnDialog::followKeyboard()
{
    // Qt's own default (setDefault) is what Return presses and what a screen reader hears as the
    // default: the focused button while it has the keyboard, else the declared one. Lending it
    // with setDefault also makes the lent button Qt's main default, which matters only to
    // auto-default buttons: there are none here.
    auto* wearer = qobject_cast<QPushButton*>(focusedButton(this));
    if (!wearer)
        wearer = own_;
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->window() != this)
            continue;
        b->setAutoDefault(false);
        if (b != wearer && b->isDefault())
            b->setDefault(false);
    }
    if (wearer && !wearer->isDefault())
        wearer->setDefault(true);

    // The accent body of a default drawn so goes with it, and comes back to it.
    auto* own = qobject_cast<TnChromeButton*>(own_.data());
    if (!own || !ownAccent_)
        return;
    auto* to = qobject_cast<TnChromeButton*>(wearer);
    if (accentLent_ && accentLent_ != to) {
        accentLent_->setProminent(false);
        accentLent_ = nullptr;
    }
    if (to && to != own && !to->prominent()) {
        to->setProminent(true);
        accentLent_ = to;
    }
    own->setProminent(wearer == own);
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
    if (QWidget* f = QApplication::focusWidget(); d && f && d->isAncestorOf(f))
        TnAccess::untold([f] { f->clearFocus(); });
    delete d.data();
    return yes;
}

void TnDialog::keyPressEvent(QKeyEvent* e)
{
    if (tnIsReturn(e)) {
        // A focused button that takes Return itself (the one wearing the default) has already
        // been pressed; one that ignores it comes here. From anywhere else Return presses the
        // dialog's own default, whichever button wore the look last.
        QAbstractButton* b = focusedButton(this);
        if (!b)
            b = own_;
        if (b && b->isVisible()) {
            if (b->isEnabled())
                b->click();
            return;
        }
    }
    QDialog::keyPressEvent(e);
}
