#pragma once
// The keys of every dialog of the application, as desktop dialogs have them: Return and Enter
// press the button that has the keyboard; only while no button has it (a text field has it, or
// nothing does) do they press the default button (setDefault); Escape cancels (reject()).
//
// A focused button whose autoDefault is off ignores Return, and Qt's own dialog then presses the
// default button: the kit's dialogs keep autoDefault off (a button that once had the keyboard
// must not become the one that Return presses from a field) and press the focused button here.
#include <QDialog>
#include <functional>

class TnDialog : public QDialog {
    Q_OBJECT
public:
    explicit TnDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// Runs `dialog`, made with new, in a loop of its own and deletes it after; true when it was
// accepted. Anything can run in that loop, the going of the dialog's parent included (which takes
// the dialog with it): that answer is a cancel. `accepted` reads the dialog on an accepting answer
// while it is still there.
bool tnRunModal(QDialog* dialog, const std::function<void()>& accepted = {});
