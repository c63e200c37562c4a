#pragma once
// The sample company: a complete demonstration company with three projects and records in every
// module, and the floor-plan drawing it files as a plan sheet.
#include "store/rec.h"
#include <QByteArray>
#include <QString>
#include <functional>

namespace Sample {
// Builds a new sample company "Grand Valley Builders (Sample)" in DB::shared(), makes it the
// current company with its owner as the current user, runs onCreated (the application clears its
// project filter there) and returns the company record as it was first created. Every call adds
// one more company; nothing already stored is touched.
Rec create();

// Set once by the application: called at the end of create(), after the current user is chosen.
// The application's navigation state clears its project filter here (all projects).
extern std::function<void()> onCreated;

// Dollars to whole cents as decimal text, rounded half away from zero: c(14.25) == "1425".
QString c(double dollars);
// The "yyyy-MM-dd" text of today plus n calendar days (reads the clock on every call).
QString d(qint64 days);

// The one-page floor-plan PDF (1728 x 1296 points); empty when it cannot be drawn.
QByteArray samplePlan();
}
