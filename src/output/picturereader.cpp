#include "output/picturereader.h"
#include "output/imagefile.h"
#include "output/picturereader_wire.h"
#include "kit/tnprogress.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtDebug>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <semaphore>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace PictureReader {

using namespace PictureWire;

namespace {

// One reader program running, and the socket to it.
struct Running {
    pid_t pid = -1;
    int fd = -1;
    int generation = 0;
};

// Ends a reader for good: it is killed (it may be busy with a picture that runs past its limits),
// and waited for. The status it ended with, or -1.
int end(Running& r, bool kill = true)
{
    if (r.fd >= 0)
        close(r.fd);
    r.fd = -1;
    int status = -1;
    if (r.pid > 0) {
        if (kill)
            ::kill(r.pid, SIGKILL);
        while (waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    r.pid = -1;
    return status;
}

// How a reader that closed its socket ended: waited for a moment, then killed.
int endedAs(Running& r)
{
    int status = -1;
    for (int i = 0; i < 400; ++i) {
        const pid_t done = waitpid(r.pid, &status, WNOHANG);
        if (done == r.pid) {
            r.pid = -1;
            end(r, false);
            return status;
        }
        if (done < 0 && errno != EINTR)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return end(r);
}

// Whether the reader is stopped by a stop signal: it answers nothing, however long it is waited
// for, and says nothing of the picture it was asked for. (One that ended is found out by its
// socket; one a debugger or a tracer holds is not taken for stopped.)
bool stopped(pid_t pid)
{
    const int fd = ::open(QByteArray("/proc/" + QByteArray::number(pid) + "/stat").constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char line[1024];
    const ssize_t n = ::read(fd, line, sizeof line);
    ::close(fd);
    const QByteArrayView text(line, n > 0 ? qsizetype(n) : 0);
    const qsizetype name = text.lastIndexOf(')');
    return name > 0 && name + 2 < text.size() && text[name + 2] == 'T';
}

// Readers are started by a thread of their own that lives as long as the application: a reader
// asks the system to end it as soon as the thread that started it ends (the parent-death signal
// is the thread's, not the process's), so that none outlives the application however it ends,
// and the threads that ask for pictures come and go. Once started, that thread takes and frees no
// memory of its own: a copy of the application made by fork (a test's) never finds the allocator
// held by a thread the copy does not have.
class Starter {
public:
    Starter()
    {
        std::thread([this] { serve(); }).detach();
        serving_.acquire();
    }
    // Runs the spawn on the starter's thread and gives what it returned.
    int run(const std::function<int()>& spawn)
    {
        const std::lock_guard oneAtATime(calls_);
        spawn_ = &spawn;
        asked_.release();
        answered_.acquire();
        return result_;
    }

private:
    [[noreturn]] void serve()
    {
        serving_.release();
        for (;;) {
            asked_.acquire();
            result_ = (*spawn_)();
            answered_.release();
        }
    }

    std::mutex calls_;
    std::binary_semaphore serving_{0}, asked_{0}, answered_{0};
    const std::function<int()>* spawn_ = nullptr;
    int result_ = -1;
};

// The process the program started as: a copy of it made by fork (a test's) starts no thread for
// its readers.
const pid_t programPid = getpid();

QString chosenProgram;  // guarded by the pool's lock

// What ends this thread's waits when it reads for no road (StopReadingWhen).
thread_local const std::atomic<bool>* stopsReading = nullptr;

// Whether the road this thread reads for was cancelled, or the application is quitting, or the
// thread was told to stop reading: the picture being read is then not waited for.
bool stopAsked()
{
    if (stopsReading && stopsReading->load())
        return true;
    const TnProgress* road = TnProgress::working();
    return road && road->cancelled();
}

class Pool {
public:
    // A reader for one question: an idle one, or one started, or the first to come back.
    bool acquire(Running* out, QString* why)
    {
        std::unique_lock lock(mutex_);
        if (owner_ != getpid()) {
            // A copy of the application made by fork has its parent's sockets, not its readers.
            for (Running& r : idle_)
                close(r.fd);
            idle_.clear();
            running_ = 0;
            owner_ = getpid();
            // Its readers are started by the thread that asks: the parent's starter is no thread of
            // this copy's, and a copy starts no thread of its own for them.
            starter_ = nullptr;
        }
        // Waiting for a reader the others hold: a road cancelled meanwhile waits no longer.
        while (!changed_.wait_for(lock, std::chrono::milliseconds(Until::stopEveryMs),
                                  [this] { return !idle_.empty() || running_ < maxReaders; })) {
            if (stopAsked()) {
                *why = QLatin1String(ImageFile::cancelledWhy);
                return false;
            }
        }
        if (!idle_.empty()) {
            *out = idle_.back();
            idle_.pop_back();
            return true;
        }
        ++running_;
        const int generation = generation_;
        if (!starter_ && getpid() == programPid)
            starter_ = new Starter;
        const QString program = chosenProgram.isEmpty() ? findIn(folders()) : chosenProgram;
        Starter* const starter = starter_;
        lock.unlock();
        const bool started = start(starter, program, out);
        out->generation = generation;
        if (!started) {
            lock.lock();
            --running_;
            changed_.notify_one();
            *why = QStringLiteral("the picture reader could not be started");
            return false;
        }
        return true;
    }
    // A reader back from a question it answered.
    void release(Running r)
    {
        std::unique_lock lock(mutex_);
        if (owner_ != getpid())
            return;
        if (r.generation != generation_) {
            --running_;
            lock.unlock();
            end(r);
        } else {
            idle_.push_back(r);
        }
        changed_.notify_one();
    }
    // A reader that ended, or is to end; `status` then says how it ended.
    void discard(Running& r, int* status = nullptr, bool ended = false)
    {
        const int s = ended ? endedAs(r) : end(r);
        if (status)
            *status = s;
        std::unique_lock lock(mutex_);
        if (owner_ == getpid())
            --running_;
        changed_.notify_one();
    }
    void setProgram(const QString& path)
    {
        std::vector<Running> ending;
        {
            std::unique_lock lock(mutex_);
            chosenProgram = path;
            ++generation_;
            if (owner_ == getpid()) {
                ending.swap(idle_);
                running_ -= int(ending.size());
            }
        }
        for (Running& r : ending)
            end(r);
    }

private:
    static bool start(Starter* starter, const QString& program, Running* out)
    {
        if (program.isEmpty())
            return false;
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            return false;
        // Its standard input is its end of the socket; it inherits no other file of the application,
        // takes the signals' default actions (the end of its processor time ends it), and is a group
        // of its own, so that a signal meant for the application from its terminal does not stop a
        // reading half way. It is told which process started it: once it has asked to end with its
        // starter's thread, it ends at once if that process is gone already.
        posix_spawn_file_actions_t files;
        posix_spawnattr_t attr;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, pair[1], 0);
        posix_spawn_file_actions_addclosefrom_np(&files, 3);
        posix_spawnattr_init(&attr);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setpgroup(&attr, 0);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        const QByteArray path = QFile::encodeName(program);
        const QByteArray memory = QByteArray::number(limits().memoryMb);
        const QByteArray cpu = QByteArray::number(limits().cpuSeconds);
        const QByteArray parent = QByteArray::number(getpid());
        char* argv[] = {const_cast<char*>(path.constData()), const_cast<char*>("--memory-mb"),
                        const_cast<char*>(memory.constData()), const_cast<char*>("--cpu-seconds"),
                        const_cast<char*>(cpu.constData()), const_cast<char*>("--parent"),
                        const_cast<char*>(parent.constData()), nullptr};
        pid_t pid = -1;
        const auto spawn = [&] { return posix_spawn(&pid, path.constData(), &files, &attr, argv, environ); };
        const int failed = starter ? starter->run(spawn) : spawn();
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);
        close(pair[1]);
        if (failed != 0) {
            close(pair[0]);
            return false;
        }
        out->pid = pid;
        out->fd = pair[0];
        return true;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Running> idle_;
    int running_ = 0;
    int generation_ = 0;
    pid_t owner_ = getpid();
    Starter* starter_ = nullptr;  // made on first use, never destroyed: its thread waits on it to the end
};

Pool& pool()
{
    static Pool* p = new Pool;  // never destroyed: the readers end with the application's sockets
    return *p;
}

Answer refused(const QString& why)
{
    Answer a;
    a.why = why;
    return a;
}

QString tooMuchMemory()
{
    return QStringLiteral("too large to read: it needs more than %1 MB of memory").arg(limits().memoryMb);
}
QString tooLong()
{
    return QStringLiteral("too large to read: it needs more than %1 seconds of processor time").arg(limits().cpuSeconds);
}
QString late() { return QStringLiteral("too large to read: it was not read within %1 seconds").arg(limits().clockSeconds); }
QString wrongAnswer() { return QStringLiteral("the picture reader gave a wrong answer"); }

// The reason for a reader that ended while it read, by how it ended.
QString endedWhy(int status)
{
    if (WIFEXITED(status) && WEXITSTATUS(status) == exitOutOfMemory)
        return tooMuchMemory();
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        return tooLong();
    qWarning("The picture reader ended while it read a picture (status %d)", status);
    return QStringLiteral("the picture reader stopped while reading it");
}

bool send(const Running& r, const Question& q, const Until& until)
{
    Out out;
    const Op op = q.op == Question::Op::read         ? Op::read
                  : q.op == Question::Op::size       ? Op::size
                  : q.op == Question::Op::recognised ? Op::recognised
                                                     : Op::kinds;
    out.num(qint64(op)).num(q.box.width()).num(q.box.height()).num(q.cover).num(QImageReader::allocationLimit());
    out.num(ImageFile::decodeLimits().wholePixels).num(ImageFile::decodeLimits().heifPixels);
    out.num(q.bytes != nullptr).text(q.path);
    const qint64 body = q.bytes ? q.bytes->size() : 0;
    return writeHead(r.fd, questionMarker, out.bytes, quint64(body), &until) &&
           (!q.bytes || writeAll(r.fd, q.bytes->constData(), size_t(body), &until));
}

// Whether a picture of that size is one the reader may give for the question: no larger than the
// box asks (a cover may pass it on one side), nor than the reader may hold.
bool fitsQuestion(const Question& q, QSize s, quint64 bytes)
{
    if (s.width() < 1 || s.height() < 1 || s.width() > ImageFile::maxSide || s.height() > ImageFile::maxSide)
        return false;
    if (bytes > quint64(limits().memoryMb) << 20)
        return false;
    if (q.box.isEmpty())
        return true;
    const bool withinWidth = s.width() <= q.box.width() + 1, withinHeight = s.height() <= q.box.height() + 1;
    return q.cover ? withinWidth || withinHeight : withinWidth && withinHeight;
}

enum class Received { answered, ended, late, wrong, stopped };

// Why a wait for the reader ended before its answer did: told to stop, or out of time.
std::optional<Received> waitEnded(const Until& until)
{
    if (until.stopped())
        return Received::stopped;
    if (Clock::now() >= until.deadline)
        return Received::late;
    return std::nullopt;
}

Received receive(const Running& r, const Question& q, const Until& until, Answer* a)
{
    QByteArray header;
    quint64 body = 0;
    const quint64 most = quint64(limits().memoryMb) << 20;
    if (!readHead(r.fd, answerMarker, &header, &body, most, &until)) {
        if (const auto ended = waitEnded(until))
            return *ended;
        // Whether the socket ended (the reader did) or held what no reader says.
        char probe;
        return recv(r.fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0 ? Received::ended : Received::wrong;
    }
    In in{header};
    a->ok = in.num() == 1;
    a->why = in.text();
    const qint64 width = in.num(), height = in.num();
    const QSize size(int(std::clamp<qint64>(width, -1, INT_MAX)), int(std::clamp<qint64>(height, -1, INT_MAX)));
    const auto format = QImage::Format(std::clamp<qint64>(in.num(), 0, QImage::NImageFormats));
    a->recognised = in.num() == 1;
    const qint64 kinds = in.num();
    if (!in.ok || kinds < 0 || kinds > 1000)
        return Received::wrong;
    for (qint64 i = 0; i < kinds; ++i)
        a->kinds << in.text();
    if (!in.whole())
        return Received::wrong;
    if (!a->ok) {
        // A refusal says why, and carries nothing more.
        return a->why.isEmpty() || body != 0 ? Received::wrong : Received::answered;
    }
    a->why.clear();
    if (q.op == Question::Op::size) {
        if (body != 0 || !fitsQuestion({}, size, 0))
            return Received::wrong;
        a->size = size;
        return Received::answered;
    }
    if (q.op != Question::Op::read)
        return body == 0 ? Received::answered : Received::wrong;
    if (!sendable(format) || !fitsQuestion(q, size, body))
        return Received::wrong;
    // The rows must be what follows, before anything is allocated for them: a size the reader
    // declares is nothing the application takes on trust.
    const size_t row = size_t(size.width()) * size_t(QImage::toPixelFormat(format).bitsPerPixel() / 8);
    if (body != quint64(row) * quint64(size.height()))
        return Received::wrong;
    QImage img(size, format);
    if (img.isNull())
        return Received::wrong;
    for (int y = 0; y < size.height(); ++y)
        if (!readAll(r.fd, reinterpret_cast<char*>(img.scanLine(y)), row, &until))
            return waitEnded(until).value_or(Received::ended);
    a->image = img;
    a->size = size;
    return Received::answered;
}

}  // namespace

Limits& limits()
{
    static Limits l;
    return l;
}

QStringList folders()
{
    const QString app = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                      : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return app.isEmpty() ? QStringList() : QStringList{app};
}

QString findIn(const QStringList& dirs)
{
    for (const QString& dir : dirs) {
        const QFileInfo program(QDir(dir).filePath(QLatin1String(programName)));
        if (program.isFile() && program.isExecutable())
            return program.absoluteFilePath();
    }
    return {};
}

void setProgram(const QString& path) { pool().setProgram(path); }

StopReadingWhen::StopReadingWhen(const std::atomic<bool>& stop) : was_(stopsReading) { stopsReading = &stop; }
StopReadingWhen::~StopReadingWhen() { stopsReading = was_; }

Answer ask(const Question& q)
{
    // Pasted bytes larger than any picture file read are refused as such a file is, without
    // asking a reader.
    if (q.bytes && q.bytes->size() > ImageFile::maxFileBytes)
        return refused(QStringLiteral("larger than %1 MB").arg(ImageFile::maxFileBytes >> 20));
    // A reader that ended since its last picture (ended by the system, say) is found out when the
    // question cannot be sent, and another is started for it, once; so is one stopped by a stop
    // signal, which would answer nothing for the clock's whole time, and one found stopped when
    // that time has run out: the picture is then asked of a fresh reader before it is said to be
    // too large. A road cancelled while its picture is read has the reader ended at once (it may
    // be busy for its whole processor time), and the next reading starts another.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (stopAsked())
            return refused(QLatin1String(ImageFile::cancelledWhy));
        Running r;
        QString why;
        if (!pool().acquire(&r, &why))
            return refused(why);
        const Until until{Clock::now() + std::chrono::seconds(limits().clockSeconds), stopAsked};
        if (stopped(r.pid) || !send(r, q, until)) {
            pool().discard(r);
            continue;
        }
        Answer a;
        switch (receive(r, q, until, &a)) {
        case Received::answered:
            pool().release(r);
            return a;
        case Received::stopped:
            pool().discard(r);
            return refused(QLatin1String(ImageFile::cancelledWhy));
        case Received::late: {
            const bool notReading = stopped(r.pid);
            pool().discard(r);
            if (notReading && attempt == 0)
                continue;
            return refused(late());
        }
        case Received::wrong:
            pool().discard(r);
            return refused(wrongAnswer());
        case Received::ended: {
            int status = -1;
            pool().discard(r, &status, true);
            return refused(endedWhy(status));
        }
        }
    }
    return refused(QStringLiteral("the picture reader could not be started"));
}

}  // namespace PictureReader
