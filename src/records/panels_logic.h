#pragma once
// What the module panels of the record editor show and do, as plain functions: the texts, rows and
// figures of each panel and the store actions behind their buttons. The widgets in panels_*.cpp only
// draw these.
#include "store/calc.h"
#include "store/rec.h"
#include "store/waiver.h"
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

class DB;

namespace Panels {

// One row of a totals box: a label and an amount in cents, or a ready text in the amount's place.
struct TotalRow {
    QString label;
    qint64 cents = 0;
    std::optional<QString> text;
    bool operator==(const TotalRow&) const = default;
};
using TotalRows = QList<TotalRow>;

// A warning callout: what must stop work (red) or what needs attention (orange).
struct NoticeSpec {
    enum Tone { Stop, Attention };
    QString text;
    Tone tone = Attention;
    bool operator==(const NoticeSpec&) const = default;
};

// ---- Project summary
TotalRows projectRows(const Calc::ContractSummary& c);
// "Schedule days added by approved change orders: N", or nothing when the sum is 0.
std::optional<QString> projectDaysText(qint64 daysAdded);

// ---- Lien waiver
// The waiver wording lives with the store, shared with the printed waiver.
using ::WaiverInput;
using ::waiverWording;
// The statutory-state warning of a waiver's "state" as typed, or nothing.
std::optional<NoticeSpec> statutoryNotice(const QString& state);

// ---- Sub compliance: the notice of a certificate's "expires" text at the instant `now`.
std::optional<NoticeSpec> complianceNotice(const QString& expires, double now);

// ---- Timecard
struct Shift {
    double hours = 0;
    qint64 cost = 0;  // cents
};
Shift shift(const QString& in, const QString& out, qint64 breakMin, qint64 rateCents);
// "8.00 h"
QString hoursText(double hours);
TotalRows timecardRows(const Rec& card);

// ---- Unit-price item
struct UnitProgress {
    qint64 bidAmount = 0;
    qint64 earned = 0;
    double percent = 0;  // one decimal
    TotalRows rows;
    std::optional<NoticeSpec> overrun;
};
UnitProgress unitProgress(double bidQty, qint64 unitPrice, double installed, const QString& unit);

// ---- Totals below the line items, by module id ("estimates", "assemblies", "cos", "invoices",
// "pos"); empty for any other module or a record not in the store.
TotalRows totalsRows(const DB& db, const QString& moduleId, const Rec& r);
TotalRows estimateRows(const Rec& est, const Calc::EstimateTotals& t);
TotalRows coRows(const Rec& co, const Calc::COTotals& t);
TotalRows invoiceRows(const Rec& inv, const Calc::InvoiceTotals& t);
TotalRows poRows(qint64 total);
// One row "Cost per <unit>" with the cost of one unit from the (qtyPer, unitCost) lines.
TotalRows assemblyRows(const QString& unit, const QList<Calc::Line>& lines);

// The change-order states offered as buttons, in order.
const QStringList& coStates();
// The caption under the change-order buttons for the order's "kind".
QString coCaption(const QString& kind);
// A change-order status button: re-reads the order by id and runs the approval operation.
void setCOStatus(DB& db, const QString& coId, const QString& status);
// "Use as Project Budget": re-reads the estimate and turns it into the project budget. Gives the
// estimate's project id (the filter to show), or nothing when the estimate is gone. `scheduleKept`
// (when given) says whether the schedule of values stayed because applications bill against it.
// When an amount it would make is more than a line holds, nothing changes, nothing is given and
// `refused` (when given) gets the message.
std::optional<QString> useAsBudget(DB& db, const QString& estId, bool* scheduleKept = nullptr,
                                   QString* refused = nullptr);
// The warning shown when the schedule of values was kept.
QString scheduleKeptText();
// "Proposal " + number + " " + title.
QString proposalTitle(const Rec& est);

// ---- Assembly adder
// The quantity the adder's number box stored (what it took of the typed text); 0 when blank.
double adderQty(const QString& stored);
// The first part of the message refusing that quantity for the assembly (a line it would add
// more than a line holds); none for a quantity it takes or an assembly that is gone.
std::optional<QString> adderRefusal(const DB& db, const QString& asmId, const QString& qty);
// The option label of an assembly: name + " (per " + unit + ")".
QString adderLabel(const Rec& assembly);
// Adds the assembly's lines to the estimate (both re-read by id); false when either is gone, or
// when the quantity is refused (adderRefusal), whose message then goes to `refused`.
bool addAssembly(DB& db, const QString& estId, const QString& asmId, const QString& qty, QString* refused = nullptr);

// ---- Bid leveling
struct BidRow {
    int rank = 0;  // from 1
    QString bidId;
    QString bidder;  // the contact's label
    qint64 total = 0;
    std::optional<qint64> diff;  // to the low bid, from the second row on
    bool awarded = false;
    bool found = true;  // the bid record is still in the store
};
struct Leveling {
    QList<BidRow> rows;
    std::optional<qint64> spread;  // only with two bids or more
};
Leveling leveling(const DB& db, const QString& pkgId);
// "+$300.00"
QString diffText(qint64 diff);
// "Spread between low and high: $1,500.00"
QString spreadText(qint64 spread);

// The purchase order an award raises, as field dictionaries.
struct AwardOrder {
    QMap<QString, QString> po;
    QMap<QString, QString> line;
};
AwardOrder awardOrder(const Rec& pkg, const Rec& bid, qint64 number, const QString& today);
// Awards the bid (re-read by id; it must be a bid of the package): clears earlier awards, marks the
// bid and the package, raises the purchase order with its line. Gives the order's id. A bid whose
// total is more than a line holds is not awarded: nothing changes and `refused` (when given) gets
// the message.
std::optional<QString> award(DB& db, const QString& pkgId, const QString& bidId, QString* refused = nullptr);

// ---- Photos
// The caption of a new photo: the file name without its last extension.
QString photoCaption(const QString& fileName);
// "Photos (none)", "Photos (3)"
QString photosHeading(qsizetype count);
// Imports each file (a copy; the original is left alone) and records it as a photo of the owner.
// Gives the number of photos added. A file that is not a picture that reads whole (cut short,
// damaged, of no size, beyond the limits) is not copied, and neither is one whose copy fails: each
// is skipped, and named in `refused` with the reason ("roof.png (damaged or incomplete)",
// "roof.png (Permission denied)").
int addPhotos(DB& db, const QString& ownerId, const QStringList& files, QStringList* refused = nullptr);
// The record of one photo of the owner, a copy of `file` stored (by DB::importFile) as `stored`:
// in the current company, in the owner's project, captioned with the file's name.
Rec recordPhoto(DB& db, const Rec& owner, const QString& stored, const QString& file);

}  // namespace Panels
