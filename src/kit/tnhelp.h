#pragma once
// Help: pages made of typed blocks, the one help window with its searchable page list, and the
// kit's two common pages ("look" and "about").
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLineEdit;
class TnKeyList;
class QScrollArea;
class QVBoxLayout;

// One block of a help page.
struct HelpBlock {
    enum Kind { Heading, Text, Steps, Bullets, Control, Key, Tip };
    Kind kind = Text;
    // heading, text, tip: one string; steps, bullets: the list; control, key: two strings.
    QStringList values;

    static HelpBlock heading(const QString& s) { return {Heading, {s}}; }
    static HelpBlock text(const QString& s) { return {Text, {s}}; }
    static HelpBlock steps(const QStringList& l) { return {Steps, l}; }
    static HelpBlock bullets(const QStringList& l) { return {Bullets, l}; }
    static HelpBlock control(const QString& name, const QString& meaning) { return {Control, {name, meaning}}; }
    static HelpBlock key(const QString& keys, const QString& meaning) { return {Key, {keys, meaning}}; }
    static HelpBlock tip(const QString& s) { return {Tip, {s}}; }

    // The text the search looks in: the strings joined with one space.
    QString searchText() const { return values.join(QLatin1Char(' ')); }
    bool operator==(const HelpBlock& o) const = default;
};

// One help page: opened by its id ("quickstart", "keys", a module id, "look", "about").
struct HelpPage {
    QString id;
    QString title;
    QString symbol;
    QList<HelpBlock> blocks;
    bool operator==(const HelpPage& o) const = default;
};

// The kit's common pages, shown after the application's own: "look" and "about".
namespace TnCommonHelp {
QList<HelpPage> pages(const QString& app);
}

// The help view: a searchable list of page titles on the left, the selected page on the right.
// By keyboard: Down from the search field goes to the results, Up from the first result back;
// Return in the field opens the first result, in the list the result reached.
class TnHelpView : public QWidget {
    Q_OBJECT
public:
    TnHelpView(const QList<HelpPage>& pages, const QString& appName, const QString& initial,
               QWidget* parent = nullptr);
    // The pages whose title or blocks contain the trimmed, lower-cased search text.
    static QList<HelpPage> filter(const QList<HelpPage>& pages, const QString& search);
    QList<HelpPage> filtered() const { return filter(pages_, search_); }
    QString selected() const { return selected_; }
    void select(const QString& id);
    QString search() const { return search_; }
    void setSearch(const QString& s);
    QLineEdit* searchField() const { return searchField_; }
    TnKeyList* list() const { return listHost_; }
    // The ids of the rows now listed in the sidebar.
    QStringList listedIds() const;
    // The width the sidebar and the shown page need at the current zoom without scrolling sideways.
    int neededWidth() const;
    // The widget of one block, as the detail shows it.
    static QWidget* block(const HelpBlock& b, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void rebuildList();
    void rebuildDetail();
    void applyLook();
    void fitOpenWindow();
    QList<HelpPage> pages_;
    QString appName_;
    QString selected_;
    QString search_;
    QWidget* sidebar_;
    QLineEdit* searchField_;
    TnKeyList* listHost_;
    QVBoxLayout* listLayout_;
    QScrollArea* detailScroll_;
    QList<QWidget*> rows_;
};

// The owner of the one help window: the page list and application name filled at launch.
namespace TnHelpWindow {
QList<HelpPage>& pages();
void setPages(const QList<HelpPage>& pages);
QString appName();
void setAppName(const QString& name);
// Opens the help window on a page id ("" = the first page), installing a new view each time.
void show(const QString& page = {});
// The window (nullptr until first shown) and its current view.
QWidget* window();
TnHelpView* view();
}  // namespace TnHelpWindow
