#pragma once
// User text shown as typed. Qt takes a text that looks like mark-up ("<Barn>") as rich text in a
// label, a tooltip or a chart's axis and drops what it reads as tags; every place that shows a
// record's text goes through one of these.
#include <QString>

class QLabel;

// The label shows its text as typed from now on; gives the label back.
QLabel* tnPlain(QLabel* label);
// A tooltip text that shows as typed (a text Qt would read as mark-up is given as escaped rich text).
QString tnPlainTip(const QString& text);
// The text for a place that always reads mark-up (a chart's axis labels): escaped.
QString tnPlainMarkup(const QString& text);
// A window title that shows as typed: Qt drops a "[*]" from titles unless it is written twice.
QString tnPlainTitle(const QString& text);
