#pragma once
// The navigation state of the main window: current module, project filter, selected record per
// module and the two creation-sheet flags. One shared object; a signal per field.
#include "store/rec.h"
#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

class DB;

class Nav : public QObject {
    Q_OBJECT
public:
    // The one navigation state, created on first use. Its project filter is read from "qr.project".
    static Nav& shared();

    // A free-standing state (tests); reads "qr.project" like the shared one.
    explicit Nav(QObject* parent = nullptr);

    const QString& module() const { return module_; }
    const QString& projectID() const { return projectID_; }
    const QHash<QString, QString>& selected() const { return selected_; }
    QString selectedIn(const QString& module) const { return selected_.value(module); }
    bool newProject() const { return newProject_; }
    bool newCompany() const { return newCompany_; }

    // Each setter publishes the change (a signal when the value differs).
    void setModule(const QString& id);
    // Also writes "qr.project" on every call, even when the value stays the same.
    void setProjectID(const QString& id);
    void setSelected(const QString& module, const QString& recordID);
    void setNewProject(bool on);
    void setNewCompany(bool on);
    // Forgets the selected record of every module.
    void clearSelection();

    // Jump to a module, optionally to a project (filter) and a record; the module is set last.
    void open(const QString& module, const std::optional<QString>& record = std::nullopt,
              const std::optional<QString>& project = std::nullopt);

    // The project record of the filter: only a "project" of the current company; else none.
    std::optional<Rec> project() const;

    // Keeps the state true to the store (the shared state follows DB::shared()): a project filter
    // whose project is deleted, or that belongs to another company once the company changes, is
    // cleared; a change of company clears every selection, which named the old company's records.
    void follow(DB& db);

signals:
    void moduleChanged();
    void projectIDChanged();
    void selectedChanged();
    void newProjectChanged();
    void newCompanyChanged();

private:
    QString module_ = QStringLiteral("hub");
    QString projectID_;
    QHash<QString, QString> selected_;
    bool newProject_ = false;
    bool newCompany_ = false;
};
