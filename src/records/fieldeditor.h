#pragma once
// The one editor of a record field, chosen by the field's type: choice / reference menus, the
// money and number box, the date field, the yes/no switch, long text and single-line text. A
// change order's status taken out of Approved, or its type made Sub, while applications bill on
// its line asks first (COStatus).
#include "inputs.h"
#include "store/modules.h"
#include <QWidget>

class FieldEditor : public QWidget {
    Q_OBJECT
public:
    // project: the project of the record edited (in-project references); compact: the line-items
    // form (text and time inputs show the field's label as their prompt).
    FieldEditor(const FD& fd, TextBinding value, const QString& project, bool compact,
                QWidget* parent = nullptr);

    const FD& field() const { return fd_; }
    QWidget* input() const { return input_; }
    void refresh();

    // The menu options of a field (choice: its values; ref / refIn: "—" first, then the records).
    static QList<ChoiceOption> options(const FD& fd, const QString& project);
    // The label of a choice value ("kind" waiver codes give their long names).
    static QString choiceLabel(const FD& fd, const QString& value);

private:
    FD fd_;
    TextBinding b_;
    QString project_;
    QWidget* input_ = nullptr;
    class BoolSwitch* switch_ = nullptr;
};
