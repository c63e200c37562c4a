#pragma once
// The choose-a-project screen of a module that works on one project at a time (budget, job cost,
// pay applications, schedule, plan sheets): shown by those screens while the navigation state
// names no project of the current company.
//
//   PickProject(m)  m: the calling screen's module, for the heading and the explanation.
// Shows the module's ScreenTitle (its blurb as subtitle), then "Choose a project" with
// "<module title> works on one project at a time." and one button per project of the current
// company in list order, labelled "<number> <name>". A click sets the project filter
// (Nav::setProjectID, which keeps it in the settings); nothing else changes. A company without
// projects gets one "New Project…" button instead, which asks the main window for the new-project
// sheet (Nav::setNewProject(true)).
// The buttons follow the store (projects added, renamed, deleted; another company), coalesced;
// they are made again only when their labels change.
#include "kit/tnrefresh.h"
#include "store/modules.h"
#include "store/rec.h"
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QVBoxLayout;
class QScrollArea;
class ScreenTitle;
class EmptyState;
class TnChromeButton;

class PickProject : public QWidget {
    Q_OBJECT
public:
    explicit PickProject(const ModuleDef& m, QWidget* parent = nullptr);

    // The button label of a project: its "number", a blank, its "name" (missing fields as "").
    static QString label(const Rec& project);
    // The buttons as shown: (project id, label); the new-project button has the id "".
    const QList<QPair<QString, QString>>& shown() const { return shown_; }
    QList<TnChromeButton*> buttons() const { return buttons_; }
    // Runs a pending refresh now (tests).
    void flush() { refresh_.flush(); }

private:
    void refresh();
    void applyLook();
    ModuleDef m_;
    EmptyState* empty_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* columnLayout_ = nullptr;
    QList<QPair<QString, QString>> shown_;
    QList<TnChromeButton*> buttons_;
    TnCoalescer refresh_{this, [this] { refresh(); }};
};
