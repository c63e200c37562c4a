/*
 * Switches between the project picker and the subclass's content. refresh reads the project from
 * Nav: when its id changes, or nothing is shown yet, the old widgets are dropped and either
 * makeContent or a PickProject is added. Every refresh with a project then calls updateContent.
 * Store, company, project and selection signals all go through one coalescer, so refresh runs once
 * per burst of changes.
 */
#include "projectscreen.h"
#include "money/pickproject.h"
#include "shell/focusorder.h"
#include "shell/nav.h"
#include "store/db.h"
#include <QVBoxLayout>

ProjectScreen::ProjectScreen(const QString& moduleId, QStringList kinds, QWidget* parent)
    : QWidget(parent), kinds_(std::move(kinds))
{
    // An unknown module id leaves m_ default-built.
    if (const ModuleDef* m = Modules::get(moduleId))
        m_ = *m;
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    DB& db = DB::shared();
    // Project and company changes always refresh. Other changes refresh only when they touch one
    // of the kinds the subclass listed.
    connect(&db, &DB::changed, this, [this](const RecChange& c) {
        if (c.touches(QStringLiteral("project")) || c.touches(QStringLiteral("company"))) {
            refresh_.schedule();
            return;
        }
        for (const QString& k : std::as_const(kinds_))
            if (c.touches(k)) {
                refresh_.schedule();
                return;
            }
    });
    connect(&db, &DB::companyIDChanged, this, [this] { refresh_.schedule(); });
    Nav& nav = Nav::shared();
    connect(&nav, &Nav::projectIDChanged, this, [this] { refresh_.schedule(); });
    connect(&nav, &Nav::selectedChanged, this, [this] { refresh_.schedule(); });
}

void ProjectScreen::refresh()
{
    const std::optional<Rec> p = Nav::shared().project();
    const QString id = p ? p->id : QString();
    FocusOrder::Handover keyboard;
    // For example, going from project A to B remakes the content. Staying on no project with the
    // picker up rebuilds nothing, and the very first call always builds.
    const bool rebuilt = id != projectId_ || (!content_ && !picker_);
    if (rebuilt) {
        keyboard.drop(content_);
        content_ = nullptr;
        // The picker is removed only when a project is shown. While none is, an existing picker is
        // kept rather than made again.
        if (p) {
            keyboard.drop(picker_);
            picker_ = nullptr;
        }
        projectId_ = id;
        if (p) {
            content_ = makeContent(*p);
            layout_->addWidget(content_, 1);
        } else if (!picker_) {
            picker_ = new PickProject(m_, this);
            layout_->addWidget(picker_, 1);
        }
    }
    if (p)
        updateContent(*p);
    // A project chosen in the picker: the keyboard goes on into the project's screen.
    if (rebuilt)
        keyboard.to({content_ ? content_ : picker_}, this);
}
