#include "keyedrows.h"
#include "kit/tnaccess.h"
#include "kit/tnwidgets.h"
#include "money/gridhead.h"
#include "money/kpitile.h"
#include <QHBoxLayout>
#include <QScrollArea>

QScrollArea* rowScroll(QWidget* parent, QVBoxLayout*& list, bool barAlwaysShown, QWidget* content)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);  // its controls are the Tab stops, each scrolled into view
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (barAlwaysShown)
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    tnStyleScrollBars(scroll);
    if (content)
        scroll->setFocusPolicy(Qt::NoFocus);  // the list in it is the stop
    else
        content = new QWidget;
    content->setAutoFillBackground(false);
    // The rows stand at the top with a stretch below them, not by aligning the layout: an aligned
    // layout is given the height of its size hint, which for a wrapped text counts the lines of
    // another width and cuts the text at this one.
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    list = new QVBoxLayout;
    column->addLayout(list);
    column->addStretch(1);
    scroll->setWidget(content);
    tnScrollToFocus(content);
    return scroll;
}

QHBoxLayout* tileRow(int count, QWidget* parent, QList<KPITile*>& tiles)
{
    auto* row = new QHBoxLayout;
    for (int i = 0; i < count; ++i) {
        tiles.append(new KPITile(QString(), QString(), QString(), std::nullopt, false, parent));
        row->addWidget(tiles.last());
    }
    return row;
}

namespace {
class FigureTable : public TnWell, public TnAccessible {
public:
    using TnWell::TnWell;
    QAccessible::Role accessibleRole() const override { return QAccessible::Table; }
};
}  // namespace

TnWell* gridWell(const QList<GridCol>& cols, const QString& name, QWidget* parent, QVBoxLayout*& list,
                 bool barAlwaysShown)
{
    auto* well = new FigureTable(16, parent);
    well->setAccessibleName(name);
    well->body()->setSpacing(0);
    well->body()->addWidget(new GridHead(cols, well));
    well->body()->addWidget(rowScroll(well, list, barAlwaysShown), 1);
    return well;
}
