#pragma once
// The floors of the export benchmarks: the bytes an export wrote, read back, and the same bytes
// written again into files of the same names, with plain buffered writes.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QSaveFile>
#include <QString>

#include <cstdio>

namespace Floor {

// Every file under a folder, read into memory by relative path.
inline QList<QPair<QString, QByteArray>> readTree(const QString& folder) {
    QList<QPair<QString, QByteArray>> out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) out.append({it.filePath().mid(folder.size() + 1), f.readAll()});
    }
    return out;
}

// The same bytes written with plain buffered writes (fopen / fwrite / fclose) into a flat folder,
// in milliseconds; prints how many files and bytes.
inline double plainWrites(const QList<QPair<QString, QByteArray>>& files, const QString& folder) {
    QDir().mkpath(folder);
    qint64 bytes = 0;
    for (const auto& f : files) bytes += f.second.size();
    std::printf("             (%lld files, %.1f MB)\n", qlonglong(files.size()), double(bytes) / 1e6);
    QElapsedTimer t;
    t.start();
    int k = 0;
    for (const auto& [name, bytes] : files) {
        const QByteArray path = QFile::encodeName(folder + "/" + QString::number(k++) + "-" + QFileInfo(name).fileName());
        FILE* f = std::fopen(path.constData(), "wb");
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
        std::fclose(f);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

// The same bytes written as the exports write them: each file beside its place, flushed to the
// disk and then put in place (QSaveFile), in milliseconds. For reference beside the plain floor.
inline double durableWrites(const QList<QPair<QString, QByteArray>>& files, const QString& folder) {
    QDir().mkpath(folder);
    QElapsedTimer t;
    t.start();
    for (const auto& [name, bytes] : files) {
        QSaveFile f(folder + "/" + QFileInfo(name).fileName());
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            std::printf("durable floor: %s\n", qPrintable(f.errorString()));
    }
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace Floor
