#pragma once
// Backup of all data, its restore and the company CSV export (File menu).
namespace Backup {
// Each is not available yet in this version and says so in a warning alert; nothing is written.
void backupAll();
void restore();
void exportCSV();
}
