/*
 * Keeps one page layout for the process in a function-local static. Page Setup edits it through a
 * temporary printer, and apply and info rebuild or copy it with every margin forced to zero, in
 * points.
 */
#include "output/printsetup.h"
#include "kit/tndialog.h"
#include <QApplication>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QWidget>

namespace PrintSetup {

QPageLayout& shared() {
    static QPageLayout layout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                              QPageLayout::Point);
    return layout;
}

QPageLayout info(std::optional<bool> landscape) {
    QPageLayout copy = shared();
    if (landscape) copy.setOrientation(*landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    copy.setUnits(QPageLayout::Point);
    copy.setMinimumMargins(QMarginsF(0, 0, 0, 0));
    copy.setMargins(QMarginsF(0, 0, 0, 0));
    return copy;
}

QSizeF pagePoints(const QPageLayout& layout) {
    QSizeF paper = layout.pageSize().size(QPageSize::Point);
    if (paper.width() <= 100 || paper.height() <= 100) return QSizeF(612, 792);
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    // Transposes when orientation and paper shape disagree: A4 at 595 x 842 in landscape becomes
    // 842 x 595.
    if (landscape == (paper.width() < paper.height())) paper.transpose();
    return paper;
}

void apply(const QPageLayout& chosen) {
    QPageLayout next(chosen.pageSize(), chosen.orientation(), QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    // The minimum margins are cleared first so that the zero margins are within range and can be
    // set.
    next.setMinimumMargins(QMarginsF(0, 0, 0, 0));
    next.setMargins(QMarginsF(0, 0, 0, 0));
    shared() = next;
}

void pageSetup(QWidget* parent) {
    QWidget* owner = parent ? parent : QApplication::activeWindow();
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(shared());
    // Only an accepted dialog changes the shared layout; Cancel leaves it as it was.
    if (tnRunModal(new QPageSetupDialog(&printer, owner))) apply(printer.pageLayout());
}

}  // namespace PrintSetup
