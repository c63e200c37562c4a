#pragma once
// How a screen reader reads a row of a figure table, the same in every table: as the eye reads it
// across. The row by its lead (a line's item and description, a cost code, "TOTAL") and then each
// column with its title and what it shows: "01-100 Sitework: Original budget $48,500.00, Approved
// COs $0.00, …". Each figure alone by its column's title and what it shows ("Approved COs $0.00");
// each box and button in the row by the lead and its own words ("01-100 Sitework: Original budget",
// "01-100 Sitework: Delete budget line").
#include "money/gridhead.h"
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace RowReading {
// The lead of a line of a schedule of values: "Line", its item and its description.
QString line(const QString& item, const QString& description);
// Names `row` (a table row) and its cells, column by column: `cells[i]` shows `shown[i]` (a
// figure or a box). The columns before `first` make the lead and are read as they show; from
// `first` on each is read with its title. Names change only when they differ.
void name(QWidget* row, const QString& lead, const QList<GridCol>& cols, const QList<QWidget*>& cells,
          const QStringList& shown, int first);
}  // namespace RowReading
