// Lookups over the module catalogue, its fixed lists and the role rule.
#include "store/modules.h"

// Returns the first field in fields with that key, or null when none matches; lineFields are not
// searched.
const FD* ModuleDef::field(const QString& key) const
{
    for (const FD& f : fields)
        if (f.key == key)
            return &f;
    return nullptr;
}

namespace Modules {

// Linear scan of Modules::all() in table order; the pointer stays valid because that list is a
// function-local static built once. Null for an unknown id.
const ModuleDef* get(const QString& id)
{
    for (const ModuleDef& m : all())
        if (m.id == id)
            return &m;
    return nullptr;
}

const QStringList& groups()
{
    // buildTable takes these names by index 0 to 5, so their order and count must stay as they
    // are.
    static const QStringList list{"Command", "Core", "Sales & Money", "Field", "Project Management",
                                  "Bidding, Civil & Reports"};
    return list;
}

const QStringList& projectTypes()
{
    static const QStringList list{"Residential", "Commercial", "Heavy Civil"};
    return list;
}

const QStringList& contactTypes()
{
    static const QStringList list{"Client / Owner", "Subcontractor", "Vendor / Supplier", "Architect",
                                  "Engineer",       "Inspector",     "Other"};
    return list;
}

}  // namespace Modules

namespace Roles {

const QStringList& all()
{
    static const QStringList list{"Owner", "Project Manager", "Accounting", "Field", "Subcontractor"};
    return list;
}

bool offered(const ModuleDef& m, const QString& role)
{
    // Checked first: an owner-only module goes to "Owner" alone, whatever its money or
    // subcontractor flags.
    if (m.ownerOnly)
        return role == QLatin1String("Owner");
    if (role == QLatin1String("Field"))
        return !m.money;
    if (role == QLatin1String("Subcontractor"))
        return m.subVisible;
    return true;
}

}  // namespace Roles

namespace Calc {

const QList<QPair<QString, QString>>& waiverKinds()
{
    // waiverCodes in the module table passes these codes, in this order, as the options of the
    // waivers kind field.
    static const QList<QPair<QString, QString>> list{
        {"conditional_progress", "Conditional Waiver and Release on Progress Payment"},
        {"unconditional_progress", "Unconditional Waiver and Release on Progress Payment"},
        {"conditional_final", "Conditional Waiver and Release on Final Payment"},
        {"unconditional_final", "Unconditional Waiver and Release on Final Payment"},
    };
    return list;
}

}  // namespace Calc
