#include "app/modulearea.h"
#include "app/emptystate.h"
#include "app/nav.h"
#include "kit/tncontrols.h"
#include "store/db.h"
#include <QHash>
#include <QVBoxLayout>
#include <type_traits>

#if __has_include("records/recordscreen.h")
#include "records/recordscreen.h"
#define QR_HAVE_RECORD_SCREEN 1
#endif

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

#ifdef QR_HAVE_RECORD_SCREEN
template <class T>
QWidget* makeRecordScreen(const ModuleDef& m, QWidget* parent)
{
    if constexpr (std::is_constructible_v<T, const ModuleDef&, QWidget*>)
        return new T(m, parent);
    else if constexpr (std::is_constructible_v<T, DB&, Nav&, const ModuleDef&, QWidget*>)
        return new T(DB::shared(), Nav::shared(), m, parent);
    else
        return nullptr;
}
#endif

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
    connect(&db_, &DB::recsChanged, this, [this] { refresh_.schedule(); });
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
        layout_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    identity_ = id;
    content_ = next;
    layout_->addWidget(next);
    next->show();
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
    const QStringList ownScreens{"hub", "budget", "jobcost", "payapps", "qb", "schedule", "plans", "reports"};
    if (!ownScreens.contains(m.screen)) {
#ifdef QR_HAVE_RECORD_SCREEN
        if (QWidget* w = makeRecordScreen<RecordScreen>(m, this))
            return w;
#endif
    }
    return notYet(m, this);
}
