// The per-module panels the record editor asks for, chosen by the module id.
#include "records/panelhost.h"
#include "records/panels_widgets.h"
#include "store/db.h"
#include "store/modules.h"

namespace RecordPanels {

// The panel for a module's records is chosen by comparing the module id; any module not listed
// gets nullptr, and each panel is created with `parent` as its Qt parent.
QWidget* above(const ModuleDef& m, const QString& recId, QWidget* parent)
{
    using namespace Panels;
    const QString& id = m.id;
    if (id == QLatin1String("projects"))
        return new ProjectSummary(recId, parent);
    if (id == QLatin1String("documents"))
        return documentPanel(recId, parent);
    // These three modules share the same photo strip.
    if (id == QLatin1String("dailylogs") || id == QLatin1String("punch") || id == QLatin1String("safety"))
        return new PhotoStrip(recId, parent);
    if (id == QLatin1String("waivers"))
        return new WaiverPanel(recId, parent);
    if (id == QLatin1String("compliance"))
        return new ComplianceNotice(recId, parent);
    if (id == QLatin1String("timecards"))
        return new TimecardPanel(recId, parent);
    if (id == QLatin1String("unititems"))
        return new UnitItemPanel(recId, parent);
    if (id == QLatin1String("estimates"))
        return new AssemblyAdder(recId, parent);
    return nullptr;
}

QWidget* below(const ModuleDef& m, const QString& recId, QWidget* parent)
{
    using namespace Panels;
    const QString& id = m.id;
    // The five line-item modules share one TotalsPanel class, which is also given the module id.
    if (id == QLatin1String("estimates") || id == QLatin1String("assemblies") || id == QLatin1String("cos") ||
        id == QLatin1String("invoices") || id == QLatin1String("pos"))
        return new TotalsPanel(id, recId, parent);
    if (id == QLatin1String("bids"))
        return new BidLeveling(recId, parent);
    return nullptr;
}

// Unlike above and below, this never gives nullptr: any owner id gets a strip.
QWidget* photos(const QString& ownerId, QWidget* parent)
{
    return new Panels::PhotoStrip(ownerId, parent);
}

}  // namespace RecordPanels
