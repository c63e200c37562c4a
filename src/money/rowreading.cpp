/*
 * Gives accessible names to a figure-table row and its cells. line builds a lead from an item and
 * a description. name walks the columns, collects a "title text" phrase for each column from first
 * on, and names each cell either as a box inside the row or as read text. The row's own name is
 * the lead followed by those phrases, and it is set only when it differs.
 */
#include "rowreading.h"
#include "kit/tnaccess.h"
#include "kit/tnwidgets.h"
#include <QWidget>

namespace RowReading {
namespace {
// A box (a money field holds the box that takes the keys), not a figure.
bool takesKeys(const QWidget* w)
{
    // A cell counts as a box when it or any widget inside it can take focus.
    if (w->focusPolicy() != Qt::NoFocus)
        return true;
    for (const QWidget* c : w->findChildren<QWidget*>())
        if (c->focusPolicy() != Qt::NoFocus)
            return true;
    return false;
}
}  // namespace

QString line(const QString& item, const QString& description)
{
    QString out = QStringLiteral("Line");
    // Parts that tnOneLine leaves empty are skipped, so line("", "Sitework") gives "Line
    // Sitework", and two empty parts give just "Line".
    for (const QString& t : {item, description})
        if (const QString one = tnOneLine(t, 80); !one.isEmpty())
            out += QLatin1Char(' ') + one;
    return out;
}

void name(QWidget* row, const QString& lead, const QList<GridCol>& cols, const QList<QWidget*>& cells,
          const QStringList& shown, int first)
{
    QStringList read;
    // Walks only as far as the shortest of the three lists.
    for (qsizetype k = 0; k < cells.size() && k < shown.size() && k < cols.size(); ++k) {
        const QString text = tnOneLine(shown[k], 200);
        // Lead columns are read bare and kept out of the row's list. From first on, each is read
        // as its title followed by its text.
        const QString heard = k < first ? text : cols[k].title + QLatin1Char(' ') + text;
        if (k >= first)
            read << heard;
        if (takesKeys(cells[k]))
            tnNameInRow(cells[k], lead, cols[k].title);  // a box: its value is its own
        else
            TnAccess::readAsText(cells[k], heard);
    }
    const QString name = lead + QStringLiteral(": ") + read.join(QStringLiteral(", "));
    // Comparing first means a refresh that changes nothing sets no name.
    if (row->accessibleName() != name)
        row->setAccessibleName(name);
}

}  // namespace RowReading
