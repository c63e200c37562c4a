#pragma once
// The application's side of the picture reader program (quarrow-picture-reader): the readers
// running, started on first use and again after one ends, each serving one picture after another;
// the limits they run under; and where the program is found. ImageFile asks through it; callers
// on several threads are served at once, up to `maxReaders`, the others wait their turn.
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>

namespace PictureReader {

inline constexpr char programName[] = "quarrow-picture-reader";

// What one reader may take: memory for all its work (its own code and data, the file, the picture
// decoded and the smaller one made of it), processor time for each picture, and time on the clock
// for each picture (a busy machine gives a reader less of the processor than it asks).
struct Limits {
    qint64 memoryMb = 1024;
    int cpuSeconds = 20;
    int clockSeconds = 90;
};
Limits& limits();
inline constexpr int maxReaders = 2;

// The folders the program is looked for in: the application's own only. Nothing else is ever run
// as the reader but the program named through setProgram (a test's).
QStringList folders();
// The program in the first of `folders` that holds it as an executable file; empty when none does.
QString findIn(const QStringList& folders);
// The program used from now on, instead of the one found (empty: found again). The readers running
// end.
void setProgram(const QString& path);

// A question to a reader and its answer. `why` is set when the answer is a refusal: the reader's
// own, or why there was no answer (the program is missing, it ended past its limits, it answered
// what no reader says, or the road it was asked for was cancelled: ImageFile::cancelledWhy).
struct Question {
    enum class Op { read, size, recognised, kinds } op = Op::read;
    QString path;
    const QByteArray* bytes = nullptr;
    QSize box;
    bool cover = false;
};
struct Answer {
    bool ok = false;
    QString why;
    QSize size;
    QImage image;
    bool recognised = false;
    QStringList kinds;
};
Answer ask(const Question& question);

// A thread that reads pictures for no road (the photo strip's thumbnails) names, for as long as
// this lives, what ends its waits: once `stop` reads true, a picture being read on this thread is
// waited for no longer (its reader is ended, the reading refused as cancelled), as a cancelled
// road's is. The application quits without waiting for a picture nobody will see.
class StopReadingWhen {
public:
    explicit StopReadingWhen(const std::atomic<bool>& stop);
    ~StopReadingWhen();
    StopReadingWhen(const StopReadingWhen&) = delete;
    StopReadingWhen& operator=(const StopReadingWhen&) = delete;

private:
    const std::atomic<bool>* was_;
};

}  // namespace PictureReader
