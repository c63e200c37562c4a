#pragma once
// The plan-sheet screen: for the project of the filter, its sheets in sheet order on the left and
// the selected sheet on the right, with the markup tools, the sheet's title and discipline, open,
// print and delete, and the markup view. Without a project it shows the project picker. Tool and
// colour belong to the screen and outlast a change of sheet; the view is made anew per sheet.
#include "kit/tnrefresh.h"
#include "output/printcenter.h"
#include "store/modules.h"
#include "store/rec.h"
#include <QPointer>
#include <QWidget>
#include <optional>

class DB;
class Nav;
class PlanView;
class Printable;
class QVBoxLayout;
class QHBoxLayout;
class ScreenTitle;
class TnChromeButton;
class TnKeyList;
class TnSegment;
class Notice;
struct RecChange;

class PlansScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlansScreen(const ModuleDef& m, QWidget* parent = nullptr);
    ~PlansScreen() override;

    // The operations of the screen's buttons (the pickers go through the kit's seam).
    void addSheets(const Rec& project);
    void newVersion(const Rec& sheet);
    void deleteSheet(const QString& id);

    // What is shown: the project (none: the picker) and the selected sheet's id.
    QString projectShown() const { return projectId_; }
    QString sheetShown() const { return sheetId_; }
    PlanView* view() const { return view_; }
    // The sheet list (null while the picker shows).
    TnKeyList* list() const { return keys_; }
    QString tool() const { return tool_; }
    QColor markColor() const;
    // Runs a pending refresh now (tests).
    void flush();

    // The mark colours offered, by name.
    static const QList<std::pair<QString, QColor>>& colors();

private:
    void refresh();
    void buildProject(const Rec& project);
    void buildSheet(const std::optional<Rec>& sheet, const Rec& project);
    void fillList(const QList<Rec>& sheets, const QString& selectedId);
    void onStore(const RecChange& c);
    // The selected sheet's print source; none (and the reason said) when its copy cannot be opened.
    std::optional<PrintSource> printSource(const QString& projectId);

    DB& db_;
    Nav& nav_;
    ModuleDef m_;
    QString tool_ = QStringLiteral("pan");
    QString colorName_ = QStringLiteral("Red");
    QString projectId_;  // "" while the picker shows
    QString sheetId_;
    bool built_ = false;
    QVBoxLayout* layout_ = nullptr;
    QPointer<QWidget> body_;
    ScreenTitle* title_ = nullptr;
    TnChromeButton* newVersion_ = nullptr;
    QVBoxLayout* listBox_ = nullptr;
    TnKeyList* keys_ = nullptr;
    QHBoxLayout* work_ = nullptr;
    QPointer<QWidget> sheetColumn_;
    QPointer<QWidget> rightSpace_;
    Notice* notice_ = nullptr;
    PlanView* view_ = nullptr;
    Printable* job_ = nullptr;
    TnCoalescer refresh_{this, [this] { refresh(); }};
};
