#pragma once
// The display rules of the money screens and their printouts: pure functions of figures the store
// computed (no second formula for any figure; these only say how a figure is shown).
#include "store/calc.h"
#include "store/rec.h"
#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

struct TnTheme;

namespace MoneyRules {

// "%.1f%%" of a percentage, as C formats it; a value that is not finite shows "0.0%".
QString pct(double percent);

// Pay applications.
// An application is locked exactly while its status is "approved" or "paid" (case-sensitive).
bool locked(const QString& status);
// The project's applications in number order (whole numbers; junk counts 0), equal numbers in
// list order.
QList<Rec> ordered(QList<Rec> apps);
// The application shown: the selected id when it names an application of the project, else the
// last of the ordered list; none for an empty list.
std::optional<Rec> selected(const QList<Rec>& ordered, const QString& selectedId, const QString& projectId);
// The fields of the next application: number (last + 1, saturating; 1 for the first), status
// "draft", periodTo `today`, retWork and retMat copied from the last application (blank
// included), or the project's retainage for the first.
QMap<QString, QString> nextApp(const Rec& project, const QList<Rec>& ordered, const QString& today);
// The lien-waiver kind of the "Unconditional (after paid)" button: final when line 9 equals line 5.
QString unconditionalKind(const Calc::G702& g);
// The eight fields of a lien waiver raised from an application for `amount` cents.
QMap<QString, QString> waiverFields(const Rec& payApp, const std::optional<Rec>& project,
                                    const std::optional<Rec>& company, const QString& customer,
                                    const QString& kind, qint64 amount);
// Fill to 100 %: this period = scheduled − previous − stored of every line (negatives included),
// one amount per row of `calc`, saturating.
QList<qint64> fillAmounts(const Calc::PayApp& calc);

// Budget.
// The note of the "Projected margin" tile: margin ÷ revised contract × 100 as "%.1f%%"; none when
// the revised contract is 0; "Too large" when either amount reads so.
std::optional<QString> marginNote(qint64 margin, qint64 revisedContract);

// Job cost.
// budget − the larger of actual and committed (saturating).
qint64 variance(const Calc::CostRow& r);
// actual ÷ budget; for a budget of 0: 1 when anything was spent, else 0.
double spentFraction(const Calc::CostRow& r);
// actual ÷ budget × 100 to one decimal (per mille rounded half away from zero, ÷ 10); 0 for a
// budget of 0.
double spentPercent(const Calc::CostRow& r);
// spentPercent as "%.1f%%"; "Too large" when the actual cost or the budget reads so.
QString spentText(const Calc::CostRow& r);
// Red below zero, green otherwise (zero included).
QColor varianceTint(qint64 variance);

}  // namespace MoneyRules
