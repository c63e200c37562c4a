/*
 * Tells the user how one save interrupted by a kill was settled. When no export waits for its
 * folder, it shows a plain alert or warning; otherwise it asks whether to stop waiting, and
 * reports when stopping fails.
 */
#include "app/settlednotice.h"

#include "kit/tnabout.h"
#include "kit/tnsystem.h"

namespace QrApp {

void tellSettled(const SaveFile::Settled& settled)
{
    // An empty waiting note means no export waits, so there is nothing to ask.
    if (settled.waitingNote.isEmpty()) {
        if (settled.warning)
            TnAlert::show(settled.title, settled.message);
        else
            TnAlert::notice(settled.title, settled.message);
        return;
    }
    TnSystem::Confirmation question;
    question.title = settled.title;
    question.message = settled.message +
                       QStringLiteral(" If that folder is gone for good (deleted, or renamed), stop waiting for it: its "
                                      "files are then left as they are, wherever they are.");
    question.accept = QStringLiteral("Stop Waiting");
    question.cancel = QStringLiteral("Keep Waiting");
    question.destructive = true;
    // Cancel stays the default, so pressing Return keeps waiting rather than giving up on the
    // folder.
    question.acceptIsDefault = false;
    if (!TnSystem::confirm(nullptr, question))
        return;
    // An empty reason from stopWaiting means the note is gone.
    if (const QString why = SaveFile::stopWaiting(settled.waitingNote); !why.isEmpty())
        TnAlert::show(QStringLiteral("The export is still waited for"),
                      QStringLiteral("Its note could not be removed (%1), so the next launch asks again.").arg(why),
                      TnAlert::Holds::onlyNow);  // the next launch asks itself
}

}  // namespace QrApp
