#pragma once
// The record store: every record of every company in memory, mirrored at once into SQLite.
//
// Change notifications. Every write tells its observers once, after the records in memory are
// in their new state (and, for saveAll and remove, after the transaction):
//   changed(const RecChange&)  which records the write touched, by id and kind:
//                              added (new id), changed (same id and kind), removed (remove, with
//                              every record its cascade took). A save that gives a record another
//                              kind reports it removed under the old kind and added under the new.
//                              The load at open reports `reload` (every record may be new).
//   recsChanged()              right after changed(), for observers that re-read everything.
// One notification per save, saveAll or remove, however many records it touched. A screen
// narrows its work with RecChange::touches(kind) and the ids, and never re-lists a module for a
// record it does not show.
#include "calc.h"
#include "rec.h"
#include "rectable.h"
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <span>

class RowWriter;
struct sqlite3;
struct sqlite3_stmt;

// What one write of the store changed.
struct RecChange {
    enum class Op : quint8 { added, changed, removed };
    struct Item {
        QString id;
        QString kind;
        Op op;
    };
    QList<Item> items;    // one per record touched, in the order they were written
    bool reload = false;  // the whole book was read anew: treat every record as changed

    // True when the change may concern records of this kind (always on reload).
    bool touches(const QString& kind) const;
    bool touches(std::initializer_list<QLatin1String> kinds) const;
    bool touches(std::span<const QLatin1String> kinds) const;
};

class DB : public QObject {
    Q_OBJECT
public:
    // The one store of the process, opened on first use on sharedPath().
    static DB& shared();
    static QString sharedPath();  // appFolder() + "quarrow.sqlite"
    // The data folder (made with every missing folder above it each time it is asked for).
    static QString appFolder();
    // The same path, never made (for the launch, which must first finish or undo a restore).
    static QString appFolderPath();

    explicit DB(const QString& path, QObject* parent = nullptr);
    ~DB() override;

    // Reading (from memory). Lists come in the order of the field "sort" read as an integer, then
    // of created.
    const RecTable& recs() const { return recs_; }
    std::optional<Rec> get(const QString& id) const;
    const Rec* find(const QString& id) const;  // no copy; valid until the next change
    QList<Rec> list(const QString& kind,
                    const std::optional<QString>& project = std::nullopt,
                    const std::optional<QString>& parent = std::nullopt,
                    const std::optional<QString>& company = std::nullopt) const;
    std::optional<Rec> company() const;
    std::optional<Rec> user() const;
    QString role() const;
    QString label(const QString& id) const;
    QList<Rec> costCodes() const;
    // filesRoot + company id + name; makes the company folder. "" when the name or company id is not
    // one plain path component.
    // With `why`, a save's: "" (and why not) when the company's folder could not be made whole.
    QString fileURL(const QString& name, const std::optional<QString>& company = std::nullopt,
                    QString* why = nullptr) const;
    QString filesRoot() const { return filesRoot_; }
    // Why the data file could not be used, or "" when it opened normally. A problem found while
    // opening is written to the console and announced through failed() on the first turn of the
    // event loop (after the application has connected).
    QString openProblem() const { return openProblem_; }
    QString path() const { return path_; }
    // False when the data file was refused or can only be read: then nothing at all is written to
    // the data folder (no rows, no stored files, no folders), and the opening said so once.
    bool writing() const { return writable_; }
    // Why nothing is written now, in a few words that can stand in brackets ("" while writing):
    // the real reason the data file was refused, can only be read, or is closed.
    QString whyNotWriting() const;

    const QString& companyID() const { return companyID_; }
    const QString& userID() const { return userID_; }
    void setCompanyID(const QString& id);
    void setUserID(const QString& id);

    // Writing: memory first, then the file. A failed write is rolled back and reported through
    // failed(); the change stays in memory for the run. saveAll is one transaction: a failed row
    // keeps the whole batch out of the file. remove deletes stored files only after its rows are gone.
    //
    // save() of a record holding deferFrom characters of text or more returns before its row is
    // in the file: the row is written on a thread of its own (encoding and writing megabytes that
    // did not change would hold up every keystroke beside them). Every save after it goes the same
    // way until all are written, so rows reach the file in the order they were saved; a record
    // saved again before its row was begun is written once, in its latest state. A failure is
    // reported through failed() as for any write, on a later turn of the event loop. Everything
    // else that uses the file waits for those rows first: saveAll, remove, checkpoint() (backup),
    // checkpointAndClose() (restore), the application's quit and the store's end.
    static constexpr qsizetype deferFrom = qsizetype(1) << 16;
    void save(Rec r);
    // Returns once every row saved so far is in the file, and its failures are reported.
    void waitForWrites();
    void saveAll(QList<Rec> rs);
    Rec add(const QString& kind, const QString& project, const QString& parent,
            const RecFields& fields, const std::optional<QString>& company = std::nullopt);
    // Delete with cascade and stored files (a change order with its schedule-of-values line).
    void remove(const QString& id);
    // Copies a file into the current company's stored files; its stored name, or none (`why` then
    // says why not).
    std::optional<QString> importFile(const QString& outsidePath, QString* why = nullptr);
    // The same in two steps, for a road that copies on a thread of its own. Where the copies go:
    // the current company's folder of stored files, made when missing, or none while nothing is
    // written (`why` then says why not). Asked on the window's thread before the road starts: the
    // current company can change while it runs.
    struct ImportFolder {
        QString company;
        QString path;
    };
    std::optional<ImportFolder> importFolder(QString* why = nullptr);
    // Copies the file into that folder as a whole-file save, from the one open file found to be a
    // plain file of at most `mostBytes` (when given): the copy's stored name, or none ("not there",
    // "not a file", "larger than N MB", or the system's reason). Touches nothing of the store: safe
    // on any thread.
    static std::optional<QString> importInto(const ImportFolder& folder, const QString& outsidePath,
                                             QString* why = nullptr, qint64 mostBytes = -1);
    // The same for a copy checked before it is kept (a photo read to find it is one): the copy
    // stands under a name that a launch removes, as a save's partial file, so that a kill while it
    // is checked leaves nothing no record names; keepImported() then gives it its stored name (or
    // none, `why` saying why not, the copy then gone). Safe on any thread.
    static std::optional<QString> importPending(const ImportFolder& folder, const QString& outsidePath,
                                                QString* why = nullptr, qint64 mostBytes = -1);
    static std::optional<QString> keepImported(const ImportFolder& folder, const QString& pending,
                                               QString* why = nullptr);

    // Copying or replacing the data folder. checkpoint() folds the write-ahead log into the data
    // file (false when it could not). checkpointAndClose() also closes the file: until reopen(),
    // records change in memory only, and no connection is left to write a log over a replaced
    // folder. reopen() opens the same path again (the records in memory are kept as they are).
    bool checkpoint();
    void checkpointAndClose();
    void reopen();
    // True when the file at `path` opens as an SQLite database that holds the records table.
    static bool isStoreFile(const QString& path);

    // True when a file name or id is one plain path component (no "/", "\\", ".", "..", empty).
    static bool plainComponent(const QString& name);

    // Fast reads over the in-memory indexes (kept in step by every write; nothing is cached).
    // Same records and order as list(), without copies; valid until the next change.
    QList<const Rec*> listRefs(const QString& kind,
                               const std::optional<QString>& project = std::nullopt,
                               const std::optional<QString>& parent = std::nullopt,
                               const std::optional<QString>& company = std::nullopt) const;
    // Records whose parent is parentId, of every kind and company, in list order.
    QList<const Rec*> children(const QString& parentId) const;
    // Records whose project is projectId (of one kind, or of every kind when kind is ""), of
    // every company, in list order.
    QList<const Rec*> byProject(const QString& projectId, const QString& kind = QString()) const;
    // Orders records as list() does: field "sort" as an integer, then created.
    static void sortForList(QList<const Rec*>& rs);

    // --- Business operations (kept in their own source files) ---
    // Document totals, numbering, cost codes (current company only).
    Calc::COTotals coTotals(const Rec& co) const;
    Calc::InvoiceTotals invoiceTotals(const Rec& invoice) const;
    qint64 poTotal(const Rec& po) const;
    Calc::EstimateTotals estimateTotals(const Rec& estimate) const;
    qint64 nextNumber(const QString& kind, const QString& project) const;
    double installed(const Rec& unitItem) const;
    QString code(const QString& codeText) const;  // id of the first cost code carrying that code, or ""
    static const QList<QPair<QString, QString>>& defaultCostCodes();

    // Contract, budget and job cost of one project.
    Calc::ContractSummary contract(const Rec& project) const;
    Calc::BudgetSummary budget(const QString& projectId) const;
    Calc::JobCost jobCost(const QString& projectId) const;

    // Change-order approval: records the status (and, when it changes, the decision date and
    // decider) and keeps the change order's own schedule-of-values line in step.
    void setCOStatus(const Rec& co, const QString& status);
    // Brings the schedule-of-values line of a change order in step with its stored status, kind,
    // number, title, lines and markup (call after saving a change order's field or any of its lines).
    // The order keeps its line's id in its field "sov", also while the line is gone: an order
    // approved again gets its own line back under that id, and with it what every application
    // billed on it (unless another record has taken the id meanwhile: then a new one). The id is
    // written on the order before its line goes; a line left in another project (the order just
    // moved) is its line too: it follows the order there, or goes.
    void refreshCOLine(const QString& coId);

    // Pay applications.
    struct PayAppData {
        Calc::PayApp calc;
        QList<Rec> sov;  // the project's schedule-of-values lines; row i belongs to sov[i]
    };
    PayAppData payAppData(const Rec& pa, int depth = 0) const;
    // The figures of every pay application of a project in one pass: byApp[id] equals
    // payAppData(app).calc for each application, sov equals its sov (the pay-application screen
    // shows every application's amount due and the selected one's grid from one call).
    struct ProjectPayApps {
        QList<Rec> sov;
        QHash<QString, Calc::PayApp> byApp;
    };
    ProjectPayApps payAppsData(const QString& projectId) const;
    void setPayLine(const Rec& app, const QString& sov, std::optional<qint64> thisPeriod,
                    std::optional<qint64> stored);
    // What the project's pay applications bill on one schedule-of-values line: the sum of the
    // amounts (this period and stored) of the pay lines naming it, and the applications (drafts
    // and locked ones alike) with a non-zero amount on it, by number.
    struct LineBilling {
        qint64 amount = 0;
        QList<Rec> apps;
    };
    LineBilling billedOn(const QString& projectId, const QString& sovId) const;
    // The this-period amounts of many lines of one application in one write (saveAll), each as
    // setPayLine(app, sov, amount, none) would write it.
    void setPayLines(const Rec& app, const QList<QPair<QString, qint64>>& thisPeriod);

    // Amounts held to what a line can hold (store/amountbounds.h). The first part of the message
    // refusing `r` as it would be stored (a field just typed into it) when an amount made from it
    // would be beyond a line's bound: a priced line's quantity x price; a unit-price item's bid
    // amount and what its installed quantities earned, so also a quantity logged against it; an
    // hour-meter entry's hours x its equipment's rate, so also the rate; a bid's base + plugs,
    // which an award orders as one line. None when every such amount is held.
    std::optional<QString> amountRefusal(const Rec& r) const;

    // Estimates into budgets.
    // Adds the assembly's lines to the estimate, each line's quantity per unit times `qty`; or,
    // when a line's quantity or amount would be more than a line holds, adds nothing and gives the
    // first part of the message that refuses `qty` (assemblyRefusal tells beforehand).
    std::optional<QString> addAssembly(const Rec& assembly, const Rec& estimate, double qty);
    std::optional<QString> assemblyRefusal(const Rec& assembly, double qty) const;
    // Replaces the project's budget lines by the estimate's costs per cost code and sets the
    // contract. Its ordinary schedule-of-values lines are replaced too, unless a pay line of the
    // project bills a non-zero amount against one of them: then the schedule stays, so no
    // application (paid ones included) loses what it billed. Nothing changes when a cost, a share
    // or the total would be more than a line holds (tooLarge).
    enum class EstimateBudget { replaced, scheduleKept, noProject, tooLarge };
    EstimateBudget useEstimateAsBudget(const Rec& estimate);

    // Start and finish of every task of a project.
    QHash<QString, Calc::DaySpan> scheduleDates(const QString& projectId) const;

    // A new company with its default cost codes and owner; it becomes current with its owner.
    Rec createCompany(const QString& name, const QString& owner, const QString& state);

    // Counts straight from the indexes, every company included (db_census.cpp): for readers that
    // keep results between writes and must notice a record leaving what they read, whose removal
    // or move the change notification names without its former place.
    // Records filed under a project (not "") with that kind.
    qsizetype countFiled(const QString& projectId, const QString& kind) const;
    // Records whose parent is parentId (not "") and whose kind is one of `kinds`.
    qsizetype countChildren(const QString& parentId, std::initializer_list<QLatin1String> kinds) const;
    // The records countFiled() counts, in no particular order; valid until the next change.
    QList<const Rec*> filedUnordered(const QString& projectId, const QString& kind) const;

signals:
    // What a write changed, then that something changed (see the top of this file).
    void changed(const RecChange& change);
    void recsChanged();
    void companyIDChanged();
    void userIDChanged();
    // A database failure the user must hear of; the in-memory change stays for this run.
    void failed(const QString& message);
    // The first write that reached the file after one or more failed(): the failure is over, and
    // the next one is a new episode the user must hear of again.
    void writesResumed();
    // Emitted on the row writer's thread after each row; connected (queued) to the store's own
    // takeWriteOutcomes(). The outcomes themselves are handed over under the writer's lock.
    void rowWritten(QPrivateSignal);

private:
    QString path_;
    QString filesRoot_;
    sqlite3* conn_ = nullptr;
    RecTable recs_;
    QString companyID_;
    QString userID_;

    // Store internals (db.cpp).
    using SlotList = QList<quint32>;  // slots of recs_, in no particular order
    QHash<QString, QHash<QString, SlotList>> byKindCompany_;  // kind -> company -> slots
    QHash<QString, QHash<QString, SlotList>> byProjectKind_;  // project (not "") -> kind -> slots
    QHash<QString, SlotList> byParent_;                       // parent (not "") -> slots
    // The index lists the row read before went to, with the head texts that chose them (see
    // indexLoaded()); null when not known.
    struct LoadRun {
        QString kind, company, project, parentId;
        SlotList* kindCompany = nullptr;  // byKindCompany_[kind][company]
        SlotList* projectKind = nullptr;  // byProjectKind_[project][kind]
        SlotList* parent = nullptr;       // byParent_[parentId]
    };
    LoadRun run_;
    struct Pending {
        quint32 slot = RecIds::none;  // placed, not yet in the by-id table and the indexes
        quint32 hash = 0;             // RecIds::hashOf() its id
    };
    Pending pending_;  // the record adopt() was given last
    bool livesToExit_ = false;  // the shared store: its records go back to the system in bulk at exit
    sqlite3_stmt* insertStmt_ = nullptr;
    sqlite3_stmt* deleteStmt_ = nullptr;
    std::unique_ptr<RowWriter> writer_;  // made at the first deferred row (rowwriter.h)
    bool writable_ = false;  // false when the file was refused: nothing is written to it
    bool closedForMove_ = false;  // closed by checkpointAndClose(), until reopen()
    bool failing_ = false;        // a write failed and none has reached the file since
    QString openProblem_;
    QString notWriting_;  // whyNotWriting() while the file is open but not written

    void open();
    bool load();  // false when the file could not be read to its end
    void prepareWrites();
    const Rec& at(quint32 slot) const { return recs_.slots_[slot]; }
    // A record read at open joins the table and the indexes (a later row of one id holds):
    // the last one adopted only after settleLoaded().
    void adopt(Rec&& r);
    void settleLoaded();
    // Puts a record into a free slot (no index); gives the slot.
    quint32 place(Rec&& r);
    void index(quint32 slot);
    void indexLoaded(quint32 slot);  // index() through the lists of the row read before
    void unindex(quint32 slot);
    // Takes a record out of the indexes and its slot (no write, no signal).
    void drop(const QString& id);
    void release(quint32 slot);  // drop() of a slot whose by-id entry the caller handles
    // Stamps `updated` and puts the record in memory and the indexes (no write, no signal);
    // notes what it did in `change`.
    void keep(Rec& r, RecChange& change);
    void announce(const RecChange& change);
    bool write(const Rec& r);
    // One row into the file: "" when it is there, else the message for the user (after rolling
    // back). Uses only the connection and the insert statement: the writer's thread runs it too.
    QString writeRow(const Rec& r);
    void deferWrite(const Rec& r);
    void takeWriteOutcomes();  // reports what the writer's rows came to, in order
    bool exec(const char* sql);
    QString failureMessage();  // the message for the connection's last error, after rolling back
    void dbFailure();          // reports it
    void rollbackIfOpen();
    QString filePath(const QString& name, const QString& company) const;
    void removeStoredFile(const Rec& r) const;
    void removeCompanyFolder(const QString& companyId) const;
    void report(const QString& message);
    void noteWritten();  // a write reached the file: ends a failure episode
    void announceOpenProblem(const QString& message);
};
