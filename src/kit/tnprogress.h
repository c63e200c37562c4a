#pragma once
// The window of a long road (printing, PDFs, exports, backup): a road that may take more than a
// moment makes a TnProgress on its stack and calls step() as it goes. Nothing is shown for the
// first half second, so quick roads stay quiet; from then on the application shows the busy
// cursor and a small themed window with the road's title, a progress bar and Cancel. The window
// stands over the parent's window while that is shown, but is the road's own: it stays up when the
// window it stood over goes, until the road ends.
//
// step() lets the event loop run now and then so that the window repaints, Cancel can be pressed
// and a screen reader is answered; the window is application-modal while it is up, so no other
// input reaches the application (no menu, shortcut or button can start the road again under the
// one running). A road that sees step() return false stops and undoes what it made (no partial
// file, no half-made preview). The time comes from TnSystem::now(), so a test moves the clock
// instead of sleeping.
//
// A screen reader's question is a run of calls, each sent once the one before has been answered,
// and each answered on this thread: a pump that hears one goes on answering until the question is
// over, rather than one call per pump. A road on this thread still answers nothing while one of its
// own calls runs long (a sync of a large file): work that can run elsewhere goes through run(),
// which keeps this thread free for the window all the while.
//
// A TnProgress made while another is alive (a road run by a road) shows nothing of its own: its
// step() keeps the outer window alive and answers the outer window's Cancel.
//
// A quit asked for while a road runs (the application told to quit, as at the session's end, by a
// signal or when its main window closes; Ctrl+Q in the road's window; the window manager's close
// of the window whose close quits, TnSystem::quitsOnClose) stops the road as Cancel stops it, and
// the application quits (the window closes) once the road has stopped: what a cancelled road
// leaves is what the quit finds. The window manager's close of any other window the road's window
// blocks (Help) waits until the road has ended, and the road goes on.
//
// A road that puts its result in place in a last step that cannot be undone (an archive's final
// sync and rename) says so with commit(): Cancel goes grey, and a cancel or a quit from then on
// comes too late; the road finishes, and a quit waits for it. stop() says what asked the road to
// stop, and tell() says to the user how it ended, before a quit that it holds goes on.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>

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
    // From the thread of work given to run(), it only notes `done` and answers whether to go on.
    bool step(qint64 done);
    void setTotal(qint64 total);
    // True when the road must stop (the user cancelled, or a quit came, before commit()).
    bool cancelled() const;

    // From the work, on any thread: the road is past the point where it can stop. False when it
    // was cancelled before (it must stop then); true from then on, whatever comes.
    bool commit();

    // What asked the road to stop, if anything: Cancel (its button, Escape, its close box) or a
    // quit; `why` says the quit's cause, to follow "because". Asked after commit(), it is what came
    // too late. On the application's thread.
    struct Stop {
        enum Kind { none, cancel, quit } kind = none;
        QString why;
    };
    Stop stop() const;

    // Tells the user how the road ended: its window goes, then a notice (a warning alert with
    // `warning`) with `title` and `message`, which goes to the log, waiting for no one, once the
    // system ends the application. A quit that stopped the road is carried out after it, when this
    // TnProgress goes.
    void tell(const QString& title, const QString& message, bool warning = false);

    // Runs `work` on a thread of its own and returns once it has returned. Meanwhile this thread
    // waits in its event loop: the window shows on time, paints, answers a screen reader at once and
    // takes Cancel, whatever the work is busy with. The work steps from its thread and stops when
    // step() says so; it must not touch widgets.
    void run(const std::function<void()>& work);

    // The road whose work this thread runs: run()'s work, or work a road hands to a thread of its
    // own under a WorkingFor; null elsewhere. A wait that can be long (a picture being read) asks
    // it as it waits, and ends at once when the road is cancelled or the application quits.
    static const TnProgress* working();
    class WorkingFor {
    public:
        explicit WorkingFor(const TnProgress& road);
        ~WorkingFor();
        WorkingFor(const WorkingFor&) = delete;
        WorkingFor& operator=(const WorkingFor&) = delete;

    private:
        const TnProgress* was_;
    };

    // For tests and for roads that want to say more: the window (null until shown), its parts.
    QDialog* window() const { return window_; }
    TnChromeButton* cancelButton() const { return cancel_; }
    QProgressBar* bar() const { return bar_; }

    static constexpr qint64 showAfterMs = 500;
    static constexpr qint64 pumpEveryMs = 50;
    // A pump that answered a call from another thread (a screen reader's) goes on answering until
    // none has come for answerQuietMs, for at most answerAtMostMs: the rest of the question comes
    // at once, and the road still moves on under a reader that keeps asking.
    static constexpr int answerQuietMs = 30;
    static constexpr int answerAtMostMs = 200;

    // TnSystem::quit() asks this first: true when a road is running, which then stops as Cancel
    // stops it (stop() gives the quit and `why`) and quits (through TnSystem::quit()) once it has.
    static bool holdQuit(const QString& why);

private:
    struct Calls;
    static TnProgress* holder();
    void cancel(Stop::Kind kind, const QString& why = {});
    void greyCancel();
    bool look(qint64 t);
    void pump();
    void show();
    void updateBar();
    static qint64 clock();

    QPointer<QWidget> parent_;
    QString title_;
    qint64 total_;
    std::atomic<qint64> done_ = 0;  // also stepped from run()'s thread
    qint64 started_;
    qint64 lastPump_ = 0;
    // Running, cancelled (the road must stop) or committed (too late to stop): also set from
    // run()'s thread.
    enum Phase { running, stopping, committed };
    std::atomic<int> phase_ = running;
    Stop stop_;
    bool quitAfter_ = false;
    bool telling_ = false;  // the work is over: its notice is up
    QList<QPointer<QWidget>> closeAfter_;  // windows whose close the window manager asked for meanwhile
    bool cursorSet_ = false;
    TnProgress* outer_;
    std::unique_ptr<Calls> calls_;
    QPointer<QDialog> window_;
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
    TnChromeButton* cancel_ = nullptr;
};
