#include "app/modulearea.h"
#include "shell/emptystate.h"
#include "shell/focusorder.h"
#include "shell/nav.h"
#include "kit/tncontrols.h"
#include "store/db.h"
#include <QHash>
#include <QVBoxLayout>

namespace {

struct ScreenEntry {
    ModuleArea::Factory make;
    QString printTitle;
    ModuleArea::PrintMake printMake;
};

QHash<QString, ScreenEntry>& factories()
{
    static QHash<QString, ScreenEntry> f;
    return f;
}

ModuleArea::Factory& catalogueFactory()
{
    static ModuleArea::Factory f;
    return f;
}

// The notice of a module whose screen is not part of this version yet.
QWidget* notYet(const ModuleDef& m, QWidget* parent)
{
    return new EmptyState(m.symbol, m.title,
                          m.title + " is not available yet in this version. Its screen arrives with a later update.",
                          nullptr, parent);
}

}  // namespace

void ModuleArea::setScreenFactory(const QString& screen, Factory make, const QString& printTitle, PrintMake printMake)
{
    factories().insert(screen, ScreenEntry{std::move(make), printTitle, std::move(printMake)});
}
bool ModuleArea::hasScreenFactory(const QString& screen) { return factories().contains(screen); }
void ModuleArea::setCatalogueScreenFactory(Factory make) { catalogueFactory() = std::move(make); }

const ModuleDef& ModuleArea::currentModule(const Nav& nav)
{
    const ModuleDef* m = Modules::get(nav.module());
    return m ? *m : Modules::all().first();
}

QString ModuleArea::refusalText(const ModuleDef& m, const QString& role)
{
    return m.title + " is not available to the " + role +
           " role. Ask the owner to change your role in Team & Roles.";
}

ModuleArea::ModuleArea(DB& db, Nav& nav, QWidget* parent) : QWidget(parent), db_(db), nav_(nav)
{
    setObjectName("moduleArea");
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // Which screen stands here follows the company record and the current user's role; the screen
    // keeps its own content current.
    connect(&db_, &DB::changed, this, [this](const RecChange& c) {
        if (c.touches({QLatin1String("company"), QLatin1String("user")}))
            refresh_.schedule();
    });
    connect(&db_, &DB::companyIDChanged, this, [this] { refresh_.schedule(); });
    connect(&db_, &DB::userIDChanged, this, [this] { refresh_.schedule(); });
    connect(&nav_, &Nav::moduleChanged, this, [this] { refresh_.schedule(); });
    refresh();
}

void ModuleArea::flush() { refresh_.flush(); }

void ModuleArea::refresh()
{
    refresh_.cancel();
    const ModuleDef& m = currentModule(nav_);
    QString id;
    const bool hasCompany = db_.company().has_value();
    const QString role = db_.role();
    if (!hasCompany)
        id = "company";
    else if (!Roles::offered(m, role))
        id = "refused:" + m.id;
    else
        id = "screen:" + m.id;

    if (id == identity_ && content_) {
        // Same identity: the screen keeps itself current; only the refusal names the role.
        if (id.startsWith("refused:"))
            if (auto* es = qobject_cast<EmptyState*>(content_.data()))
                es->setContent("lock.fill", "Not available for your role", refusalText(m, role));
        return;
    }

    QWidget* next = nullptr;
    if (!hasCompany) {
        auto* button = new TnChromeButton(QStringLiteral("New Company…"), true, false);
        connect(button, &QAbstractButton::clicked, this, [this] { nav_.setNewCompany(true); });
        next = new EmptyState("building.columns", "No company yet", "Create your company to start.", button, this);
    } else if (!Roles::offered(m, role)) {
        next = new EmptyState("lock.fill", "Not available for your role", refusalText(m, role), nullptr, this);
    } else {
        next = makeScreen(m);
    }
    next->setObjectName(id);
    if (content_) {
        // Out of the old screen first: hiding it would hand the keyboard to the window's first control.
        FocusOrder::Handover().note(content_);
        layout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    identity_ = id;
    content_ = next;
    layout_->addWidget(next);
    next->show();
    // The keyboard goes with the user into the screen now open (it would otherwise fall to the
    // window's first control, in the header), once the screen is laid out; the frame's top
    // (the rail's and the screen's title) comes into view with it where both fit.
    FocusOrder::give(next, parentWidget());
    emit contentReplaced(next);
}

QWidget* ModuleArea::makeScreen(const ModuleDef& m)
{
    if (!m.screen.isEmpty() && factories().contains(m.screen)) {
        const ScreenEntry e = factories().value(m.screen);
        if (QWidget* w = e.make ? e.make(m, this) : nullptr) {
            if (e.printMake)
                Printable::attach(w, e.printTitle, 1, e.printMake);
            return w;
        }
    }
    // A module without a screen of its own is the catalogue's list and editor.
    if (m.screen.isEmpty() && catalogueFactory())
        if (QWidget* w = catalogueFactory()(m, this))
            return w;
    return notYet(m, this);
}
