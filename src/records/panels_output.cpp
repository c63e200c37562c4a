// The estimate's proposal actions, on the printing subsystem.
#include "records/panels_widgets.h"
#include "store/db.h"

namespace Panels {

void saveProposal(const QString& estId)
{
    (void)estId;
}

QWidget* documentPanel(const QString& docId, QWidget* parent)
{
    (void)docId;
    (void)parent;
    return nullptr;
}

QWidget* proposalPrintButton(const QString& estId, QWidget* parent)
{
    (void)estId;
    (void)parent;
    return nullptr;
}

}  // namespace Panels
