// The estimate's proposal actions and the document editor, on the printing subsystem.
#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include "kit/tncontrols.h"
#include "output/pdfout.h"
#include "output/printbutton.h"
#include "output/printcenter.h"
#include "records/documentpanel.h"
#include "records/editor.h"
#include "records/panels_widgets.h"
#include "store/db.h"
#include <QApplication>
#include <QUrl>

namespace Panels {

// Nothing happens for an id that names no stored estimate.
void saveProposal(const QString& estId)
{
    if (const auto est = DB::shared().get(estId))
        PDFOut::proposal(*est);
}

QWidget* proposalPrintButton(const QString& estId, QWidget* parent)
{
    const auto est = DB::shared().get(estId);
    // The title is read once, when the button is made, and falls back to "Proposal" when the
    // estimate is missing; only retitlePrintButton changes it later.
    const QString title = est ? proposalTitle(*est) : QStringLiteral("Proposal");
    // The page is made when printing starts, from the estimate as stored then.
    return new PrintButton(title, false, false,
                           [estId]() -> std::optional<PrintSource> {
                               // The estimate is looked up again at print time, so edits made
                               // after the button was built are printed.
                               const auto now = DB::shared().get(estId);
                               // An estimate deleted since the button was made yields no source,
                               // so nothing is printed.
                               if (!now)
                                   return std::nullopt;
                               return PrintSource::fromHtml(PDFOut::proposalHTML(*now));
                           },
                           parent);
}

void retitlePrintButton(QWidget* button, const QString& title)
{
    // Any widget other than a PrintButton, including null, is left alone; an unchanged title is
    // not set again.
    if (auto* b = qobject_cast<PrintButton*>(button); b && b->title() != title)
        b->setTitle(title);
}

QWidget* documentPanel(const QString& docId, QWidget* parent)
{
    return new DocumentPanel(docId, parent);
}

}  // namespace Panels
