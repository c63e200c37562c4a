#pragma once
// A secondary window of the kit (help, About): a screen reader meets it as a window, as it meets
// the main window, where a plain widget made a window reads as a client area.
#include <QWidget>

class TnWindow : public QWidget {
    Q_OBJECT
public:
    explicit TnWindow(Qt::WindowFlags flags = Qt::Window);
};
