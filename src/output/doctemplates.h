#pragma once
// Document templates and document bodies. A document record's rich-text body is stored as a file
// of its own, "doc-" + record id + ".html" (Qt rich text), in its company's folder of stored files.
#include "store/rec.h"
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QTextDocument;

namespace DocTemplates {

struct Template {
    QString id;
    QString name;  // shown in the Template menu and used as a document title
    QString html;  // the body, with placeholders such as {{date}} and {{project}}
};

// The eight built-in templates in menu order.
const QList<Template>& all();
// The first template with that id, or none.
std::optional<Template> find(const QString& id);
// Fills the six placeholders ({{date}}, {{company}}, {{user}}, {{project}}, {{address}}, {{owner}})
// for the project (or none), each value escaped for HTML. Reads the current company and user.
QString fill(const QString& html, const std::optional<Rec>& project);
// An HTML page as rich text: wrapped in the print style sheet, parsed, and the first "QRLOGOMARK"
// replaced by the current company's logo (removed without one).
std::unique_ptr<QTextDocument> attributed(const QString& html);

}  // namespace DocTemplates

namespace DocStore {

// "doc-" + the record id + ".html".
QString bodyName(const QString& recordID);
// Where a document's body lives: its company's folder of stored files + bodyName (folder made).
QString bodyURL(const Rec& document);
// Writes the whole text to the file atomically; a failure leaves the old file and is not reported.
// While the store keeps no changes (DB::writing() false) nothing is written.
void writeURL(const QString& path, const QTextDocument& text);
// Replaces the document's body by the template filled for its project and saves the record with
// "template" = the id (and the template's name as "title" when the title is empty or starts with
// "New "). An unknown id does nothing.
void applyTemplate(const Rec& document, const QString& templateID);

}  // namespace DocStore
