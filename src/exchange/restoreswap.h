#pragma once
// Putting an unpacked backup in place of the data folder so that no interruption strands the data:
// the two folders trade places in one step where the system can (a kill or a power cut finds
// either the old folder or the new one in place, whole), and a marker written before says which
// folders belong to the restore, so that the next launch finishes or undoes an interrupted one
// before anything may make a data folder anew.
#include "store/savefile.h"

#include <QList>
#include <QString>
#include <functional>

namespace Backup {

// The folder a restore unpacks into, beside the data folder: "qr-restore-" and an upper-case
// UUID. Only such folders are ever removed by the launch.
QString newRestoreFolder(const QString& dataFolder);

enum class Swap {
    done,       // the backup's folder is the data folder, the old one set aside
    untouched,  // nothing was moved: the data folder is as it was
    stranded,   // interrupted between two moves: the next launch finishes it
};
// Puts `restoreFolder`/<data folder's name> in place of `dataFolder` and moves the old data folder
// to `aside`; the running copy's lock goes with the data folder. `why` says why it did not.
Swap swapIn(const QString& restoreFolder, const QString& dataFolder, const QString& aside, QString* why = nullptr);

// At launch, before anything makes the data folder: finishes a restore that was interrupted after
// the data folders traded places, undoes one interrupted before, and removes what an interrupted
// unpack left. Returns what the user is to be told of each (once: what is settled is gone).
QList<SaveFile::Settled> settleInterruptedRestores(const QString& dataFolder);

// Test hook: the points of swapIn() where a kill is tried.
// `oldMoved` comes only with two moves, between them.
enum class SwapStep { marked, oldMoved, swapped, setAside };
extern std::function<void(SwapStep)> atSwapStep;
// Test hook: false makes swapIn() use two moves, as on a system that cannot swap in one step.
extern bool swapInOneStep;

}  // namespace Backup
