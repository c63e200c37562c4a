#pragma once
// The keys of every dialog of the application, as desktop dialogs have them: Return and Enter
// press the button that has the keyboard; only while no button has it (a text field has it, or
// nothing does) do they press the dialog's own default, the button its code declared with
// setDefaultButton; Escape cancels (reject()). The look of the default goes with that: a push
// button with the keyboard wears it (and the accent body of a default drawn so) while it has it;
// the dialog's own default wears it again once the keyboard is elsewhere, however many buttons the
// keyboard passed on the way.
//
// The dialog's own default is kept here, never read back from the buttons: Qt moves the default
// by itself (an auto-default button takes it with the keyboard and hands it, when it loses the
// keyboard, to whichever button was last made default), so the buttons' state says only who wears
// the look now. Every push button of the dialog is kept off auto-default for the same reason.
#include <QDialog>
#include <QPointer>
#include <functional>

class QPushButton;
class TnChromeButton;

class TnDialog : public QDialog {
    Q_OBJECT
public:
    explicit TnDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    // The button Return presses from a field (the dialog's main action, or Cancel where that is
    // the safe answer); none when null.
    void setDefaultButton(QPushButton* button);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void followKeyboard();
    // The default the dialog's code declared, and the button it lent its accent body to.
    QPointer<QPushButton> own_;
    QPointer<TnChromeButton> accentLent_;
    bool ownAccent_ = false;
};

// Runs `dialog`, made with new, in a loop of its own and deletes it after; true when it was
// accepted. Anything can run in that loop, the going of the dialog's parent included (which takes
// the dialog with it): that answer is a cancel. `accepted` reads the dialog on an accepting answer
// while it is still there.
bool tnRunModal(QDialog* dialog, const std::function<void()>& accepted = {});
