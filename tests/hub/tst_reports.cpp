// The Reports screen: one row per project of every status, the menus of project reports (names
// shown as typed), the save and print actions and the in-place refresh.
#include "hub/reportsscreen.h"
#include "hub_widgetfixture.h"
#include "../kit/drawn_text.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "money/gridhead.h"
#include "money/moneycell.h"
#include "output/pagedprintview.h"
#include "output/printengine.h"
#include "store/modules.h"
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

using HubFixture::add;

class ReportsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    ReportsScreen* screen = nullptr;
    std::unique_ptr<TnSystem::ScopedAnswers> answers;

    void open()
    {
        screen = new ReportsScreen(*Modules::get("reports"));
        window = HubFixture::host(screen, QSize(1400, 800));
    }
    static QStringList texts(QMenu* m)
    {
        QStringList t;
        for (QAction* a : m->actions())
            t.append(a->text());
        return t;
    }

private slots:
    void init()
    {
        answers = std::make_unique<TnSystem::ScopedAnswers>();
        (*answers)->now = [] { return HubFixture::now(); };
    }
    void cleanup()
    {
        window.reset();
        HubFixture::settle();
        answers.reset();
        PrintEngine::setPresenter({});
    }

    // Many projects: rows are made for those in view only, each showing its own project; the
    // list is as tall as every row, scrolling brings the last one, and the table is wide enough
    // for the widest status of all rows, made or not.
    void manyProjectsMakeOnlyTheRowsInView()
    {
        HubFixture::freshCompany();
        QList<Rec> projects;
        for (int i = 0; i < 120; ++i)
            projects.append(HubFixture::project(QString("P%1").arg(i, 3, 10, QChar('0')),
                                                {{"number", QString::number(i)}, {"status", i == 119 ? "Waiting on the owner's final walk" : "Active"}}));
        open();
        const qsizetype made = screen->rowWidgets().size();
        QVERIFY2(made > 0 && made < 60, qPrintable(QString::number(made)));
        QCOMPARE(screen->shownRows().size(), 120);
        for (WipRow* r : screen->rowWidgets())
            QVERIFY(r->nameText().startsWith(r->nameText().section(' ', 0, 0) + " P"));
        QCOMPARE(screen->rowWidgets().first()->nameText(), QString("0 P000"));

        QScrollArea* rowsScroll = nullptr;
        for (QScrollArea* s : screen->findChildren<QScrollArea*>())
            if (s->verticalScrollBar()->maximum() > 0)
                rowsScroll = s;
        QVERIFY(rowsScroll);
        rowsScroll->verticalScrollBar()->setValue(rowsScroll->verticalScrollBar()->maximum());
        HubFixture::settle();
        QVERIFY(screen->rowWidgets().size() < 60);
        WipRow* last = screen->rowWidgets().last();
        QCOMPARE(last->nameText(), QString("119 P119"));
        QVERIFY(!last->visibleRegion().isEmpty());
        QVERIFY(screen->findChild<WipList*>()->widestStatus() >= last->statusWidth());
        QVERIFY(last->statusWidth() > screen->rowWidgets().first()->statusWidth());
    }

    void emptyCompany()
    {
        HubFixture::freshCompany();
        open();
        QVERIFY(screen->rowWidgets().isEmpty());
        QVERIFY(screen->reportsMenu()->actions().isEmpty());
        QVERIFY(screen->printMenu()->actions().isEmpty());
        QCOMPARE(ReportsScreen::wipCSVRows(screen->shownRows()), QList<QStringList>({ReportsScreen::wipHeaders()}));
    }

    void rowsMenusAndActions()
    {
        HubFixture::freshCompany();
        const Rec smith = HubFixture::project("Smith & Sons", {{"number", "7"}, {"contract", "100000"}, {"status", "Complete"}});
        add("budget_line", smith.id, {{"original", "150000"}});
        HubFixture::project("Unnumbered", {{"contract", "0"}});
        open();
        QCOMPARE(screen->rowWidgets().size(), 2);
        WipRow* first = screen->rowWidgets()[0];
        QCOMPARE(first->nameText(), QString("7 Smith & Sons"));
        QCOMPARE(first->margin()->value(), -50000);
        QVERIFY(first->margin()->bold());
        QCOMPARE(screen->rowWidgets()[1]->nameText(), QString(" Unnumbered"));
        QCOMPARE(screen->rowWidgets()[1]->percentText(), QString("0.0%"));
        QCOMPARE(texts(screen->reportsMenu()), QStringList({"Smith && Sons", "Unnumbered"}));
        QCOMPARE(texts(screen->printMenu()), QStringList({"Smith && Sons", "Unnumbered"}));

        // Saving the project report proposes its name; a cancelled panel writes nothing.
        screen->reportsMenu()->actions()[0]->trigger();
        QCOMPARE((*answers)->savePanels, QStringList({"Project Report Smith & Sons.pdf"}));

        QString printed;
        PrintEngine::setPresenter([&](PagedPrintView&, QPrinter&) { printed = "shown"; });
        screen->printMenu()->actions()[0]->trigger();
        QCOMPARE(printed, QString("shown"));

        // The WIP PDF and CSV buttons propose their names.
        screen->saveWipPDF();
        screen->saveWipCSV();
        QCOMPARE((*answers)->savePanels.mid(1), QStringList({"WIP Report.pdf", "WIP Report.csv"}));

        // A project added later is in both menus when they are opened from their buttons.
        HubFixture::project("Later");
        HubFixture::settle();
        QList<QMenu*> menus;
        for (QPushButton* b : screen->findChildren<QPushButton*>())
            if (b->menu())
                menus.append(b->menu());
        QCOMPARE(menus.size(), 2);
        for (QMenu* menu : menus) {
            menu->popup(QPoint());
            QCOMPARE(texts(menu), QStringList({"Smith && Sons", "Unnumbered", "Later"}));
            menu->hide();
        }
    }

    void refreshesInPlace()
    {
        HubFixture::freshCompany();
        const Rec p = HubFixture::project("P", {{"contract", "100000"}});
        open();
        WipRow* row = screen->rowWidgets().first();
        add("expense", p.id, {{"amount", "2500"}});
        HubFixture::project("Q");
        HubFixture::settle();
        QCOMPARE(screen->rowWidgets().size(), 2);
        QCOMPARE(screen->rowWidgets().first(), row);
        QCOMPARE(screen->shownRows().first().f.cost, 2500);
    }

    // Every figure of the WIP grid shows whole at 100 % and 200 %: a column whose figures need
    // more room, in any project's row (made or not), grows in every row and under its head.
    void figuresShowWhole()
    {
        HubFixture::freshCompany();
        for (qint64 v : figureAmounts())
            HubFixture::project(QString::number(v), {{"contract", QString::number(v)}});
        for (double zoom : {1.0, 2.0}) {
            TnUI::shared().setZoom(zoom);
            open();
            window->resize(int(1400 * zoom), int(1400 * zoom));
            HubFixture::settle();
            const QList<QRectF> frames = screen->head()->frames();
            QVERIFY(!screen->rowWidgets().isEmpty());
            for (WipRow* row : screen->rowWidgets()) {
                const QList<TnFitCell*> cells = row->figures();
                for (int c = 2; c < 9; ++c) {
                    auto* cell = dynamic_cast<QWidget*>(cells[c]);
                    const QString text = c == 4 ? row->percentText() : static_cast<MoneyCell*>(cell)->text();
                    const QString where = QString("%1 in column %2 at %3").arg(text).arg(c).arg(zoom);
                    QVERIFY2(std::abs(cell->width() - frames[c].width()) <= 1, qPrintable(where));
                    const auto run = TextRecorder::find(TextRecorder::of(cell), text);
                    QVERIFY2(run && run->left >= -0.5 && run->right <= cell->width() + 0.5, qPrintable(where));
                }
            }
            window.reset();
        }
        TnUI::shared().setZoom(1.0);
    }

    // Too narrow for the nine columns (a large zoom): the table scrolls sideways, and every title
    // of the head stays over its column.
    void headAndRowsLineUpAtEveryZoom()
    {
        HubFixture::freshCompany();
        HubFixture::project("Harbor", {{"number", "12"}, {"status", "Pre-construction"}, {"contract", "248000000"}});
        for (double zoom : {1.0, 2.0}) {
            TnUI::shared().setZoom(zoom);
            open();
            const WipRow* row = screen->rowWidgets().first();
            const QList<QRectF> frames = screen->head()->frames();
            const QWidget* table = screen->head()->parentWidget();
            const QPoint head = screen->head()->mapTo(table, QPoint(0, 0));
            const QRect margin(row->margin()->mapTo(table, QPoint(0, 0)), row->margin()->size());
            QVERIFY2(std::abs(head.x() + frames.last().right() - margin.right()) <= 1, qPrintable(QString::number(zoom)));
            QVERIFY(frames[1].width() >= row->statusWidth());
            QCOMPARE(table->width() > screen->width(), zoom > 1);
            window.reset();
        }
        TnUI::shared().setZoom(1.0);
    }
};

QTEST_MAIN(ReportsTest)
#include "tst_reports.moc"
