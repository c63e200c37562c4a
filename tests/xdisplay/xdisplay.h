#pragma once
// An X display of the test's own (Xvfb), on which the window manager's close of a window is sent
// as a window manager sends it: a client message that Qt drops for a window a modal window blocks.
// Header only: each test program that needs a display includes it.
#include <QApplication>
#include <QByteArray>
#include <QWidget>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace XDisplay {

inline pid_t& server()
{
    static pid_t pid = 0;
    return pid;
}

// Starts Xvfb on a free display and points the application at it (before the application object is
// made); false when it cannot be started.
inline bool start()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const QByteArray fd = QByteArray::number(fds[1]);
    pid_t& xserver = server();
    xserver = ::fork();
    if (xserver == 0) {
        ::close(fds[0]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    QByteArray display;
    char c;
    while (xserver > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        display += c;
    ::close(fds[0]);
    if (display.isEmpty()) {
        if (xserver > 0)
            ::waitpid(xserver, nullptr, 0);
        xserver = 0;
        return false;
    }
    qputenv("DISPLAY", ":" + display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

// Ends the display start() began.
inline void stop()
{
    if (server() > 0) {
        ::kill(server(), SIGTERM);
        ::waitpid(server(), nullptr, 0);
    }
    server() = 0;
}

inline xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    free(r);
    return a;
}

// What a window manager sends when the user presses a window's close box.
inline void closeBox(QWidget* w)
{
    xcb_connection_t* c = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = xcb_window_t(w->winId());
    e.type = atom(c, "WM_PROTOCOLS");
    e.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    e.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, e.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(c);
}

}  // namespace XDisplay
