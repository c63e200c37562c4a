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

#include "kit/tnsystem.h"
class TnProgress;

namespace ExchangeTest {
// Cancels a long road at its first chance: while it lives, the clock moves on 100 ms at each look,
// so a progress window made after it shows within a few steps; press() queues the click on that
// window's Cancel, which its first pump delivers.
class CancelSoon {
public:
    CancelSoon();
    void press(TnProgress& progress);

private:
    TnSystem::ScopedAnswers answers_;
    QDateTime now_;
};
}  // namespace ExchangeTest
