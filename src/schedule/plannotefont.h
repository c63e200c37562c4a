#pragma once
// The font a markup note's appearance is written in: a bold sans embedded once per file (looked up
// among the notes already there before it is embedded again), shown through a small per-note font
// that lists only the note's own glyphs, so readers draw and copy the note's text in any script
// the font covers. Without the font file the standard bold Helvetica is named instead (Latin-1
// text; other characters become "?").
#include <QByteArray>
#include <QRawFont>
#include <QString>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

class PlanNoteFont {
public:
    struct Run {
        QPDFObjectHandle font;  // the font resource for the note's appearance
        QByteArray shown;       // the operand of Tj: the text in the font's encoding
        double width = 0;       // advance of the whole text, per 1 pt of font size
        double ascent = 0.8;    // per 1 pt of font size
        double descent = 0.2;   // as a positive distance below the baseline
    };
    // The font file; one instance serves one PDF (it remembers the embedded program).
    PlanNoteFont();
    Run run(QPDF& pdf, const QString& text);

private:
    QPDFObjectHandle program(QPDF& pdf);
    QRawFont raw_;
    QByteArray file_;
    QPDFObjectHandle descriptor_;
};
