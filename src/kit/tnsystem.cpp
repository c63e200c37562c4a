#include "kit/tnsystem.h"
#include "kit/tnabout.h"
#include "kit/tnconfirm.h"
#include "kit/tnprogress.h"
#include <QDir>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace TnSystem {
namespace {

Answers*& installed()
{
    static Answers* a = nullptr;
    return a;
}

bool& endingFlag()
{
    static bool e = false;
    return e;
}

QWidget* owner(QWidget* parent) { return parent ? parent->window() : QApplication::activeWindow(); }

// The one who asks (`parent`), watched while the question is open. Anything can run in the
// question's loop (a change saved elsewhere, a press from a screen reader) and take the asking
// screen away; an answer that comes after it went counts as cancelled, so that no caller goes on
// in a screen that is no more.
class Asker {
public:
    explicit Asker(QWidget* parent) : asked_(parent != nullptr), parent_(parent) {}
    bool gone() const { return asked_ && !parent_; }
    template <class T>
    T answer(T given) const { return gone() ? T{} : given; }

private:
    bool asked_;
    QPointer<QWidget> parent_;
};

// A chosen file that is already there is replaced only when the user says so, in the kit's own
// confirmation (the file dialog's stock box would come in the platform's look, unzoomed).
bool mayReplace(QWidget* parent, const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.exists() || fi.isDir())
        return true;
    Confirmation c;
    c.title = QStringLiteral("Replace \u201C") + fi.fileName() + QStringLiteral("\u201D?");
    c.message = QStringLiteral("A file with that name already exists in \u201C") + fi.absoluteDir().dirName() +
                QStringLiteral("\u201D. Replacing it writes over what it holds.");
    c.accept = QStringLiteral("Replace");
    c.destructive = true;
    c.acceptIsDefault = false;
    return confirm(parent, c);
}

// The one extension a name filter asks for ("PDF files (*.pdf *.PDF)" gives "pdf"), or "" when
// it names none, several, or more than one filter.
QString extensionOf(const QString& filter)
{
    if (filter.contains(QLatin1String(";;")))
        return {};
    QString ext;
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)(?=[\\s)])"));
    for (auto it = pattern.globalMatch(filter); it.hasNext();) {
        const QString e = it.next().captured(1);
        if (!ext.isEmpty() && ext.compare(e, Qt::CaseInsensitive) != 0)
            return {};
        if (ext.isEmpty())
            ext = e;
    }
    return ext;
}

// The name the file is written under: the chosen one, with the filter's extension when it does
// not end with it already. The question about an existing file is asked about this name, so a
// typed "Backup" never replaces "Backup.zip" unasked.
QString finalName(const QString& chosen, const QString& filter)
{
    const QString ext = extensionOf(filter);
    if (chosen.isEmpty() || ext.isEmpty() || chosen.endsWith(QLatin1Char('.') + ext, Qt::CaseInsensitive))
        return chosen;
    return chosen + QLatin1Char('.') + ext;
}

// The save picker: asks about a file that is there before it closes, so a "Cancel" leaves the
// user in the picker to choose another name.
class SavePicker : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    QString chosen() const { return chosen_; }

    void accept() override
    {
        const QStringList picked = selectedFiles();
        if (picked.size() == 1 && !QFileInfo(picked.first()).isDir()) {  // a folder is opened, not chosen
            const QString name = finalName(picked.first(), selectedNameFilter());
            if (!mayReplace(this, name))
                return;
            chosen_ = name;
        }
        QFileDialog::accept();
    }

private:
    QString chosen_;
};

}  // namespace

ScopedAnswers::ScopedAnswers() : outer_(installed()), ending_(endingFlag()) { installed() = &answers_; }
ScopedAnswers::~ScopedAnswers()
{
    installed() = outer_;
    endingFlag() = ending_;
}

QString openFile(QWidget* parent, const QString& title, const QString& filter)
{
    const Asker asker(parent);
    if (Answers* a = installed())
        return asker.answer(a->openFile ? a->openFile(title, filter) : QString());
    if (endingFlag())
        return {};
    return asker.answer(QFileDialog::getOpenFileName(owner(parent), title, QString(), filter));
}

QStringList openFiles(QWidget* parent, const QString& title, const QString& filter)
{
    const Asker asker(parent);
    if (Answers* a = installed())
        return asker.answer(a->openFiles ? a->openFiles(title, filter) : QStringList());
    if (endingFlag())
        return {};
    return asker.answer(QFileDialog::getOpenFileNames(owner(parent), title, QString(), filter));
}

QString saveFile(QWidget* parent, const QString& title, const QString& proposed, const QString& filter)
{
    const Asker asker(parent);
    if (Answers* a = installed()) {
        a->savePanels << proposed;
        const QString chosen = finalName(a->saveFile ? a->saveFile(title, proposed, filter) : QString(), filter);
        return asker.answer(chosen.isEmpty() || mayReplace(parent, chosen) ? chosen : QString());
    }
    if (endingFlag())
        return {};
    // Qt's own dialog (a platform one could not be kept open while the user is asked), which
    // leaves the question about an existing file to SavePicker.
    auto* picker = new SavePicker(owner(parent), title, proposed, filter);
    picker->setAcceptMode(QFileDialog::AcceptSave);
    picker->setFileMode(QFileDialog::AnyFile);
    picker->setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
    if (!proposed.isEmpty())
        picker->selectFile(QFileInfo(proposed).fileName());
    QString chosen;
    tnRunModal(picker, [&] { chosen = picker->chosen().isEmpty() ? picker->selectedFiles().value(0) : picker->chosen(); });
    return asker.answer(chosen);
}

QString chooseFolder(QWidget* parent, const QString& title)
{
    const Asker asker(parent);
    if (Answers* a = installed())
        return asker.answer(a->chooseFolder ? a->chooseFolder(title) : QString());
    if (endingFlag())
        return {};
    return asker.answer(QFileDialog::getExistingDirectory(owner(parent), title));
}

bool confirm(QWidget* parent, const Confirmation& c)
{
    const Asker asker(parent);
    if (Answers* a = installed()) {
        a->confirmations << c;
        return asker.answer(a->confirm ? a->confirm(c) : false);
    }
    if (endingFlag())
        return false;
    return asker.answer(tnRunModal(
        new TnConfirmDialog(c.title, c.message, c.accept, c.cancel, c.destructive, c.acceptIsDefault, owner(parent))));
}

std::optional<QString> prompt(QWidget* parent, const Prompt& p)
{
    const Asker asker(parent);
    if (Answers* a = installed()) {
        a->prompts << p;
        return asker.answer(a->prompt ? a->prompt(p) : std::nullopt);
    }
    if (endingFlag())
        return std::nullopt;
    auto* box = new TnConfirmDialog(p.title, p.message.isEmpty() || p.message == p.title ? QString() : p.message,
                                    p.accept, p.cancel, false, true, owner(parent));
    QLineEdit* field = box->addField(p.text, p.placeholder);
    std::optional<QString> text;
    tnRunModal(box, [&] { text = field->text(); });
    return asker.answer(text);
}

bool showInFileManager(const QString& path)
{
    if (Answers* a = installed()) {
        a->shownInFileManager << path;
        return a->showInFileManager ? a->showInFileManager(path) : true;
    }
    const QFileInfo fi(path);
    // The desktop's file manager service selects the item in its folder; without it, the folder opens.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(fi.absoluteFilePath()).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().isConnected()
                                   ? QDBusConnection::sessionBus().call(call, QDBus::Block, 3000)
                                   : QDBusMessage();
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath()));
}

void showWritten(const QString& path, const QString& title)
{
    // Without a file manager nothing else would tell the user where the file went.
    if (!showInFileManager(path))
        TnAlert::notice(title, QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

bool openFile(const QString& path) { return openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())); }

bool openUrl(const QUrl& url)
{
    if (Answers* a = installed()) {
        a->opened << url;
        return a->open ? a->open(url) : true;
    }
    return QDesktopServices::openUrl(url);
}

void openOrTell(const QString& path, const QString& title)
{
    // Without a viewer nothing would show at all, and the file would seem lost. Where the saved file
    // went still holds at a later launch, as for a file shown in the file manager.
    if (!openFile(path))
        TnAlert::notice(title, QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

QDateTime now()
{
    if (Answers* a = installed(); a && a->now)
        return a->now();
    return QDateTime::currentDateTime();
}

QDate today() { return now().date(); }

void beep()
{
    if (Answers* a = installed()) {
        ++a->beeps;
        return;
    }
    QApplication::beep();
}

namespace {
// Notes whether Qt's quit reached the application: it does only while the main loop runs.
class QuitWatch : public QObject {
public:
    bool seen = false;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Quit && o == QCoreApplication::instance())
            seen = true;
        return false;
    }
};

void carryOut(QuitBy by)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    static QuitWatch* watch = new QuitWatch;
    // Asked first, before any filter that holds the quit (a long road's) can take it.
    app->removeEventFilter(watch);
    app->installEventFilter(watch);
    watch->seen = false;
    // The main loop's own quit: the windows close, and what is still to be written is written as
    // the loop ends.
    QCoreApplication::quit();
    if (watch->seen && by == QuitBy::user)
        return;
    // Before the main loop has started (an alert that comes before it, as the one that says the
    // application is already running) and after it has returned, Qt's quit does nothing; and a
    // window that refused to close would keep the system waiting. Every loop running now ends here
    // (a modal alert's or question's too: it answers as cancelled), and any begun until the main
    // loop starts ends at once.
    QCoreApplication::exit(0);
    // The main loop, once it starts, ends too.
    if (!watch->seen)
        QTimer::singleShot(0, app, [by] { carryOut(by); });
}
}  // namespace

void quit(QuitBy by, const QString& why)
{
    if (by == QuitBy::system)
        endingFlag() = true;
    // A long road under way stops first, as its Cancel stops it, and asks again once it has.
    if (TnProgress::holdQuit(why.isEmpty() && by == QuitBy::user ? QStringLiteral("the application is quitting") : why))
        return;
    if (Answers* a = installed()) {
        ++a->quits;
        return;
    }
    // After the current event, so the action that asked finishes first.
    if (qApp)
        QTimer::singleShot(0, qApp, [by] { carryOut(by); });
}

bool ending() { return endingFlag(); }

namespace {
// The signal handler only writes the signal's number into a pipe (all it may safely do); the
// pipe's reader on the application's thread turns it into a quit.
int signalPipe[2] = {-1, -1};

void onSignal(int number)
{
    const int saved = errno;
    const char c = char(number);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
    errno = saved;
}

QString signalled(int number)
{
    switch (number) {
    case SIGTERM:
        return QStringLiteral("the system asked the application to end (SIGTERM)");
    case SIGINT:
        return QStringLiteral("the application was interrupted (SIGINT)");
    default:
        return QStringLiteral("the application's terminal or session closed (SIGHUP)");
    }
}
}  // namespace

void quitOnSignals()
{
    if (signalPipe[0] >= 0 || !qApp || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* reader = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(reader, &QSocketNotifier::activated, qApp, [] {
        char c = 0;
        while (::read(signalPipe[0], &c, 1) == 1)
            quit(QuitBy::system, signalled(c));
    });
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction before = {};
        if (::sigaction(number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // Calls of other threads that the signal lands in go on where they were.
        action.sa_flags = SA_RESTART;
        ::sigaction(number, &action, nullptr);
    }
}

void setQuitsOnClose(QWidget* window, bool on)
{
    if (window)
        window->setProperty("tnQuitsOnClose", on);
}

bool quitsOnClose(const QWidget* window) { return window && window->property("tnQuitsOnClose").toBool(); }

}  // namespace TnSystem
