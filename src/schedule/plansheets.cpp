/*
 * Keeps plan sheets as "plan_sheet" records, one record per revision, each with its own copied
 * PDF. It also derives the sheet order, the selection and the print source used by the plans
 * screen. Filing goes through importPdf, which checks the name before the DB copies the file. Then
 * db.add creates the record and Nav's "plans" selection moves onto it. A new revision marks every
 * current record with the same number Superseded, then adds the next version as Current. The
 * selection comes back from Nav and counts only when it names a sheet of the same project.
 */
#include "schedule/plansheets.h"
#include "kit/tnsystem.h"
#include "shell/nav.h"
#include "store/db.h"
#include <QFileInfo>
#include <algorithm>

namespace PlanSheets {

const QStringList& disciplines()
{
    static const QStringList d{"General",    "Civil",      "Architectural", "Structural",
                               "Mechanical", "Electrical", "Plumbing",      "Landscape"};
    return d;
}

std::optional<std::pair<QString, QString>> splitName(const QString& base)
{
    // Leading spaces are skipped, so "  12 Site" gives the number "12" and the title "Site". A
    // base of only spaces finds no further space and gives none.
    qsizetype start = 0;
    while (start < base.size() && base.at(start) == QLatin1Char(' '))
        ++start;
    const qsizetype space = base.indexOf(QLatin1Char(' '), start);
    if (space < 0)
        return std::nullopt;
    const QString number = base.mid(start, space - start);
    // Everything after the first space is the title, later spaces included. "A1 " has an empty
    // title and gives none.
    const QString title = base.mid(space + 1);
    if (title.isEmpty())
        return std::nullopt;
    // The number must hold at least one digit, checked per code point, so "Index Sheet" gives
    // none.
    const QList<uint> chars = number.toUcs4();
    if (!std::any_of(chars.begin(), chars.end(), [](uint c) { return QChar::isDigit(char32_t(c)); }))
        return std::nullopt;
    return std::make_pair(number, title);
}

QString generatedNumber(qint64 n)
{
    // Zero-padded to at least two digits and never truncated: 7 gives "S-07", 1234 gives "S-1234".
    return QStringLiteral("S-") + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

bool isCurrent(const Rec& sheet) { return sheet.s("status") != QLatin1String("Superseded"); }

void sortSheets(QList<Rec>& sheets)
{
    // Numbers compare in their canonical form by code point, so that a letter written with a
    // combining mark sorts with its precomposed twin and characters beyond U+FFFF keep their place.
    struct Key {
        QList<uint> number;
        qint64 version;
    };
    // Each key is built once per sheet and paired with the sheet's index. The comparison never
    // touches the records, and the list is rebuilt from the indices afterwards.
    QList<std::pair<Key, qsizetype>> keyed;
    keyed.reserve(sheets.size());
    for (qsizetype i = 0; i < sheets.size(); ++i)
        keyed.append({Key{sheets[i].s("number").normalized(QString::NormalizationForm_C).toUcs4(),
                          sheets[i].i("version")},
                      i});
    // stable_sort keeps sheets with equal number and version in their given order. Code-point
    // order puts "A-10" before "A-9", since '1' is below '9'. Versions compare as integers, so 10
    // follows 9.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first.number != b.first.number)
            return std::lexicographical_compare(a.first.number.begin(), a.first.number.end(),
                                                b.first.number.begin(), b.first.number.end());
        return a.first.version < b.first.version;
    });
    QList<Rec> out;
    out.reserve(sheets.size());
    for (const auto& k : keyed)
        out.append(sheets[k.second]);
    sheets = std::move(out);
}

QList<Rec> sheetsOf(const DB& db, const QString& projectId)
{
    QList<Rec> sheets = db.list(QStringLiteral("plan_sheet"), projectId);
    sortSheets(sheets);
    return sheets;
}

std::optional<Rec> selected(const QList<Rec>& sheets, const QString& projectId, const QString& selection)
{
    // A selection naming a sheet of another project, or one not in the list, is ignored and the
    // fallback applies.
    if (!selection.isEmpty())
        for (const Rec& s : sheets)
            if (s.id == selection && s.project == projectId)
                return s;
    // Otherwise the first current sheet in the given order wins. If every sheet is superseded,
    // none is selected.
    for (const Rec& s : sheets)
        if (isCurrent(s))
            return s;
    return std::nullopt;
}

QString caption(const Rec& sheet, const Rec& project)
{
    return sheet.s("number") + QLatin1Char(' ') + sheet.s("title") + QStringLiteral(" · Rev ") + sheet.s("version") +
           QStringLiteral(" · ") + project.s("name") + QStringLiteral(" · ") + DateFmt::show(sheet.s("date"));
}

QString filePath(const DB& db, const Rec& sheet)
{
    const QString name = sheet.s("file");
    // An empty file name gives an empty path without asking the DB.
    return name.isEmpty() ? QString() : db.fileURL(name, sheet.company);
}

bool namedPdf(const QString& path) { return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive); }

// The stored copy of a chosen file, or none with the reason in `why`.
std::optional<QString> importPdf(DB& db, const QString& file, QString* why)
{
    // The name is checked before anything is copied, so a file not ending in .pdf is never stored.
    // `why` is written without a null check, so callers must pass a string.
    if (!namedPdf(file)) {
        *why = QStringLiteral("not a PDF");
        return std::nullopt;
    }
    return db.importFile(file, why);
}

QStringList addSheets(DB& db, Nav& nav, const Rec& project, const QStringList& files)
{
    QStringList refused;
    // Counting every record of the project, whatever its status, lets generated numbers continue
    // after them. With 3 records, two unnumbered files become "S-04" and "S-05".
    qint64 n = db.list(QStringLiteral("plan_sheet"), project.id).size();
    for (const QString& file : files) {
        QString why;
        const std::optional<QString> stored = importPdf(db, file, &why);
        // A refused file neither stops the loop nor advances n.
        if (!stored) {
            refused << QFileInfo(file).fileName() + QStringLiteral(" (") + why + QLatin1Char(')');
            continue;
        }
        ++n;
        const QString base = QFileInfo(file).completeBaseName();
        const auto parts = splitName(base);
        // A base such as "Cover" with no numbered first word gets the generated number and keeps
        // the whole base as its title. A first filing is version 0.
        const Rec r = db.add(QStringLiteral("plan_sheet"), project.id, QString(),
                             {{"number", parts ? parts->first : generatedNumber(n)},
                              {"title", parts ? parts->second : base},
                              {"version", "0"},
                              {"status", "Current"},
                              {"discipline", "General"},
                              {"date", DateFmt::iso(TnSystem::today())},
                              {"file", *stored}});
        // Selecting each record as it is added leaves the last filed sheet selected.
        nav.setSelected(QStringLiteral("plans"), r.id);
    }
    return refused;
}

bool newVersion(DB& db, Nav& nav, const Rec& sheet, const QString& file, QString* why)
{
    // The reason goes into a local first because `why` may be null here.
    QString reason;
    const std::optional<QString> stored = importPdf(db, file, &reason);
    if (!stored) {
        if (why)
            *why = reason;
        return false;
    }
    const QString number = sheet.s("number");
    qint64 highest = 0;
    bool any = false;
    // `other` is a copy, so its status can be changed and saved. Records of this number in any
    // status count toward the highest version.
    for (Rec other : db.list(QStringLiteral("plan_sheet"), sheet.project)) {
        if (other.s("number") != number)
            continue;
        // The first match sets highest outright and later matches keep the maximum. Versions 0 and
        // 2 give highest 2, so the new version is 3.
        highest = any ? std::max(highest, other.i("version")) : other.i("version");
        any = true;
        if (isCurrent(other)) {
            other.f["status"] = QStringLiteral("Superseded");
            db.save(other);
        }
    }
    // With no record of the number, or the highest already at the qint64 maximum, the version is 1
    // rather than overflowing.
    const qint64 version = any && highest < std::numeric_limits<qint64>::max() ? highest + 1 : 1;
    // Title and discipline come from the sheet passed in, which may itself be an older revision.
    const Rec r = db.add(QStringLiteral("plan_sheet"), sheet.project, QString(),
                         {{"number", number},
                          {"title", sheet.s("title")},
                          {"discipline", sheet.s("discipline")},
                          {"version", QString::number(version)},
                          {"status", "Current"},
                          {"date", DateFmt::iso(TnSystem::today())},
                          {"file", *stored}});
    nav.setSelected(QStringLiteral("plans"), r.id);
    return true;
}

std::optional<PrintSource> sheetSource(const DB& db, const Nav& nav, const Rec& project)
{
    // The sheet is chosen by Nav's "plans" selection, as on the screen. There is none when no
    // sheet qualifies.
    const auto sheet = selected(sheetsOf(db, project.id), project.id, nav.selectedIn(QStringLiteral("plans")));
    if (!sheet)
        return std::nullopt;
    return PrintSource::fromPdf(filePath(db, *sheet), caption(*sheet, project));
}

}  // namespace PlanSheets
