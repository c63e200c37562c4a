#pragma once
// Shared set-up of the exchange tests: one application object and private data, settings and
// home folders for the whole run, made before anything opens the store or the settings.
#include <QString>
#include <ostream>

namespace ExchangeTest {
// The temporary folder that stands for the home, data and settings folders of this run.
QString root();
// Runs a program and gives its standard output ("" when it cannot be run).
QString run(const QString& program, const QStringList& args);
}

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <optional>

namespace ExchangeTest {
// A strict RFC 4180 reader (UTF-8, CR LF after every record, quotes only around whole cells with
// inner quotes doubled): the records, or none when the text breaks any of these rules.
std::optional<QList<QStringList>> readCSV(const QByteArray& utf8);
}
