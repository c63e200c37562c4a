#pragma once
// The print button of the screens: runs its own job at once through the print runner, whatever
// File > Print would print.
#include "kit/tncontrols.h"
#include "output/printcenter.h"
#include <functional>
#include <optional>

class PrintButton : public TnChromeButton {
    Q_OBJECT
public:
    using Make = std::function<std::optional<PrintSource>()>;
    PrintButton(const QString& title, bool compact, bool prominent, Make make, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    // A new job title (the tooltip follows); the builder stays.
    void setTitle(const QString& title);
    void setMake(Make make) { make_ = std::move(make); }
    // "Print " + title + " — preview, then print or choose Print to File (PDF) (Ctrl+P)": what the
    // preview and its print dialog offer.
    static QString helpText(const QString& title);

private:
    QString title_;
    Make make_;
};
