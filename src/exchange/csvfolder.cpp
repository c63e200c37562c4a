// The company CSV folder: every record of the current company, one file per kind, as stored.
#include "exchange/backup.h"

#include "exchange/filewrite.h"
#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include "output/csv.h"
#include "store/db.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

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
    return name + QStringLiteral(" export ") + isoDate;
}

QStringList writeCompanyCSV(const DB& db, const QString& folder)
{
    QDir().mkpath(folder);
    const QString company = db.companyID();
    QSet<QString> kindSet;
    for (const Rec& r : db.recs())
        if (r.company == company)
            kindSet.insert(r.kind);
    QStringList kinds(kindSet.begin(), kindSet.end());
    std::sort(kinds.begin(), kinds.end());

    static const QRegularExpression plainKind(QStringLiteral("^[a-z0-9_]+$"));
    const QDir out(folder);
    QStringList failures;
    for (const QString& kind : kinds) {
        if (!plainKind.match(kind).hasMatch())
            continue;  // a kind that is not a plain name never becomes a file name
        const QList<const Rec*> recs = db.listRefs(kind, std::nullopt, std::nullopt, company);
        QSet<QString> keySet;
        for (const Rec* r : recs)
            for (auto it = r->f.keyBegin(); it != r->f.keyEnd(); ++it)
                keySet.insert(*it);
        QStringList keys(keySet.begin(), keySet.end());
        std::sort(keys.begin(), keys.end(), codePointLess);

        QList<QStringList> rows;
        rows.reserve(recs.size() + 1);
        rows.append(QStringList{QStringLiteral("id"), QStringLiteral("project"), QStringLiteral("parent")} + keys);
        for (const Rec* r : recs) {
            QStringList row{r->id, r->project.isEmpty() ? QString() : db.label(r->project), r->parent};
            row.reserve(keys.size() + 3);
            for (const QString& k : keys)
                row.append(r->s(k));
            rows.append(row);
        }
        const QString file = kind + QStringLiteral(".csv");
        const QString why = Exchange::writeWhole(out.filePath(file), CSV::text(rows).toUtf8());
        if (!why.isEmpty())
            failures.append(why);
    }
    return failures;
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
    const QStringList failures = writeCompanyCSV(db, folder);
    if (!failures.isEmpty()) {
        TnAlert::show(QStringLiteral("Export incomplete"),
                      QStringLiteral("%1 of the CSV files could not be written:\n\n%2")
                          .arg(failures.size())
                          .arg(failures.join(u'\n')));
        return;
    }
    TnSystem::showWritten(folder, QStringLiteral("CSV folder exported"));
}

}  // namespace Backup
