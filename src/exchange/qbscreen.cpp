/*
 * Shows what the QuickBooks export writes and runs it. The constructor lays out a title, a
 * scrolled panel with one row per entry of fileRows(), a notice and the export button; row()
 * records each row's labels so that applyLook() can restyle them whenever the appearance changes.
 * Changes to the project filter, to the company or to project records schedule refresh() through
 * the refresh_ coalescer, and refresh() only renews the title's subtitle. exportFiles() makes a
 * dated folder inside the one the user chooses and hands it to QB::exportAll() under a progress
 * dialog. When the export is cancelled or refused, it removes that folder again, but only if this
 * call made it.
 */
#include "exchange/qbscreen.h"
#include "kit/tnplain.h"

#include "exchange/qb.h"
#include "kit/tnabout.h"
#include "kit/tncontrols.h"
#include "kit/tnicon.h"
#include "kit/tnprogress.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "records/badges.h"
#include "shell/nav.h"
#include "shell/screentitle.h"
#include "store/db.h"
#include "store/savefile.h"

#include "exchange/filewrite.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The system's green on the dark appearance.
const QColor kGreen(0x30, 0xD1, 0x58);

// Display rows only: five entries describe six files, because customers.csv and vendors.csv share
// one row. The names are typed here rather than taken from QB::fileNames(), so a renamed file has
// to be renamed in both places.
const QList<QPair<QString, QString>>& fileRows()
{
    static const QList<QPair<QString, QString>> rows{
        {QStringLiteral("invoices-and-pay-apps.iif"),
         QStringLiteral("Sent / approved invoices and pay applications → Accounts Receivable, Construction Income, "
                        "Sales Tax Payable, Retainage Receivable (QuickBooks Desktop: File > Utilities > Import > "
                        "IIF Files)")},
        {QStringLiteral("bills.iif"), QStringLiteral("Costs & Bills → Accounts Payable and Job Expenses:<cost code>")},
        {QStringLiteral("customers.csv / vendors.csv"),
         QStringLiteral("Clients, subs and suppliers (QuickBooks Online: Settings > Import Data)")},
        {QStringLiteral("payments.csv"), QStringLiteral("Payments received and paid out")},
        {QStringLiteral("job-cost.csv"), QStringLiteral("Budget, committed and actual by cost code")},
    };
    return rows;
}

}  // namespace

QBExportScreen::QBExportScreen(DB& db, Nav& nav, QWidget* parent)
    : QWidget(parent), db_(db), nav_(nav), m_(*Modules::get(QStringLiteral("qb")))  // always in the catalogue
{
    setObjectName(QStringLiteral("qbExportScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // The subtitle is worked out once here from the current project and is renewed later only
    // through refresh().
    title_ = new ScreenTitle(m_, subtitle(), nullptr, this);
    outer->addWidget(title_);

    // At a large zoom the panel scrolls rather than squeezing its wrapped descriptions.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);  // its controls are the Tab stops, each scrolled into view
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    tnStyleScrollBars(scroll);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* panel = new TnPanel(18, 16, content);
    auto* body = panel->body();
    heading_ = new QLabel(QStringLiteral("Files written"), panel);
    body->addWidget(heading_);
    // Each row() call appends its labels to icons_, names_ and descriptions_; they stay unstyled
    // until applyLook() runs.
    for (const auto& [file, description] : fileRows())
        body->addWidget(row(file, description));
    body->addWidget(new Notice(QStringLiteral("Create the accounts named above in QuickBooks first (or rename them "
                                              "after import). IIF import is for QuickBooks Desktop; QuickBooks Online "
                                              "imports the CSV files."),
                               tnTheme().accent, QStringLiteral("info.circle.fill"), panel));
    auto* actions = new QHBoxLayout;
    button_ = new TnChromeButton(QStringLiteral("square.and.arrow.up.fill"), QStringLiteral("Export to Folder…"),
                                 true, false, panel);
    button_->setObjectName(QStringLiteral("qbExport"));
    connect(button_, &QPushButton::clicked, this, [this] { exportFiles(); });
    // Hidden until the first successful export; after that it keeps the last success line, because
    // a failed export never changes it.
    doneLabel_ = tnPlain(new QLabel(panel));
    doneLabel_->setObjectName(QStringLiteral("qbDone"));
    doneLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    doneLabel_->hide();
    actions->addWidget(button_, 0, Qt::AlignVCenter);
    actions->addWidget(doneLabel_, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    body->addLayout(actions);
    column->addWidget(panel);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // The subtitle follows the project filter and the project's name at once.
    connect(&nav_, &Nav::projectIDChanged, this, [this] { refresh_.schedule(); });
    connect(&db_, &DB::companyIDChanged, this, [this] { refresh_.schedule(); });
    // Only changes that touch project records matter here, because the subtitle shows the scoped
    // project's name.
    connect(&db_, &DB::changed, this, [this](const RecChange& c) {
        if (c.touches(QStringLiteral("project")))
            refresh_.schedule();
    });
    // Each appearance callback rescales the spacings with tnPx and restyles every label, so zoom
    // and theme changes also reach rows made earlier.
    tnOnAppearance(this, [this, outer, body, column] {
        outer->setSpacing(tnPx(12));
        // Room for the panel's shadow inside the scrolled area.
        column->setContentsMargins(0, 0, tnPx(6), tnPx(10));
        body->setSpacing(tnPx(10));
        applyLook();
    });
}

// Plain text format keeps a file name or description that contains markup characters from being
// read as rich text. The icon label stays empty until applyLook() gives it a pixmap.
QWidget* QBExportScreen::row(const QString& file, const QString& description)
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(w);
    auto* name = tnPlain(new QLabel(w));
    name->setText(file);
    auto* text = tnPlain(new QLabel(w));
    text->setText(description);
    name->setTextFormat(Qt::PlainText);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    auto* v = new QVBoxLayout;
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(name);
    v->addWidget(text);
    h->addWidget(icon, 0, Qt::AlignTop);
    h->addLayout(v, 1);
    icons_.append(icon);
    names_.append(name);
    descriptions_.append(text);
    tnOnAppearance(w, [h] { h->setSpacing(tnPx(10)); });
    return w;
}

void QBExportScreen::applyLook()
{
    const TnTheme& t = tnTheme();
    // Sets both palette roles to the same colour, so the label takes it whichever of the two roles
    // its style paints with.
    auto colour = [](QLabel* l, const QColor& c) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, c);
        p.setColor(QPalette::Text, c);
        l->setPalette(p);
    };
    heading_->setFont(tnFont(15, TnWeight::heavy));
    colour(heading_, t.text);
    for (QLabel* i : icons_)
        i->setPixmap(TnIcon::pixmap(QStringLiteral("doc.fill"), 14, t.accent2));
    for (QLabel* n : names_) {
        n->setFont(tnMono(12, TnWeight::bold));
        colour(n, t.text);
    }
    for (QLabel* d : descriptions_) {
        d->setFont(tnFont(11.5, TnWeight::regular));
        colour(d, t.dim);
    }
    doneLabel_->setFont(tnFont(12, TnWeight::semibold));
    // kGreen is a fixed colour, not one taken from the theme, so the success line is the same
    // green in every appearance.
    colour(doneLabel_, kGreen);
}

QString QBExportScreen::subtitle() const
{
    const auto project = nav_.project();
    // With no project chosen, nav_.project() is empty and the scope reads "all projects".
    const QString scope = project ? project->s(QStringLiteral("name")) : QStringLiteral("all projects");
    return QStringLiteral("Scope: ") + scope + QStringLiteral(" — change it with the Project menu above");
}

void QBExportScreen::refresh()
{
    title_->setSubtitle(subtitle());
}

void QBExportScreen::exportFiles()
{
    // An empty answer means the picker was dismissed, and nothing is made.
    const QString chosen = TnSystem::chooseFolder(this, QStringLiteral("Export Here"));
    if (chosen.isEmpty())
        return;
    const QString target =
        QDir(chosen).filePath(QStringLiteral("QuickBooks export ") + DateFmt::iso(TnSystem::today()));
    // Records whether this call creates the folder. Every clean-up below removes it only in that
    // case, so a folder that already existed is never removed, such as one left by an earlier
    // export on the same day, since the name carries only today's date.
    const bool made = !QFileInfo::exists(target);
    if (const QString notMade = SaveFile::makeFolder(target); !notMade.isEmpty()) {
        if (made)
            QDir(target).rmdir(target);  // only when empty
        TnAlert::show(QStringLiteral("Export failed"), Exchange::cannotMakeFolder(target, notMade));
        return;
    }
    const auto scope = nav_.project();
    QString why, unconfirmed;
    {
        // The progress dialog lives only inside this block, so its cancelled state has to be read
        // here, before the dialog is destroyed.
        TnProgress progress(this, QStringLiteral("Exporting for QuickBooks"));
        // A chosen project limits the export to that project's id; std::nullopt exports every
        // project of the company.
        why = QB::exportAll(db_, target, scope ? std::optional(scope->id) : std::nullopt, &progress, &unconfirmed);
        if (progress.cancelled()) {
            if (made)
                QDir(target).rmdir(target);  // only when empty: nothing else was there
            return;
        }
    }
    // why holds QB::exportAll()'s reason for refusing. By its contract no file was put in place,
    // so a folder made here is still empty and rmdir can remove it.
    if (!why.isEmpty()) {
        if (made)
            QDir(target).rmdir(target);  // only when empty: an export refused writes nothing
        TnAlert::show(QStringLiteral("Export failed"), why);
        return;
    }
    // Only the folder's own name is shown, not its full path.
    done_ = QStringLiteral("Exported to ") + QFileInfo(target).fileName();
    doneLabel_->setText(*done_);
    doneLabel_->show();
    // The files are in place even when the disk did not confirm their folder, so the note is shown
    // as information before the folder is revealed.
    if (!unconfirmed.isEmpty())
        TnAlert::show(QStringLiteral("QuickBooks files exported"), unconfirmed);  // in place, but not confirmed
    TnSystem::showWritten(target, QStringLiteral("QuickBooks files exported"));
}
