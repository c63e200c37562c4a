#pragma once
// The print-job registry behind File > Print: screens on display register a job at a level
// (1 for a list or a whole-project view, 2 for one record in focus); Print runs the job of the
// highest level, the most recently registered on a tie.
#include "kit/tnrefresh.h"
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class QTextDocument;
class QWidget;

// What a print job prints: a whole HTML page, finished rich text, or a PDF file with a caption.
// A page with one long table may give that table's rows one by one: the page is then `html`, the
// rows (each one "<tr>…</tr>") and `after`, and rows past the page cap are never laid out.
struct PrintSource {
    enum Kind { Html, Attributed, Pdf };
    Kind kind = Html;
    QString html;                             // Html: the page, or what comes before the rows
    std::shared_ptr<QTextDocument> document;  // Attributed
    QString pdfPath;                          // Pdf
    QString caption;                          // Pdf: drawn above each page
    // The orientation the page is made for (a table of many figure columns asks for landscape);
    // none: Page Setup's.
    std::optional<bool> landscape;
    QStringList rows;                         // Html: the long table's rows
    QString after;                            // Html: what follows the rows

    static PrintSource fromHtml(const QString& page) { return {Html, page, nullptr, {}, {}, {}, {}, {}}; }
    static PrintSource fromRows(const QString& before, const QStringList& rows, const QString& after) {
        return {Html, before, nullptr, {}, {}, {}, rows, after};
    }
    static PrintSource fromDocument(std::shared_ptr<QTextDocument> doc) {
        return {Attributed, {}, std::move(doc), {}, {}, {}, {}, {}};
    }
    static PrintSource fromPdf(const QString& path, const QString& caption) {
        return {Pdf, {}, nullptr, path, caption, {}, {}, {}};
    }
    // The whole page of an HTML source.
    QString page() const { return html + rows.join(QString()) + after; }
};

// A print job: its title and the function that builds what to print when the job runs
// (nothing: there is nothing to print).
struct PrintJob {
    QString title;
    std::function<std::optional<PrintSource>()> make;
};

class PrintCenter : public QObject {
    Q_OBJECT
public:
    struct Entry {
        int level = 0;
        int seq = 0;
        PrintJob job;
    };

    // The one registry of the process, created on first use.
    static PrintCenter& shared();
    explicit PrintCenter(QObject* parent = nullptr);

    // Registers (or replaces) the job of one screen identity with a new, higher sequence number.
    void add(const QUuid& id, int level, const PrintJob& job);
    // Replaces the job of a registered identity, keeping its level and sequence number.
    void update(const QUuid& id, const PrintJob& job);
    void remove(const QUuid& id);

    const QHash<QUuid, Entry>& jobs() const { return jobs_; }
    // The job File > Print runs: highest level, then highest sequence number.
    std::optional<PrintJob> front() const;
    // True while a job is registered; trails the registry by one turn of the event loop.
    bool hasJob() const { return hasJob_; }

    // File > Print: runs the front job through the runner, beeps when there is none.
    void printFront();
    // What runs a job instead of the print engine (tests). Unset: PrintEngine::run.
    using Runner = std::function<void(const PrintJob&)>;
    void setRunner(Runner r) { runner_ = std::move(r); }
    const Runner& runner() const { return runner_; }

signals:
    void hasJobChanged(bool hasJob);

private:
    void refresh();
    void updateFlag();
    QHash<QUuid, Entry> jobs_;
    int seq_ = 0;
    bool hasJob_ = false;
    TnCoalescer flag_{this, [this] { updateFlag(); }};
    Runner runner_;
};

// Registers a widget's print job while the widget is on display: added when it is shown, removed
// when it is hidden or destroyed. Owned by the widget.
class Printable : public QObject {
    Q_OBJECT
public:
    static Printable* attach(QWidget* w, const QString& title, int level,
                             std::function<std::optional<PrintSource>()> make);
    Printable(QWidget* w, int level, PrintJob job, PrintCenter* center = nullptr);
    ~Printable() override;

    // New title and builder; a registered job is replaced in place.
    void setJob(const QString& title, std::function<std::optional<PrintSource>()> make);
    const QUuid& id() const { return id_; }
    int level() const { return level_; }
    bool registered() const { return registered_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void show();
    void hide();
    QPointer<PrintCenter> center_;
    QUuid id_;
    int level_;
    PrintJob job_;
    bool registered_ = false;
};
