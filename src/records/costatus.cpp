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

// What the applications of every project billed on one line: "Pay Apps #1 and #2", and "Pay App
// #1 of Elm Street Remodel" for another project's (an order moved there, its line with it, keeps
// what the applications of the project it came from billed, and takes it back moved back).
struct Billing {
    QString apps;
    bool one = false;  // a single application
    qint64 amount = 0;
};

// None when no application billed a non-zero amount on the line `lineId`: those of the order's
// project, and with `everywhere` those of every project.
std::optional<Billing> billedOn(const DB& db, const Rec& co, const QString& lineId, bool everywhere)
{
    QStringList named;
    Cents::Sum amount;
    qsizetype apps = 0;
    const auto add = [&](const QString& projectId) {
        const DB::LineBilling b = db.billedOn(projectId, lineId);
        if (b.apps.isEmpty())
            return;
        apps += b.apps.size();
        amount += b.amount;
        named << (projectId == co.project ? appsNamed(b.apps)
                                          : appsNamed(b.apps) + QStringLiteral(" of ") + db.label(projectId));
    };
    add(co.project);
    if (everywhere)
        for (const Rec* p : db.listRefs(QStringLiteral("project")))
            if (p->id != co.project)
                add(p->id);
    if (named.isEmpty())
        return std::nullopt;
    return Billing{named.join(QStringLiteral(" and ")), apps == 1, amount.value()};
}

// The approved change order `coId`, when it has its line in its project and applications bill a
// non-zero amount on it: "Pay Apps #1 and #2 bill $575.31 against line CO-1." None otherwise. Those
// of the order's project count, and with `everywhere` those of the projects it was moved from, whose
// amounts come back only with the order.
std::optional<QString> billed(const DB& db, const QString& coId, bool everywhere = false)
{
    const Rec* co = db.find(coId);
    if (!co || co->kind != QLatin1String("co") || co->s(QStringLiteral("status")) != QLatin1String("approved"))
        return std::nullopt;
    for (const Rec* line : db.listRefs(QStringLiteral("sov_line"), co->project)) {
        if (line->s(QStringLiteral("co")) != coId)
            continue;
        const std::optional<Billing> b = billedOn(db, *co, line->id, everywhere);
        if (!b)
            continue;
        return QStringLiteral("%1 %2 %3 against line %4.")
            .arg(b->apps, b->one ? QStringLiteral("bills") : QStringLiteral("bill"), Money::fmt(b->amount, true),
                 line->s(QStringLiteral("item")));
    }
    return std::nullopt;
}

// The change order `coId` while its line is gone (it is pending, rejected, void or a sub order),
// when applications billed a non-zero amount on the line whose id it remembers: "Pay App #1 billed
// $427.78 against line CO-1, which comes back with those amounts when this change order is approved
// again." The applications of every project count: those of a project it was moved from too. None
// when it has its line, remembers none, or another record has taken that id.
std::optional<QString> billedWhileGone(const DB& db, const QString& coId)
{
    const Rec* co = db.find(coId);
    if (!co || co->kind != QLatin1String("co"))
        return std::nullopt;
    const QString lineId = co->s(QStringLiteral("sov"));
    if (lineId.isEmpty() || db.find(lineId))
        return std::nullopt;
    const std::optional<Billing> b = billedOn(db, *co, lineId, true);
    if (!b)
        return std::nullopt;
    const bool approved = co->s(QStringLiteral("status")) == QLatin1String("approved");
    const bool owner = co->s(QStringLiteral("kind")) == QLatin1String("owner");
    const QString again = owner      ? QStringLiteral("approved again")
                          : approved ? QStringLiteral("an owner change order again")
                                     : QStringLiteral("an approved owner change order again");
    return QStringLiteral("%1 billed %2 against line CO-%3, which comes back with those amounts when this change order "
                          "is %4.")
        .arg(b->apps, Money::fmt(b->amount, true), co->s(QStringLiteral("number")), again);
}

TnSystem::Confirmation asking(const QString& title, const QString& message, const QString& accept)
{
    TnSystem::Confirmation c;
    c.title = title;
    c.message = message;
    c.accept = accept;
    c.destructive = true;
    c.acceptIsDefault = false;
    return c;
}

bool ask(QWidget* parent, const std::optional<TnSystem::Confirmation>& c)
{
    return !c || TnSystem::confirm(parent, *c);
}

}  // namespace

std::optional<TnSystem::Confirmation> question(const DB& db, const QString& coId, const QString& status)
{
    if (status == QLatin1String("approved"))
        return std::nullopt;
    const std::optional<QString> what = billed(db, coId);
    if (!what)
        return std::nullopt;
    return asking(QStringLiteral("Take a billed change order out of Approved?"),
                  *what + QStringLiteral(" Setting this change order to %1 takes its line and those amounts off "
                                         "every application, paid ones included, until it is approved again.")
                              .arg(capitalizedIfLower(status)),
                  QStringLiteral("Set to ") + capitalizedIfLower(status));
}

std::optional<TnSystem::Confirmation> fieldQuestion(const DB& db, const QString& coId, const QString& key,
                                                    const QString& value)
{
    if (key == QLatin1String("status"))
        return question(db, coId, value);
    if (key != QLatin1String("kind") || value == QLatin1String("owner"))
        return std::nullopt;
    const Rec* co = db.find(coId);
    if (!co || co->s(QStringLiteral("kind")) != QLatin1String("owner"))
        return std::nullopt;
    const std::optional<QString> what = billed(db, coId);
    if (!what)
        return std::nullopt;
    return asking(QStringLiteral("Make a billed change order a %1 change order?").arg(value),
                  *what + QStringLiteral(" Setting this change order's type to %1 takes its line and those amounts "
                                         "off every application, paid ones included, until it is an owner change "
                                         "order again.")
                              .arg(capitalizedIfLower(value)),
                  QStringLiteral("Set to ") + capitalizedIfLower(value));
}

std::optional<TnSystem::Confirmation> moveQuestion(const DB& db, const QString& coId, const QString& projectId)
{
    const Rec* co = db.find(coId);
    if (!co || co->project == projectId)
        return std::nullopt;
    const std::optional<QString> what = billed(db, coId);
    if (!what)
        return std::nullopt;
    return asking(QStringLiteral("Move a billed change order to another project?"),
                  *what + QStringLiteral(" Moving this change order to %1 takes its line and those amounts off "
                                         "every application of this project, paid ones included.")
                              .arg(db.label(projectId)),
                  QStringLiteral("Move"));
}

std::optional<TnSystem::Confirmation> deleteQuestion(const DB& db, const QString& coId)
{
    if (const std::optional<QString> what = billed(db, coId, true))
        return asking(QStringLiteral("Delete a billed change order?"),
                      *what + QStringLiteral(" Deleting this change order deletes its line and removes those amounts "
                                             "from every application, paid ones included. This can't be undone."),
                      QStringLiteral("Delete"));
    // Out of Approved, the line and its amounts wait for the order: deleting it loses them for good.
    if (const std::optional<QString> what = billedWhileGone(db, coId))
        return asking(QStringLiteral("Delete a billed change order?"),
                      *what + QStringLiteral(" Deleting this change order deletes that line for good, and those "
                                             "amounts with it from every application, paid ones included. This "
                                             "can't be undone."),
                      QStringLiteral("Delete"));
    return std::nullopt;
}

bool mayChange(QWidget* parent, const QString& coId, const QString& status)
{
    return ask(parent, question(DB::shared(), coId, status));
}

bool mayWrite(QWidget* parent, const QString& coId, const QString& key, const QString& value)
{
    return ask(parent, fieldQuestion(DB::shared(), coId, key, value));
}

bool mayMove(QWidget* parent, const QString& coId, const QString& projectId)
{
    return ask(parent, moveQuestion(DB::shared(), coId, projectId));
}

}  // namespace COStatus
