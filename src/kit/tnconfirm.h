#pragma once
// The themed confirmation: a question with its message and two kit buttons, in the current finish
// and zoom. TnSystem::confirm shows it; a destructive answer ("Delete") is drawn in red.
#include <QDialog>

class QLabel;
class TnChromeButton;

class TnConfirmDialog : public QDialog {
    Q_OBJECT
public:
    // `destructive` draws the accept button red; `acceptIsDefault` makes Return press it (else
    // Return presses cancel). Escape always cancels.
    TnConfirmDialog(const QString& title, const QString& message, const QString& accept, const QString& cancel,
                    bool destructive, bool acceptIsDefault, QWidget* parent = nullptr);
    TnChromeButton* acceptButton() const { return accept_; }
    TnChromeButton* cancelButton() const { return cancel_; }
    QLabel* messageLabel() const { return message_; }
    // The width of the text column at the current zoom (360 at 100 %).
    static int textWidth();

private:
    void applyLook();
    QLabel* title_;
    QLabel* message_;
    TnChromeButton* accept_;
    TnChromeButton* cancel_;
    QWidget* symbol_;
    bool destructive_;
};
