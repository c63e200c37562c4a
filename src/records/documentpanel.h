#pragma once
// The document editor under a document record's fields: a capsule toolbar with the Template menu
// and twelve formatting tools, the white page of the body, and the row of actions (Export PDF,
// Export Word, print, attach a file, open it).
//
// The page is made once per document and version: store changes (including the panel's own saves
// after a template or an attachment) refresh the labels in place and never touch the text, its
// cursor, focus or undo. A template the user confirms raises the version, and the new page reads
// the new body.
#include "output/richtext.h"
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class Notice;
class PrintButton;
class QMenu;
class QTextDocument;
class QToolButton;
class QVBoxLayout;
class TnChromeButton;
struct PrintSource;
struct Rec;

namespace Panels {

class DocumentPanel : public QWidget {
    Q_OBJECT
public:
    DocumentPanel(const QString& docId, QWidget* parent = nullptr);
    ~DocumentPanel() override;

    // "Open " + the attached file's own name: the stored name after its first "-" ("file" when
    // nothing is left).
    static QString openLabel(const QString& storedName);

    RichTextView* view() const { return view_; }
    RichTextController* controller() const { return rc_; }
    int version() const { return version_; }
    QToolButton* templateButton() const { return templates_; }
    QMenu* templateMenu() const { return menu_; }
    const QList<QToolButton*>& tools() const { return tools_; }
    TnChromeButton* pdfButton() const { return pdf_; }
    TnChromeButton* wordButton() const { return word_; }
    PrintButton* printButton() const { return print_; }
    TnChromeButton* attachButton() const { return attach_; }
    TnChromeButton* openButton() const { return open_; }
    Notice* unreadableNotice() const { return notice_; }

    // Asks "Replace this document's text with the template?" and on "Use Template" replaces the
    // body and shows the new version.
    void chooseTemplate(const QString& templateID);
    void exportPDF();
    void exportWord();
    void attach();
    void openAttached();
    // What the print button prints: the body as the file holds it.
    std::optional<PrintSource> printSource() const;
    // Labels from the stored record, in place.
    void refresh();

private:
    void makePage();
    void applyLook();
    // The checked tools follow the text at the cursor: bold, italic, underline and the alignment.
    void syncTools();

    QString docId_;
    int version_ = 0;
    RichTextController* rc_;
    QVBoxLayout* column_;
    QWidget* toolbar_;
    QToolButton* templates_;
    QMenu* menu_;
    QWidget* divider_;
    QList<QToolButton*> tools_;
    Notice* notice_;
    QWidget* page_;
    QPointer<RichTextView> view_;
    QWidget* actions_;
    TnChromeButton* pdf_;
    TnChromeButton* word_;
    PrintButton* print_;
    TnChromeButton* attach_;
    TnChromeButton* open_;
};

}  // namespace Panels
