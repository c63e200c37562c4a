/*
 * Builds the report's "Printed" line from today's date formatted by DateFmt::nice and escaped for
 * HTML.
 */
#include "output/printreports.h"
#include "kit/tnsystem.h"
#include "output/pdfout.h"
#include "store/rec.h"

namespace PrintReports {

QString dateLine() {
    return QStringLiteral("<p style='font-size:9pt;color:#444'>Printed ") + PDFOut::esc(DateFmt::nice(TnSystem::today())) +
           QStringLiteral("</p>");
}

}  // namespace PrintReports
