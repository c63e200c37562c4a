/*
 * Points the home, data and config folders into a fresh temporary folder before main, and gives
 * the record tests helpers for a clean company, new projects, running queued events and checking
 * that focus scrolls a control into view. The static TempHome object also forces the offscreen
 * platform and United States English, so anything opening the shared store later finds only the
 * temporary folders. shownWhole builds on scrollAreaOf, and focusScrollFault builds on shownWhole.
 */
#include "records_fixture.h"
#include "shell/nav.h"
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>
#include <cstdlib>
#include <string>

namespace {
// Runs before main: nothing may touch the user's real folders.
struct TempHome {
    TempHome() {
        char tmpl[] = "/tmp/qr-records-XXXXXX";
        // mkdtemp fills in the six X's in place and creates the folder; if it fails, the run
        // aborts instead of going on with the real folders.
        const char* dir = mkdtemp(tmpl);
        if (!dir) std::abort();
        const std::string base(dir);
        for (const char* sub : {"/data", "/config", "/home"}) QDir().mkpath(QString::fromStdString(base + sub));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(base + "/data"));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(base + "/config"));
        qputenv("HOME", QByteArray::fromStdString(base + "/home"));
        // Offscreen lets widgets be built and focused without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
} tempHome;
}  // namespace

namespace RecFixture {

QString freshCompany(const QString& name) {
    DB& db = DB::shared();
    const Rec c = db.add(QStringLiteral("company"), QString(), QString(), {{QStringLiteral("name"), name}});
    db.setCompanyID(c.id);
    const Rec u = db.add(QStringLiteral("user"), QString(), QString(),
                         {{QStringLiteral("name"), QStringLiteral("Pat Lee")},
                          {QStringLiteral("role"), QStringLiteral("Owner")},
                          {QStringLiteral("rate"), QStringLiteral("4500")}});
    db.setUserID(u.id);
    Nav& nav = Nav::shared();
    nav.setProjectID(QString());
    for (const QString& m : nav.selected().keys()) nav.setSelected(m, QString());
    return c.id;
}

Rec project(const QString& name, const QMap<QString, QString>& more) {
    QMap<QString, QString> f = more;
    // The name is inserted after copying, so a "name" key in more is replaced.
    f.insert(QStringLiteral("name"), name);
    return DB::shared().add(QStringLiteral("project"), QString(), QString(), f);
}

QScrollArea* scrollAreaOf(const QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* a = qobject_cast<QScrollArea*>(p); a && a->widget() && a->widget()->isAncestorOf(w)) return a;
    return nullptr;
}

bool shownWhole(const QWidget* w) {
    // Walks outward, from each scroll area to the next around it; w's own rectangle, mapped into
    // each viewport, must fit inside it.
    for (const QWidget* at = w; QScrollArea* a = scrollAreaOf(at); at = a) {
        const QRect r(w->mapTo(a->viewport(), QPoint(0, 0)), w->size());
        if (!a->viewport()->rect().contains(r)) return false;
    }
    return true;
}

QString focusScrollFault(QWidget* first, QWidget* last) {
    // The last control must start out of view, or the scrolling check would prove nothing.
    if (shownWhole(last)) return QStringLiteral("the last control is in view from the start");
    last->setFocus(Qt::TabFocusReason);
    if (!last->hasFocus()) return QStringLiteral("the last control took no focus");
    if (!shownWhole(last)) return QStringLiteral("the focused last control is out of view");
    // The first control must have left view, so the Shift+Tab step shows that focus scrolls back.
    if (shownWhole(first)) return QStringLiteral("the first control is still in view");
    first->setFocus(Qt::BacktabFocusReason);
    if (!shownWhole(first)) return QStringLiteral("the focused first control is out of view");
    return {};
}

void settle() {
    // Five rounds let refreshes queued by an earlier round still run; deferred deletes are sent
    // explicitly because processEvents alone does not carry out deleteLater.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

}  // namespace RecFixture
