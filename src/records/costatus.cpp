#include "costatus.h"
#include "store/db.h"
#include "store/fmt.h"
#include "store/money.h"

namespace COStatus {

namespace {

// "Pay App #1", "Pay Apps #1 and #2", "Pay Apps #1, #2 and #3".
QString appsNamed(const QList<Rec>& apps)
{
    QStringList numbers;
    for (const Rec& a : apps)
        numbers << QLatin1Char('#') + a.s(QStringLiteral("number"));
    if (numbers.size() == 1)
        return QStringLiteral("Pay App ") + numbers.first();
    const QString last = numbers.takeLast();
    return QStringLiteral("Pay Apps ") + numbers.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

}  // namespace

std::optional<TnSystem::Confirmation> question(const DB& db, const QString& coId, const QString& status)
{
    const Rec* co = db.find(coId);
    if (!co || co->kind != QLatin1String("co") || co->s(QStringLiteral("status")) != QLatin1String("approved") ||
        status == QLatin1String("approved"))
        return std::nullopt;
    for (const Rec* line : db.listRefs(QStringLiteral("sov_line"), co->project)) {
        if (line->s(QStringLiteral("co")) != coId)
            continue;
        const DB::LineBilling b = db.billedOn(co->project, line->id);
        if (b.apps.isEmpty())
            continue;
        TnSystem::Confirmation c;
        c.title = QStringLiteral("Take a billed change order out of Approved?");
        c.message = QStringLiteral("%1 %2 %3 against line %4. Setting this change order to %5 takes its line and "
                                   "those amounts off every application, paid ones included, until it is approved "
                                   "again.")
                        .arg(appsNamed(b.apps), b.apps.size() == 1 ? QStringLiteral("bills") : QStringLiteral("bill"),
                             Money::fmt(b.amount, true), line->s(QStringLiteral("item")), capitalizedIfLower(status));
        c.accept = QStringLiteral("Set to ") + capitalizedIfLower(status);
        c.destructive = true;
        c.acceptIsDefault = false;
        return c;
    }
    return std::nullopt;
}

bool mayChange(QWidget* parent, const QString& coId, const QString& status)
{
    const std::optional<TnSystem::Confirmation> c = question(DB::shared(), coId, status);
    return !c || TnSystem::confirm(parent, *c);
}

}  // namespace COStatus
