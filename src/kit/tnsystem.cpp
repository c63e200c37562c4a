#include "kit/tnsystem.h"
#include "kit/tnabout.h"
#include "kit/tnconfirm.h"
#include <QDir>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

namespace TnSystem {
namespace {

Answers*& installed()
{
    static Answers* a = nullptr;
    return a;
}

QWidget* owner(QWidget* parent) { return parent ? parent->window() : QApplication::activeWindow(); }

}  // namespace

ScopedAnswers::ScopedAnswers() : outer_(installed()) { installed() = &answers_; }
ScopedAnswers::~ScopedAnswers() { installed() = outer_; }

QString openFile(QWidget* parent, const QString& title, const QString& filter)
{
    if (Answers* a = installed())
        return a->openFile ? a->openFile(title, filter) : QString();
    return QFileDialog::getOpenFileName(owner(parent), title, QString(), filter);
}

QStringList openFiles(QWidget* parent, const QString& title, const QString& filter)
{
    if (Answers* a = installed())
        return a->openFiles ? a->openFiles(title, filter) : QStringList();
    return QFileDialog::getOpenFileNames(owner(parent), title, QString(), filter);
}

QString saveFile(QWidget* parent, const QString& title, const QString& proposed, const QString& filter)
{
    if (Answers* a = installed()) {
        a->savePanels << proposed;
        return a->saveFile ? a->saveFile(title, proposed, filter) : QString();
    }
    return QFileDialog::getSaveFileName(owner(parent), title, proposed, filter);
}

QString chooseFolder(QWidget* parent, const QString& title)
{
    if (Answers* a = installed())
        return a->chooseFolder ? a->chooseFolder(title) : QString();
    return QFileDialog::getExistingDirectory(owner(parent), title);
}

bool confirm(QWidget* parent, const Confirmation& c)
{
    if (Answers* a = installed()) {
        a->confirmations << c;
        return a->confirm ? a->confirm(c) : false;
    }
    TnConfirmDialog box(c.title, c.message, c.accept, c.cancel, c.destructive, c.acceptIsDefault, owner(parent));
    return box.exec() == QDialog::Accepted;
}

std::optional<QString> prompt(QWidget* parent, const Prompt& p)
{
    if (Answers* a = installed()) {
        a->prompts << p;
        return a->prompt ? a->prompt(p) : std::nullopt;
    }
    TnConfirmDialog box(p.title, p.message.isEmpty() || p.message == p.title ? QString() : p.message, p.accept,
                        p.cancel, false, true, owner(parent));
    QLineEdit* field = box.addField(p.text, p.placeholder);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return field->text();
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
        return true;
    }
    return QDesktopServices::openUrl(url);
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

void quit()
{
    if (Answers* a = installed()) {
        ++a->quits;
        return;
    }
    // After the current event, so the action that asked finishes first.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

}  // namespace TnSystem
