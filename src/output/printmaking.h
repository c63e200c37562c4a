#pragma once
// The making of a printout's pages away from the main thread. Turning a long page into rich text
// and laying it out are single calls that can take seconds; they run on a thread of their own
// while the road's progress window keeps the application painted and offers Cancel (a Cancel
// takes effect when the call under way returns). The company logo, which reads the store, is put
// in on the main thread between the two.
//
// A page whose long table comes row by row (PrintSource::fromRows) is made of no more rows than
// the page cap can print: a spread sample of rows measures how tall a row runs, and when all rows
// would need more than the cap, only about the rows the cap's pages hold are turned into rich
// text and laid out.
#include "output/printcenter.h"
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

class PagedPrintView;
class TnProgress;

namespace PrintMaking {
// The view of `source` laid out for pages of `pageSize` points, made as said above; none when the
// user cancelled. `footer` and `title` as PagedPrintView takes them.
// A rich-text source is copied unless `adopt` hands its document over (the caller's only reference).
std::unique_ptr<PagedPrintView> view(const PrintSource& source, const QString& title,
                                     const std::optional<QString>& footer, const QSizeF& pageSize,
                                     TnProgress& progress, bool adopt = false);
// How many rows a sample for the estimate holds.
constexpr int sampleRows = 200;
}  // namespace PrintMaking
