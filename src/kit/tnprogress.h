#pragma once
// The window of a long road (printing, PDFs, exports, backup): a road that may take more than a
// moment makes a TnProgress on its stack and calls step() as it goes. Nothing is shown for the
// first half second, so quick roads stay quiet; from then on the application shows the busy
// cursor and a small themed window with the road's title, a progress bar and Cancel.
//
// step() lets the event loop run now and then so that the window repaints and Cancel can be
// pressed; the window is application-modal while it is up, so no other input reaches the
// application (no menu, shortcut or button can start the road again under the one running).
// A road that sees step() return false stops and undoes what it made (no partial file, no
// half-made preview). The time comes from TnSystem::now(), so a test moves the clock instead of
// sleeping.
//
// A TnProgress made while another is alive (a road run by a road) shows nothing of its own: its
// step() keeps the outer window alive and answers the outer window's Cancel.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QtGlobal>

class QLabel;
class QProgressBar;
class QWidget;
class TnChromeButton;

class TnProgress {
public:
    // `total` is the amount step() counts up to; 0 when it is not known (the bar then only moves).
    explicit TnProgress(QWidget* parent, const QString& title, qint64 total = 0);
    ~TnProgress();
    TnProgress(const TnProgress&) = delete;
    TnProgress& operator=(const TnProgress&) = delete;

    // `done` of the total so far. Shows the window once the road has run for showAfterMs, updates
    // the bar and lets waiting events run (at most every pumpEveryMs). False once the user cancelled.
    bool step(qint64 done);
    void setTotal(qint64 total);
    bool cancelled() const;

    // For tests and for roads that want to say more: the window (null until shown), its parts.
    QDialog* window() const { return window_; }
    TnChromeButton* cancelButton() const { return cancel_; }
    QProgressBar* bar() const { return bar_; }

    static constexpr qint64 showAfterMs = 500;
    static constexpr qint64 pumpEveryMs = 50;

private:
    void show();
    void updateBar();
    static qint64 clock();

    QPointer<QWidget> parent_;
    QString title_;
    qint64 total_;
    qint64 done_ = 0;
    qint64 started_;
    qint64 lastPump_ = 0;
    bool cancelled_ = false;
    bool cursorSet_ = false;
    TnProgress* outer_;
    QPointer<QDialog> window_;
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
    TnChromeButton* cancel_ = nullptr;
};
