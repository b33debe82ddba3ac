#pragma once
// One file that every input is written to, in memory where the system has
// a memory file system: the settings target saves twice per input, and a
// save waits for the disk.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

inline QString ScratchFile(const QString& name)
{
    static QTemporaryDir dir([] {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
        return base + QStringLiteral("/quillory-fuzz-XXXXXX");
    }());
    return dir.filePath(name);
}
