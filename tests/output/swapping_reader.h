#pragma once
// A picture reader for tests that replace a picture while it is read: the real reader, through
// the test program itself, which puts another file in the picture's place once the real reader has
// read it and begins its answer. What was read is then no longer at its name when the answer comes.
#include "output/picturereader.h"
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QString>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// This program run as the picture reader (started by SwappingReader's script): it starts the real
// reader, passes the questions to it and its answers back, and, once the real reader has read the
// first picture and begins its answer, replaces one file by another (a rename: what the reader
// read stays what it was). What was read is then no longer at its name when the answer comes.
inline const bool runAsSwappingReader = [] {
    const char* real = getenv("QR_SWAPPING_READER");
    if (!real)
        return false;
    const char* from = getenv("QR_SWAP_FROM");
    const char* to = getenv("QR_SWAP_TO");
    int pair[2];
    if (!from || !to || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        _exit(1);
    // The real reader gets this program's arguments (its limits), but for the parent it is to end
    // with, which is this program now.
    QFile cmdline("/proc/self/cmdline");
    QList<QByteArray> given = cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll().split('\0') : QList<QByteArray>();
    if (!given.isEmpty())
        given.removeLast();  // after the last argument's end
    for (qsizetype i = 1; i + 1 < given.size(); ++i)
        if (given[i] == "--parent")
            given[i + 1] = QByteArray::number(getpid());
    std::vector<char*> args{const_cast<char*>(real)};
    for (qsizetype i = 1; i < given.size(); ++i)
        args.push_back(given[i].data());
    args.push_back(nullptr);
    const pid_t reader = fork();
    if (reader == 0) {
        dup2(pair[1], 0);
        execv(real, args.data());
        _exit(127);
    }
    close(pair[1]);
    bool swapped = false;
    char buffer[1 << 16];
    for (;;) {
        pollfd both[2] = {{0, POLLIN, 0}, {pair[0], POLLIN, 0}};
        if (poll(both, 2, -1) < 0 && errno != EINTR)
            break;
        const auto pass = [&](int in, int out, bool answer) {
            const ssize_t n = read(in, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            if (answer && !swapped) {
                rename(from, to);
                swapped = true;
            }
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = write(out, buffer + done, size_t(n - done));
                if (w <= 0)
                    return false;
                done += w;
            }
            return true;
        };
        if ((both[0].revents && !pass(0, pair[0], false)) || (both[1].revents && !pass(pair[0], 0, true)))
            break;
    }
    kill(reader, SIGKILL);
    _exit(0);
}();

// The picture reader for as long as it lives: the real one, through this program, which replaces
// `path` by `by` once the first picture was read.
struct SwappingReader {
    explicit SwappingReader(const QString& folder, const QString& path, const QString& by)
    {
        const QString real = PictureReader::findIn(PictureReader::folders());
        const QString program = folder + "/swapping-reader";
        const auto quoted = [](const QString& s) { return "'" + QFile::encodeName(s) + "'"; };
        QFile script(program);
        placed = !real.isEmpty() && script.open(QIODevice::WriteOnly) &&
                 script.write("#!/bin/sh\nQR_SWAPPING_READER=" + quoted(real) + " QR_SWAP_FROM=" + quoted(by) +
                              " QR_SWAP_TO=" + quoted(path) + " exec " +
                              quoted(QCoreApplication::applicationFilePath()) + " \"$@\"\n") > 0;
        script.close();
        placed = placed && QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner);
        PictureReader::setProgram(program);
    }
    ~SwappingReader() { PictureReader::setProgram(QString()); }
    bool placed = false;
};
