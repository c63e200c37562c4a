// Help pages, the help window, the View and Help menus, the About window and the warning alert.
#include "kit/kit.h"
#include "kit/tnconfirm.h"
#include "kit/tnkeylist.h"
#include "store/settings.h"
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QThread>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include "store/db.h"
#include <csignal>
#include <sys/resource.h>

namespace {
QList<HelpPage> samplePages() {
    QList<HelpPage> pages;
    pages << HelpPage{"quickstart", "Quick Start", "bolt.fill", {HelpBlock::text("Pick a company first.")}};
    pages << HelpPage{"keys", "Keyboard Shortcuts", "keyboard",
                      {HelpBlock::key("Ctrl N", "New record"), HelpBlock::key("Ctrl P", "Print")}};
    pages << HelpPage{"cos", "Change Orders", "arrow.triangle.branch",
                      {HelpBlock::steps({"Add", "Approve", "Bill"}), HelpBlock::control("Status", "One of: pending, approved.")}};
    pages << TnCommonHelp::pages("KOVA Quarrow Zuz");
    return pages;
}

QStringList ids(const QList<HelpPage>& pages) {
    QStringList out;
    for (const HelpPage& p : pages) out << p.id;
    return out;
}

struct Shown {
    QString title, message;
    QThread* thread = nullptr;
};
QList<Shown> shown;
void record(const QString& title, const QString& message) { shown << Shown{title, message, QThread::currentThread()}; }

QList<QAction*> items(QMenu* m) { return m->actions(); }
}  // namespace

class TstHelp : public QObject {
    Q_OBJECT

private slots:
    void init() { TnUI::shared().setZoom(1.0); }

    void commonPages() {
        const QList<HelpPage> p = TnCommonHelp::pages("KOVA Quarrow Zuz");
        QCOMPARE(ids(p), QStringList({"look", "about"}));
        QCOMPARE(p[0].title, QString("Themes & Zoom"));
        QCOMPARE(p[0].symbol, QString("paintpalette.fill"));
        QCOMPARE(p[0].blocks.size(), 8);
        QCOMPARE(p[0].blocks[0], HelpBlock::text("KOVA Quarrow Zuz comes in six finishes. Pick one from View > Theme. Your choice is remembered."));
        QCOMPARE(p[0].blocks[1].kind, HelpBlock::Bullets);
        QCOMPARE(p[0].blocks[1].values.size(), 4);
        QCOMPARE(p[0].blocks[2], HelpBlock::heading("Interface zoom"));
        // Key chips name this platform's command key; the zoom-out key is written with U+2212.
        QCOMPARE(p[0].blocks[4], HelpBlock::key("Ctrl+=", "Zoom in"));
        QCOMPARE(p[0].blocks[5], HelpBlock::key(QString("Ctrl+\u2212"), "Zoom out"));
        QCOMPARE(p[0].blocks[6], HelpBlock::key("Ctrl+0", "Back to 100%"));
        QCOMPARE(p[0].blocks[7], HelpBlock::tip("The zoom also applies to this Help window."));
        QCOMPARE(p[1].title, QString("About KOVA"));
        QCOMPARE(p[1].symbol, QString("info.circle.fill"));
        QCOMPARE(p[1].blocks.size(), 3);
        QCOMPARE(p[1].blocks[0].values[0], QString("KOVA Quarrow Zuz is made by Tarnwick Software Online (KOVA)."));
        QCOMPARE(p[1].blocks[1].values[0], QString("Website: ") + QR_MAKER_WEBSITE);
        QCOMPARE(p[1].blocks[2].values[0], QString("Choose Help > Visit Tarnwick Software Online to open the website."));
        const QList<HelpPage> unnamed = TnCommonHelp::pages("");
        QCOMPARE(unnamed.size(), 2);
        QVERIFY(unnamed[0].blocks[0].values[0].startsWith(" comes in six finishes."));
        QVERIFY(unnamed[1].blocks[0].values[0].startsWith(" is made by"));
    }

    void search_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        const QStringList all{"quickstart", "keys", "cos", "look", "about"};
        QTest::newRow("empty") << "" << all;
        QTest::newRow("blanks only") << " \t " << all;
        QTest::newRow("upper case with blanks") << "  ZOOM\t" << QStringList{"look"};
        QTest::newRow("zoom out spans a key block") << "zoom out" << QStringList{"look"};
        QTest::newRow("anodized in bullets") << "anodized" << QStringList{"look"};
        QTest::newRow("across the two strings of a key") << "ctrl n new" << QStringList{"keys"};
        QTest::newRow("second string of a key") << "print" << QStringList{"keys"};
        QTest::newRow("steps joined") << "approve bill" << QStringList{"cos"};
        QTest::newRow("title") << "change ord" << QStringList{"cos"};
        QTest::newRow("ids are not searched") << "quickstart" << QStringList{};
        QTest::newRow("symbols are not searched") << "bolt.fill" << QStringList{};
        QTest::newRow("line break kept") << "zoom\n" << QStringList{};
        QTest::newRow("no match") << "qwertyuiop" << QStringList{};
    }
    void search() {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        QCOMPARE(ids(TnHelpView::filter(samplePages(), query)), found);
    }

    void helpWindowIsKeptAndReshown() {
        TnHelpWindow::setAppName("KOVA Quarrow Zuz");
        TnHelpWindow::setPages(samplePages());
        TnHelpWindow::show();
        QWidget* w = TnHelpWindow::window();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("KOVA Quarrow Zuz Help"));
        QCOMPARE(w->size(), QSize(900, 640));
        QCOMPARE(w->minimumSize(), QSize(640, 420));
        QCOMPARE(TnHelpWindow::view()->selected(), QString("quickstart"));
        QCOMPARE(TnHelpWindow::view()->listedIds().size(), 5);

        // Typing hides rows but leaves the shown page; clearing lists every page again.
        TnHelpView* v = TnHelpWindow::view();
        QTest::keyClicks(v->searchField(), "zoom");
        QCOMPARE(v->search(), QString("zoom"));
        QCOMPARE(v->listedIds(), QStringList{"look"});
        QCOMPARE(v->selected(), QString("quickstart"));
        v->searchField()->clear();
        QCOMPARE(v->listedIds().size(), 5);

        // A second call reuses the window, switches the page and clears the search.
        v->setSearch("keys");
        TnHelpWindow::show("keys");
        QCOMPARE(TnHelpWindow::window(), w);
        QCOMPARE(TnHelpWindow::view()->selected(), QString("keys"));
        QCOMPARE(TnHelpWindow::view()->search(), QString());
        // Closing only hides it.
        w->close();
        QVERIFY(!w->isVisible());
        TnHelpWindow::show("nothing");
        QCOMPARE(TnHelpWindow::window(), w);
        QVERIFY(w->isVisible());
        QCOMPARE(TnHelpWindow::view()->selected(), QString("nothing"));
        QCOMPARE(TnHelpWindow::view()->listedIds().size(), 5);
        // The zoom reaches the help view at once; the window keeps its size.
        QWidget* sidebar = TnHelpWindow::view()->searchField()->parentWidget();
        QCOMPARE(sidebar->width(), 250);
        TnUI::shared().setZoom(1.5);
        QApplication::processEvents();
        QCOMPARE(sidebar->minimumWidth(), 375);
        QCOMPARE(w->size(), QSize(900, 640));
        TnUI::shared().setZoom(1.0);
        // A window made narrower than 640 is reset.
        w->setMinimumSize(0, 0);
        w->resize(500, 400);
        TnHelpWindow::show();
        QCOMPARE(w->size(), QSize(900, 640));
    }

    // Help by keyboard: after a search, Return opens the first result; Down goes to the results,
    // where the arrows move and Return opens; Up from the first goes back to the search. A screen
    // reader meets a list of the pages found, the one shown selected.
    void helpByKeys() {
        TnHelpWindow::setAppName("KOVA Quarrow Zuz");
        TnHelpWindow::setPages(samplePages());
        TnHelpWindow::show("quickstart");
        QWidget* w = TnHelpWindow::window();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        TnHelpView* v = TnHelpWindow::view();
        v->searchField()->setFocus();
        auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
        QTest::keyClicks(v->searchField(), "pr");
        QCOMPARE(v->listedIds(), (QStringList{"keys", "cos"}));
        press(Qt::Key_Return);
        QCOMPARE(v->selected(), QString("keys"));
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), v->list());
        press(Qt::Key_Down);
        QCOMPARE(v->selected(), QString("keys"));  // moving opens nothing
        press(Qt::Key_Return);
        QCOMPARE(v->selected(), QString("cos"));

        QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(v->list());
        QCOMPARE(ai->role(), QAccessible::List);
        QCOMPARE(ai->childCount(), 2);
        QCOMPARE(ai->child(1)->role(), QAccessible::ListItem);
        QCOMPARE(ai->child(1)->text(QAccessible::Name), QString("Change Orders"));
        QVERIFY(ai->child(1)->state().selected);
        QVERIFY(ai->child(1)->state().focused);
        QVERIFY(!ai->child(0)->state().selected);

        press(Qt::Key_Up);
        press(Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), v->searchField());
        QCOMPARE(v->selected(), QString("cos"));
        w->close();
    }

    void blocksFollowZoom() {
        TnUI::shared().setZoom(1.0);
        QWidget* a = TnHelpView::block(HelpBlock::steps({"One", "Two", "Three"}));
        TnUI::shared().setZoom(2.0);
        QWidget* b = TnHelpView::block(HelpBlock::steps({"One", "Two", "Three"}));
        QCOMPARE(b->layout()->spacing(), 2 * a->layout()->spacing());
        const QList<QLabel*> labels = b->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 3);
        delete a;
        delete b;
    }

    void viewMenu() {
        TnUI& ui = TnUI::shared();
        ui.setTheme(TnTheme::named("gunmetal-blue"));
        QMenuBar bar;
        QMenu* view = TnMenus::addViewMenu(&bar);
        const QList<QAction*> a = items(view);
        QCOMPARE(a.size(), 7);
        QCOMPARE(a[0]->text(), QString("Zoom In"));
        QCOMPARE(a[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Equal));
        QCOMPARE(a[1]->text(), QString("Zoom Out"));
        QCOMPARE(a[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
        QCOMPARE(a[2]->text(), QString("Actual Size (100%)"));
        QCOMPARE(a[2]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
        QCOMPARE(a[3]->text(), QString("Interface Zoom: 100%"));
        QVERIFY(!a[3]->isEnabled());
        QVERIFY(a[4]->isSeparator());
        QCOMPARE(a[5]->text(), QString("Theme"));
        QVERIFY(a[6]->isSeparator());

        a[0]->trigger();
        QCOMPARE(ui.zoom(), 1.1);
        QCOMPARE(a[3]->text(), QString("Interface Zoom: 110%"));
        a[1]->trigger();
        a[1]->trigger();
        QCOMPARE(ui.zoom(), 0.9);
        ui.setZoom(1.23);  // a change made elsewhere shows too
        QCOMPARE(a[3]->text(), QString("Interface Zoom: 123%"));
        ui.setZoom(2.0);
        a[0]->trigger();
        QCOMPARE(a[3]->text(), QString("Interface Zoom: 200%"));
        a[2]->trigger();
        QCOMPARE(ui.zoom(), 1.0);
        QCOMPARE(TnMenus::zoomLabel(0.85), QString("Interface Zoom: 85%"));
        QCOMPARE(TnMenus::zoomLabel(1.25), QString("Interface Zoom: 125%"));

        const QList<QAction*> themes = a[5]->menu()->actions();
        QCOMPARE(themes.size(), 6);
        QCOMPARE(themes[2]->text(), QString("Rose Gold"));
        QVERIFY(themes[0]->isChecked());
        themes[2]->trigger();
        QCOMPARE(ui.theme().id, QString("rose-gold"));
        QVERIFY(themes[2]->isChecked());
        QVERIFY(!themes[0]->isChecked());
        ui.setTheme(TnTheme::named("black-chrome"));  // chosen elsewhere
        QVERIFY(themes[4]->isChecked());
        // Choosing the checked finish sets it again and rewrites it.
        AppSettings::open().remove("kova.ui.theme");
        themes[4]->trigger();
        QCOMPARE(AppSettings::open().value("kova.ui.theme").toString(), QString("black-chrome"));
        QVERIFY(themes[4]->isChecked());
        ui.setTheme(TnTheme::named("gunmetal-blue"));
    }

    void helpMenu() {
        TnHelpWindow::setPages(samplePages());
        QMenuBar bar;
        QMenu* help = TnMenus::addHelpMenu(&bar, "KOVA Quarrow Zuz");
        const QList<QAction*> a = items(help);
        QCOMPARE(a.size(), 7);
        QCOMPARE(a[0]->text(), QString("KOVA Quarrow Zuz Help"));
        // The menu's keys, and the desktop's Help key.
        QCOMPARE(a[0]->shortcuts(), QList<QKeySequence>({QKeySequence(Qt::CTRL | Qt::Key_Question),
                                                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Slash),
                                                         QKeySequence(Qt::Key_F1)}));
        QCOMPARE(a[0]->shortcutContext(), Qt::ApplicationShortcut);
        QCOMPARE(a[1]->text(), QString("Quick Start"));
        QCOMPARE(a[2]->text(), QString("Keyboard Shortcuts"));
        QVERIFY(a[3]->isSeparator());
        QCOMPARE(a[4]->text(), QString("Visit Tarnwick Software Online"));
        QVERIFY(a[5]->isSeparator());
        QCOMPARE(a[6]->text(), QString("About KOVA Quarrow Zuz"));

        a[2]->trigger();
        QCOMPARE(TnHelpWindow::view()->selected(), QString("keys"));
        a[0]->trigger();
        QCOMPARE(TnHelpWindow::view()->selected(), QString("quickstart"));

        a[6]->trigger();
        QWidget* about = TnAbout::window();
        QVERIFY(about && about->isVisible());
        QCOMPARE(about->windowTitle(), QString("About KOVA Quarrow Zuz"));
        QCOMPARE(about->size(), QSize(420, 380));
        about->close();
        a[6]->trigger();
        QCOMPARE(TnAbout::window(), about);  // the same window, shown again
        QVERIFY(about->isVisible());
        about->close();
    }

    // Ctrl+? and Ctrl+Shift+/ are the same keys on most keyboards: one press matches both
    // sequences of the help command and arrives as an ambiguous shortcut, which still opens help.
    // Another action with one of those keys makes it a real ambiguity again.
    void helpShortcutSurvivesItsOwnTwoSequences() {
        TnHelpWindow::setPages(samplePages());
        QMainWindow main;
        QMenu* help = TnMenus::addHelpMenu(main.menuBar(), "KOVA Quarrow Zuz");
        QAction* cmd = items(help)[0];
        QSignalSpy fired(cmd, &QAction::triggered);
        for (const QKeySequence& k : cmd->shortcuts()) {
            QShortcutEvent ambiguous(k, 0, true);
            QCoreApplication::sendEvent(cmd, &ambiguous);
        }
        const int sequences = int(cmd->shortcuts().size());
        QCOMPARE(fired.count(), sequences);
        QAction* other = main.menuBar()->addMenu("Edit")->addAction("Other");
        other->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Question));
        QShortcutEvent ambiguous(cmd->shortcuts().first(), 0, true);
        QCoreApplication::sendEvent(cmd, &ambiguous);
        QCOMPARE(fired.count(), sequences);
        if (QWidget* w = TnHelpWindow::window()) w->close();
    }

    // Every menu has the one look, the kit's View and Help menus like any other, and follows the
    // finish; dividers are drawn in a visible colour.
    void everyMenuHasOneLook() {
        TnUI& ui = TnUI::shared();
        ui.applyPalette();
        QMenuBar bar;
        QMenu* view = TnMenus::addViewMenu(&bar);
        QMenu* help = TnMenus::addHelpMenu(&bar, "KOVA Quarrow Zuz");
        QMenu* file = bar.addMenu("File");
        QMenu plain;
        for (QMenu* m : {view, help, file, &plain}) m->ensurePolished();
        QVERIFY(view->styleSheet().contains("QMenu::separator"));
        for (QMenu* m : {help, file, &plain}) QCOMPARE(m->styleSheet(), view->styleSheet());
        const QString before = plain.styleSheet();
        ui.setTheme(TnTheme::named("anodized-red"));
        QVERIFY(plain.styleSheet() != before);
        QCOMPARE(help->styleSheet(), plain.styleSheet());
        ui.setTheme(TnTheme::named("gunmetal-blue"));
    }

    // Every page reads at every zoom: no word of a heading cut, no chip over its description, no
    // description squeezed to a word per line; the window widens for the zoomed page.
    void pagesReadAtEveryZoom() {
        QList<HelpPage> pages = samplePages();
        pages << HelpPage{"long", "Keyboard Shortcuts", "keyboard",
                          {HelpBlock::key("Ctrl+=  /  Ctrl+\u2212  /  Ctrl+0", "Interface zoom in / out / 100%"),
                           HelpBlock::control("Amount (negative = credit)", "Dollars and cents (type 1234.56 or $1,234.56)."),
                           HelpBlock::steps({"Open the record or report you want — an estimate, a pay app, an invoice."}),
                           HelpBlock::bullets({"US Letter with 0.6-inch margins."})}};
        TnHelpWindow::setPages(pages);
        for (double z : TnUI::zoomSteps()) {
            TnUI::shared().setZoom(z);
            for (const HelpPage& p : pages) {
                TnHelpWindow::show(p.id);
                QWidget* w = TnHelpWindow::window();
                QVERIFY(QTest::qWaitForWindowExposed(w));
                QCoreApplication::processEvents();
                const QString where = QString("%1 at %2").arg(p.id).arg(z);
                for (QLabel* l : TnHelpWindow::view()->findChildren<QLabel*>()) {
                    if (!l->isVisible() || !l->wordWrap()) continue;
                    QVERIFY2(l->width() >= l->minimumSizeHint().width(), qPrintable(where + ": " + l->text()));
                    for (QObject* o : l->parent()->children()) {
                        auto* sib = qobject_cast<QWidget*>(o);
                        if (!sib || sib == l || !sib->isVisible()) continue;
                        QVERIFY2(!sib->geometry().intersects(l->geometry()), qPrintable(where + ": drawn over " + l->text()));
                    }
                }
            }
            QVERIFY(TnHelpWindow::window()->width() >= std::min(TnHelpWindow::view()->neededWidth(), 3000) ||
                    TnHelpWindow::window()->width() >= TnHelpWindow::window()->screen()->availableGeometry().width());
        }
        TnUI::shared().setZoom(1.0);
        TnHelpWindow::window()->close();
    }

    // The About window keeps its 420 by 380 while the zoomed view fits, and grows at a larger zoom
    // rather than cutting the name and the credit line.
    void aboutReadsAtEveryZoom() {
        for (double z : TnUI::zoomSteps()) {
            TnUI::shared().setZoom(z);
            TnAbout::show("KOVA Quarrow Zuz");
            QWidget* w = TnAbout::window();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            QCoreApplication::processEvents();
            for (QWidget* c : w->findChildren<QWidget*>()) {
                if (!c->isVisible() || c->isWindow()) continue;
                const QRect in(c->mapTo(w, QPoint(0, 0)), c->size());
                QVERIFY2(w->rect().contains(in), qPrintable(QString("%1 cut at %2").arg(c->metaObject()->className()).arg(z)));
                if (auto* l = qobject_cast<QLabel*>(c))
                    QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text() + QString(" at %1").arg(z)));
            }
            if (z <= 1.5) QCOMPARE(w->size(), QSize(420, 380));
        }
        TnUI::shared().setZoom(1.0);
        TnAbout::window()->close();
    }

    // Text from data goes into menus as written: "&" is not a mnemonic.
    void menuTextKeepsAmpersands() {
        QMenu m;
        const QStringList names{"Team & Roles", "Valley Lumber & Supply", "A && B", "&", "Plain"};
        for (const QString& n : names) m.addAction(tnMenuText(n));
        for (int i = 0; i < names.size(); ++i) QCOMPARE(m.actions()[i]->iconText(), names[i]);
        // A value of megabytes is cut before the menu measures it.
        const QString huge = "R&D " + QString(1'000'000, u'x');
        QCOMPARE(tnMenuText(huge), "R&&D " + QString(menuChars - 4, u'x') + QChar(0x2026));
    }

    // The menu shortcuts work with the help window in front.
    void shortcutsWorkInTheHelpWindow() {
        TnUI::shared().setZoom(1.0);
        QMainWindow main;
        TnMenus::addViewMenu(main.menuBar());
        TnMenus::addHelpMenu(main.menuBar(), "KOVA Quarrow Zuz");
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TnHelpWindow::setPages(samplePages());
        TnHelpWindow::show("look");
        QWidget* help = TnHelpWindow::window();
        QApplication::setActiveWindow(help);
        QVERIFY(QTest::qWaitForWindowActive(help));
        QTest::keyClick(help, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(TnUI::shared().zoom(), 1.1);
        QTest::keyClick(help, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(TnUI::shared().zoom(), 1.0);
        help->close();
    }

    void aboutVersionLine() {
        QCOMPARE(TnAbout::versionLine("1.4", "57"), QString("Version 1.4 (build 57)"));
        QCOMPARE(TnAbout::versionLine("", ""), QString("Version 2.0 (build -)"));
        QVERIFY(!TnAbout::version().isEmpty());
        // A build from a source tree has a number (the commit count), not "-".
        QVERIFY2(QRegularExpression("^[0-9]+$").match(TnAbout::build()).hasMatch(), qPrintable(TnAbout::build()));
    }

    void alertFromWorkerThreadIsQueued() {
        shown.clear();
        TnAlert::setPresenter(record);
        QThread* worker = QThread::create([] { TnAlert::show("Backup Failed", "The disk is full."); });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QVERIFY(shown.isEmpty());  // the worker returned before the alert was shown
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QString("Backup Failed"));
        QCOMPARE(shown[0].message, QString("The disk is full."));
        QCOMPARE(shown[0].thread, qApp->thread());
        TnAlert::setPresenter(nullptr);
    }

    // A full disk during an edit fails every keystroke's write: one alert per episode, and a
    // second episode after writes went through again is told again (its edits live in memory only).
    void storeFailuresAreToldOncePerEpisode() {
        QTemporaryDir dir;
        DB db(dir.filePath("quarrow.sqlite"));
        shown.clear();
        TnAlert::setPresenter(record);
        TnAlert::serveStoreFailures(db);
        // No file of this process may grow while it lasts, as on a full disk.
        struct DiskFull {
            rlimit before{};
            DiskFull() {
                std::signal(SIGXFSZ, SIG_IGN);
                getrlimit(RLIMIT_FSIZE, &before);
                rlimit none = before;
                none.rlim_cur = 0;
                setrlimit(RLIMIT_FSIZE, &none);
            }
            ~DiskFull() { setrlimit(RLIMIT_FSIZE, &before); }
        };
        auto typeWhileFull = [&](int keystrokes) {
            DiskFull full;
            const Rec r = db.add("task", "", "", {{"title", "x"}});
            for (int i = 0; i < keystrokes; ++i) {
                Rec edited = *db.get(r.id);
                edited.f["title"] += QString::number(i);
                db.save(edited);
            }
        };
        for (int episode = 1; episode <= 3; ++episode) {
            typeWhileFull(50);
            QTRY_COMPARE(shown.size(), episode);
            QCOMPARE(shown.last().title, QString("Data File Problem"));
            QVERIFY2(shown.last().message.startsWith("A change could not be saved"), qPrintable(shown.last().message));
            // Space again: the next edit reaches the file, and says nothing.
            const Rec saved = db.add("task", "", "", {{"title", "saved"}});
            QTest::qWait(20);
            QCOMPARE(shown.size(), episode);
            QVERIFY(DB(db.path()).get(saved.id));
        }
        TnAlert::setPresenter(nullptr);
    }

    // The warning alert and the notice are the kit's own box (finish, zoom), modal, with the title,
    // the message and one "OK"; the notice carries the "i" instead of the warning sign.
    void alertsAreThemedWithOneOK() {
        struct Seen {
            QString title, message, symbol, button;
            bool cancelShown = true;
        };
        for (bool warning : {true, false}) {
            Seen seen;
            QTimer::singleShot(50, [&] {
                auto* box = qobject_cast<TnConfirmDialog*>(QApplication::activeModalWidget());
                QVERIFY(box);
                seen = {box->titleLabel()->text(), box->messageLabel()->text(), box->symbol(),
                        box->acceptButton()->text(), box->cancelButton()->isVisible()};
                box->acceptButton()->click();
            });
            if (warning)
                TnAlert::show("Export Failed", "The folder is read-only.");
            else
                TnAlert::notice("Backup saved", "/home/pat/Backup.zip");
            QCOMPARE(seen.title, QString(warning ? "Export Failed" : "Backup saved"));
            QCOMPARE(seen.message, QString(warning ? "The folder is read-only." : "/home/pat/Backup.zip"));
            QCOMPARE(seen.symbol, QString(warning ? "exclamationmark.triangle.fill" : "info.circle.fill"));
            QCOMPARE(seen.button, QString("OK"));
            QVERIFY(!seen.cancelShown);
        }
    }

    // Help and About are secondary windows: Escape and Ctrl+W close them.
    // The help and About windows close with the desktop's keys; a screen reader meets them as
    // windows.
    void secondaryWindowsCloseWithKeys() {
        TnHelpWindow::setPages(samplePages());
        for (QKeyCombination key : {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_W)}) {
            TnHelpWindow::show("keys");
            TnAbout::show("KOVA Quarrow Zuz");
            for (QWidget* w : {TnHelpWindow::window(), TnAbout::window()}) {
                w->activateWindow();  // as the desktop does; About has no control to take the keyboard
                QVERIFY(QTest::qWaitForWindowActive(w));
                QCOMPARE(QAccessible::queryAccessibleInterface(w)->role(), QAccessible::Window);
                if (w == TnHelpWindow::window()) TnHelpWindow::view()->searchField()->setFocus();
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, key.key(),
                                key.keyboardModifiers());
                QVERIFY2(!w->isVisible(), qPrintable(w->windowTitle()));
            }
        }
    }

    // What an alert shows is cut to what a screen holds, never inside a character, and says so.
    void alertShowsABoundedText() {
        shown.clear();
        TnAlert::setPresenter(record);
        const QString worker = QString::fromUtf8("\xF0\x9F\x91\xB7");
        QStringList lines;
        for (int k = 1; k <= 42; ++k) lines << QString("file %1 could not be saved").arg(k);
        const QList<QString> messages{"The disk is full.", QString(100000, u'x'), lines.join(u'\n'),
                                      QString(1499, u'y') + worker + "tail"};
        for (const QString& m : messages) TnAlert::show("Export incomplete", m);
        TnAlert::setPresenter(nullptr);
        QCOMPARE(shown.size(), messages.size());
        QCOMPARE(shown[0].message, messages[0]);
        for (int k = 1; k < messages.size(); ++k) {
            const QString& m = shown[k].message;
            QVERIFY2(m.size() <= 1501 && m.count(u'\n') < 24, qPrintable(QString::number(m.size())));
            QVERIFY(m.endsWith(QChar(0x2026)));
            QVERIFY(messages[k].startsWith(m.chopped(1)));
            QVERIFY(!m.chopped(1).back().isHighSurrogate());
        }
        QCOMPARE(shown[2].message, QStringList(lines.mid(0, 24)).join(u'\n') + QChar(0x2026));
    }
};

QTEST_MAIN(TstHelp)
#include "tst_help.moc"
