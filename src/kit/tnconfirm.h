#pragma once
// The kit's themed alert box, in the current finish and zoom: a title, its message and kit
// buttons. It is the confirmation of TnSystem::confirm (two buttons; a destructive answer
// ("Delete") is drawn in red), the warning alert of TnAlert::show (one "OK") and the text prompt
// of TnSystem::prompt (a one-line field under the message). No stock message box or input dialog
// is shown anywhere: they would come in the platform's look, unzoomed.
#include "kit/tndialog.h"

class QLabel;
class QLineEdit;
class TnChromeButton;

class TnConfirmDialog : public TnDialog {
    Q_OBJECT
public:
    // `destructive` draws the accept button red; `acceptIsDefault` makes it the default button
    // (else cancel is), which has the keyboard first; Return presses the button that has the
    // keyboard (TnDialog). Escape always cancels. An empty `cancel` shows the accept button alone.
    TnConfirmDialog(const QString& title, const QString& message, const QString& accept, const QString& cancel,
                    bool destructive, bool acceptIsDefault, QWidget* parent = nullptr);
    TnChromeButton* acceptButton() const { return accept_; }
    TnChromeButton* cancelButton() const { return cancel_; }
    QLabel* messageLabel() const { return message_; }
    QLabel* titleLabel() const { return title_; }
    // Puts a one-line text field under the message (a prompt), holding `text`, 280 wide x zoom,
    // with the keyboard focus; Return accepts.
    QLineEdit* addField(const QString& text, const QString& placeholder);
    QLineEdit* field() const { return field_; }
    // The symbol beside the title (a TnIcon name); the warning triangle unless set.
    void setSymbol(const QString& name);
    QString symbol() const;
    // The prompt field's width at the current zoom (280 at 100 %).
    static int fieldWidth();
    // The width of the text column at the current zoom (360 at 100 %).
    static int textWidth();

private:
    void applyLook();
    QLabel* title_;
    QLabel* message_;
    TnChromeButton* accept_;
    TnChromeButton* cancel_;
    QWidget* symbol_;
    QLineEdit* field_ = nullptr;
    bool destructive_;
};
