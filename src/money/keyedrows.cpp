#include "keyedrows.h"
#include "kit/tnwidgets.h"
#include <QScrollArea>

QScrollArea* rowScroll(QWidget* parent, QVBoxLayout*& list, bool barAlwaysShown)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (barAlwaysShown)
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    tnStyleScrollBars(scroll);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    list = new QVBoxLayout(content);
    list->setAlignment(Qt::AlignTop);
    scroll->setWidget(content);
    return scroll;
}
