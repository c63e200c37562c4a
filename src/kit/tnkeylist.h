#pragma once
// A column of rows drawn by hand (pay applications, help pages, plan sheets) that behaves as a list
// for the keyboard and for a screen reader, the rows keeping their own look.
//
// The list is one Tab stop and holds the keyboard itself; the rows never take it. Up, Down, Home,
// End, Page Up and Page Down move the current row, which is ringed while the list has the keyboard
// and scrolled into view; Return, Enter and Space open it (activated()), as a click on the row does.
// The row the owner shows as chosen is the open row: setOpen() also makes it current. A screen
// reader meets a list whose items carry the rows' names, the open one selected, the current one
// focused. Rows are known by key, so an owner that makes its rows anew on a refresh keeps the
// current row and what a screen reader holds.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class TnKeyList : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString key;
        QPointer<QWidget> widget;  // laid out by the owner on this list; null once the owner deleted it
        QString name;               // what a screen reader reads for it
    };
    // `name`: the list's own name for a screen reader ("Pay applications").
    explicit TnKeyList(const QString& name, QWidget* parent = nullptr);

    // The rows, top to bottom. The current row stays by key; gone, it falls to the open row, else
    // to the first.
    void setRows(const QList<Row>& rows);
    const QList<Row>& rows() const { return rows_; }
    int indexOf(const QString& key) const;
    // The row shown as chosen ("" none); it becomes the current row.
    void setOpen(const QString& key);
    const QString& open() const { return open_; }
    // The row the keys act on ("" while there are no rows).
    void setCurrent(const QString& key);
    const QString& current() const { return current_; }

signals:
    // Return, Enter or Space on the current row.
    void activated(const QString& key);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void moveTo(int index);
    void placeRing();
    void reveal();
    void tellFocus();
    QList<Row> rows_;
    QString open_;
    QString current_;
    QWidget* ring_;
    QPointer<QWidget> watched_;
};
