#pragma once
// The heading row of every module screen: a metal disc with the module's symbol, the title, one
// line of subtitle (the module's blurb unless the screen gives its own) and trailing controls, at
// the end of the row, or under the title where the window shows only the row's start.
#include "store/modules.h"
#include <QWidget>
#include <optional>

class QLabel;
class QGridLayout;
class QLayout;
class QVBoxLayout;

class ScreenTitle : public QWidget {
    Q_OBJECT
public:
    // subtitle: absent shows the module's blurb; "" shows an empty line. trailing (may be null) is
    // re-parented into the trailing controls.
    explicit ScreenTitle(const ModuleDef& m, std::optional<QString> subtitle = std::nullopt,
                         QWidget* trailing = nullptr, QWidget* parent = nullptr);

    // Change the subtitle in place (absent: the blurb again).
    void setSubtitle(std::optional<QString> subtitle);
    QString subtitleText() const;
    QString titleText() const;
    // The trailing controls, for screens that add more.
    QLayout* trailingRow() const { return trailingRow_; }
    // True while the trailing controls stand under the title.
    bool wrapped() const { return wrapped_; }

private:
    void applyLook();
    void fitRow();
    void place(bool under);
    ModuleDef m_;
    std::optional<QString> subtitle_;
    class TitleDisc* disc_ = nullptr;
    QLabel* title_ = nullptr;
    class ElidedLabel* sub_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QVBoxLayout* col_ = nullptr;
    QWidget* trail_ = nullptr;
    QLayout* trailingRow_ = nullptr;
    bool wrapped_ = false;
};
