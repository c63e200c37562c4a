/*
 * Shows a project's plan sheets as a keyboard list at the left, and the selected sheet at the
 * right with its markup tools, details and PDF view. With no project it shows the project picker
 * instead. Store changes, Nav's project and selection, and the company all schedule a deferred
 * refresh. That refresh rebuilds the whole body only when the project or zoom changed; otherwise
 * it refills the list and replaces the right column only when the selection moved. The selection
 * lives in Nav under "plans": rows, the key list and the filing functions set it, and the
 * resulting signal redraws the screen. Before a shown sheet's copy is printed, opened, replaced or
 * deleted, the view's document waits for its pending saves.
 */
#include "schedule/plansscreen.h"
#include "kit/tnplain.h"
#include "kit/tnabout.h"
#include "kit/tncontrols.h"
#include "kit/tnicon.h"
#include "kit/tnkeylist.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "money/pickproject.h"
#include "output/printbutton.h"
#include "output/printcenter.h"
#include "records/badges.h"
#include "records/binding.h"
#include "records/inputs.h"
#include "schedule/plandoc.h"
#include "schedule/plansheets.h"
#include "schedule/planview.h"
#include "shell/focusorder.h"
#include "shell/nav.h"
#include "shell/screentitle.h"
#include "store/db.h"
#include "store/fmt.h"
#include <QAbstractButton>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One sheet of the list: the whole row is the button for the mouse; the keyboard is the list's.
class SheetRow : public QAbstractButton {
public:
    SheetRow(const Rec& sheet, bool selected, QWidget* parent) : QAbstractButton(parent), sheet_(sheet), selected_(selected)
    {
        setCursor(Qt::PointingHandCursor);
        // Rows never take focus; the enclosing TnKeyList moves through them and activates them by
        // id.
        setFocusPolicy(Qt::NoFocus);
        setToolTip(tnPlainTip(tnShortened(line1())));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics a(tnFont(12, QFont::Bold)), b(tnFont(10, QFont::Normal));
        // The height is the 7-length padding above and below (14 in all) plus one line of each
        // font, matching what paintEvent draws.
        return QSize(tnPx(200), int(tnLen(14) + a.height() + b.height()));
    }
    // What a screen reader reads: number, title and revision ("A-101 Floor Plan · Rev 2").
    QString name() const { return line1() + QStringLiteral(" · Rev ") + sheet_.s("version"); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const TnTheme& t = tnTheme();
        // Superseded revisions get the history icon and dim text, so they stand apart from current
        // ones.
        const bool current = PlanSheets::isCurrent(sheet_);
        // The selected row gets a rounded accent fill at 35% opacity, painted before the icon and
        // text.
        if (selected_) {
            QColor c = t.accent;
            c.setAlphaF(0.35);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), tnLen(10), tnLen(10));
            p.fillPath(path, c);
        }
        const qreal pad = tnLen(7);
        const QFont f1 = tnFont(12, QFont::Bold), f2 = tnFont(10, QFont::Normal);
        const QFontMetrics m1(f1), m2(f2);
        const qreal icon = tnLen(16);
        const QRectF iconRect(pad, (height() - icon) / 2, icon, icon);
        TnIcon::paint(&p, iconRect, current ? QStringLiteral("doc.richtext.fill") : QStringLiteral("clock.arrow.circlepath"),
                      tnLen(14), current ? t.accent2 : t.dim);
        // Text starts 8 lengths right of the icon and is elided at the width minus the padding, so
        // a long title ends in an ellipsis.
        const qreal x = iconRect.right() + tnLen(8);
        const qreal w = width() - x - pad;
        p.setFont(f1);
        p.setPen(current ? t.text : t.dim);
        p.drawText(QRectF(x, pad, w, m1.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   m1.elidedText(line1(), Qt::ElideRight, int(w)));
        p.setFont(f2);
        p.setPen(t.dim);
        const QString l2 = Fmt::dotted({QStringLiteral("Rev ") + sheet_.s("version"), sheet_.s("discipline"), DateFmt::show(sheet_.s("date"))});
        p.drawText(QRectF(x, pad + m1.height(), w, m2.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   m2.elidedText(l2, Qt::ElideRight, int(w)));
    }

private:
    QString line1() const { return sheet_.s("number") + QLatin1Char(' ') + sheet_.s("title"); }
    Rec sheet_;
    bool selected_;
};

// The frame around the markup view: rounded corners and the metal rim, drawn over the view's edge.
class ViewFrame : public QWidget {
public:
    explicit ViewFrame(QWidget* parent) : QWidget(parent)
    {
        auto* l = new QVBoxLayout(this);
        // The 2 px margin keeps the view inside the rim that paintEvent strokes over its edge.
        l->setContentsMargins(2, 2, 2, 2);
        setMinimumSize(200, 200);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const TnTheme& t = tnTheme();
        // The vertical gradient runs from a bright top to the dark stop two-thirds down, giving
        // the rim its metal shading.
        QLinearGradient g(0, 0, 0, height());
        auto a = [](QColor c, double o) {
            c.setAlphaF(o);
            return c;
        };
        g.setColorAt(0, a(t.metalHi, 0.95));
        g.setColorAt(0.33, a(t.metalMid, 0.6));
        g.setColorAt(0.66, t.metalLo);
        g.setColorAt(1, a(t.metalMid, 0.8));
        QPainterPath path;
        // The path is inset by half the 1.5 pen width, so the whole stroke stays inside the
        // widget's rectangle.
        path.addRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), tnLen(12), tnLen(12));
        p.setPen(QPen(QBrush(g), 1.5));
        p.drawPath(path);
    }
};

}  // namespace

// The markup colours in the order the colour segment shows them; colorName_ holds one of these
// names.
const QList<std::pair<QString, QColor>>& PlansScreen::colors()
{
    static const QList<std::pair<QString, QColor>> c{{"Red", SysColor::red()},
                                                       {"Blue", SysColor::blue()},
                                                       {"Green", SysColor::green()},
                                                       {"Orange", SysColor::orange()}};
    return c;
}

PlansScreen::PlansScreen(const ModuleDef& m, QWidget* parent)
    : QWidget(parent), db_(DB::shared()), nav_(Nav::shared()), m_(m)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // Store changes pass through onStore's table filter. Nav and company changes always schedule a
    // refresh.
    connect(&db_, &DB::changed, this, &PlansScreen::onStore);
    connect(&nav_, &Nav::projectIDChanged, this, [this] { refresh_.schedule(); });
    connect(&nav_, &Nav::selectedChanged, this, [this] { refresh_.schedule(); });
    connect(&db_, &DB::companyIDChanged, this, [this] { refresh_.schedule(); });
    // Before the first body exists nothing needs laying out again, so the appearance change is
    // ignored.
    tnOnAppearance(this, [this] {
        if (body_) {
            // Lengths follow the zoom: the project's screen is laid out again.
            built_ = false;
            refresh_.schedule();
        }
    });
    // The first build runs at once rather than being scheduled, so the screen has content when
    // shown.
    refresh();
}

PlansScreen::~PlansScreen() = default;

QColor PlansScreen::markColor() const
{
    // A colour name that matches no entry, such as an empty one, draws in red.
    for (const auto& [name, color] : colors())
        if (name == colorName_)
            return color;
    return SysColor::red();
}

// Runs a scheduled refresh now instead of waiting for it.
void PlansScreen::flush() { refresh_.flush(); }

void PlansScreen::onStore(const RecChange& c)
{
    // Changes to any other table leave the screen as it is.
    if (c.touches({QLatin1String("plan_sheet"), QLatin1String("project"), QLatin1String("company")}))
        refresh_.schedule();
}

void PlansScreen::refresh()
{
    const std::optional<Rec> project = nav_.project();
    const QString pid = project ? project->id : QString();
    // A project chosen, or the zoom changed: the keyboard goes on into the body made anew.
    FocusOrder::Handover keyboard;
    // The body is rebuilt the first time, after an appearance change clears built_, or when the
    // project differs from the one shown.
    const bool rebuilt = !built_ || pid != projectId_ || !body_;
    if (rebuilt) {
        projectId_ = pid;
        // Clearing sheetId_ and the widget pointers makes the steps below build the right side
        // afresh. It also keeps them off the old body's widgets.
        sheetId_.clear();
        keyboard.drop(body_);
        body_ = nullptr;
        view_ = nullptr;
        keys_ = nullptr;
        job_ = nullptr;
        built_ = true;
        if (!project) {
            // With no project, the picker is the whole body and nothing else is built.
            body_ = new PickProject(m_, this);
            layout_->addWidget(body_);
            keyboard.to({body_}, this);
            return;
        }
        buildProject(*project);
    }
    if (!project)
        return;
    const QList<Rec> sheets = PlanSheets::sheetsOf(db_, project->id);
    const std::optional<Rec> sel = PlanSheets::selected(sheets, project->id, nav_.selectedIn(QStringLiteral("plans")));
    qsizetype current = 0;
    // Each current sheet adds 1 through the bool, so three revisions of one number, two of them
    // superseded, count once.
    for (const Rec& s : sheets)
        current += PlanSheets::isCurrent(s);
    title_->setSubtitle(project->s("name") + QStringLiteral(" · ") + Fmt::count(current, QStringLiteral("current sheet")));
    // New Version needs a sheet to revise, so it is hidden while nothing is selected.
    newVersion_->setVisible(sel.has_value());
    fillList(sheets, sel ? sel->id : QString());
    // The right side is the selected sheet, or an empty space that keeps the list at the left.
    if ((sel ? sel->id : QString()) != sheetId_ || !(sel ? sheetColumn_ : rightSpace_))
        buildSheet(sel, *project);
    else if (sel && notice_) {
        // The same sheet is still shown, but its status may have changed since the column was
        // built. Only the notice is updated instead of rebuilding the view.
        const bool old = !PlanSheets::isCurrent(*sel);
        notice_->setText(QStringLiteral("This is an old revision (Rev ") + sel->s("version") +
                         QStringLiteral("). Markups here won't show on the current sheet."));
        notice_->setVisible(old);
    }
    keyboard.to({body_}, this);
}

void PlansScreen::buildProject(const Rec& project)
{
    auto* body = new QWidget(this);
    body_ = body;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(tnPx(10));

    auto* trailing = new QWidget;
    auto* tl = new QHBoxLayout(trailing);
    tl->setContentsMargins(0, 0, 0, 0);
    auto* add = new TnChromeButton(QStringLiteral("plus"), QStringLiteral("Add Sheets (PDF)…"), true, false, trailing);
    newVersion_ = new TnChromeButton(QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("New Version…"), false,
                                     false, trailing);
    tl->addWidget(add);
    tl->addWidget(newVersion_);
    const QString pid = project.id;
    // Both buttons look their record up by id at click time, so they act on what is stored then.
    // New Version revises the sheet shown on the right.
    connect(add, &QPushButton::clicked, this, [this, pid] {
        if (auto p = db_.get(pid))
            addSheets(*p);
    });
    connect(newVersion_, &QPushButton::clicked, this, [this] {
        if (auto s = db_.get(sheetId_))
            newVersion(*s);
    });
    title_ = new ScreenTitle(m_, QString(), trailing, body);
    col->addWidget(title_);

    work_ = new QHBoxLayout;
    work_->setSpacing(tnPx(12));
    col->addLayout(work_, 1);

    auto* well = new TnWell(16, body);
    // The list keeps a fixed width; the sheet column or the empty space takes the rest of the row.
    well->setFixedWidth(tnPx(250));
    auto* scroll = new QScrollArea(well);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);  // the list in it is the stop
    scroll->viewport()->setAutoFillBackground(false);
    auto* listHost = new TnKeyList(QStringLiteral("Plan sheets"));
    keys_ = listHost;
    FocusOrder::declare(body, keys_);  // the screen opens with the keyboard on its sheets
    // Activating a row from the keyboard only sets Nav's selection; the refresh that follows
    // redraws the list and the right side.
    connect(keys_, &TnKeyList::activated, this, [this](const QString& id) { nav_.setSelected(QStringLiteral("plans"), id); });
    listHost->setAutoFillBackground(false);
    listBox_ = new QVBoxLayout(listHost);
    listBox_->setContentsMargins(tnPx(8), tnPx(8), tnPx(8), tnPx(8));
    listBox_->setSpacing(tnPx(4));
    scroll->setWidget(listHost);
    well->body()->addWidget(scroll);
    work_->addWidget(well);

    layout_->addWidget(body);
    // The selected sheet prints at level 2 while a project is shown.
    job_ = Printable::attach(body, QStringLiteral("Plan sheet"), 2, [this, pid] { return printSource(pid); });
}

std::optional<PrintSource> PlansScreen::printSource(const QString& projectId)
{
    // The project is fetched again because it may have been removed since the callback was
    // attached.
    const auto p = db_.get(projectId);
    if (!p)
        return std::nullopt;
    auto src = PlanSheets::sheetSource(db_, nav_, *p);
    if (!src)
        return std::nullopt;
    // A copy that cannot be opened would print a page with only its footer: say why instead.
    if (view_)
        view_->document().waitForSaves();
    // Saves are awaited first so the probe reads a finished file. An empty result lets printing go
    // on, and any other text is shown as the reason.
    const QString why = PlanDocument::probe(src->pdfPath);
    if (!why.isEmpty()) {
        TnAlert::show(QStringLiteral("Couldn't print the sheet"), why);
        return std::nullopt;
    }
    return src;
}

void PlansScreen::fillList(const QList<Rec>& sheets, const QString& selectedId)
{
    // Every item goes, including the previous stretch and any empty-state label. Widgets are
    // deleted later from the event loop rather than at once.
    while (QLayoutItem* item = listBox_->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (sheets.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("No plan sheets yet. Click Add Sheets (PDF)… — each PDF becomes a "
                                                "sheet; multi-page sets work too."));
        empty->setWordWrap(true);
        empty->setFont(tnFont(12, QFont::Normal));
        QPalette pal = empty->palette();
        pal.setColor(QPalette::WindowText, tnTheme().dim);
        empty->setPalette(pal);
        empty->setContentsMargins(tnPx(8), tnPx(8), tnPx(8), tnPx(8));
        listBox_->addWidget(empty);
    }
    QList<TnKeyList::Row> keyed;
    for (const Rec& s : sheets) {
        // Rows are created without a parent; adding them to listBox_ makes the list host their
        // parent.
        auto* row = new SheetRow(s, s.id == selectedId, nullptr);
        const QString id = s.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { nav_.setSelected(QStringLiteral("plans"), id); });
        listBox_->addWidget(row);
        // The key list gets each row's id, widget and spoken name; the selected id is handed to it
        // once all rows are set.
        keyed.append({id, row, row->name()});
    }
    // The stretch keeps the rows at the top when they do not fill the scroll area.
    listBox_->addStretch(1);
    keys_->setRows(keyed);
    keys_->setOpen(selectedId);
}

void PlansScreen::buildSheet(const std::optional<Rec>& sheet, const Rec& project)
{
    // Pending saves of the old view finish before it is replaced below.
    if (view_)
        view_->document().waitForSaves();
    // A sheet deleted with the keyboard on its column: the keyboard goes to the list of sheets,
    // where the sheet now shown stands.
    FocusOrder::Handover keyboard;
    keyboard.drop(sheetColumn_);
    keyboard.drop(rightSpace_);
    keyboard.to({keys_});
    view_ = nullptr;
    notice_ = nullptr;
    // sheetId_ is set even when there is no sheet, so refresh can tell the empty side is already
    // shown.
    sheetId_ = sheet ? sheet->id : QString();
    if (!sheet) {
        // An expanding empty widget takes the column's place, so the fixed-width list stays at the
        // left.
        rightSpace_ = new QWidget(body_);
        rightSpace_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        work_->addWidget(rightSpace_, 1);
        return;
    }
    auto* column = new QWidget(body_);
    sheetColumn_ = column;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(tnPx(8));

    // Tools.
    auto* tools = new QHBoxLayout;
    tools->setSpacing(tnPx(8));
    // The tool and colour segments start from tool_ and colorName_, so the choice carries over
    // from one sheet to the next.
    auto* toolSeg = new TnSegment({{"pan", "Pan"}, {"pen", "Pen"}, {"box", "Box"}, {"highlight", "Mark"}, {"text", "Note"}},
                                  tool_, column);
    toolSeg->setFixedWidth(tnPx(330));
    QList<TnSegment::Item> colourItems;
    for (const auto& c : colors())
        colourItems << TnSegment::Item{c.first, c.first};
    auto* colourSeg = new TnSegment(colourItems, colorName_, column);
    colourSeg->setFixedWidth(tnPx(270));
    toolSeg->setAccessibleName(QStringLiteral("Markup tool"));
    colourSeg->setAccessibleName(QStringLiteral("Markup colour"));
    auto* undo = new TnChromeButton(QStringLiteral("arrow.uturn.backward"), QStringLiteral("Undo"), false, true, column);
    tools->addWidget(toolSeg);
    tools->addWidget(colourSeg);
    tools->addWidget(undo);
    tools->addStretch(1);
    col->addLayout(tools);

    // Details.
    const QString id = sheet->id;
    auto* details = new QHBoxLayout;
    details->setSpacing(tnPx(8));
    // Title and discipline are bound through recBinding to the fields of the record with this id.
    auto* title = new ThemedTextField(recBinding(id, QStringLiteral("title")), QStringLiteral("Sheet title"), false, column);
    QList<ChoiceOption> disciplines;
    for (const QString& d : PlanSheets::disciplines())
        disciplines << ChoiceOption{d, d};
    auto* discipline = new ThemedChoice(recBinding(id, QStringLiteral("discipline")), disciplines, column);
    discipline->setFixedWidth(tnPx(150));
    tnNameInput(discipline, QStringLiteral("Discipline"));
    auto* open = new TnChromeButton(QStringLiteral("arrow.up.forward.app"), QString(), false, true, column);
    open->setToolTip(QStringLiteral("Open in default PDF viewer"));
    const QString pid = project.id;
    // Print uses the same printSource as the screen's print job, so it prints whichever sheet is
    // selected when pressed.
    auto* print = new PrintButton(QStringLiteral("Sheet ") + sheet->s("number") + QLatin1Char(' ') + sheet->s("title"),
                                  true, false, [this, pid] { return printSource(pid); }, column);
    auto* del = new TnChromeButton(QStringLiteral("trash"), QString(), false, true, column);
    del->setToolTip(QStringLiteral("Delete sheet"));
    details->addWidget(title, 1);
    details->addWidget(discipline);
    details->addWidget(open);
    details->addWidget(print);
    details->addWidget(del);
    col->addLayout(details);

    notice_ = new Notice(QStringLiteral("This is an old revision (Rev ") + sheet->s("version") +
                             QStringLiteral("). Markups here won't show on the current sheet."),
                         SysColor::orange(), QStringLiteral("exclamationmark.triangle.fill"), column);
    // The notice shows only for superseded revisions. While the same sheet stays, refresh keeps
    // its text and visibility current.
    notice_->setVisible(!PlanSheets::isCurrent(*sheet));
    col->addWidget(notice_);

    auto* frame = new ViewFrame(column);
    // The view opens the sheet's stored copy; the current tool and colour are applied before it
    // joins the frame.
    view_ = new PlanView(PlanSheets::filePath(db_, *sheet), frame);
    view_->setAccessibleName(QStringLiteral("Sheet ") + sheet->s("number") + QLatin1Char(' ') + sheet->s("title"));
    view_->setTool(tool_);
    view_->setMarkColor(markColor());
    frame->layout()->addWidget(view_);
    col->addWidget(frame, 1);
    work_->addWidget(column, 1);

    // Each handler checks view_ because a rebuild of the body or the sheet clears it.
    connect(toolSeg, &TnSegment::selected, this, [this](const QVariant& v) {
        tool_ = v.toString();
        if (view_)
            view_->setTool(tool_);
    });
    connect(colourSeg, &TnSegment::selected, this, [this](const QVariant& v) {
        colorName_ = v.toString();
        if (view_)
            view_->setMarkColor(markColor());
    });
    connect(undo, &QPushButton::clicked, this, [this] {
        if (view_)
            view_->undoLast();
    });
    // Open re-reads the record and waits for pending saves, so the external viewer gets the file
    // with those saves written.
    connect(open, &QPushButton::clicked, this, [this, id] {
        if (auto s = db_.get(id)) {
            if (view_)
                view_->document().waitForSaves();
            TnSystem::openOrTell(PlanSheets::filePath(db_, *s), QStringLiteral("No application opened the sheet"));
        }
    });
    connect(del, &QPushButton::clicked, this, [this, id] { deleteSheet(id); });
}

void PlansScreen::addSheets(const Rec& project)
{
    const QStringList files = TnSystem::openFiles(this, QStringLiteral("Add Sheets (PDF)"),
                                                  QStringLiteral("PDF files (*.pdf *.PDF)"));
    // An empty list files nothing and shows no alert.
    if (files.isEmpty())
        return;
    const QStringList refused = PlanSheets::addSheets(db_, nav_, project, files);
    // Accepted files are already filed and selected; only the refused ones are reported, together
    // in one alert.
    if (!refused.isEmpty())
        TnAlert::show(QStringLiteral("Some files were not added"),
                      QStringLiteral("Only PDF files that can be copied become sheets. Not added: ") +
                          refused.join(QStringLiteral(", ")));
}

void PlansScreen::newVersion(const Rec& sheet)
{
    const QString file = TnSystem::openFile(this, QStringLiteral("New Version"), QStringLiteral("PDF files (*.pdf *.PDF)"));
    // An empty name files nothing.
    if (file.isEmpty())
        return;
    QString why;
    // The reason from PlanSheets is shown after the file's name; on failure no record has changed.
    if (!PlanSheets::newVersion(db_, nav_, sheet, file, &why))
        TnAlert::show(QStringLiteral("The new version was not filed"),
                      QStringLiteral("Only a PDF file that can be copied becomes a new version: ") +
                          QFileInfo(file).fileName() + QStringLiteral(" (") + why + QLatin1Char(')'));
}

void PlansScreen::deleteSheet(const QString& id)
{
    // A markup still being written goes first; then the sheet and its copy.
    if (view_ && id == sheetId_)
        view_->document().waitForSaves();
    db_.remove(id);
    // Clearing a selection that named the deleted sheet lets selected() fall back to the first
    // current sheet at the next refresh.
    if (nav_.selectedIn(QStringLiteral("plans")) == id)
        nav_.setSelected(QStringLiteral("plans"), QString());
}
