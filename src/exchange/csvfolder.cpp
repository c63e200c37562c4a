// The company CSV folder: every record of the current company, one file per kind, as stored.
#include "exchange/backup.h"

#include "exchange/filewrite.h"
#include "kit/tnabout.h"
#include "kit/tnprogress.h"
#include "kit/tnsystem.h"
#include "output/csv.h"
#include "store/db.h"
#include "store/savefile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <memory>
#include <vector>

namespace {

// The longest name of one file or folder that the file systems in use take, in bytes.
constexpr qsizetype kMaxNameBytes = 255;
// The failures an alert lists before it only says how many more there are: what a screen holds.
constexpr qsizetype kListedFailures = 8;
// Records in one piece of a file made on a worker thread.
constexpr qsizetype kPieceRecords = 4096;

// Code-point order of two texts. UTF-16 order is the same except for characters beyond the basic
// plane, whose surrogates (U+D800..U+DFFF) sort below U+E000..U+FFFF: ranking the surrogates above
// those units gives code-point order without converting either text.
bool codePointLess(const QString& a, const QString& b)
{
    const auto rank = [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0xD800 ? u : u >= 0xE000 ? char16_t(u - 0x800) : char16_t(u + 0x2000);
    };
    return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                                        [&](QChar x, QChar y) { return rank(x) < rank(y); });
}

// The longest start of `text`, ending between two characters as a reader sees them (never inside
// one, nor between a letter and its accent), whose name on disk takes at most `bytes` bytes.
QString fitName(const QString& text, qsizetype bytes)
{
    if (QFile::encodeName(text).size() <= bytes)
        return text;
    std::vector<qsizetype> ends;  // every place the text may be cut, in order
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        ends.push_back(at);
    // The encoded length only grows with the cut: the last cut that fits.
    const auto fits = [&](qsizetype end) { return QFile::encodeName(text.left(end)).size() <= bytes; };
    const auto first = std::partition_point(ends.begin(), ends.end(), fits);
    return first == ends.begin() ? QString() : text.left(*(first - 1));
}

// True when `f` has exactly the keys `keys`, in that order.
bool sameKeys(const RecFields& f, const std::vector<const QString*>& keys)
{
    if (size_t(f.size()) != keys.size())
        return false;
    size_t k = 0;
    for (auto it = f.keyBegin(); it != f.keyEnd(); ++it)
        if (&*it != keys[k++])
            return false;
    return true;
}

// The columns of one kind's file: every key of its records, in code-point order. Keys are texts
// shared by the whole process, so one pointer stands for one key and the union costs no text
// comparison.
struct Columns {
    std::vector<const QString*> keys;
    QHash<const QString*, qsizetype> columnOf;
    qsizetype chars = 0;  // of all values, to make room once

    explicit Columns(const QList<const Rec*>& recs)
    {
        // Records of one kind mostly have the same keys as the one before: those are not looked up.
        std::vector<const QString*> last;
        for (const Rec* r : recs) {
            const bool same = sameKeys(r->f, last);
            if (!same)
                last.clear();
            for (auto it = r->f.cbegin(); it != r->f.cend(); ++it) {
                chars += it.value().size();
                if (same)
                    continue;
                last.push_back(&it.key());
                if (!columnOf.contains(&it.key())) {
                    columnOf.insert(&it.key(), 0);
                    keys.push_back(&it.key());
                }
            }
        }
        std::sort(keys.begin(), keys.end(), [](const QString* a, const QString* b) { return codePointLess(*a, *b); });
        for (size_t k = 0; k < keys.size(); ++k)
            columnOf[keys[k]] = qsizetype(k);
    }

    QByteArray header() const
    {
        QString out = QStringLiteral("id,project,parent");
        for (const QString* key : keys) {
            out += u',';
            CSV::appendCell(out, *key);
        }
        out += QStringLiteral("\r\n");
        return out.toUtf8();
    }

    // The rows of `recs` in UTF-8; `labels` holds the label of every project they name. Reads
    // nothing else, so pieces of one file are made on several threads at once.
    QByteArray rows(const Rec* const* recs, qsizetype count, const QHash<QString, QString>& labels,
                    qsizetype totalRecs) const
    {
        QString out;
        out.reserve(qsizetype(double(chars) * double(count) / double(totalRecs)) +
                    count * (qsizetype(keys.size()) + 120));
        std::vector<const QString*> cells(keys.size());
        std::vector<const QString*> lastKeys;  // the keys of the record before, and their columns
        std::vector<size_t> lastColumns;
        for (qsizetype n = 0; n < count; ++n) {
            const Rec* r = recs[n];
            CSV::appendCell(out, r->id);
            out += u',';
            CSV::appendCell(out, labels.value(r->project));
            out += u',';
            CSV::appendCell(out, r->parent);
            if (!sameKeys(r->f, lastKeys)) {
                lastKeys.clear();
                lastColumns.clear();
                for (auto it = r->f.keyBegin(); it != r->f.keyEnd(); ++it) {
                    lastKeys.push_back(&*it);
                    lastColumns.push_back(size_t(columnOf.value(&*it)));
                }
            }
            std::fill(cells.begin(), cells.end(), nullptr);
            size_t k = 0;
            for (auto it = r->f.cbegin(); it != r->f.cend(); ++it)
                cells[lastColumns[k++]] = &it.value();
            for (const QString* cell : cells) {
                out += u',';
                if (cell)
                    CSV::appendCell(out, *cell);
            }
            out += QStringLiteral("\r\n");
        }
        return out.toUtf8();
    }
};

// One kind's file: its records and columns, and the file while it is written.
struct KindFile {
    QString kind;
    // The records as listed on the window's thread, copied there: the worker threads read these,
    // never the store's own, which the window's thread may change meanwhile (it answers every
    // event while the export runs, and before the progress window shows the user can edit).
    QList<Rec> held;
    QList<const Rec*> recs;  // into `held`
    std::unique_ptr<Columns> columns;
    std::unique_ptr<SaveFile> file;
    QString why;  // why it could not be written; "" while it goes well
};

// A piece of a file: rows [from, from + count) of one kind.
struct Piece {
    qsizetype kind, from, count;
    QByteArray bytes;
};

// Runs job(0) … job(count - 1) on worker threads, taking them in order, while the caller uses the
// results in the same order. A job returns how many records it went through. Stops the workers
// and waits for them when it goes.
class Workers {
public:
    Workers(size_t count, std::function<qint64(size_t)> job) : job_(std::move(job)), ready_(count, false)
    {
        const int n = std::clamp(QThread::idealThreadCount(), 1, 8);
        for (int k = 0; k < n; ++k)
            threads_.emplace_back([this] {
                for (size_t i = next_++; i < ready_.size() && !stop_; i = next_++) {
                    const qint64 records = job_(i);
                    {
                        std::lock_guard lock(mutex_);
                        ready_[i] = true;
                        done_ += records;
                    }
                    readyOne_.notify_all();
                }
            });
    }
    ~Workers()
    {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Waits a little for job `i`; true once it is done.
    bool wait(size_t i)
    {
        std::unique_lock lock(mutex_);
        return readyOne_.wait_for(lock, std::chrono::milliseconds(20), [&] { return bool(ready_[i]); });
    }
    // Records gone through by the jobs done so far.
    qint64 done()
    {
        std::lock_guard lock(mutex_);
        return done_;
    }

private:
    std::function<qint64(size_t)> job_;
    std::vector<char> ready_;  // under mutex_
    std::vector<std::thread> threads_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable readyOne_;
    qint64 done_ = 0;
};

// Waits for every job of `workers` in order, calling use(i) for each as it is done, and steps the
// progress meanwhile (`base` records before these jobs). False once the user cancelled.
bool inOrder(Workers& workers, size_t count, TnProgress* progress, qint64 base, const std::function<void(size_t)>& use)
{
    for (size_t i = 0; i < count; ++i) {
        bool ready = false;
        do {
            ready = workers.wait(i);
            if (progress && !progress->step(base + workers.done()))
                return false;
        } while (!ready);
        use(i);
    }
    return true;
}

// The alert's text for files that could not be written: the first few, then how many more.
QString failureList(const QStringList& failures)
{
    QString text = QStringLiteral("%1 of the CSV files could not be written:\n\n").arg(failures.size());
    text += failures.mid(0, kListedFailures).join(u'\n');
    if (failures.size() > kListedFailures)
        text += QStringLiteral("\n\u2026and %1 more.").arg(failures.size() - kListedFailures);
    return text;
}

}  // namespace

namespace Backup {

QString csvFolderName(const std::optional<QString>& companyName, const QString& isoDate)
{
    QString name = companyName.value_or(QStringLiteral("Company"));
    // The name comes from the data: it must stay one folder inside the chosen one.
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    if (name.startsWith(u'.'))
        name[0] = u'_';
    // A long company name is shortened so that the whole name, with its date, fits on disk.
    const QString tail = QStringLiteral(" export ") + isoDate;
    return fitName(name, kMaxNameBytes - QFile::encodeName(tail).size()) + tail;
}

}  // namespace Backup

namespace {

// writeCompanyCSV(), with a folder that cannot be made told apart: nothing is written, and
// `notMade` gets the message that names it, with the reason.
QStringList writeInto(const DB& db, const QString& folder, TnProgress* progress, QString* unconfirmed, QString* notMade)
{
    const bool made = !QFileInfo::exists(folder);
    // The folder this export made goes again when nothing was written into it (only when empty:
    // nothing else was there).
    const auto removeMade = [made, &folder] {
        if (made)
            QDir(folder).rmdir(folder);
    };
    if (const QString why = SaveFile::makeFolder(folder); !why.isEmpty()) {
        removeMade();
        *notMade = Exchange::cannotMakeFolder(folder, why);
        return {};
    }
    const QString company = db.companyID();
    QStringList kinds;
    {
        QSet<QString> kindSet;
        const QString* last = nullptr;  // records of one kind mostly follow each other
        for (const Rec& r : db.recs())
            if (r.company == company && (!last || r.kind != *last)) {
                kindSet.insert(r.kind);
                last = &r.kind;
            }
        kinds = QStringList(kindSet.begin(), kindSet.end());
    }
    std::sort(kinds.begin(), kinds.end());

    // The files, their columns and the labels of the projects their records name, kind by kind
    // on this thread (index look-ups); then the rows, in pieces on worker threads, which read only
    // these and the copies of the records. The progress counts every record twice: once listed,
    // once written.
    static const QRegularExpression plainKind(QStringLiteral("^[a-z0-9_]+$"));
    kinds.removeIf([](const QString& kind) { return !plainKind.match(kind).hasMatch(); });  // never a file name
    std::vector<KindFile> files(size_t(kinds.size()));
    QHash<QString, QString> labels;
    std::vector<Piece> pieces;
    qint64 total = 0;
    if (progress)
        progress->setTotal(0);
    bool cancelled = false;
    for (size_t k = 0; k < files.size() && !cancelled; ++k) {
        KindFile& f = files[k];
        f.kind = kinds[qsizetype(k)];
        const QList<const Rec*> listed = db.listRefs(f.kind, std::nullopt, std::nullopt, company);
        f.held.reserve(listed.size());
        for (const Rec* r : listed)
            f.held.append(*r);
        f.recs.reserve(f.held.size());
        for (const Rec& r : std::as_const(f.held))
            f.recs.append(&r);
        f.columns = std::make_unique<Columns>(f.recs);
        const QString* last = nullptr;
        for (const Rec* r : f.recs)
            if (!r->project.isEmpty() && (!last || r->project != *last)) {
                if (!labels.contains(r->project))
                    labels.insert(r->project, db.label(r->project));
                last = &r->project;
            }
        const qsizetype n = f.recs.size();
        total += n;
        for (qsizetype from = 0; from < n; from += kPieceRecords)
            pieces.push_back({qsizetype(k), from, std::min(kPieceRecords, n - from), {}});
        cancelled = progress && !progress->step(total);
    }
    if (progress && !cancelled)
        progress->setTotal(2 * total);

    // Every file is written beside its place and put there only once all are written, so that a
    // cancelled export leaves nothing behind and replaces nothing.
    const QDir out(folder);
    const auto open = [&](KindFile& f) {
        f.file = std::make_unique<SaveFile>(out.filePath(f.kind + QStringLiteral(".csv")));
        const QByteArray header = f.columns->header();
        if (!f.file->open(QIODevice::WriteOnly) || f.file->write(header) != header.size())
            f.why = f.file->errorString();
    };
    if (!cancelled) {
        Workers makers(pieces.size(), [&](size_t i) {
            Piece& p = pieces[i];
            const KindFile& f = files[size_t(p.kind)];
            p.bytes = f.columns->rows(f.recs.constData() + p.from, p.count, labels, f.recs.size());
            return qint64(p.count);
        });
        size_t nextFile = 0;
        cancelled = !inOrder(makers, pieces.size(), progress, total, [&](size_t i) {
            Piece& p = pieces[i];
            for (; nextFile <= size_t(p.kind); ++nextFile)
                open(files[nextFile]);  // a kind without records still gets its header
            KindFile& f = files[size_t(p.kind)];
            if (f.why.isEmpty() && f.file->write(p.bytes) != p.bytes.size())
                f.why = f.file->errorString();
            p.bytes = QByteArray();
        });
        for (; !cancelled && nextFile < files.size(); ++nextFile)
            open(files[nextFile]);
    }
    if (cancelled) {
        files.clear();  // each unsaved file goes with its SaveFile
        removeMade();
        return {};
    }
    QStringList failures;
    for (KindFile& f : files) {
        if (f.why.isEmpty() && !f.file->commit())
            f.why = f.file->errorString();
        else if (f.why.isEmpty() && unconfirmed && unconfirmed->isEmpty())
            *unconfirmed = f.file->unconfirmed();
        if (!f.why.isEmpty())
            failures.append(Exchange::cannotSave(f.file->target(), f.why));
    }
    if (!files.empty() && failures.size() == qsizetype(files.size())) {
        files.clear();  // the unsaved files go first, with their SaveFiles
        removeMade();
    }
    return failures;
}

}  // namespace

namespace Backup {

QStringList writeCompanyCSV(const DB& db, const QString& folder, TnProgress* progress, QString* unconfirmed)
{
    QString notMade;
    const QStringList failures = writeInto(db, folder, progress, unconfirmed, &notMade);
    return notMade.isEmpty() ? failures : QStringList{notMade};
}

void exportCSV()
{
    const QString chosen = TnSystem::chooseFolder(nullptr, QStringLiteral("Export Here"));
    if (chosen.isEmpty())
        return;
    DB& db = DB::shared();
    const auto company = db.company();
    const QString name = csvFolderName(company ? std::optional(company->s(QStringLiteral("name"))) : std::nullopt,
                                       DateFmt::iso(TnSystem::today()));
    const QString folder = QDir(chosen).filePath(name);
    QStringList failures;
    QString unconfirmed, notMade;
    {
        TnProgress progress(QApplication::activeWindow(), QStringLiteral("Exporting the CSV folder"));
        failures = writeInto(db, folder, &progress, &unconfirmed, &notMade);
        if (progress.cancelled())
            return;
    }
    // Nothing was written: the folder is what failed, not any of the files.
    if (!notMade.isEmpty()) {
        TnAlert::show(QStringLiteral("Export failed"), notMade);
        return;
    }
    if (!failures.isEmpty()) {
        TnAlert::show(QStringLiteral("Export incomplete"), failureList(failures));
        return;
    }
    if (!unconfirmed.isEmpty())
        TnAlert::show(QStringLiteral("CSV folder exported"), unconfirmed);  // in place, but not confirmed
    TnSystem::showWritten(folder, QStringLiteral("CSV folder exported"));
}

}  // namespace Backup
