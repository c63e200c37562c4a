#include "output/docbody.h"
#include "kit/tnabout.h"
#include "output/doctemplates.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QList>
#include <QTextDocument>

namespace {

QList<DocBodyWriter*>& writers() {
    static QList<DocBodyWriter*> list;
    return list;
}

// At quit every pending edit goes to its file (connected once, the first time a writer is made).
void flushAtQuit() {
    static bool connected = false;
    if (connected || !QCoreApplication::instance()) return;
    connected = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { DocBodyWriter::flushFor({}); });
}

}  // namespace

DocBodyWriter::DocBodyWriter(const QString& path, QTextDocument* text, QObject* parent)
    : QObject(parent), path_(path), text_(text) {
    timer_.setSingleShot(true);
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, [this] { write(); });
    writers().append(this);
    flushAtQuit();
}

DocBodyWriter::~DocBodyWriter() {
    writers().removeAll(this);
    flush();
}

void DocBodyWriter::changed() {
    dirty_ = true;
    // The first edit after a write starts the clock; later ones ride along with it.
    if (!timer_.isActive()) timer_.start();
}

bool DocBodyWriter::flush() {
    timer_.stop();
    if (dirty_) write();
    return !dirty_;
}

void DocBodyWriter::drop() {
    timer_.stop();
    dirty_ = false;
}

void DocBodyWriter::write() {
    if (!dirty_ || !text_) return;
    QString why;
    ++writes_;
    if (DocStore::writeURL(path_, *text_, &why)) {
        dirty_ = false;
        failing_ = false;
        return;
    }
    // Still pending: the next change (or a flush) tries again. One warning per failing streak.
    if (failing_) return;
    failing_ = true;
    TnAlert::show(QStringLiteral("Couldn't save the document"),
                  QStringLiteral("The document's text could not be written to \u201C") + QFileInfo(path_).fileName() +
                      QStringLiteral("\u201D: ") + why +
                      QStringLiteral("\nThe text stays in the editor and is saved again at your next change."));
}

void DocBodyWriter::flushFor(const QString& path) {
    const QList<DocBodyWriter*> list = writers();
    for (DocBodyWriter* w : list)
        if (path.isEmpty() || w->path() == path) w->flush();
}
