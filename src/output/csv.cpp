#include "output/csv.h"
#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include <QFileInfo>
#include "store/savefile.h"

namespace CSV {

namespace {
bool needsQuotes(QStringView cell) {
    // Any comma, quote, line feed or carriage return, whatever follows it: a bare CR LF or a
    // comma before a combining mark would split the row or the cell in other readers.
    for (const QChar c : cell) {
        const char16_t u = c.unicode();
        if (u <= u',' && (u == u',' || u == u'"' || u == u'\n' || u == u'\r')) return true;
    }
    return false;
}
}  // namespace

void appendCell(QString& out, QStringView cell) {
    if (!needsQuotes(cell)) {
        out += cell;
        return;
    }
    // Quoted, with every inner quote doubled: the runs between quotes are copied whole.
    out += QLatin1Char('"');
    qsizetype from = 0;
    for (qsizetype q = cell.indexOf(u'"'); q >= 0; q = cell.indexOf(u'"', from)) {
        out += cell.sliced(from, q + 1 - from);
        out += QLatin1Char('"');
        from = q + 1;
    }
    out += cell.sliced(from);
    out += QLatin1Char('"');
}

QString text(const QList<QStringList>& rows) {
    QString out;
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i) out += QLatin1Char(',');
            appendCell(out, row[i]);
        }
        out += QLatin1String("\r\n");
    }
    if (rows.isEmpty()) out += QLatin1String("\r\n");
    return out;
}

bool write(const QList<QStringList>& rows, const QString& path, QString* error) {
    SaveFile file(path);
    const QByteArray bytes = text(rows).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    if (error) *error = file.unconfirmed();
    return true;
}

void save(const QList<QStringList>& rows, const QString& name) {
    QString base = name;
    base.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString path = TnSystem::saveFile(nullptr, QStringLiteral("Save"), base + QStringLiteral(".csv"),
                                            QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) return;
    QString why;
    if (!write(rows, path, &why))
        TnAlert::show(QStringLiteral("Couldn't save the CSV file"),
                      QStringLiteral("\u201C") + QFileInfo(path).fileName() + QStringLiteral("\u201D could not be written: ") + why);
    else if (!why.isEmpty())
        TnAlert::show(QStringLiteral("CSV file saved"), why);  // in place, but not confirmed
}

}  // namespace CSV
