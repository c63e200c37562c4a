#pragma once
// The heading row of every module screen: a metal disc with the module's symbol, the title, one
// line of subtitle (the module's blurb unless the screen gives its own) and trailing controls.
#include "store/modules.h"
#include <QWidget>
#include <optional>

class QLabel;
class QHBoxLayout;

class ScreenTitle : public QWidget {
    Q_OBJECT
public:
    // subtitle: absent shows the module's blurb; "" shows an empty line. trailing (may be null) is
    // re-parented into the right end of the row.
    explicit ScreenTitle(const ModuleDef& m, std::optional<QString> subtitle = std::nullopt,
                         QWidget* trailing = nullptr, QWidget* parent = nullptr);

    // Change the subtitle in place (absent: the blurb again).
    void setSubtitle(std::optional<QString> subtitle);
    QString subtitleText() const;
    QString titleText() const;
    // The row that holds the trailing controls, for screens that add several.
    QHBoxLayout* trailingRow() const { return trailingRow_; }

private:
    void applyLook();
    ModuleDef m_;
    std::optional<QString> subtitle_;
    class TitleDisc* disc_ = nullptr;
    QLabel* title_ = nullptr;
    class ElidedLabel* sub_ = nullptr;
    QHBoxLayout* trailingRow_ = nullptr;
};
