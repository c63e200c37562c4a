#include "shell/nav.h"
#include "store/db.h"
#include "store/settings.h"

namespace {
constexpr const char* projectKey = "qr.project";
}

Nav& Nav::shared()
{
    static Nav* nav = new Nav();  // lives for the whole process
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
    const bool changed = projectID_ != id;
    projectID_ = id;
    if (changed)
        emit projectIDChanged();
    AppSettings::open().setValue(projectKey, id);
}

void Nav::setSelected(const QString& module, const QString& recordID)
{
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
