#pragma once
// The frame of a screen that works on one project at a time: the project picker while the
// navigation state names no project of the current company, else the screen's content for that
// project. The content is made again only when the project changes (its identity); every other
// change refreshes it in place, coalesced, and only when the store changed a kind the screen reads
// (or the project filter, the selection or the company changed).
#include "kit/tnrefresh.h"
#include "store/modules.h"
#include "store/rec.h"
#include <QStringList>
#include <QWidget>

class PickProject;
class QVBoxLayout;

class ProjectScreen : public QWidget {
    Q_OBJECT
public:
    const ModuleDef& module() const { return m_; }
    PickProject* picker() const { return picker_; }
    QWidget* content() const { return content_; }
    // The project shown ("" while the picker is shown).
    const QString& projectId() const { return projectId_; }
    // Runs a pending refresh now (tests, and before a screen grab).
    void flush() { refresh_.flush(); }

protected:
    // kinds: the record kinds whose changes refresh the screen.
    ProjectScreen(const QString& moduleId, QStringList kinds, QWidget* parent);
    // Builds the content for a project (called when the shown project changes).
    virtual QWidget* makeContent(const Rec& project) = 0;
    // Brings the content up to date (called after makeContent and on every refresh).
    virtual void updateContent(const Rec& project) = 0;
    void scheduleRefresh() { refresh_.schedule(); }
    // Call at the end of the subclass constructor: the first refresh.
    void start() { refresh(); }

private:
    void refresh();
    ModuleDef m_;
    QStringList kinds_;
    QVBoxLayout* layout_ = nullptr;
    PickProject* picker_ = nullptr;
    QWidget* content_ = nullptr;
    QString projectId_;
    TnCoalescer refresh_{this, [this] { refresh(); }};
};
