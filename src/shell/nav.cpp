/*
 * Holds the main window's navigation state: each setter emits its signal only when the value
 * differs. The project filter is loaded from the settings key on construction and written back on
 * every setProjectID call. The shared instance follows DB::shared(), so deleted projects and
 * company switches clear stale filters and selections.
 */
#include "shell/nav.h"
#include "store/db.h"
#include "store/settings.h"

namespace {
constexpr const char* projectKey = "qr.project";
}

Nav& Nav::shared()
{
    // The lambda runs once on first call, so follow() is connected only a single time.
    static Nav* nav = [] {
        auto* n = new Nav();  // lives for the whole process
        n->follow(DB::shared());
        return n;
    }();
    return *nav;
}

Nav::Nav(QObject* parent) : QObject(parent)
{
    projectID_ = AppSettings::open().value(projectKey, QString()).toString();
}

void Nav::setModule(const QString& id)
{
    if (module_ == id)
        return;
    module_ = id;
    emit moduleChanged();
}

void Nav::setProjectID(const QString& id)
{
    // The change is measured before assignment, but the setting is still written on every call.
    const bool changed = projectID_ != id;
    projectID_ = id;
    if (changed)
        emit projectIDChanged();
    AppSettings::open().setValue(projectKey, id);
}

void Nav::setSelected(const QString& module, const QString& recordID)
{
    // contains() is needed because value() returns an empty string for a missing key, which would
    // otherwise swallow a first selection of an empty id.
    if (selected_.contains(module) && selected_.value(module) == recordID)
        return;
    selected_.insert(module, recordID);
    emit selectedChanged();
}

void Nav::setNewProject(bool on)
{
    if (newProject_ == on)
        return;
    newProject_ = on;
    emit newProjectChanged();
}

void Nav::setNewCompany(bool on)
{
    if (newCompany_ == on)
        return;
    newCompany_ = on;
    emit newCompanyChanged();
}

void Nav::open(const QString& module, const std::optional<QString>& record,
               const std::optional<QString>& project)
{
    // The module is set last, so listeners of moduleChanged already see the new project and
    // record.
    if (project)
        setProjectID(*project);
    if (record)
        setSelected(module, *record);
    setModule(module);
}

std::optional<Rec> Nav::project() const
{
    if (projectID_.isEmpty())
        return std::nullopt;
    DB& db = DB::shared();
    const Rec* r = db.find(projectID_);
    if (!r || r->kind != QLatin1String("project") || r->company != db.companyID())
        return std::nullopt;
    return *r;
}

void Nav::clearSelection()
{
    if (selected_.isEmpty())
        return;
    selected_.clear();
    emit selectedChanged();
}

void Nav::follow(DB& db)
{
    // The filter names a project that is gone (deleted here, by a cascade, or with its company):
    // lists would be empty under "All projects" and New would file records under a deleted id.
    connect(&db, &DB::recsChanged, this, [this, &db] {
        if (!projectID_.isEmpty() && !db.find(projectID_))
            setProjectID(QString());
    });
    connect(&db, &DB::companyIDChanged, this, [this, &db] {
        // Selections name records of the previous company, so all are dropped first; a filter is
        // cleared only when its project exists but belongs elsewhere.
        clearSelection();
        const Rec* p = projectID_.isEmpty() ? nullptr : db.find(projectID_);
        if (p && p->company != db.companyID())
            setProjectID(QString());
    });
}
