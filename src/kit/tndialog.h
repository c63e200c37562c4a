#pragma once
// The keys of every dialog of the application, as desktop dialogs have them: Return and Enter
// press the button that has the keyboard; only while no button has it (a text field has it, or
// nothing does) do they press the default button (setDefault); Escape cancels (reject()). The look
// of the default goes with that: a push button with the keyboard wears it (and the accent body of
// a default drawn so) while it has it; the dialog's own default wears it again once the keyboard
// is elsewhere.
//
// A focused button whose autoDefault is off ignores Return, and Qt's own dialog then presses the
// default button: the kit's dialogs keep autoDefault off (a button that once had the keyboard
// must not become the one that Return presses from a field) and press the focused button here.
#include <QDialog>
#include <QPointer>
#include <functional>

class QPushButton;

class TnDialog : public QDialog {
    Q_OBJECT
public:
    explicit TnDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void followKeyboard();
    // The default the dialog's code set, and the button with the keyboard wearing its look for now.
    QPointer<QPushButton> own_, lent_;
    bool ownAccent_ = false;
};

// Runs `dialog`, made with new, in a loop of its own and deletes it after; true when it was
// accepted. Anything can run in that loop, the going of the dialog's parent included (which takes
// the dialog with it): that answer is a cancel. `accepted` reads the dialog on an accepting answer
// while it is still there.
bool tnRunModal(QDialog* dialog, const std::function<void()>& accepted = {});
