/*
 * Holds the built-in document templates as HTML with double-brace placeholders, fills them from
 * the store, turns them into QTextDocuments, and reads and writes each record's HTML body file.
 * applyTemplate ties these together: it finds the template, fills it for the document's project,
 * builds the document, flushes any pending DocBodyWriter edit for the same file, writes the body,
 * then saves the record with the template id and possibly a new title. read also flushes pending
 * writers first, so it never sees a file older than the editor's text. writeURL replaces the file
 * only once the whole text is written.
 */
#include "doctemplates.h"
#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include "output/docbody.h"
#include "output/printfonts.h"
#include "output/printlogo.h"
#include "output/printphotos.h"

#include "store/db.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include "store/savefile.h"
#include <QTextDocument>

namespace DocTemplates {

const QList<Template>& all() {
    // Built once on first use. The six tokens fill knows are the only placeholders replaced;
    // anything else in double braces stays as written.
    static const QList<Template> list = {
        {QStringLiteral("blank"), QStringLiteral("Blank document"), QStringLiteral("<p></p>")},
        {QStringLiteral("letter"), QStringLiteral("Business letter"),
         QStringLiteral("<p>{{date}}</p><p>{{owner}}<br>{{address}}</p><p><strong>Re: {{project}}</strong></p>"
                        "<p>Dear {{owner}},</p><p>Write your letter here.</p><p>Sincerely,</p>"
                        "<p>{{user}}<br>{{company}}</p>")},
        {QStringLiteral("scope"), QStringLiteral("Scope of work"),
         QString::fromUtf8("<h1>Scope of Work</h1><p><strong>Project:</strong> {{project}}<br>"
                           "<strong>Location:</strong> {{address}}<br><strong>Date:</strong> {{date}}</p>"
                           "<h2>1. Work included</h2><ul><li>Furnish all labor, materials and equipment for\u2026</li></ul>"
                           "<h2>2. Work excluded</h2><ul><li>Permits and fees unless noted.</li></ul>"
                           "<h2>3. Schedule</h2><p>Start date and duration.</p>"
                           "<h2>4. Clean-up &amp; safety</h2><p>Daily clean-up; comply with the site safety plan.</p>")},
        {QStringLiteral("subcontract"), QStringLiteral("Subcontract agreement"),
         QString::fromUtf8(
             "<h1>Subcontract Agreement</h1>"
             "<p>This agreement is made {{date}} between <strong>{{company}}</strong> (\"Contractor\") and "
             "____________________ (\"Subcontractor\") for work on <strong>{{project}}</strong>, {{address}}.</p>"
             "<h2>1. Scope</h2><p>Subcontractor shall perform the work described in Exhibit A.</p>"
             "<h2>2. Price</h2><p>Contractor shall pay $__________, subject to additions and deductions by "
             "written change order.</p>"
             "<h2>3. Payment &amp; retainage</h2><p>Monthly progress payments less ___% retainage, within ___ "
             "days after Contractor is paid by Owner. Lien waivers are required with each payment.</p>"
             "<h2>4. Insurance</h2><p>Subcontractor shall carry general liability, auto and workers' "
             "compensation insurance and provide certificates before starting work.</p>"
             "<h2>5. Change orders</h2><p>No extra work will be paid without a signed change order.</p>"
             "<p><em>Template only \u2014 have an attorney licensed in your state review before use.</em></p>"
             "<p>Contractor: ____________________ &nbsp;&nbsp; Date: __________</p>"
             "<p>Subcontractor: ____________________ &nbsp;&nbsp; Date: __________</p>")},
        {QStringLiteral("ntp"), QStringLiteral("Notice to proceed"),
         QStringLiteral("<h1>Notice to Proceed</h1><p>Date: {{date}}</p><p>To: ____________________</p>"
                        "<p>Project: <strong>{{project}}</strong>, {{address}}</p>"
                        "<p>You are notified to begin work under your contract on ____________. "
                        "Please acknowledge receipt below.</p><p>{{user}}, {{company}}</p>")},
        {QStringLiteral("cor"), QStringLiteral("Change order request"),
         QStringLiteral("<h1>Change Order Request</h1><p><strong>Project:</strong> {{project}}<br>"
                        "<strong>Date:</strong> {{date}}</p><h2>Description of change</h2><p></p>"
                        "<h2>Reason</h2><p></p><h2>Cost impact</h2><p>$__________</p>"
                        "<h2>Schedule impact</h2><p>____ calendar days</p>")},
        {QStringLiteral("rfi"), QStringLiteral("Request for information"),
         QStringLiteral("<h1>Request for Information</h1><p><strong>Project:</strong> {{project}}<br>"
                        "<strong>Date:</strong> {{date}}<br><strong>To:</strong> ____________</p>"
                        "<h2>Question</h2><p></p><h2>Suggested answer</h2><p></p>"
                        "<p>Response needed by: __________</p>")},
        {QStringLiteral("transmittal"), QStringLiteral("Transmittal"),
         QStringLiteral("<h1>Transmittal</h1><p><strong>Project:</strong> {{project}}<br>"
                        "<strong>Date:</strong> {{date}}</p><table border=1 cellpadding=4><tr><th>Copies</th>"
                        "<th>Description</th></tr><tr><td>1</td><td></td></tr></table><p>Remarks:</p>")},
    };
    return list;
}

// Linear search in table order returning a copy; an unknown id gives nullopt, which applyTemplate
// reports as unknownTemplate.
std::optional<Template> find(const QString& id) {
    for (const Template& t : all())
        if (t.id == id) return t;
    return std::nullopt;
}

namespace {
// Values go into HTML text, so &, < and > become entities. & is replaced first, otherwise the & of
// a fresh &lt; would be escaped again.
QString escaped(QString s) {
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return s;
}
}  // namespace

QString fill(const QString& html, const std::optional<Rec>& project) {
    const DB& db = DB::shared();
    // Missing project or owner shows this underline; company, user and address fall back to empty
    // text instead.
    const QString blank = QStringLiteral("__________");
    const auto company = db.company();
    const auto user = db.user();
    // The owner is the label of the project's client field; with no project or an empty label it
    // becomes the blank.
    QString owner = project ? db.label(project->s(QStringLiteral("client"))) : QString();
    if (owner.isEmpty()) owner = blank;
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("{{date}}"), DateFmt::nice(TnSystem::today())},
        {QStringLiteral("{{company}}"), company ? company->s(QStringLiteral("name")) : QString()},
        {QStringLiteral("{{user}}"), user ? user->s(QStringLiteral("name")) : QString()},
        {QStringLiteral("{{project}}"), project ? project->s(QStringLiteral("name")) : blank},
        {QStringLiteral("{{address}}"), project ? project->s(QStringLiteral("address")) : QString()},
        {QStringLiteral("{{owner}}"), owner},
    };
    // One pass from left to right: an inserted value is never searched again for placeholders.
    QString out;
    out.reserve(html.size());
    qsizetype at = 0;
    // Example: "Re: {{project}} {{x}}" with project "A&B" copies "Re: ", writes "A&amp;B" and
    // jumps past the token; at "{{x}}" nothing matches, so "{{" is copied and scanning resumes
    // after it, leaving "x}}" as text.
    while (at < html.size()) {
        const qsizetype open = html.indexOf(QStringLiteral("{{"), at);
        if (open < 0) break;
        bool matched = false;
        for (const auto& [token, value] : values) {
            // Tokens are tried only at the brace position, in list order; each begins with "{{"
            // and ends with "}}", so none is a prefix of another.
            if (QStringView(html).mid(open).startsWith(token)) {
                out += QStringView(html).mid(at, open - at);
                out += escaped(value);
                at = open + token.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            out += QStringView(html).mid(at, open + 2 - at);
            at = open + 2;
        }
    }
    // The text after the last placeholder, or the whole input when it has none.
    out += QStringView(html).mid(at);
    return out;
}

std::unique_ptr<QTextDocument> attributed(const QString& html) {
    auto doc = richText(html);
    doc->setPageSize(QSizeF(-1, -1));  // a new document's: laid out as it is asked for, unwrapped
    PrintLogo::attach(*doc);
    return doc;
}

std::unique_ptr<QTextDocument> richText(const QString& html) {
    PrintFonts::family();  // the page face, before any text is laid out
    auto doc = std::make_unique<QTextDocument>();
    // No page size while the page is read: a document with one lays the text out as it grows.
    doc->setPageSize(QSizeF(0, 0));
    // The template is wrapped in a page with a fixed style sheet for body, headings and table
    // cells.
    doc->setHtml(QStringLiteral("<html><head><style>body{font-family:'Helvetica Neue';font-size:12pt;color:#111} "
                                "h1{font-size:22pt} h2{font-size:15pt} td,th{font-size:10pt}</style></head><body>") +
                 html + QStringLiteral("</body></html>"));
    // Pictures are loaded after setHtml, once the document holds the image references.
    PrintPhotos::load(*doc);
    return doc;
}

}  // namespace DocTemplates

namespace DocStore {

QString bodyName(const QString& recordID) {
    // The name derives from the record id alone: record "abc" gives "doc-abc.html"; bodyURL
    // resolves it in the document's company folder.
    return QStringLiteral("doc-") + recordID + QStringLiteral(".html");
}

QString bodyURL(const Rec& document) {
    return DB::shared().fileURL(bodyName(document.id), document.company);
}

Body read(const QString& path) {
    // Pending coalesced edits to this file are written first, so the read sees the editor's latest
    // text.
    DocBodyWriter::flushFor(path);
    Body body;
    body.text = std::make_unique<QTextDocument>();
    const QFileInfo info(path);
    // An empty path or a missing file is not an error: an empty document comes back without state
    // being set.
    if (path.isEmpty() || !info.exists()) return body;
    QFile file(path);
    // A path that is not a regular file, or one that will not open, is Unreadable, unlike a
    // missing one.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        body.state = Body::Unreadable;
        return body;
    }
    const QByteArray bytes = file.readAll();
    // readAll gives no status of its own, so the file's error is checked before the bytes are
    // trusted as the whole body.
    if (file.error() != QFileDevice::NoError) {
        body.state = Body::Unreadable;
        return body;
    }
    body.text->setHtml(QString::fromUtf8(bytes));
    body.state = Body::Read;
    return body;
}

// Returns nullptr only for an unreadable body, after a warning; a missing body gives an empty
// document so output goes on.
std::unique_ptr<QTextDocument> readForOutput(const Rec& document) {
    const QString path = bodyURL(document);
    Body body = read(path);
    if (body.state == Body::Unreadable) {
        TnAlert::show(QStringLiteral("Couldn't read the document"),
                      QStringLiteral("The document's text could not be read from \u201C") + QFileInfo(path).fileName() +
                          QStringLiteral("\u201D."),
                      TnAlert::Holds::onlyNow);
        return nullptr;
    }
    return std::move(body.text);
}

bool writeURL(const QString& path, const QTextDocument& text, QString* error) {
    // Bodies live in the data folder, which is left alone while the store keeps no changes.
    if (!DB::shared().writing()) return true;
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (path.isEmpty()) return fail(QStringLiteral("The company's folder of stored files is not available."));
    // Text and pictures go out in one file, renamed over the old one only when complete.
    SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    const QByteArray bytes = text.toHtml().toUtf8();
    // On a short write the reason is taken before cancelWriting, and the temporary file is dropped
    // so the old body stays.
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}

Applied applyTemplate(const Rec& document, const QString& templateID, QString* error) {
    const auto tpl = DocTemplates::find(templateID);
    if (!tpl) return Applied::unknownTemplate;
    DB& db = DB::shared();
    const auto project = db.get(document.project);
    // The template is filled and laid out before the flush, but nothing reaches the file until the
    // flush is done.
    const auto body = DocTemplates::attributed(DocTemplates::fill(tpl->html, project));
    const QString path = bodyURL(document);
    // An edit waiting for its coalesced write must not land after the template and undo it.
    DocBodyWriter::flushFor(path);
    // The record is saved below even when the write fails, so its template and title change while
    // the result is notWritten.
    const bool written = writeURL(path, *body, error);
    Rec copy = document;
    copy.f.insert(QStringLiteral("template"), tpl->id);
    const QString title = copy.s(QStringLiteral("title"));
    // The title takes the template's name only when empty or starting with "New ": "New document"
    // becomes "Business letter", while a title the user typed is kept.
    if (title.isEmpty() || title.startsWith(QStringLiteral("New "))) copy.f.insert(QStringLiteral("title"), tpl->name);
    db.save(copy);
    return written ? Applied::written : Applied::notWritten;
}

}  // namespace DocStore
