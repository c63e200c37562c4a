#pragma once
// The pay-application screen: a project's applications in number order with status, period and
// amount due; "New Pay App"; the schedule-of-values editor shown or hidden above the list; and the
// selected application's detail (G703 grid, G702 summary, actions) beside the list.
//
//   PayAppScreen(parent)  the screen of the module "payapps"; the picker while no project is chosen.
// Every refresh computes the figures of all the project's applications once (DB::payAppsData)
// and hands them to the list rows and the detail. The list is used by keyboard as a list (TnKeyList):
// the arrows move, Return or Space opens the application. The list rows are keyed by application id and
// update in place; the detail is made again only when the selection changes.
#include "money/keyedrows.h"
#include "money/projectscreen.h"
#include "store/db.h"
#include <QHash>
#include <QList>

class PayAppDetail;
class SOVEditor;
class ScreenTitle;
class TnChromeButton;
class TnKeyList;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

class PayAppRow;

class PayAppScreen : public ProjectScreen {
    Q_OBJECT
public:
    explicit PayAppScreen(QWidget* parent = nullptr);

    // Creates, stores and selects the next application of the project (after the given ones,
    // in number order).
    static void newApp(const Rec& project, const QList<Rec>& apps);

    bool showSOV() const { return showSOV_; }
    void setShowSOV(bool on);
    // Parts, for tests.
    PayAppDetail* detail() const { return detail_; }
    SOVEditor* sovEditor() const { return sov_; }
    TnChromeButton* sovButton() const { return sovButton_; }
    TnChromeButton* newButton() const { return newButton_; }
    QLabel* emptyText() const { return empty_; }
    TnKeyList* list() const { return keys_; }
    // The listed applications as drawn: id, and the texts of the row.
    QStringList listedIds() const { return rows_.order(); }
    QString rowText(const QString& appId) const;
    // The row's title and period as drawn, cut to the row's width, and its amount due, whole.
    QStringList rowLines(const QString& appId) const;
    QWidget* rowWidget(const QString& appId) const;
    bool rowSelected(const QString& appId) const;
    const QList<Rec>& apps() const { return apps_; }

protected:
    QWidget* makeContent(const Rec& project) override;
    void updateContent(const Rec& project) override;

private:
    bool showSOV_ = false;
    QList<Rec> apps_;
    ScreenTitle* title_ = nullptr;
    TnChromeButton* sovButton_ = nullptr;
    TnChromeButton* newButton_ = nullptr;
    QWidget* sovSlot_ = nullptr;
    SOVEditor* sov_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    TnKeyList* keys_ = nullptr;
    QLabel* empty_ = nullptr;
    KeyedRows<PayAppRow> rows_;
    QHBoxLayout* main_ = nullptr;
    PayAppDetail* detail_ = nullptr;
    QWidget* detailSlot_ = nullptr;
};
