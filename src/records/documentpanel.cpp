/*
 * Shows and edits one document record's rich text on a rounded white page under a formatting
 * toolbar, with export, print and file-attachment actions beneath. The toolbar's template menu and
 * tool buttons drive a RichTextController shared with the RichTextView that makePage builds on the
 * body file, and syncTools keeps the checkable tools in step with the text at the cursor. A red
 * Notice appears when the body could not be read. RecWatch calls refresh when the record changes,
 * updating the print title and the attach and open buttons. A written template rebuilds the view
 * through makePage, and appearance changes rerun applyLook.
 */
#include "records/documentpanel.h"
#include "kit/tnabout.h"
#include "kit/tnicon.h"
#include "kit/tnmenus.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "output/docbody.h"
#include "output/doctemplates.h"
#include "output/pdfout.h"
#include "output/printbutton.h"
#include "output/richtext.h"
#include "records/badges.h"
#include "records/binding.h"
#include "store/db.h"
#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace Panels {

namespace {

// The rim of the toolbar and the page: four evenly spaced metal tones from top to bottom.
QLinearGradient rim(const QRectF& r) {
    const TnTheme& t = tnTheme();
    // Scales a colour's own alpha rather than replacing it, so a theme tone that is already
    // translucent gets fainter still.
    const auto alpha = [](QColor c, qreal a) {
        c.setAlphaF(float(c.alphaF() * a));
        return c;
    };
    // The stops run from the rectangle's top edge to its bottom, at 0.95, 0.6, full and 0.8 of
    // each tone's alpha.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, alpha(t.metalHi, 0.95));
    g.setColorAt(1.0 / 3, alpha(t.metalMid, 0.6));
    g.setColorAt(2.0 / 3, t.metalLo);
    g.setColorAt(1, alpha(t.metalMid, 0.8));
    return g;
}

// The toolbar's capsule: the finish's well colour inside a 1-wide metal rim (fixed at every zoom).
class ToolbarCapsule : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so the 1-wide pen falls on whole pixels instead of spreading
        // across two.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Half the height as radius makes both ends full semicircles.
        const qreal radius = r.height() / 2;
        p.setPen(QPen(QBrush(rim(r)), 1.0));
        p.setBrush(tnTheme().well);
        p.drawRoundedRect(r, radius, radius);
    }
};

// The white page around the text view: corners of radius 10 x zoom and a 1.5-wide metal rim.
class PageFrame : public QWidget {
public:
    static constexpr qreal border = 1.5;
    explicit PageFrame(QWidget* parent) : QWidget(parent) {
        auto* l = new QVBoxLayout(this);
        l->setSpacing(0);
    }
    qreal radius() const { return tnLen(10); }
    void applyLook() {
        // The square corners of the text view stay inside the rounded ones.
        const int inset = int(std::ceil(std::max(border, radius() * 0.3)));
        layout()->setContentsMargins(inset, inset, inset, inset);
        setMinimumHeight(tnPx(420));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half the border so the 1.5-wide pen is drawn wholly inside the widget.
        const QRectF r = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
        p.setPen(QPen(QBrush(rim(r)), border));
        p.setBrush(Qt::white);
        p.drawRoundedRect(r, radius(), radius());
    }
};

// One toolbar button. toolList's order must match the constructor's actions array and ToolIndex,
// since buttons are paired with actions and looked up by position.
struct Tool {
    const char* symbol;
    const char* help;
    bool checkable = false;  // shows whether the text at the cursor has it
};
const Tool toolList[] = {
    {"bold", "Bold", true},
    {"italic", "Italic", true},
    {"underline", "Underline", true},
    {"textformat.size.larger", "Heading 1"},
    {"textformat.size", "Heading 2"},
    {"textformat", "Normal text"},
    {"list.bullet", "Bullet list"},
    {"text.alignleft", "Align left", true},
    {"text.aligncenter", "Center", true},
    {"text.alignright", "Align right", true},
    {"paintbrush.pointed.fill", "Red text"},
    {"textformat.abc", "Fonts\u2026"},
};
// Positions in toolList, and so in tools_, of the tools syncTools checks: Align left is entry 7,
// with centre and right after it.
enum ToolIndex { boldTool, italicTool, underlineTool, leftTool = 7, centreTool, rightTool };

}  // namespace

QString DocumentPanel::openLabel(const QString& storedName) {
    // The text after the first '-' names the file: "ab-Site plan.pdf" gives "Open Site plan.pdf",
    // and a name without '-' is used whole. Empty pieces are dropped, so "ab-" gives "Open ab" and
    // "-" alone gives "Open file".
    const qsizetype cut = storedName.indexOf(QLatin1Char('-'));
    QStringList pieces = cut < 0 ? QStringList{storedName} : QStringList{storedName.left(cut), storedName.mid(cut + 1)};
    pieces.removeAll(QString());
    return QStringLiteral("Open ") + (pieces.isEmpty() ? QStringLiteral("file") : pieces.last());
}

DocumentPanel::DocumentPanel(const QString& docId, QWidget* parent)
    : QWidget(parent), docId_(docId), rc_(new RichTextController(this)), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);

    toolbar_ = new ToolbarCapsule(this);
    auto* bar = new QHBoxLayout(toolbar_);
    bar->setAlignment(Qt::AlignVCenter);
    templates_ = new QToolButton(toolbar_);
    templates_->setText(QStringLiteral("Template"));
    templates_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    templates_->setPopupMode(QToolButton::InstantPopup);
    templates_->setAutoRaise(true);
    menu_ = new QMenu(templates_);
    for (const DocTemplates::Template& t : DocTemplates::all()) {
        // Copied so each menu action captures its own template id.
        const QString id = t.id;
        // Queued: the confirmation opens after the menu has closed.
        menu_->addAction(tnMenuText(t.name), this, [this, id] { chooseTemplate(id); }, Qt::QueuedConnection);
    }
    templates_->setMenu(menu_);
    bar->addWidget(templates_);
    divider_ = new QWidget(toolbar_);
    bar->addWidget(divider_);

    // One action per toolList entry, in the same order: Heading 1 and Heading 2 pass 22 and 16,
    // and Normal text passes std::nullopt.
    const std::function<void()> actions[] = {
        [this] { rc_->toggleTrait(RichTextController::Trait::bold); },
        [this] { rc_->toggleTrait(RichTextController::Trait::italic); },
        [this] { rc_->underline(); },
        [this] { rc_->heading(22); },
        [this] { rc_->heading(16); },
        [this] { rc_->heading(std::nullopt); },
        [this] { rc_->bullets(); },
        [this] { rc_->align(Qt::AlignLeft | Qt::AlignAbsolute); },
        [this] { rc_->align(Qt::AlignHCenter); },
        [this] { rc_->align(Qt::AlignRight | Qt::AlignAbsolute); },
        [this] { rc_->red(); },
        [this] { rc_->fonts(); },
    };
    int i = 0;
    for (const Tool& t : toolList) {
        auto* b = new QToolButton(toolbar_);
        b->setAutoRaise(true);
        // Tab reaches each tool; a click leaves the keyboard in the text (the stand-in below).
        b->setFocusPolicy(Qt::TabFocus);
        b->setToolTip(QString::fromUtf8(t.help));
        b->setAccessibleName(QString::fromUtf8(t.help));
        b->setProperty("symbol", QString::fromLatin1(t.symbol));
        b->setCheckable(t.checkable);
        // i is advanced inside the init-capture, so the n-th button takes the n-th action.
        connect(b, &QToolButton::clicked, this, [this, act = actions[i++]] {
            act();
            // A press that changed nothing (bold without a selection) leaves the check as the text has it.
            syncTools();
        });
        bar->addWidget(b);
        tools_ << b;
    }
    bar->addStretch(1);
    column_->addWidget(toolbar_);
    // While the text has the keyboard the toolbar stands for it, so a click on a tool leaves the
    // keyboard and the selection in the text: Qt gives a click's focus to no ancestor of a widget
    // whose stand-in has it (a scroll area around the editor would take it otherwise). Only then:
    // Tab counts a stand-in as a stop of its own, and Shift+Tab from the Template menu would land
    // back in the text.
    connect(qApp, &QApplication::focusChanged, toolbar_, [this](QWidget*, QWidget* now) {
        toolbar_->setFocusProxy(now && now == view_ ? view_.data() : nullptr);
    });

    // Starts hidden; makePage shows it only when the body failed to load.
    notice_ = new Notice(QString(), SysColor::red(), QStringLiteral("exclamationmark.triangle.fill"), this);
    notice_->hide();
    column_->addWidget(notice_);

    page_ = new PageFrame(this);
    column_->addWidget(page_, 1);

    actions_ = new QWidget(this);
    auto* row = new QHBoxLayout(actions_);
    row->setContentsMargins(0, 0, 0, 0);
    pdf_ = new TnChromeButton(QStringLiteral("doc.richtext.fill"), QStringLiteral("Export PDF"), true, true, actions_);
    word_ = new TnChromeButton(QStringLiteral("doc.fill"), QStringLiteral("Export Word"), false, true, actions_);
    // The print button gets its source through printSource, which re-reads the record each time it
    // is called.
    print_ = new PrintButton(QString(), true, false, [this] { return printSource(); }, actions_);
    attach_ = new TnChromeButton(QStringLiteral("paperclip"), QStringLiteral("Attach File\u2026"), false, true, actions_);
    open_ = new TnChromeButton(QStringLiteral("arrow.up.forward.app"), QStringLiteral("Open file"), false, true, actions_);
    connect(pdf_, &QPushButton::clicked, this, &DocumentPanel::exportPDF);
    connect(word_, &QPushButton::clicked, this, &DocumentPanel::exportWord);
    connect(attach_, &QPushButton::clicked, this, &DocumentPanel::attach);
    connect(open_, &QPushButton::clicked, this, &DocumentPanel::openAttached);
    row->addWidget(pdf_);
    row->addWidget(word_);
    row->addWidget(print_);
    row->addStretch(1);
    row->addWidget(attach_);
    row->addWidget(open_);
    column_->addWidget(actions_);

    // The page is made after the toolbar and action buttons exist, because makePage puts them all
    // in the Tab order.
    makePage();
    // RecWatch drops this callback when the panel is destroyed.
    RecWatch::shared().watch(this, docId_, [this] { refresh(); });
    tnOnAppearance(this, [this] { applyLook(); });
    // Fills the title and file buttons from the record at once, without waiting for a change.
    refresh();
}

DocumentPanel::~DocumentPanel() {
    // Another record is about to be shown: the last edit goes to the file now.
    if (view_) delete view_;
}

void DocumentPanel::makePage() {
    const auto doc = DB::shared().get(docId_);
    if (view_) {
        // The body was replaced on purpose; the old text must not be written over it.
        if (view_->writer()) view_->writer()->drop();
        view_->hide();
        // The old view is hidden at once and deleted later by the event loop, while view_ moves on
        // to the new one.
        view_->deleteLater();
    }
    // A missing record gives an empty path.
    view_ = new RichTextView(doc ? DocStore::bodyURL(*doc) : QString(), rc_, page_);
    view_->setAccessibleName(QStringLiteral("Document text"));
    page_->layout()->addWidget(view_);
    // Tab goes as the panel reads: the Template menu, the tools, the text, then the actions (a page
    // made after them would otherwise come last).
    QList<QWidget*> order{templates_};
    for (QToolButton* b : std::as_const(tools_)) order << b;
    order << view_ << pdf_ << word_ << print_ << attach_ << open_;
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    connect(view_, &QTextEdit::currentCharFormatChanged, this, &DocumentPanel::syncTools);
    connect(view_, &QTextEdit::cursorPositionChanged, this, &DocumentPanel::syncTools);
    // Brings the checks in line with the new view's starting format.
    syncTools();
    if (view_->loadFailed()) {
        notice_->setText(QStringLiteral("This document's text could not be read from \u201C") +
                         QFileInfo(view_->path()).fileName() +
                         QStringLiteral("\u201D. It is shown read-only and nothing is written over the file."));
        notice_->show();
    } else {
        notice_->hide();
    }
}

void DocumentPanel::applyLook() {
    column_->setSpacing(tnPx(6));
    // The toolbar's layout is the QHBoxLayout made for it in the constructor.
    auto* bar = static_cast<QHBoxLayout*>(toolbar_->layout());
    bar->setSpacing(tnPx(4));
    bar->setContentsMargins(tnPx(5), tnPx(5), tnPx(5), tnPx(5));
    const QColor text = tnTheme().text;
    templates_->setFont(tnFont(12, TnWeight::medium));
    templates_->setIcon(TnIcon::icon(QStringLiteral("doc.on.doc"), 13, text));
    templates_->setIconSize(QSize(tnPx(13), tnPx(13)));
    QPalette pal = templates_->palette();
    pal.setColor(QPalette::ButtonText, text);
    templates_->setPalette(pal);
    divider_->setFixedSize(1, tnPx(16));
    divider_->setAutoFillBackground(true);
    QPalette dp = divider_->palette();
    dp.setColor(QPalette::Window, tnTheme().metalMid);
    divider_->setPalette(dp);
    for (QToolButton* b : std::as_const(tools_)) {
        b->setIcon(TnIcon::icon(b->property("symbol").toString(), 12, text));
        b->setIconSize(QSize(tnPx(12), tnPx(12)));
        b->setFixedSize(tnPx(24), tnPx(20));
    }
    // page_ is held as a plain widget pointer; it was made as a PageFrame in the constructor.
    static_cast<PageFrame*>(page_)->applyLook();
    toolbar_->update();
}

void DocumentPanel::syncTools() {
    // With no view, the tools keep their current checks.
    if (!view_) return;
    const QTextCharFormat f = view_->currentCharFormat();
    const Qt::Alignment a = view_->alignment() & Qt::AlignHorizontal_Mask;
    // Any weight from Bold up counts as bold.
    tools_[boldTool]->setChecked(f.fontWeight() >= QFont::Bold);
    tools_[italicTool]->setChecked(f.fontItalic());
    tools_[underlineTool]->setChecked(f.fontUnderline());
    // Left is checked when no centre, right or justify bit is set, so justified text checks none
    // of the three.
    tools_[leftTool]->setChecked(!(a & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify)));
    tools_[centreTool]->setChecked(a & Qt::AlignHCenter);
    tools_[rightTool]->setChecked(a & Qt::AlignRight);
}

void DocumentPanel::refresh() {
    const auto doc = DB::shared().get(docId_);
    if (!doc) return;
    const QString title = doc->s(QStringLiteral("title"));
    // Each label is set only when it differs, so a refresh with nothing new changes no widget.
    if (print_->title() != title) print_->setTitle(title);
    const QString file = doc->s(QStringLiteral("file"));
    const QString attachText = file.isEmpty() ? QStringLiteral("Attach File\u2026") : QStringLiteral("Replace File\u2026");
    if (attach_->text() != attachText) attach_->setText(attachText);
    // Open shows only while a file is attached, and its label then comes from openLabel.
    open_->setVisible(!file.isEmpty());
    if (!file.isEmpty() && open_->text() != openLabel(file)) open_->setText(openLabel(file));
}

void DocumentPanel::chooseTemplate(const QString& templateID) {
    // An unknown template id returns before anything is asked.
    if (!DocTemplates::find(templateID)) return;
    TnSystem::Confirmation c;
    c.title = QStringLiteral("Replace this document's text with the template?");
    c.accept = QStringLiteral("Use Template");
    c.cancel = QStringLiteral("Cancel");
    if (!TnSystem::confirm(this, c)) return;
    // Re-read: the record may have changed while the question was open.
    const auto doc = DB::shared().get(docId_);
    if (!doc) return;
    QString why;
    // why receives the reason shown when nothing was written.
    const DocStore::Applied done = DocStore::applyTemplate(*doc, templateID, &why);
    if (done == DocStore::Applied::notWritten) {
        // The text in the editor stays as it is; it is written again at the next change.
        TnAlert::show(QStringLiteral("Couldn't use the template"),
                      QStringLiteral("The document's text could not be replaced: ") + why, TnAlert::Holds::onlyNow);
        return;
    }
    // Any result other than written or notWritten leaves the page as it is, with no message.
    if (done != DocStore::Applied::written) return;
    // version_ goes up by one per applied template, then the page is rebuilt from the new body.
    ++version_;
    makePage();
}

void DocumentPanel::exportPDF() {
    const auto doc = DB::shared().get(docId_);
    if (!doc) return;
    // Nothing is exported when the text can't be read for output; the record's title goes along
    // with the text.
    if (const auto text = DocStore::readForOutput(*doc)) PDFOut::save(*text, doc->s(QStringLiteral("title")));
}

void DocumentPanel::exportWord() {
    const auto doc = DB::shared().get(docId_);
    if (!doc) return;
    if (const auto text = DocStore::readForOutput(*doc)) PDFOut::saveWord(*text, doc->s(QStringLiteral("title")));
}

std::optional<PrintSource> DocumentPanel::printSource() const {
    const auto doc = DB::shared().get(docId_);
    if (!doc) return std::nullopt;
    auto text = DocStore::readForOutput(*doc);
    if (!text) return std::nullopt;
    // The text is released from its single owner into a shared_ptr, so the print source keeps it
    // alive as long as it needs it.
    return PrintSource::fromDocument(std::shared_ptr<QTextDocument>(text.release()));
}

void DocumentPanel::attach() {
    const QString path = TnSystem::openFile(this, QStringLiteral("Attach File"));
    if (path.isEmpty()) return;
    QString why;
    // stored is the name under which the copy was kept; it becomes the record's "file", which
    // openLabel and fileURL read later.
    const auto stored = DB::shared().importFile(path, &why);
    if (!stored) {
        TnAlert::show(QStringLiteral("Couldn't attach the file"),
                      QStringLiteral("\u201C") + QFileInfo(path).fileName() +
                          QStringLiteral("\u201D could not be copied into the company's files (") + why +
                          QStringLiteral(")."),
                      TnAlert::Holds::onlyNow);
        return;
    }
    // The record is read again after the picker and the import, then gets the new file name and is
    // saved; the button labels follow through refresh when RecWatch reports the change.
    auto doc = DB::shared().get(docId_);
    if (!doc) return;
    doc->f.insert(QStringLiteral("file"), *stored);
    DB::shared().save(*doc);
}

void DocumentPanel::openAttached() {
    const auto doc = DB::shared().get(docId_);
    if (!doc) return;
    const QString file = doc->s(QStringLiteral("file"));
    if (file.isEmpty()) return;
    // The path is resolved within the document's own company.
    const QString path = DB::shared().fileURL(file, doc->company);
    if (!QFileInfo::exists(path)) {
        // The name is openLabel's text with its five-character "Open " prefix cut off by mid(5).
        TnAlert::show(QStringLiteral("Couldn't open the file"),
                      QStringLiteral("The attached file \u201C") + openLabel(file).mid(5) + QStringLiteral("\u201D is missing."),
                      TnAlert::Holds::onlyNow);
        return;
    }
    // The existing file is handed to the system; the given text is what is shown if no application
    // opens it.
    TnSystem::openOrTell(path, QStringLiteral("No application opened the file"));
}

}  // namespace Panels
