#pragma once
// The two creation sheets: a new project of the current company, and a new company with its owner.
// Each is a modal dialog over the main window, made fresh (empty) every time it is presented.
#include "kit/tndialog.h"
#include <QString>

class QLabel;
class QLineEdit;
class QVBoxLayout;
class TnChromeButton;
class TnSegment;

class NewProjectSheet : public TnDialog {
    Q_OBJECT
public:
    explicit NewProjectSheet(QWidget* parent = nullptr);
    QLineEdit* nameField() const { return nameField_; }
    QLineEdit* contractField() const { return contractField_; }
    TnSegment* typeSegment() const { return type_; }
    QLabel* contractMessage() const { return message_; }
    TnChromeButton* createButton() const { return create_; }
    TnChromeButton* cancelButton() const { return cancel_; }
    QString type() const { return typeValue_; }

    // Stores the project and opens it, then closes the sheet; refused (sheet stays open, the
    // message beside the amount says why) while the amount does not read.
    void createProject();

private:
    void checkAmount();
    void applyLook();
    QString name_, contract_, typeValue_ = QStringLiteral("Commercial");
    QLineEdit* nameField_;
    QLineEdit* contractField_;
    TnSegment* type_;
    QLabel* message_;
    TnChromeButton* create_;
    TnChromeButton* cancel_;
    QLabel* heading_;
};

class NewCompanySheet : public TnDialog {
    Q_OBJECT
public:
    explicit NewCompanySheet(QWidget* parent = nullptr);
    QLineEdit* nameField() const { return nameField_; }
    QLineEdit* ownerField() const { return ownerField_; }
    TnChromeButton* createButton() const { return create_; }
    TnChromeButton* cancelButton() const { return cancel_; }

    void createCompany();

private:
    void applyLook();
    QString name_, owner_;
    QLineEdit* nameField_;
    QLineEdit* ownerField_;
    TnChromeButton* create_;
    TnChromeButton* cancel_;
    QLabel* heading_;
    QLabel* line_;
};
