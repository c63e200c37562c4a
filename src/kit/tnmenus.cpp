#include "tnmenus.h"
#include "kit/tnsystem.h"
#include "tnabout.h"
#include "tnhelp.h"
#include "tnpaint.h"
#include "tnui.h"
#include "tnwidgets.h"
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QShortcutEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <utility>
#include <QUrl>
#include <cmath>

QString tnMenuText(const QString& text) {
    // A menu measures every item whole before it opens: a record's value may hold megabytes.
    QString out = tnShortened(text, menuChars);
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return out;
}

namespace {
template <typename T>
T* ownChild(const QObject* o) {
    for (QObject* c : o->children())
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

// What a replacing entry runs, and whether its menu has run it already, ahead of Qt's trigger.
class Replacing : public QObject {
public:
    Replacing(QAction* a, std::function<void()> run) : QObject(a), run(std::move(run)) {}
    std::function<void()> run;
    bool ranAhead = false;
};

// Watches a menu for the choice of a replacing entry, as the menu is about to close for it. Qt turns
// Return, Enter (and Space where the style says so) on the active entry, and a click released on the
// entry it was pressed in, into the entry's trigger after closing the menu.
class ChoosesAhead : public QObject {
public:
    explicit ChoosesAhead(QMenu* menu) : QObject(menu), menu_(menu) { menu->installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o != menu_) return false;
        QAction* chosen = nullptr;
        switch (e->type()) {
        case QEvent::KeyPress: {
            const auto* k = static_cast<QKeyEvent*>(e);
            const bool space = k->key() == Qt::Key_Space &&
                               menu_->style()->styleHint(QStyle::SH_Menu_SpaceActivatesItem, nullptr, menu_);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || space) chosen = menu_->activeAction();
            break;
        }
        case QEvent::MouseButtonPress:
            pressed_ = true;
            break;
        case QEvent::MouseButtonRelease: {
            QAction* at = menu_->actionAt(static_cast<QMouseEvent*>(e)->position().toPoint());
            if (pressed_ && at == menu_->activeAction()) chosen = at;
            pressed_ = false;
            break;
        }
        case QEvent::Hide:
            pressed_ = false;
            // Qt triggers the entry right after hiding its menu; should it not, the next choice
            // runs it again.
            for (QAction* a : menu_->actions())
                if (Replacing* r = ownChild<Replacing>(a); r && r->ranAhead)
                    QTimer::singleShot(0, r, [r] { r->ranAhead = false; });
            break;
        default:
            break;
        }
        Replacing* r = chosen ? ownChild<Replacing>(chosen) : nullptr;
        if (!r || !chosen->isEnabled() || !chosen->isVisible() || chosen->menu() || r->ranAhead) return false;
        r->ranAhead = true;
        const std::function<void()> run = r->run;
        run();
        return false;
    }

private:
    QMenu* menu_;
    bool pressed_ = false;
};
}  // namespace

QAction* tnAddReplacingEntry(QMenu* menu, const QString& text, std::function<void()> run) {
    QAction* a = menu->addAction(text);
    auto* r = new Replacing(a, std::move(run));
    QObject::connect(a, &QAction::triggered, r, [r] {
        if (std::exchange(r->ranAhead, false)) return;
        const std::function<void()> run = r->run;
        run();
    });
    if (!ownChild<ChoosesAhead>(menu)) new ChoosesAhead(menu);
    return a;
}

namespace {
// The item a menu opened from the keys opens on: the checked one, else the first that can be chosen.
QAction* openingItem(const QMenu* menu) {
    QAction* first = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible() || !a->isEnabled()) continue;
        if (a->isChecked()) return a;
        if (!first) first = a;
    }
    return first;
}

// Watches what the user's hand is on: the last key or mouse button pressed says how a menu that
// opens now was opened. A key held by a screen reader's bridge arrives again later, posted: it
// counts as well.
class OpensOnAnItem : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            byKeys_ = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            byKeys_ = false;
            break;
        case QEvent::Show:
            if (auto* m = qobject_cast<QMenu*>(o); m && byKeys_ && !m->activeAction()) {
                // After the menu is up, as the menu bar does it: the item's focus is then told to a
                // reader as the open menu's. The menu bar's own menus, opened from the keys, have
                // an item by then.
                const QPointer<QMenu> menu(m);
                QTimer::singleShot(0, m, [menu] {
                    if (!menu || !menu->isVisible() || menu->activeAction()) return;
                    if (QAction* a = openingItem(menu)) menu->setActiveAction(a);
                });
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool byKeys_ = false;
};
}  // namespace

void tnMenusOpenOnAnItem(QApplication* app) {
    static QPointer<QObject> installed;
    if (!app || installed) return;
    installed = new OpensOnAnItem(app);
    app->installEventFilter(installed);
}

void tnStyleMenu(QMenu* menu) {
    const TnTheme& t = tnTheme();
    auto a = [](QColor c, double o) {
        c.setAlphaF(float(c.alphaF() * o));
        return c.name(QColor::HexArgb);
    };
    QColor selected = t.accent;
    selected.setAlphaF(0.6f);
    menu->setFont(tnFont(12.5, TnWeight::medium));
    menu->setStyleSheet(
        QStringLiteral("QMenu { background: %1; border: 1px solid %2; padding: %3px 0; }"
                       "QMenu::item { color: %4; padding: %5px %6px %5px %6px; background: transparent; }"
                       "QMenu::item:selected { background: %7; color: %10; }"
                       "QMenu::item:disabled { color: %8; }"
                       "QMenu::separator { height: 1px; background: %9; margin: %3px %6px; }")
            .arg(t.panel.name(), a(t.metalMid, 0.7))
            .arg(tnPx(5))
            .arg(t.text.name())
            .arg(tnPx(5))
            .arg(tnPx(16))
            .arg(a(t.accent, 0.6), t.dim.name(), a(t.metalMid, 0.6))
            .arg(TnPaint::labelOn({TnPaint::over(selected, t.panel)}).name(QColor::HexArgb)));
}

namespace TnMenus {

QString zoomLabel(double zoom) {
    return QStringLiteral("Interface Zoom: %1%").arg(std::lround(zoom * 100.0));
}

void openWebsite() {
    const QUrl url(KOVACredit::website());
    if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
        if (!TnSystem::openUrl(url)) TnAlert::notice(QStringLiteral("No browser opened the website"), url.toString(), TnAlert::Holds::onlyNow);
}

namespace {
// An action with several key sequences for one command (Ctrl+? and Ctrl+Shift+/ are the same keys
// on many keyboards). The shortcut map registers each sequence on its own, so one key press can
// match two of them and arrives as "ambiguous"; when every match is this action's own, it is
// simply this command.
class AliasAction : public QAction {
public:
    using QAction::QAction;

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Shortcut) {
            auto* se = static_cast<QShortcutEvent*>(e);
            if (se->isAmbiguous() && shortcuts().contains(se->key()) && !claimedElsewhere()) {
                if (isEnabled()) activate(Trigger);
                return true;
            }
        }
        return QAction::event(e);
    }

private:
    // Whether another enabled action uses one of these sequences (then the ambiguity is real).
    bool claimedElsewhere() const {
        const QList<QKeySequence> mine = shortcuts();
        for (QWidget* w : QApplication::allWidgets())
            for (QAction* a : w->actions()) {
                if (a == this || !a->isEnabled()) continue;
                for (const QKeySequence& k : a->shortcuts())
                    if (mine.contains(k)) return true;
            }
        return false;
    }
};
}  // namespace

static QAction* command(QMenu* menu, const QString& title, const QList<QKeySequence>& keys) {
    QAction* a = keys.size() > 1 ? new AliasAction(title, menu) : new QAction(title, menu);
    menu->addAction(a);
    a->setShortcuts(keys);
    a->setShortcutContext(Qt::ApplicationShortcut);
    return a;
}

QList<QKeySequence> zoomKeys(ZoomKey k) {
    switch (k) {
    case ZoomKey::in:
        return {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)};
    case ZoomKey::out:
        return {QKeySequence(Qt::CTRL | Qt::Key_Minus)};
    case ZoomKey::actual:
        return {QKeySequence(Qt::CTRL | Qt::Key_0)};
    case ZoomKey::none:
        break;
    }
    return {};
}

ZoomKey zoomKeyOf(const QKeyEvent* e) {
    // Ctrl++ is Ctrl+Shift+= on many keyboards: Shift counts only as far as it made the key.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const QKeySequence pressed(QKeyCombination(mods, Qt::Key(e->key())));
    for (const ZoomKey k : {ZoomKey::in, ZoomKey::out, ZoomKey::actual})
        if (zoomKeys(k).contains(pressed)) return k;
    return ZoomKey::none;
}

void addViewCommands(QMenu* view) {
    TnUI& ui = TnUI::shared();
    QAction* in = command(view, QStringLiteral("Zoom In"), zoomKeys(ZoomKey::in));
    QObject::connect(in, &QAction::triggered, &ui, [] { TnUI::shared().zoomIn(); });
    QAction* out = command(view, QStringLiteral("Zoom Out"), zoomKeys(ZoomKey::out));
    QObject::connect(out, &QAction::triggered, &ui, [] {
        TnUI& u = TnUI::shared();
        u.setZoom(TnUI::previousZoom(u.zoom()));
    });
    QAction* actual = command(view, QStringLiteral("Actual Size (100%)"), zoomKeys(ZoomKey::actual));
    QObject::connect(actual, &QAction::triggered, &ui, [] { TnUI::shared().setZoom(1.0); });

    QAction* label = view->addAction(zoomLabel(ui.zoom()));
    label->setEnabled(false);
    label->setObjectName(QStringLiteral("tnZoomLabel"));
    QPointer<QAction> lp(label);
    QObject::connect(&ui, &TnUI::zoomChanged, label, [lp](double z) {
        if (lp) lp->setText(zoomLabel(z));
    });
    view->addSeparator();

    QMenu* theme = view->addMenu(QStringLiteral("Theme"));
    theme->setObjectName(QStringLiteral("tnThemeMenu"));
    auto* group = new QActionGroup(theme);
    group->setExclusive(true);
    for (const TnTheme& t : TnTheme::all()) {
        QAction* a = theme->addAction(tnMenuText(t.name));
        a->setCheckable(true);
        a->setData(t.id);
        a->setChecked(t == ui.theme());
        group->addAction(a);
        const QString id = t.id;
        QObject::connect(a, &QAction::triggered, &ui, [id] { TnUI::shared().setTheme(TnTheme::named(id)); });
    }
    QObject::connect(&ui, &TnUI::themeChanged, group, [group](const TnTheme& t) {
        for (QAction* a : group->actions()) a->setChecked(a->data().toString() == t.id);
    });
    view->addSeparator();
}

void addHelpCommands(QMenu* help, const QString& appName) {
    // The menu's own keys, and the desktop's Help key.
    QAction* main = command(help, tnMenuText(appName + QStringLiteral(" Help")),
                            {QKeySequence(Qt::CTRL | Qt::Key_Question), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Slash),
                             QKeySequence(Qt::Key_F1)});
    QObject::connect(main, &QAction::triggered, help, [] { TnHelpWindow::show(); });
    QAction* quick = help->addAction(QStringLiteral("Quick Start"));
    QObject::connect(quick, &QAction::triggered, help, [] { TnHelpWindow::show(QStringLiteral("quickstart")); });
    QAction* keys = help->addAction(QStringLiteral("Keyboard Shortcuts"));
    QObject::connect(keys, &QAction::triggered, help, [] { TnHelpWindow::show(QStringLiteral("keys")); });
    help->addSeparator();
    QAction* site = help->addAction(QStringLiteral("Visit Tarnwick Software Online"));
    QObject::connect(site, &QAction::triggered, help, [] { openWebsite(); });
    // There is no application menu on this platform: About closes the Help menu.
    help->addSeparator();
    QAction* about = help->addAction(tnMenuText(QStringLiteral("About ") + appName));
    about->setMenuRole(QAction::NoRole);
    QObject::connect(about, &QAction::triggered, help, [appName] { TnAbout::show(appName); });
}

// The menu bar's titles all carry a mnemonic (Alt+F, Alt+V, Alt+G, Alt+H), so that they are
// written alike and each opens from the keyboard.
QMenu* addViewMenu(QMenuBar* bar) {
    QMenu* m = bar->addMenu(QStringLiteral("&View"));
    addViewCommands(m);
    return m;
}

QMenu* addHelpMenu(QMenuBar* bar, const QString& appName) {
    QMenu* m = bar->addMenu(QStringLiteral("&Help"));
    addHelpCommands(m, appName);
    return m;
}

}  // namespace TnMenus
