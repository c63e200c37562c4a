// The print preview: shown as soon as the printout is laid out, drawing only the pages in view;
// zoom and fitting, page navigation, orientation and paper laid out anew (Cancel keeps the pages
// shown), and printing to a PDF file (written whole or not at all, a file that was there kept on
// Cancel, a failure said).
#include "output_fixture.h"
#include "kit/tnabout.h"
#include "kit/tnmenus.h"
#include "kit/tnui.h"
#include "output/pagedprintview.h"
#include "output/pdfout.h"
#include "output/previewpages.h"
#include "output/printengine.h"
#include "output/printpreview.h"
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

using OutFixture::alerts;

// Runs a print of `rows` rows and gives the preview it shows (owned by the caller).
std::unique_ptr<PrintPreview> preview(int rows) {
    PrintEngine::run({"Long list", [rows] { return std::optional<PrintSource>(PrintSource::fromHtml(OutFixture::longPage(rows))); }});
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<PrintPreview*>(w); p && p->isVisible()) {
            p->setAttribute(Qt::WA_DeleteOnClose, false);
            p->resize(900, 900);
            p->grab();  // painted once, as on screen
            return std::unique_ptr<PrintPreview>(p);
        }
    return nullptr;
}

QAction* action(PrintPreview& p, const QString& text) {
    for (QAction* a : p.findChild<QToolBar*>()->actions())
        if (a->text() == text) return a;
    return nullptr;
}

TEST(Preview, ShowsAtOnceDrawingOnlyThePagesInView) {
    OutFixture::freshCompany();
    const auto p = preview(1500);
    ASSERT_TRUE(p);
    PreviewPages& pages = *p->pages();
    const int n = p->view().pageCount();
    ASSERT_GT(n, 20);
    EXPECT_GE(pages.drawnCount(), 1);
    EXPECT_LE(pages.drawnCount(), 3);
    EXPECT_EQ(pages.currentPage(), 1);
    EXPECT_FALSE(action(*p, "First page")->isEnabled());
    EXPECT_FALSE(action(*p, "Previous page")->isEnabled());

    // The last page: only it and its neighbour in view are drawn.
    const int before = pages.drawnCount();
    action(*p, "Last page")->trigger();
    p->grab();
    EXPECT_EQ(pages.currentPage(), n);
    EXPECT_LE(pages.drawnCount() - before, 2);
    EXPECT_FALSE(action(*p, "Next page")->isEnabled());
    EXPECT_TRUE(action(*p, "First page")->isEnabled());
    action(*p, "Previous page")->trigger();
    EXPECT_EQ(pages.currentPage(), n - 1);

    // A page number typed and entered.
    QLineEdit* field = nullptr;
    for (auto* e : p->findChildren<QLineEdit*>())
        if (e->toolTip() == "Current page") field = e;
    ASSERT_TRUE(field);
    field->setText("7");
    emit field->returnPressed();
    EXPECT_EQ(pages.currentPage(), 7);
    EXPECT_EQ(field->text(), "7");
    bool totalShown = false;
    for (auto* l : p->findChildren<QLabel*>()) totalShown = totalShown || l->text().trimmed() == QString("/ %1").arg(n);
    EXPECT_TRUE(totalShown);

    // Facing pages: the first page alone on the right, then two by two.
    pages.setMode(PreviewPages::Mode::Facing);
    EXPECT_GT(pages.pageRect(0).left(), pages.pageRect(1).left());
    EXPECT_EQ(pages.pageRect(1).top(), pages.pageRect(2).top());
    // The overview: every page in view.
    pages.setMode(PreviewPages::Mode::All);
    const QRect room = pages.viewport()->rect();
    EXPECT_TRUE(room.contains(pages.pageRect(0).toRect()));
    EXPECT_TRUE(room.contains(pages.pageRect(n - 1).toRect()));
}

// The overview of all pages fits its window whatever the window's size and the number of pages:
// no page beyond the view, nothing to scroll sideways.
// The overview of all pages fits its window, whatever the window's size: every page in view and
// nothing to scroll sideways (a fitted width came out a fraction of a pixel wider than the view).
TEST(Preview, OverviewFitsItsWindow) {
    OutFixture::freshCompany();
    for (const int rows : {40, 300, 1500}) {
        const auto p = preview(rows);
        ASSERT_TRUE(p);
        PreviewPages& pages = *p->pages();
        pages.setMode(PreviewPages::Mode::All);
        for (const QSize size : {QSize(886, 619), QSize(765, 1010), QSize(732, 840), QSize(900, 900), QSize(1234, 777)}) {
            p->resize(size);
            p->grab();
            const int n = pages.pageCount();
            const QString what = QString("%1 pages in %2x%3").arg(n).arg(size.width()).arg(size.height());
            EXPECT_EQ(pages.horizontalScrollBar()->maximum(), 0) << what.toStdString();
            EXPECT_TRUE(pages.viewport()->rect().contains(pages.pageRect(n - 1).toAlignedRect())) << what.toStdString();
        }
    }
}

TEST(Preview, ZoomAndFitting) {
    OutFixture::freshCompany();
    const auto p = preview(300);
    ASSERT_TRUE(p);
    PreviewPages& pages = *p->pages();
    const int room = pages.viewport()->width();
    // Fitting the width at first.
    EXPECT_EQ(pages.fit(), PreviewPages::Fit::Width);
    EXPECT_NEAR(pages.pageRect(0).width(), room - 2 * (pages.pageRect(0).left()), 2);
    auto* box = p->findChild<QComboBox*>();
    ASSERT_TRUE(box);
    box->setEditText("100%");
    emit box->lineEdit()->editingFinished();
    EXPECT_EQ(pages.fit(), PreviewPages::Fit::None);
    EXPECT_NEAR(pages.pageRect(0).width(), 612.0 * pages.logicalDpiX() / 72, 1);
    EXPECT_FALSE(action(*p, "Fit width")->isChecked());
    action(*p, "Zoom in")->trigger();
    EXPECT_NEAR(pages.zoom(), 1.1, 1e-9);
    EXPECT_EQ(box->currentText(), "110%");
    // The box shows any zoom whole, not only the widths of the steps it offers.
    pages.setZoom(8.0 / 7.0);
    EXPECT_EQ(box->currentText(), "114.3%");
    EXPECT_GE(box->lineEdit()->width(), box->lineEdit()->fontMetrics().horizontalAdvance(box->currentText()));
    // A close zoom draws the page straight into the view: a picture of it would take a hundred
    // megabytes and more.
    pages.setZoom(PreviewPages::maxZoom);
    const int drawn = pages.drawnCount();
    p->grab();
    EXPECT_GT(pages.drawnCount(), drawn);
    EXPECT_EQ(pages.keptCount(), 0);
    action(*p, "Fit page")->trigger();
    EXPECT_LE(pages.pageRect(0).height(), pages.viewport()->height());
    EXPECT_TRUE(action(*p, "Fit page")->isChecked());

    const QList<QPair<const char*, std::optional<qreal>>> typed = {
        {"125%", 1.25}, {" 87.5 ", 0.875}, {"abc", std::nullopt}, {"0%", std::nullopt},
        {"-5", std::nullopt}, {"1e9", PreviewPages::maxZoom}, {"nan", std::nullopt}};
    for (const auto& [text, zoom] : typed) EXPECT_EQ(PrintPreview::zoomOf(text), zoom) << text;
    EXPECT_EQ(PrintPreview::percent(0.875), "87.5%");
    EXPECT_EQ(PrintPreview::percent(2), "200%");
}

// A keyboard user reaches every tool by Tab, in the order shown and then the pages, each named;
// the zoom keys of the main window zoom the pages here, from the pages and from the fields alike,
// and never the interface behind the preview.
TEST(Preview, ToolsByKeyboardAndTheZoomKeys) {
    OutFixture::freshCompany();
    QMainWindow main;
    TnMenus::addViewMenu(main.menuBar());
    main.show();
    const auto p = preview(300);
    ASSERT_TRUE(p);
    p->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(p.get()));
    PreviewPages& pages = *p->pages();
    pages.setFocus();

    QList<QWidget*> tools;
    for (QAction* a : p->findChild<QToolBar*>()->actions()) {
        QWidget* w = p->findChild<QToolBar*>()->widgetForAction(a);
        if (a->isSeparator() || !w || qobject_cast<QLabel*>(w)) continue;
        if (!w->isEnabled()) continue;  // First and Previous on the first page
        tools << (w->focusProxy() ? w->focusProxy() : w);
    }
    ASSERT_EQ(tools.size(), 15);
    QList<QWidget*> reached;
    for (int i = 0; i < tools.size() + 1; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    EXPECT_EQ(reached.mid(0, tools.size()), tools);
    EXPECT_EQ(reached.last(), &pages);
    for (QWidget* w : std::as_const(reached)) {
        QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(w);
        ASSERT_TRUE(ai);
        EXPECT_FALSE(ai->text(QAccessible::Name).trimmed().isEmpty()) << w->metaObject()->className();
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(p->findChild<QComboBox*>()->lineEdit())->text(QAccessible::Name), "Zoom");

    const qreal interface = TnUI::shared().zoom();
    QLineEdit* pageField = nullptr;
    for (QLineEdit* e : p->findChildren<QLineEdit*>())
        if (e->parentWidget() == p->findChild<QToolBar*>()) pageField = e;
    ASSERT_TRUE(pageField);
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        qreal zoom;  // after the key, from 100 %
    };
    const Key keys[] = {
        {Qt::Key_Equal, Qt::ControlModifier, 1.1},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 1.1},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 1.1},
        {Qt::Key_Minus, Qt::ControlModifier, 1 / 1.1},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 1 / 1.1},
    };
    for (QWidget* from : {static_cast<QWidget*>(&pages), static_cast<QWidget*>(pageField)})
        for (const Key& k : keys) {
            pages.setZoom(1);
            from->setFocus();
            QTest::keyClick(from, k.key, k.mods);
            EXPECT_NEAR(pages.zoom(), k.zoom, 1e-9) << k.key << " " << from->metaObject()->className();
        }
    QTest::keyClick(&pages, Qt::Key_0, Qt::ControlModifier);
    EXPECT_NEAR(pages.zoom(), 1.0, 1e-9);
    EXPECT_EQ(TnUI::shared().zoom(), interface);
}

TEST(Preview, OrientationAndPaperLayOutAnewUnlessCancelled) {
    OutFixture::freshCompany();
    const auto p = preview(1500);
    ASSERT_TRUE(p);
    const int portraitPages = p->view().pageCount();
    p->setLandscape(true);
    EXPECT_EQ(p->view().pageSize(), QSizeF(792, 612));
    EXPECT_EQ(p->printer().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(action(*p, "Landscape")->isChecked());
    EXPECT_NE(p->view().pageCount(), portraitPages);
    EXPECT_EQ(p->pages()->pageCount(), p->view().pageCount());

    {
        OutFixture::Canceller c("Laying out");
        p->setLandscape(false);
        EXPECT_TRUE(c.seen.contains("Laying out the pages"));
    }
    EXPECT_EQ(p->view().pageSize(), QSizeF(792, 612));
    EXPECT_EQ(p->printer().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(action(*p, "Landscape")->isChecked());

    PrintPreview::setPaperChooser([](QPrinter& printer, QWidget*) {
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        return true;
    });
    p->pageSetup();
    PrintPreview::setPaperChooser({});
    EXPECT_NEAR(p->view().pageSize().width(), 595.3, 0.5);
    EXPECT_NEAR(p->view().pageSize().height(), 841.9, 0.5);
}

TEST(Preview, PrintsToAPdfFileWholeOrNotAtAll) {
    OutFixture::freshCompany();
    alerts.clear();
    TnAlert::setPresenter(OutFixture::keepAlertTitle);
    const QString dir = OutFixture::tempDir();
    const QString target = dir + "/Long list.pdf";
    QString to = target;
    int from = 0, until = 0;
    PrintPreview::setPrintChooser([&](QPrinter& printer, int, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(to);
        printer.setPrintRange(from ? QPrinter::PageRange : QPrinter::AllPages);
        printer.setFromTo(from, until);
        return true;
    });

    // A file already there stays as it was when the print is cancelled; nothing else is left.
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old file");
    }
    auto p = preview(1500);
    ASSERT_TRUE(p);
    {
        OutFixture::Canceller c("Printing");
        p->print();
        EXPECT_TRUE(c.seen.contains("Printing"));
    }
    EXPECT_TRUE(p->isVisible());
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the old file");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"Long list.pdf"});

    // Pages 2 to 3 printed: the file holds them, and the preview closes.
    from = 2;
    until = 3;
    p->print();
    EXPECT_FALSE(p->isVisible());
    EXPECT_TRUE(OutFixture::run("pdfinfo", {target}).contains(QRegularExpression("Pages:\\s+2\\n")));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"Long list.pdf"});
    EXPECT_TRUE(alerts.isEmpty());

    // A file that cannot be written is said.
    p = preview(20);
    ASSERT_TRUE(p);
    to = dir + "/missing folder/Long list.pdf";
    from = 0;
    p->print();
    EXPECT_EQ(alerts, QStringList{"Couldn't print"});
    EXPECT_TRUE(p->isVisible());
    PrintPreview::setPrintChooser({});
    TnAlert::setPresenter(nullptr);
}

}  // namespace
