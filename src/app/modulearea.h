#pragma once
// The module area: the current module's screen, behind two checks (a current company exists; the
// current role may open the module). A screen is made again only when its identity changes (the
// module id or the result of the checks); record changes refresh it in place.
#include "kit/tnrefresh.h"
#include "output/printcenter.h"
#include "store/modules.h"
#include <QPointer>
#include <QWidget>
#include <functional>

class DB;
class Nav;
class QVBoxLayout;

class ModuleArea : public QWidget {
    Q_OBJECT
public:
    ModuleArea(DB& db, Nav& nav, QWidget* parent = nullptr);

    // The screen maker of a screen id of the catalogue ("hub", "budget", ...): the subsystem that
    // brings the screen registers it once at start. Modules whose screen is not registered yet
    // show a notice that the screen is not available in this version.
    using Factory = std::function<QWidget*(const ModuleDef& m, QWidget* parent)>;
    // printTitle / printMake: the level-1 print job the area registers while that screen is shown
    // ("Dashboard Summary" for the hub, "WIP Report" for the reports); none when printMake is empty.
    using PrintMake = std::function<std::optional<PrintSource>()>;
    static void setScreenFactory(const QString& screen, Factory make, const QString& printTitle = {},
                                 PrintMake printMake = {});
    static bool hasScreenFactory(const QString& screen);
    // The maker of the list-and-editor screen of every module without a screen of its own.
    static void setCatalogueScreenFactory(Factory make);

    // The module shown: nav's module, or the first module of the catalogue for an unknown id.
    static const ModuleDef& currentModule(const Nav& nav);
    // The refusal text for a module and a role.
    static QString refusalText(const ModuleDef& m, const QString& role);

    // What is shown now: "company" (no company), "refused:<id>", "screen:<id>".
    QString identity() const { return identity_; }
    QWidget* content() const { return content_; }
    // Runs a pending refresh now (tests).
    void flush();

signals:
    // A new screen (or message) was put in place.
    void contentReplaced(QWidget* content);

private:
    void refresh();
    QWidget* makeScreen(const ModuleDef& m);
    DB& db_;
    Nav& nav_;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    QString identity_;
    TnCoalescer refresh_{this, [this] { refresh(); }};
};
