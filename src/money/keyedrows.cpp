#include "keyedrows.h"
#include "kit/tnaccess.h"
#include "kit/tnwidgets.h"
#include "money/gridhead.h"
#include "money/kpitile.h"
#include <QHBoxLayout>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

QScrollArea* plainScroll(QWidget* parent, Qt::ScrollBarPolicy across, Qt::ScrollBarPolicy down)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);  // its controls are the Tab stops, each scrolled into view
    scroll->setHorizontalScrollBarPolicy(across);
    scroll->setVerticalScrollBarPolicy(down);
    scroll->viewport()->setAutoFillBackground(false);
    tnStyleScrollBars(scroll);
    return scroll;
}

QScrollArea* rowScroll(QWidget* parent, QVBoxLayout*& list, bool barAlwaysShown, QWidget* content)
{
    auto* scroll = plainScroll(parent, Qt::ScrollBarAlwaysOff, barAlwaysShown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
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
    KPITile::group(tiles.mid(tiles.size() - count));
    return row;
}

namespace {
// Keeps the trailing inset of the head (and of a totals row under the rows) as wide as the rows'
// vertical scroll bar, shown or not, so that they stand over the rows' viewport.
class OverViewport : public QObject {
public:
    OverViewport(QScrollArea* across, QScrollArea* rows) : QObject(across), rows_(rows)
    {
        setObjectName(QStringLiteral("overViewport"));
        rows->installEventFilter(this);
        rows->verticalScrollBar()->installEventFilter(this);
    }
    void add(QHBoxLayout* box)
    {
        boxes_.append(box);
        inset();
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::Hide)
            inset();
        return false;
    }

private:
    void inset()
    {
        QScrollBar* bar = rows_->verticalScrollBar();
        const int right = bar->isVisibleTo(rows_) ? bar->sizeHint().width() : 0;
        for (QHBoxLayout* box : std::as_const(boxes_))
            box->setContentsMargins(0, 0, right, 0);
    }
    QScrollArea* rows_;
    QList<QHBoxLayout*> boxes_;
};

// A row of the table in a box of its own, inset over the rows' viewport.
void addInset(QScrollArea* across, QWidget* w)
{
    auto* box = new QHBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    w->setParent(across->widget());
    box->addWidget(w);
    static_cast<QVBoxLayout*>(across->widget()->layout())->addLayout(box);
    for (QObject* o : across->children())
        if (o->objectName() == QLatin1String("overViewport"))
            static_cast<OverViewport*>(o)->add(box);
}
}  // namespace

QScrollArea* gridAcross(QWidget* parent, GridHead* head, QScrollArea* rows)
{
    auto* across = plainScroll(parent, Qt::ScrollBarAsNeeded, Qt::ScrollBarAlwaysOff);
    auto* table = new QWidget;
    table->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    across->setWidget(table);
    new OverViewport(across, rows);
    addInset(across, head);
    head->setRoom(across->viewport());
    rows->setParent(table);
    column->addWidget(rows, 1);
    return across;
}

void gridFoot(QScrollArea* across, QWidget* foot) { addInset(across, foot); }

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
    well->body()->addWidget(gridAcross(well, new GridHead(cols), rowScroll(well, list, barAlwaysShown)), 1);
    return well;
}
