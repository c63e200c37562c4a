#pragma once
// Writes a document's body file while the user edits it. Rewriting the whole body (pictures
// included) on every keystroke costs tens of milliseconds with a picture in it, so edits are
// gathered: at most one write per `interval` while typing, and the pending edit is written at once
// before anyone reads the file (export, print, template), when the writer goes (another record
// shown) and when the application quits.
//
// A write that fails keeps the edit pending, warns once for the whole failing streak and is tried
// again at the next change; the text stays in the editor all along.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QTextDocument;

class DocBodyWriter : public QObject {
    Q_OBJECT
public:
    static constexpr int interval = 300;  // milliseconds

    DocBodyWriter(const QString& path, QTextDocument* text, QObject* parent = nullptr);
    ~DocBodyWriter() override;

    const QString& path() const { return path_; }
    // An edit was made: the body is written within `interval`.
    void changed();
    // Writes the pending edit now (nothing when none). False when it is still not written.
    bool flush();
    // Forgets the pending edit (the file was replaced on purpose, e.g. by a template).
    void drop();
    bool pending() const { return dirty_; }
    // True from a failed write until the next write that succeeds.
    bool failing() const { return failing_; }
    int writes() const { return writes_; }

    // Writes the pending edits of every writer of that file (every writer for an empty path).
    static void flushFor(const QString& path);

private:
    void write();

    QString path_;
    QPointer<QTextDocument> text_;
    QTimer timer_;
    bool dirty_ = false;
    bool failing_ = false;
    int writes_ = 0;
};
