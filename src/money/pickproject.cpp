/*
 * Shows one button per project of the current company, or a single "New Project…" button when
 * there are none. refresh rebuilds the buttons only when the list of (id, label) pairs differs
 * from shown_. Store changes to projects or companies, and a change of company, reach refresh
 * through a coalescer, so several changes rebuild once. applyLook sizes the scroll area to the
 * column of buttons up to a cap. When a rebuild replaces the focused button, the Handover moves
 * the keyboard to the button that now stands at the same place.
 */
#include "pickproject.h"
#include "kit/tncontrols.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "shell/emptystate.h"
#include "shell/focusorder.h"
#include "shell/nav.h"
#include "shell/screentitle.h"
#include "store/db.h"
#include <QKeySequence>
#include <QScrollArea>
#include <QVBoxLayout>

PickProject::PickProject(const ModuleDef& m, QWidget* parent) : QWidget(parent), m_(m)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new ScreenTitle(m_, std::nullopt, nullptr, this));

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);  // its controls are the Tab stops, each scrolled into view
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    tnStyleScrollBars(scroll_);
    column_ = new QWidget;
    column_->setAutoFillBackground(false);
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(0, 0, 0, 0);
    columnLayout_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setWidget(column_);

    empty_ = new EmptyState(QStringLiteral("hammer.fill"), QStringLiteral("Choose a project"),
                            m_.title + QStringLiteral(" works on one project at a time."), scroll_, this);
    outer->addWidget(empty_, 1);

    DB& db = DB::shared();
    // Only project and company changes matter here, and schedule coalesces repeated changes into
    // one refresh.
    connect(&db, &DB::changed, this, [this](const RecChange& c) {
        if (c.touches(QStringLiteral("project")) || c.touches(QStringLiteral("company")))
            refresh_.schedule();
    });
    connect(&db, &DB::companyIDChanged, this, [this] { refresh_.schedule(); });
    refresh();
    tnOnAppearance(this, [this] { applyLook(); });
}

QString PickProject::label(const Rec& project)
{
    return project.s(QStringLiteral("number")) + QLatin1Char(' ') + project.s(QStringLiteral("name"));
}

void PickProject::refresh()
{
    QList<QPair<QString, QString>> want;
    for (const Rec* p : DB::shared().listRefs(QStringLiteral("project")))
        want.append({p->id, label(*p)});
    // The empty id marks the new-project button, and the click handler tells the two kinds apart
    // by it.
    if (want.isEmpty())
        want.append({QString(), QStringLiteral("New Project…")});
    // The same labels in the same order leave the existing buttons, and the focus on them,
    // untouched.
    if (want == shown_)
        return;
    shown_ = want;
    // A project renamed, added or deleted: the keyboard on a button goes to the one in its place.
    FocusOrder::Handover keyboard;
    qsizetype lostAt = -1;
    // Records the index of the button that had the keyboard, so the focus can return to the button
    // at that index among the new ones.
    for (qsizetype k = 0; k < buttons_.size(); ++k)
        if (keyboard.drop(buttons_[k]))
            lostAt = k;
    buttons_.clear();
    for (const auto& [id, text] : std::as_const(shown_)) {
        const bool isNew = id.isEmpty();
        auto* b = new TnChromeButton(text, isNew, false, column_);
        // Clears the shortcut the button text would otherwise give, e.g. "A&B Plaza" would make an
        // Alt+B shortcut.
        b->setShortcut(QKeySequence());  // a "&" in a project's name is text, not an Alt key
        // The id is copied so each lambda keeps its own project, whatever happens to shown_ later.
        const QString pid = id;
        connect(b, &QPushButton::clicked, this, [pid] {
            if (pid.isEmpty())
                Nav::shared().setNewProject(true);
            else
                Nav::shared().setProjectID(pid);
        });
        columnLayout_->addWidget(b, 0, Qt::AlignHCenter);
        buttons_.append(b);
    }
    applyLook();
    // FocusOrder::around picks the new button near lostAt. With lostAt at -1 no button had the
    // keyboard.
    keyboard.to(FocusOrder::around({buttons_.cbegin(), buttons_.cend()}, lostAt));
}

void PickProject::applyLook()
{
    columnLayout_->setSpacing(tnPx(6));
    // As tall as the buttons need, up to a part of the screen; more projects scroll.
    column_->adjustSize();
    const QSize want = column_->sizeHint();
    scroll_->setFixedWidth(want.width() + tnPx(16));
    scroll_->setFixedHeight(std::min(want.height(), tnPx(360)));
}
