#pragma once
// Every effect outside the program goes through here: file, files and folder pickers, the
// confirmation and the text prompt, showing a file in the file manager, opening a file or address
// with its default application, the current time, the system beep and ending the application.
// The application uses the real dialogs and services; a test installs answers (TnSystem::Answers)
// so that nothing waits for a person and every effect can be checked.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

namespace TnSystem {

// A question with two buttons. `accept` is the button that goes ahead; a destructive one is drawn
// as such. The default button has the keyboard when the question opens; Return presses the button
// that has the keyboard. Escape always cancels.
struct Confirmation {
    QString title;
    QString message;
    QString accept;
    QString cancel = QStringLiteral("Cancel");
    bool destructive = false;
    bool acceptIsDefault = true;  // accept is the default button; false: cancel is
};

// A one-line text question.
struct Prompt {
    QString title;
    QString message;
    QString accept = QStringLiteral("OK");
    QString cancel = QStringLiteral("Cancel");
    QString text;         // the text the box starts with
    QString placeholder;  // shown while the box is empty
};

// Pickers: the chosen path(s), or empty when cancelled. `filter` is a Qt name filter
// ("PDF files (*.pdf *.PDF)"); `proposed` is the proposed file name (or path) of a save panel.
// A save panel's name gets the filter's one extension when it lacks it; choosing a file that is
// already there under that name asks, through confirm(), whether to replace it; "Cancel" goes
// back to the panel (with answers installed: the save is cancelled).
QString openFile(QWidget* parent, const QString& title, const QString& filter = {});
QStringList openFiles(QWidget* parent, const QString& title, const QString& filter = {});
QString saveFile(QWidget* parent, const QString& title, const QString& proposed, const QString& filter = {});
QString chooseFolder(QWidget* parent, const QString& title);

// True when the user chose `accept`.
bool confirm(QWidget* parent, const Confirmation& c);
// The text entered, or none when cancelled.
std::optional<QString> prompt(QWidget* parent, const Prompt& p);

// Shows the file selected in the file manager (its folder opened where that is not possible);
// false when neither the file manager nor the folder's opening answered.
bool showInFileManager(const QString& path);
// After the application wrote a file or folder the user chose (a backup, an export): shows it in
// the file manager, and where none answers, says in a short notice titled `title` where it is.
void showWritten(const QString& path, const QString& title);
// Opens a local file or a web address with its default application; false when nothing opened it.
bool openFile(const QString& path);
bool openUrl(const QUrl& url);
// Opens a local file with its default application (a saved PDF, an attached file), and where none
// answers, says in a short notice titled `title` where the file is: the user asked to see it.
void openOrTell(const QString& path, const QString& title);

// The current instant and the local calendar day.
QDateTime now();
QDate today();

void beep();

// Who asks the application to end: its user (Quit, the main window's close) or the system (the
// session's end, a signal such as a logout's SIGTERM). `why` says it in a few words that follow
// "because" ("the session is ending"), for a long road that the quit stops to tell.
enum class QuitBy { user, system };
// Ends the application after the current event; while a long road runs (TnProgress), once that
// road has stopped as its Cancel stops it. From whatever state: a modal alert or question up
// before the main loop has started or after it has returned ends too (as cancelled), and so does
// the main loop as soon as it starts.
void quit(QuitBy by = QuitBy::user, const QString& why = {});
// True once the system asked the application to end: nothing may wait for a person any more (an
// alert then goes to the log instead of waiting for OK, a question is not asked and counts as
// cancelled), since the system ends the program anyway.
bool ending();
// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in a terminal, a closed terminal) become a quit by
// the system, carried out on this thread's event loop like any other quit; a signal the process
// was started to ignore stays ignored. Once, after the application object is made.
void quitOnSignals();
// The window whose close ends the application (the main window). While a long road runs, the window
// manager's close of it is a quit that stops the road; the close of any other window waits for the
// road to end, and the road goes on.
void setQuitsOnClose(QWidget* window, bool on);
bool quitsOnClose(const QWidget* window);

// What tests answer. Each effect with a function set is answered by it; while answers are
// installed, an effect without its function never opens a real dialog: pickers give nothing,
// confirmations and prompts are cancelled, and the effect is only recorded.
struct Answers {
    std::function<QString(const QString& title, const QString& filter)> openFile;
    std::function<QStringList(const QString& title, const QString& filter)> openFiles;
    std::function<QString(const QString& title, const QString& proposed, const QString& filter)> saveFile;
    std::function<QString(const QString& title)> chooseFolder;
    std::function<bool(const Confirmation&)> confirm;
    std::function<std::optional<QString>(const Prompt&)> prompt;
    std::function<QDateTime()> now;
    // Whether the file manager showed the path; without it every showing succeeds.
    std::function<bool(const QString& path)> showInFileManager;
    // Whether an application opened the file or address; without it every opening succeeds.
    std::function<bool(const QUrl& url)> open;

    // Recorded effects.
    QList<Confirmation> confirmations;
    QList<Prompt> prompts;
    QStringList savePanels;   // proposed names of save panels, in order
    QStringList shownInFileManager;
    QList<QUrl> opened;       // files and addresses opened
    int beeps = 0;
    int quits = 0;
};

// Installs answers for the life of this object (tests). Nested scopes restore the outer one; a
// quit is only recorded meanwhile, and the ending() it marks ends with the scope.
class ScopedAnswers {
public:
    ScopedAnswers();
    ~ScopedAnswers();
    ScopedAnswers(const ScopedAnswers&) = delete;
    ScopedAnswers& operator=(const ScopedAnswers&) = delete;
    Answers* operator->() { return &answers_; }
    Answers& operator*() { return answers_; }

private:
    Answers answers_;
    Answers* outer_;
    bool ending_;
};

}  // namespace TnSystem
