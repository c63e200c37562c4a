// A new set of books: the company, its default cost codes and its owner.
#include "db.h"

Rec DB::createCompany(const QString& name, const QString& owner, const QString& state)
{
    Rec company = Rec::make(QStringLiteral("company"));
    company.company = company.id;
    company.f = {{QStringLiteral("name"), name}, {QStringLiteral("state"), state}};

    // One transaction: a company never exists without its cost codes and owner.
    QList<Rec> all{company};
    for (const auto& [code, title] : defaultCostCodes()) {
        Rec c = Rec::make(QStringLiteral("cost_code"));
        c.company = company.id;
        c.f = {{QStringLiteral("code"), code}, {QStringLiteral("name"), title}};
        all.append(c);
    }
    Rec user = Rec::make(QStringLiteral("user"));
    user.company = company.id;
    user.f = {{QStringLiteral("name"), owner}, {QStringLiteral("role"), QStringLiteral("Owner")}};
    all.append(user);
    saveAll(all);

    setCompanyID(company.id);
    setUserID(user.id);
    const Rec* stored = find(company.id);
    return stored ? *stored : company;
}
