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
// An HTML page as rich text: wrapped in the print style sheet, parsed, and the header's logo
// picture given the current company's logo (removed without one).
std::unique_ptr<QTextDocument> attributed(const QString& html);
// The same without the logo step (the token stays) and not laid out (no page size, which the
// printout gives it): it reads nothing but the text and the photos it names (PrintPhotos), so it
// may run off the main thread; PrintLogo::attach then finishes it on the main thread.
std::unique_ptr<QTextDocument> richText(const QString& html);

}  // namespace DocTemplates

namespace DocStore {

// "doc-" + the record id + ".html".
QString bodyName(const QString& recordID);
// Where a document's body lives: its company's folder of stored files + bodyName (folder made).
QString bodyURL(const Rec& document);
// What reading a body file gave: no file yet (an empty text), the text, or a file that is there
// but cannot be read (the text is then empty and the file must not be written over).
struct Body {
    enum State { Missing, Read, Unreadable };
    State state = Missing;
    std::unique_ptr<QTextDocument> text;
};
// Reads a body file as rich text. Any edit still waiting to be written to that file is written
// first, so the reader sees what the editor shows.
Body read(const QString& path);
// The document's body for an export or a printout, read as above; none, after saying "Couldn't read
// the document", when its file is there but cannot be read (an empty page would pass for it).
std::unique_ptr<QTextDocument> readForOutput(const Rec& document);
// Replaces the file by the whole text in one atomic step (temporary file, then rename); the old
// file is never removed first, so a failed write leaves it whole. False with the reason in `error`
// when the file could not be written. While the store keeps no changes (DB::writing() false)
// nothing is written and the answer is true.
bool writeURL(const QString& path, const QTextDocument& text, QString* error = nullptr);
// Replaces the document's body by the template filled for its project and saves the record with
// "template" = the id (and the template's name as "title" when the title is empty or starts with
// "New "). The record is saved whether or not the body could be written; the caller says so.
enum class Applied { unknownTemplate, written, notWritten };
Applied applyTemplate(const Rec& document, const QString& templateID, QString* error = nullptr);

}  // namespace DocStore
