// The key list's rows belong to its owner: an owner that deletes a row's widget at once (not later)
// leaves the list without it, never pointing at what is gone.
#include "kit/tnkeylist.h"
#include <QAccessible>
#include <QVBoxLayout>
#include <QtTest>

class TstKeyList : public QObject {
    Q_OBJECT

private slots:
    void aRowWidgetDeletedAtOnceIsGoneFromTheList() {
        QWidget window;
        auto* list = new TnKeyList(QStringLiteral("Sheets"), &window);
        auto* column = new QVBoxLayout(list);
        QList<TnKeyList::Row> rows;
        for (const QString& key : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            auto* row = new QWidget(list);
            row->setMinimumHeight(30);
            column->addWidget(row);
            rows << TnKeyList::Row{key, row, QStringLiteral("Sheet ") + key};
        }
        list->setRows(rows);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        list->setFocus();
        list->setCurrent(QStringLiteral("a"));

        delete list->rows().first().widget;  // before the owner gives the list new rows
        QVERIFY(!list->rows().first().widget);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
        QVERIFY(face);
        QAccessibleInterface* first = face->child(0);
        QVERIFY(first);
        QVERIFY(first->state().invisible);
        QCOMPARE(first->rect(), QRect());
        const QPoint top = list->mapToGlobal(QPoint(list->width() / 2, 15));
        face->childAt(top.x(), top.y());
        // The keys still move through the rows and place the ring.
        for (const Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown})
            QTest::keyClick(list, k);
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(list->current(), QStringLiteral("a"));
        list->setRows(rows.mid(1));
        QCOMPARE(list->current(), QStringLiteral("b"));
    }
};

QTEST_MAIN(TstKeyList)
#include "tst_keylist.moc"
