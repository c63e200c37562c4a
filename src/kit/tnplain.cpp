/*
 * Keeps user text from being read as Qt mark-up: labels switch to plain text, tooltips and axis
 * texts are escaped, and titles double each "[*]".
 */
#include "kit/tnplain.h"
#include <QLabel>
#include <QTextDocument>

QLabel* tnPlain(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
    return label;
}

QString tnPlainTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString tnPlainMarkup(const QString& text) { return text.toHtmlEscaped(); }

QString tnPlainTitle(const QString& text) {
    QString out = text;
    // Example: "Barn [*]" becomes "Barn [*][*]", which the title then shows as "Barn [*]".
    return out.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}
