#pragma once
// Shared set-up of the record tests: the data and settings folders point into a temporary folder
// before anything opens them (done before main), the locale is United States English, and each
// test works in a company of its own with a current user, so the shared store needs no clearing.
#include "store/db.h"
#include <QScrollArea>
#include <QString>

namespace RecFixture {
// A new current company (with a current user "Pat Lee", rate 4500) and an empty project filter
// and selection. Gives the company id.
QString freshCompany(const QString& name = QStringLiteral("Test Builders"));
// A project of the current company.
Rec project(const QString& name, const QMap<QString, QString>& more = {});
// Lets queued refreshes run (QTimer::singleShot(0) and deleteLater).
void settle();
// Whether a widget shows whole: inside the viewport of every scroll area around it.
bool shownWhole(const QWidget* w);
// The nearest scroll area around a widget (null when none).
QScrollArea* scrollAreaOf(const QWidget* w);
// Focus arriving at a control of a row out of view (Tab from outside its list, Shift+Tab, a click)
// scrolls it into view: checked with the list's last and first controls, the last one out of view.
// Gives what went wrong, or "" when nothing did.
QString focusScrollFault(QWidget* first, QWidget* last);
}
