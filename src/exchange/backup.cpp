#include "exchange/backup.h"
#include "kit/tnabout.h"

namespace Backup {
void backupAll()
{
    TnAlert::show("Back Up Everything", "Backing up is not available yet in this version. Nothing was saved.");
}

void restore()
{
    TnAlert::show("Restore From Backup", "Restoring a backup is not available yet in this version. Nothing was changed.");
}

void exportCSV()
{
    TnAlert::show("Export Company as CSV Folder", "The CSV export is not available yet in this version. Nothing was written.");
}
}
