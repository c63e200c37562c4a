#include "editor.h"
#include "costatus.h"
#include "kit/tnwidgets.h"
#include "kit/tnsystem.h"
#include "fieldeditor.h"
#include "store/fmt.h"
#include "lines.h"
#include "listlogic.h"
#include "panelhost.h"
#include "screen.h"
#include "shell/focusorder.h"
#include "shell/nav.h"
#include "kit/tnabout.h"
#include "kit/tncontrols.h"
#include "kit/tnui.h"
#include "output/doctemplates.h"
#include "output/pdfout.h"
#include "output/printbutton.h"
#include "output/printcenter.h"
#include "store/db.h"
#include "kit/tnaccess.h"
#include <QApplication>
#include <QPointer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QUrl>

QString RecordEditor::titleFor(const ModuleDef& m, const Rec* r) {
    if (!r) return {};
    QString t;
    const QString number = r->s(QStringLiteral("number"));
    if (!number.isEmpty()) t = QLatin1Char('#') + number + QLatin1Char(' ');
    if (!m.fields.isEmpty()) t += Fmt::value(*r, m.fields.first());
    return t;
}

QString RecordEditor::title() const { return titleFor(m_, DB::shared().find(id_)); }

QString RecordEditor::recordTitle(const ModuleDef& m, const Rec& r) { return PDFOut::recordTitle(m, r); }

QString RecordEditor::jobTitle(const Rec& r) const {
    // The title of the print button and the print job is made at every refresh, and shown in
    // tooltips and the print dialog: it is made from values cut to a line's worth, so a name of
    // megabytes is not copied into it each time. The printout itself reads the whole record.
    static constexpr qsizetype longest = 1000;
    Rec cut = r;
    for (auto it = r.f.cbegin(); it != r.f.cend(); ++it)
        if (it.value().size() > longest) cut.f.insert(it.key(), tnShortened(it.value(), longest));
    return recordTitle(m_, cut);
}

QString RecordEditor::recordHTML(const ModuleDef& m, const Rec& r) { return PDFOut::recordHTML(m, r); }

qreal RecordEditor::widthFor(const ModuleDef& m) {
    if (!m.lineKind.isEmpty()) return 780;
    if (m.id == QLatin1String("documents")) return 720;
    return 440;
}

QString RecordEditor::deleteTitle(const ModuleDef& m) {
    return QStringLiteral("Delete this ") + RecordList::singularNoun(m) + QLatin1Char('?');
}

QString RecordEditor::deleteMessage(const ModuleDef& m) {
    if (m.kind == QLatin1String("project"))
        return QStringLiteral("Everything in this project (estimates, pay apps, logs, photos…) is deleted too.");
    return QStringLiteral("This can't be undone.");
}

RecordEditor::RecordEditor(const ModuleDef& m, const QString& id, QWidget* parent)
    : TnPanel(20, 14, parent), m_(m), id_(id) {
    QVBoxLayout* body = this->body();
    auto* head = new QHBoxLayout;
    title_ = new TnElidedLabel(QString(), this);
    head->addWidget(title_, 1);
    pdf_ = new TnChromeButton(QStringLiteral("doc.richtext"), QStringLiteral("PDF"), false, true, this);
    connect(pdf_, &QPushButton::clicked, this, &RecordEditor::savePDF);
    const Rec* r = DB::shared().find(id_);
    const QString jt = r ? jobTitle(*r) : m_.title;
    print_ = new PrintButton(jt, true, false, [this] { return printSource(); }, this);
    delete_ = new TnChromeButton(QStringLiteral("trash"), QString(), false, true, this);
    delete_->setToolTip(QStringLiteral("Delete"));
    connect(delete_, &QPushButton::clicked, this, &RecordEditor::askDelete);
    head->addWidget(pdf_);
    head->addWidget(print_);
    head->addWidget(delete_);
    body->addLayout(head);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);  // its controls are the Tab stops, each scrolled into view
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    column_ = new QVBoxLayout(content);
    column_->setAlignment(Qt::AlignTop);
    scroll_->setWidget(content);
    body->addWidget(scroll_, 1);

    buildFields();
    printable_ = Printable::attach(this, jt, 2, [this] { return printSource(); });
    RecWatch::shared().watch(this, id_, [this] { refresh(); });
    tnOnAppearance(this, [this] { applyLook(); });
    refresh();
}

void RecordEditor::buildFields() {
    const Rec* r = DB::shared().find(id_);
    QWidget* content = scroll_->widget();
    if (!r) return;
    project_ = r->project;
    if (m_.perProject) {
        column_->addWidget(new TnCaption(QStringLiteral("Project"), content));
        const QString id = id_;
        TextBinding pb = TextBinding::of(
            [id] {
                const Rec* x = DB::shared().find(id);
                return x ? x->project : QString();
            },
            [this, id](const QString& p) {
                if (id.isEmpty() || !DB::shared().find(id)) return;
                // A change order billed on its line asks first, in a loop of its own in which this
                // editor can go; a refusal moves nothing and the picker shows the project kept.
                if (!COStatus::mayMove(this, id, p)) return;
                RecordList::moveToProject(id, p);
            });
        picker_ = new ThemedChoice(pb, ThemedChoice::Options([] {
                                       QList<ChoiceOption> out;
                                       for (const Rec* p : DB::shared().listRefs(QStringLiteral("project")))
                                           out.append({p->id, DB::shared().label(p->id)});
                                       return out;
                                   }),
                                   content);
        RecWatch::shared().watchKinds(picker_, {QStringLiteral("project")}, [p = picker_] { p->refresh(); });
        tnNameInput(picker_, QStringLiteral("Project"));
        column_->addWidget(picker_);
    }
    for (const FD& fd : m_.fields) {
        auto* group = new QWidget(content);
        auto* g = new QVBoxLayout(group);
        g->setContentsMargins(0, 0, 0, 0);
        g->addWidget(new TnCaption(fd.label, group));
        auto* ed = new FieldEditor(fd, recBinding(id_, fd.key), r->project, false, group);
        g->addWidget(ed);
        editors_.insert(fd.key, ed);
        groups_.insert(fd.key, group);
        column_->addWidget(group);
    }
    if (QWidget* above = RecordPanels::above(m_, id_, content)) column_->addWidget(above);
    if (!m_.lineKind.isEmpty()) {
        lines_ = new LinesEditor(id_, m_.lineKind, m_.lineFields, content);
        column_->addWidget(lines_);
    }
    if (QWidget* below = RecordPanels::below(m_, id_, content)) column_->addWidget(below);
    column_->addStretch(1);
}

void RecordEditor::applyLook() {
    body()->setSpacing(tnPx(10));
    title_->setFont(tnFont(16, TnWeight::heavy));
    QPalette pal = title_->palette();
    pal.setColor(QPalette::WindowText, tnTheme().text);
    title_->setPalette(pal);
    column_->setSpacing(tnPx(9));
    column_->setContentsMargins(0, 0, tnPx(6), 0);
    for (QWidget* g : std::as_const(groups_)) g->layout()->setSpacing(tnPx(3));
}

void RecordEditor::refresh() {
    const Rec* r = DB::shared().find(id_);
    const QString t = titleFor(m_, r);
    if (title_->fullText() != t) title_->setFullText(t);
    pdf_->setVisible(r != nullptr);
    print_->setVisible(r != nullptr);
    scroll_->setVisible(r != nullptr);
    if (!r) return;
    const QString pt = jobTitle(*r);
    print_->setTitle(pt);
    printable_->setJob(pt, [this] { return printSource(); });
    if (r->project != project_) {
        // In-project references list the records of the record's (new) project.
        project_ = r->project;
        for (const FD& fd : m_.fields) {
            if (fd.type.kind != FT::refIn) continue;
            FieldEditor* old = editors_.value(fd.key);
            QWidget* group = groups_.value(fd.key);
            if (!old || !group) continue;
            auto* ed = new FieldEditor(fd, recBinding(id_, fd.key), project_, false, group);
            static_cast<QVBoxLayout*>(group->layout())->replaceWidget(old, ed);
            FocusOrder::Handover keyboard(old);
            old->hide();
            old->deleteLater();
            editors_.insert(fd.key, ed);
            keyboard.to({ed});
        }
    }
}

std::optional<PrintSource> RecordEditor::printSource() const {
    if (id_.isEmpty()) return std::nullopt;
    const auto r = DB::shared().get(id_);
    if (!r) return std::nullopt;
    if (m_.id == QLatin1String("documents")) {
        // The body as its file holds it, with any edit still waiting written first.
        std::unique_ptr<QTextDocument> body = DocStore::readForOutput(*r);
        if (!body) return std::nullopt;
        return PrintSource::fromDocument(std::shared_ptr<QTextDocument>(body.release()));
    }
    return PrintSource::fromHtml(recordHTML(m_, *r));
}

void RecordEditor::savePDF() {
    const auto r = DB::shared().get(id_);
    if (r) PDFOut::record(m_, *r);
}

void RecordEditor::askDelete() {
    const QString t = deleteTitle(m_), msg = deleteMessage(m_);
    TnSystem::Confirmation c;
    c.title = t;
    c.message = msg;
    c.accept = QStringLiteral("Delete");
    c.destructive = true;
    c.acceptIsDefault = false;
    // A change order whose line applications bill on says so: its line goes with it.
    if (const auto billed = COStatus::deleteQuestion(DB::shared(), id_)) c = *billed;
    // As the question closes, the window takes the keyboard back at once and tells a screen reader
    // where it is, before the answer has been carried out: on this Delete, it would be announced and
    // go an instant later. While the question is up, the window keeps the keyboard where a delete
    // leaves it (the screen's list, or its New when the list will be empty), untold; Cancel gives
    // it back to Delete.
    RecordScreen* screen = nullptr;
    for (QWidget* w = parentWidget(); w && !screen; w = w->parentWidget()) screen = qobject_cast<RecordScreen*>(w);
    const QPointer<QWidget> asking = window()->focusWidget();
    QPointer<QWidget> parked = screen ? screen->keyboardAfterDeleting(id_) : nullptr;
    if (parked && (parked == this || isAncestorOf(parked))) parked = nullptr;
    if (parked && asking && (asking == this || isAncestorOf(asking))) {
        TnAccess::untold([&parked] { parked->setFocus(Qt::OtherFocusReason); });
    } else {
        parked = nullptr;
    }
    if (!TnSystem::confirm(this, c)) {
        if (parked && asking && window()->focusWidget() == parked) asking->setFocus(Qt::OtherFocusReason);
        return;
    }
    removeRecord();
    // The screen lets this editor go now, the keyboard staying with the list (or going to New).
    if (screen) screen->settle();
}

void RecordEditor::removeRecord() {
    // Re-read by id: the record (or the selection) may have changed while the alert was open.
    const QString id = id_;
    const QString module = m_.id;
    if (!id.isEmpty() && DB::shared().find(id)) DB::shared().remove(id);
    if (Nav::shared().selectedIn(module) == id) Nav::shared().setSelected(module, QString());
}
