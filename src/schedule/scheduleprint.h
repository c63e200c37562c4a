#pragma once
// The printed schedule of a project: the standard header, the "Printed" line, the task table with
// the computed dates, and a coarse chart of 40 cells per task.
#include "store/rec.h"
#include <QString>

namespace ScheduleOut {
// "Schedule " and the project's name: the print job's title and the PDF's proposed name.
QString jobTitle(const QString& projectName);
// The page of `project` (its tasks and dates as the store gives them now).
QString scheduleHTML(const Rec& project);
// The same for a project id; a page without tasks when the id names no record.
QString scheduleHTML(const QString& projectId);
}
