#pragma once
// The schedule-of-values editor of a project: its lines (item, description, scheduled amount)
// with their total, Add Line, and deleting a line.
//
//   SOVEditor(projectId)  one project; follows the store (lines added, edited, removed), coalesced.
// Rows are keyed by line id and edit through recBinding, so a refresh never disturbs the field
// being typed in. A line added by an approved owner change order ("co" set) keeps its amount
// read-only and shows a link symbol instead of the delete button. Deleting a line that pay
// applications bill against asks first (the amount and the number of applications); an
// unbilled line goes at once.
#include "kit/tnrefresh.h"
#include "kit/tnwidgets.h"
#include "money/keyedrows.h"
#include "store/rec.h"
#include <QHash>
#include <QStringList>

class QScrollArea;
class QVBoxLayout;
class TnChromeButton;

class SOVEditor : public TnPanel {
    Q_OBJECT
public:
    explicit SOVEditor(const QString& projectId, QWidget* parent = nullptr);

    const QString& projectId() const { return project_; }
    // Adds a line: item and sort = number of lines + 1, empty description, scheduled "0"; its item
    // box takes the keyboard, scrolled into view.
    void addLine();
    // Deletes the line, asking first when pay applications bill against it.
    void deleteLine(const QString& sovId);
    // What pay applications bill against a line: the sum of its amounts (this period and stored)
    // over the project's pay lines and the number of applications with a non-zero amount on it.
    struct Billing {
        qint64 amount = 0;
        int apps = 0;
    };
    static Billing billing(const QString& projectId, const QString& sovId);

    QString totalText() const;
    const QStringList& order() const { return rows_.order(); }
    QWidget* row(const QString& sovId) const { return rows_.value(sovId); }
    TnChromeButton* addButton() const { return add_; }
    void flush() { refresh_.flush(); }
    // As tall as its lines up to the maximum height the screen sets; the list scrolls beyond that.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void refresh();
    void applyLook();
    QWidget* makeRow(const Rec& line);
    QString project_;
    TnCaption* caption_ = nullptr;
    TnChromeButton* add_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    KeyedRows<QWidget> rows_;
    QHash<QString, bool> rowIsCO_;
    TnCoalescer refresh_{this, [this] { refresh(); }};
};
