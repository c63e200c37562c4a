#pragma once
// The print settings of the process: one page layout (US Letter, portrait, zero margins) that
// Page Setup edits and every print copies. Every margin on paper is the print view's own.
#include <QPageLayout>
#include <optional>

class QWidget;

namespace PrintSetup {
// The shared layout (created on first use).
QPageLayout& shared();
// A copy of the shared layout with that orientation (unchanged when none is given), margins 0.
QPageLayout info(std::optional<bool> landscape = std::nullopt);
// The page size in points a layout lays text out for: the paper brought into the layout's
// orientation; 612 x 792 when the paper is 100 points wide or less.
QSizeF pagePoints(const QPageLayout& layout);
// File > Page Setup…: the page-setup dialog for the shared layout; margins are zeroed again after.
void pageSetup(QWidget* parent = nullptr);
// Puts a layout into the shared settings the way Page Setup does (margins zeroed).
void apply(const QPageLayout& chosen);
}  // namespace PrintSetup
