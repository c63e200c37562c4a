#include "kit/tnwidgets.h"
#include "output/printbutton.h"
#include "output/printengine.h"
#include "kit/tnplain.h"

PrintButton::PrintButton(const QString& title, bool compact, bool prominent, Make make, QWidget* parent)
    : TnChromeButton(QStringLiteral("printer.fill"), QStringLiteral("Print"), prominent, compact, parent),
      make_(std::move(make)) {
    setTitle(title);
    // The job is made when the button is pressed, so it prints the records as they are then.
    connect(this, &QPushButton::clicked, this, [this] { PrintEngine::run(PrintJob{title_, make_}); });
}

void PrintButton::setTitle(const QString& title) {
    title_ = title;
    setToolTip(tnPlainTip(helpText(tnShortened(title))));
}

QString PrintButton::helpText(const QString& title) {
    return QStringLiteral("Print ") + title +
           QStringLiteral(" \u2014 preview, then print or choose Print to File (PDF) (Ctrl+P)");
}
