// The estimate's proposal actions and the document editor, on the printing subsystem.
#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include "kit/tncontrols.h"
#include "output/pdfout.h"
#include "output/printbutton.h"
#include "output/printcenter.h"
#include "records/editor.h"
#include "records/panels_widgets.h"
#include "store/db.h"
#include <QApplication>
#include <QUrl>

namespace Panels {

namespace {

// The client proposal page of an estimate. The printing subsystem's proposal page builder is not
// part of this build yet: until it is, there is no page to print or save.
std::optional<QString> proposalPage(const Rec& est)
{
    (void)est;
    return std::nullopt;
}

}  // namespace

void saveProposal(const QString& estId)
{
    const auto est = DB::shared().get(estId);
    if (!est)
        return;
    const auto page = proposalPage(*est);
    if (!page) {
        TnAlert::show(QStringLiteral("Couldn't make the proposal"),
                      QStringLiteral("The proposal page is not available in this version."));
        return;
    }
    QString name = proposalTitle(*est).trimmed();
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    const QString path =
        TnSystem::saveFile(nullptr, QStringLiteral("Save as PDF"), name + QStringLiteral(".pdf"), QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    if (!PDFOut::writePDF(*page, path)) {
        TnAlert::show(QStringLiteral("Couldn't save the PDF"), QStringLiteral("The file could not be written: ") + path);
        return;
    }
    TnSystem::openFile(path);
}

QWidget* proposalPrintButton(const QString& estId, QWidget* parent)
{
    const auto est = DB::shared().get(estId);
    const QString title = est ? proposalTitle(*est) : QStringLiteral("Proposal");
    // The page is made when printing starts, from the estimate as stored then.
    return new PrintButton(title, false, false,
                           [estId]() -> std::optional<PrintSource> {
                               const auto now = DB::shared().get(estId);
                               if (!now)
                                   return std::nullopt;
                               const auto page = proposalPage(*now);
                               if (!page)
                                   return std::nullopt;
                               return PrintSource::fromHtml(*page);
                           },
                           parent);
}

void retitlePrintButton(QWidget* button, const QString& title)
{
    if (auto* b = qobject_cast<PrintButton*>(button); b && b->title() != title)
        b->setTitle(title);
}

QWidget* documentPanel(const QString& docId, QWidget* parent)
{
    // The document editor belongs to the printing subsystem and is not part of this build yet.
    (void)docId;
    (void)parent;
    return nullptr;
}

}  // namespace Panels
