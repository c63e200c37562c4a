#include "tnprogress.h"
#include "tnabout.h"
#include "tncontrols.h"
#include "tnsystem.h"
#include "tnui.h"
#include <QApplication>
#include <QCloseEvent>
#include "tndialog.h"
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <QAbstractNativeEventFilter>
#include <functional>
#include <thread>
#include <xcb/xcb.h>

namespace {

TnProgress*& innermost()
{
    static TnProgress* p = nullptr;
    return p;
}

// The road whose work this thread runs.
thread_local const TnProgress* workingFor = nullptr;

// Escape and the window's close button cancel the road like Cancel does; the window itself stays
// up until the road has stopped and its TnProgress goes. Ctrl+Q, the application's Quit, which
// reaches no other window while this one is up, asks the application to quit: the road stops first.
// Once the road is past stopping (commit()), Cancel is grey, and a Cancel then comes too late.
class ProgressWindow : public TnDialog {
public:
    ProgressWindow(QWidget* parent, std::function<void()> cancel) : TnDialog(parent), cancel_(std::move(cancel)) {}
    void reject() override { cancel_(); }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        cancel_();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Q))
            TnSystem::quit();
        else
            TnDialog::keyPressEvent(e);
    }

private:
    std::function<void()> cancel_;
};

constexpr int barSteps = 1000;

bool onAppThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// The names an X window manager closes a window by: the client message WM_PROTOCOLS carrying
// WM_DELETE_WINDOW. Zero on other platforms, or when the display did not answer.
struct CloseAtoms {
    xcb_atom_t protocols = 0, deleteWindow = 0;
};

const CloseAtoms& closeAtoms()
{
    static const CloseAtoms atoms = [] {
        CloseAtoms a;
        const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c)
            return a;
        const auto intern = [c](const char* name) -> xcb_atom_t {
            const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 1, uint16_t(qstrlen(name)), name);
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
            const xcb_atom_t atom = reply ? reply->atom : 0;
            free(reply);
            return atom;
        };
        a.protocols = intern("WM_PROTOCOLS");
        a.deleteWindow = intern("WM_DELETE_WINDOW");
        return a;
    }();
    return atoms;
}

// The window of ours an X window manager asks to close, or null when the message is no such
// request.
QWidget* closeAsked(const QByteArray& type, void* message)
{
    if (type != "xcb_generic_event_t")
        return nullptr;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return nullptr;
    const auto* m = static_cast<const xcb_client_message_event_t*>(message);
    const CloseAtoms& atoms = closeAtoms();
    if (!atoms.protocols || m->format != 32 || m->type != atoms.protocols || m->data.data32[0] != atoms.deleteWindow)
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->internalWinId() == WId(m->window))
            return w;
    return nullptr;
}

}  // namespace

// Hears, for as long as the road runs, the calls queued to this thread from others (a screen
// reader's questions come so, each call once the one before was answered), and the application's
// quit (the session's end, QCoreApplication::quit()): Qt would close every window for it, the
// road's window refuses to close, and the quit would be lost. It is held until the road stops.
// So is the window manager's close of a window the road's window blocks, which Qt would drop
// without a word: the window closes once the road has ended. Only the close of the window that
// quits the application (the main window's close box) stops the road; any other (Help's) waits.
struct TnProgress::Calls : QObject, QAbstractNativeEventFilter {
    int heard = 0;
    std::function<void()> onCall;
    std::function<bool(QWidget*)> onClose;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        QWidget* w = onClose ? closeAsked(type, message) : nullptr;
        return w && onClose(w);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MetaCall) {
            ++heard;
            if (onCall)
                onCall();
        } else if (e->type() == QEvent::Quit && o == QCoreApplication::instance()) {
            // Once the road only tells how it ended, nothing is left to stop: the quit goes on to
            // close the notice and end the application (asked for again, it would come back here,
            // over and over, while the notice waits).
            if (!holder())
                return false;
            TnSystem::quit(TnSystem::QuitBy::system, QStringLiteral("the session is ending"));
            return true;
        }
        return false;
    }
};

TnProgress::TnProgress(QWidget* parent, const QString& title, qint64 total)
    : parent_(parent), title_(title), total_(qMax<qint64>(0, total)), started_(clock()), outer_(innermost())
{
    innermost() = this;
    if (!outer_ && qApp) {
        calls_ = std::make_unique<Calls>();
        qApp->installEventFilter(calls_.get());
        calls_->onClose = [this](QWidget* w) {
            // Only a window the road's window blocks: until that shows, a close reaches its window.
            if (!window_ || !window_->isVisible() || w == window_)
                return false;
            if (!closeAfter_.contains(w))
                closeAfter_ << w;
            if (TnSystem::quitsOnClose(w))
                cancel(Stop::quit, QStringLiteral("the application is quitting"));
            return true;
        };
        qApp->installNativeEventFilter(calls_.get());
    }
}

TnProgress::~TnProgress()
{
    innermost() = outer_;
    if (cursorSet_)
        QApplication::restoreOverrideCursor();
    delete window_.data();
    calls_.reset();
    // A close or a quit held while the road ran: it has stopped, and what it leaves is in place.
    // The main window's close quits the application as it always does.
    for (const QPointer<QWidget>& w : std::as_const(closeAfter_))
        if (w)
            w->close();
    if (quitAfter_)
        TnSystem::quit();
}

// The road a quit would stop: the outermost one running, none once its work is over and its
// notice is up (a session's end must not wait for somebody to press OK).
TnProgress* TnProgress::holder()
{
    TnProgress* road = innermost();
    if (!road)
        return nullptr;
    while (road->outer_)
        road = road->outer_;
    return road->telling_ ? nullptr : road;
}

bool TnProgress::holdQuit(const QString& why)
{
    TnProgress* road = holder();
    if (!road)
        return false;
    road->quitAfter_ = true;
    road->cancel(Stop::quit, why);
    return true;
}

void TnProgress::cancel(Stop::Kind kind, const QString& why)
{
    // The first ask is what stopped the road (or came too late); a quit after it still quits.
    if (stop_.kind == Stop::none)
        stop_ = {kind, why};
    int was = running;
    phase_.compare_exchange_strong(was, stopping);
    greyCancel();
}

// Cancel says "Cancelling…" while the road stops, and is grey once it was pressed or once the
// road is past stopping (then it says nothing more: the road finishes).
void TnProgress::greyCancel()
{
    if (!cancel_ || phase_ == running)
        return;
    if (phase_ == stopping)
        cancel_->setText(QObject::tr("Cancelling…"));
    cancel_->setEnabled(false);
}

qint64 TnProgress::clock() { return TnSystem::now().toMSecsSinceEpoch(); }

bool TnProgress::cancelled() const { return outer_ ? outer_->cancelled() : phase_ == stopping; }

bool TnProgress::commit()
{
    if (outer_)
        return outer_->commit();
    int was = running;
    return phase_.compare_exchange_strong(was, committed) || was == committed;
}

TnProgress::Stop TnProgress::stop() const { return outer_ ? outer_->stop() : stop_; }

void TnProgress::tell(const QString& title, const QString& message, bool warning)
{
    TnProgress* road = this;
    while (road->outer_)
        road = road->outer_;
    // The road's window goes first: the notice is its last word, and the busy cursor is over.
    if (road->cursorSet_) {
        QApplication::restoreOverrideCursor();
        road->cursorSet_ = false;
    }
    delete road->window_.data();
    road->label_ = nullptr;
    road->bar_ = nullptr;
    road->cancel_ = nullptr;
    road->telling_ = true;
    warning ? TnAlert::show(title, message) : TnAlert::notice(title, message);
}

void TnProgress::setTotal(qint64 total)
{
    total_ = qMax<qint64>(0, total);
    updateBar();
}

bool TnProgress::step(qint64 done)
{
    if (!onAppThread()) {
        // The work of run(): this thread's own loop shows how far it is.
        if (!outer_)
            done_ = done;
        return !cancelled();
    }
    if (outer_)
        return outer_->step(outer_->done_);
    done_ = done;
    const qint64 t = clock();
    if (!look(t))
        return true;
    // Also once cancelled: a road that can only stop between two long calls keeps the window
    // painted ("Cancelling…") until it has.
    if (t - lastPump_ >= pumpEveryMs) {
        lastPump_ = t;
        pump();
    }
    return phase_ != stopping;
}

bool TnProgress::look(qint64 t)
{
    if (!window_) {
        if (t - started_ < showAfterMs)
            return false;
        show();
    }
    updateBar();
    greyCancel();
    return true;
}

// Paints the window, delivers Cancel and answers a screen reader; the window is modal, so input
// meant for any other window is refused rather than run under the road.
void TnProgress::pump()
{
    const int heard = calls_->heard;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (calls_->heard == heard)
        return;
    // A call came: the rest of its question follows as each answer goes out. Answered here, or
    // each call would wait for a pump of its own and the question for as many pumps as it has calls.
    QEventLoop loop;
    QTimer quiet, atMost;
    quiet.setSingleShot(true);
    atMost.setSingleShot(true);
    QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&atMost, &QTimer::timeout, &loop, &QEventLoop::quit);
    calls_->onCall = [&quiet] { quiet.start(answerQuietMs); };
    quiet.start(answerQuietMs);
    atMost.start(answerAtMostMs);
    loop.exec();
    calls_->onCall = nullptr;
}

void TnProgress::run(const std::function<void()>& work)
{
    TnProgress* shown = this;
    while (shown->outer_)
        shown = shown->outer_;
    std::atomic<bool> over = false;
    QEventLoop loop;
    // The loop is ended by its own tick once the work is over, never by the thread of the work: a
    // call queued from there could still be on its way when the loop is gone.
    std::thread worker([&] {
        {
            const WorkingFor road(*this);
            work();
        }
        over = true;
    });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (over)
            loop.quit();
        else
            shown->look(clock());
    });
    shown->look(clock());
    tick.start(int(pumpEveryMs));
    loop.exec();
    // Only when the application is ending does the loop stop before the work: it is waited for.
    worker.join();
}

const TnProgress* TnProgress::working() { return workingFor; }

TnProgress::WorkingFor::WorkingFor(const TnProgress& road) : was_(workingFor) { workingFor = &road; }

TnProgress::WorkingFor::~WorkingFor() { workingFor = was_; }

void TnProgress::show()
{
    // The busy arrow (not the wait cursor): the window's Cancel can still be pressed. Set once for
    // the road, as it is restored once.
    if (!cursorSet_) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        cursorSet_ = true;
    }

    // The road's window belongs to the road alone: a window it stood over can go while the road
    // runs (one closed just before, whose deletion comes at the next turn of the loop, is still the
    // active window), and would take a child window with it, Cancel and all, under a road that goes
    // on. It stands over a window that is still shown, and is centred on it.
    QWidget* over = parent_ ? parent_->window() : nullptr;
    if (over && !over->isVisible())
        over = nullptr;
    auto* w = new ProgressWindow(nullptr, [this] { cancel(Stop::cancel); });
    window_ = w;
    w->setWindowTitle(title_);
    w->setWindowModality(Qt::ApplicationModal);
    kovaRoot(w);
    label_ = new QLabel(w);
    label_->setTextFormat(Qt::PlainText);
    label_->setText(title_);
    bar_ = new QProgressBar(w);
    bar_->setTextVisible(false);
    cancel_ = new TnChromeButton(QObject::tr("Cancel"), false, false, w);
    cancel_->setAutoDefault(false);
    QObject::connect(cancel_, &QPushButton::clicked, w, &QDialog::reject);

    auto* col = new QVBoxLayout(w);
    col->addWidget(label_);
    col->addWidget(bar_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    col->addLayout(buttons);
    tnOnAppearance(w, [this, w, col] {
        const int m = tnPx(20);
        col->setContentsMargins(m, m, m, m);
        col->setSpacing(tnPx(12));
        label_->setFont(tnFont(14, TnWeight::bold));
        QPalette pal = label_->palette();
        pal.setColor(QPalette::WindowText, tnTheme().text);
        label_->setPalette(pal);
        bar_->setFixedSize(tnPx(340), tnPx(10));
        w->adjustSize();
        w->setFixedSize(w->sizeHint());
    });
    greyCancel();  // a quit held before the window showed, or a road already past stopping
    updateBar();
    if (over) {
        w->createWinId();
        w->windowHandle()->setTransientParent(over->windowHandle());
        w->move(over->geometry().center() - w->rect().center());
    }
    w->show();
    lastPump_ = 0;
}

void TnProgress::updateBar()
{
    if (!bar_)
        return;
    if (total_ <= 0) {
        if (bar_->maximum() != 0)
            bar_->setRange(0, 0);  // moves without saying how far
        return;
    }
    if (bar_->maximum() != barSteps)
        bar_->setRange(0, barSteps);
    const qint64 d = qBound<qint64>(0, done_.load(), total_);
    bar_->setValue(int(double(d) / double(total_) * barSteps));
}
