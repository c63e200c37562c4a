#include "app/mainwindow.h"
#include "kit/tnsystem.h"
#include "app/compose.h"
#include "app/headerbar.h"
#include "shell/emptystate.h"
#include "shell/look.h"
#include "app/modulearea.h"
#include "app/modulerail.h"
#include "shell/nav.h"
#include "app/qrhelp.h"
#include "app/sheets.h"
#include "exchange/backup.h"
#include "kit/tnmenus.h"
#include "kit/tnui.h"
#include "output/printcenter.h"
#include "output/printlogo.h"
#include "output/printsetup.h"
#include "store/db.h"
#include "store/modules.h"
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QProgressBar>
#include <QPainter>
#include <QRadialGradient>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "exchange/sample.h"

namespace {

// The scrolled content: rail and module area, at least 1400 x 680 (x zoom).
class FrameContent : public QWidget {
public:
    using QWidget::QWidget;
};
}  // namespace

// ---------------------------------------------------------------------------------------------

BlueprintBackdrop::BlueprintBackdrop(QWidget* parent) : QWidget(parent)
{
    setObjectName("blueprintBackdrop");
    connect(&TnUI::shared(), &TnUI::themeChanged, this, [this] {
        drawn_ = QImage();
        update();
    });
}

void BlueprintBackdrop::paintEvent(QPaintEvent* e)
{
    const qreal dpr = devicePixelRatioF();
    if (drawn_.size() != size() * dpr || drawn_.devicePixelRatio() != dpr) {
        drawn_ = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        drawn_.setDevicePixelRatio(dpr);
        drawn_.fill(Qt::transparent);
        draw(drawn_);
    }
    QPainter p(this);
    const QRect r = e->rect();
    p.drawImage(r, drawn_, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
}

void BlueprintBackdrop::draw(QImage& image) const
{
    const TnTheme& t = tnTheme();
    QPainter p(&image);
    const qreal w = width(), h = height();
    QLinearGradient bg(0, 0, 0, h);
    bg.setColorAt(0, t.base);
    bg.setColorAt(1, t.deep);
    p.fillRect(rect(), bg);
    const QColor strong = Look::alpha(t.accent, 0.10), faint = Look::alpha(t.accent, 0.04);
    for (int x = 0; x < w; x += 28)
        p.fillRect(QRectF(x, 0, 0.5, h), x % 140 == 0 ? strong : faint);
    for (int y = 0; y < h; y += 28)
        p.fillRect(QRectF(0, y, w, 0.5), y % 140 == 0 ? strong : faint);
    auto glow = [&](const QPointF& c, const QColor& col, qreal r0, qreal r1) {
        QRadialGradient g(c, r1);
        g.setColorAt(0, col);
        g.setColorAt(r0 / r1, col);
        g.setColorAt(1, Look::alpha(col, 0));
        p.fillRect(rect(), g);
    };
    glow(QPointF(w, 0), Look::alpha(t.accent, 0.18), 10, 900);
    glow(QPointF(0, h), Look::alpha(t.accent2, 0.10), 10, 700);
}

// ---------------------------------------------------------------------------------------------

QrMainWindow::QrMainWindow(DB& db, Nav& nav, QWidget* parent) : QMainWindow(parent)
{
    buildShell();
    open(db, nav);
}

QrMainWindow::QrMainWindow(QWidget* parent) : QMainWindow(parent)
{
    buildShell();
    auto* bar = new QProgressBar;
    bar->setObjectName("openingBar");
    bar->setTextVisible(false);
    bar->setRange(0, 0);  // the store does not say how far it has read
    bar->setFixedSize(tnPx(340), tnPx(10));
    notice_ = new EmptyState(QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("Opening your records"),
                             QStringLiteral("Everything appears here as soon as the data file has been read."),
                             bar, content_);
    notice_->setObjectName("openingNotice");
    static_cast<QHBoxLayout*>(content_->layout())->addWidget(notice_, 1);
}

void QrMainWindow::buildShell()
{
    setObjectName("main");
    setWindowTitle(QString::fromLatin1(QrHelp::appName));
    resize(1500, 940);

    backdrop_ = new BlueprintBackdrop(this);
    backdrop_->setMinimumSize(1100, 700);
    auto* col = new QVBoxLayout(backdrop_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    header_ = new HeaderBar(backdrop_);
    col->addWidget(header_);

    scroll_ = new QScrollArea(backdrop_);
    scroll_->setObjectName("mainScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);  // its controls are the Tab stops, each scrolled into view
    scroll_->setWidgetResizable(true);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new FrameContent();
    content_->setObjectName("mainContent");
    content_->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(content_);
    rail_ = new ModuleRail(content_);
    row->addWidget(rail_);
    scroll_->setWidget(content_);
    content_->setAutoFillBackground(false);  // setWidget turns it on; the backdrop shows through
    Look::styleScrollBars(scroll_);
    col->addWidget(scroll_, 1);
    setCentralWidget(backdrop_);

    buildMenus();
    recordActions_ = file_->actions() + go_->actions();
    recordActions_.removeOne(quit_);  // closing reads and changes nothing
    for (QAction* a : recordActions_)
        a->setEnabled(false);
    applyLook();
    connect(&TnUI::shared(), &TnUI::appearanceChanged, this, &QrMainWindow::applyLook);
}

void QrMainWindow::open(DB& db, Nav& nav)
{
    if (db_)
        return;
    db_ = &db;
    nav_ = &nav;
    QrCompose::registerScreens();
    header_->open(db, nav);
    rail_->open(db, nav);
    auto* row = static_cast<QHBoxLayout*>(content_->layout());
    area_ = new ModuleArea(db, nav, content_);
    row->addWidget(area_, 1);
    if (notice_) {
        row->removeWidget(notice_);
        notice_->hide();
        notice_->deleteLater();
        notice_ = nullptr;
    }
    applyLook();
    for (QAction* a : recordActions_)
        a->setEnabled(true);
    print_->setEnabled(PrintCenter::shared().hasJob());
    // Shown and placed now, so that the first paint finds the module area at its size (shown on a
    // later turn, its screen would first be laid out and painted at another size).
    area_->show();
    row->activate();
    connect(&nav, &Nav::newProjectChanged, this, &QrMainWindow::syncSheets);
    connect(&nav, &Nav::newCompanyChanged, this, &QrMainWindow::syncSheets);
    emit opened();
}

void QrMainWindow::applyLook()
{
    auto* row = static_cast<QHBoxLayout*>(content_->layout());
    row->setContentsMargins(tnPx(12), tnPx(12), tnPx(12), tnPx(12));
    row->setSpacing(tnPx(12));
    rail_->setFixedWidth(tnPx(232));
    // The room the module area's screens are laid out for; the launch notice asks for none, so
    // that it stands in the middle of what can be seen at any zoom.
    content_->setMinimumSize(area_ ? QSize(tnPx(1400), tnPx(680)) : QSize(0, 0));
}

void QrMainWindow::buildMenus()
{
    QMenuBar* bar = menuBar();
    file_ = bar->addMenu("&File");
    file_->addAction(QStringLiteral("New Project…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), this,
                     [this] { nav_->setNewProject(true); });
    file_->addAction(QStringLiteral("New Company…"), this, [this] { nav_->setNewCompany(true); });
    file_->addSeparator();
    file_->addAction(QStringLiteral("Back Up Everything…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), this,
                     [] { Backup::backupAll(); });
    file_->addAction(QStringLiteral("Restore From Backup…"), this, [] { Backup::restore(); });
    file_->addAction(QStringLiteral("Export Company as CSV Folder…"), this, [] { Backup::exportCSV(); });
    file_->addAction(QStringLiteral("Set Company Logo for Printouts…"), this, [] { PrintLogo::choose(); });
    file_->addSeparator();
    file_->addAction(QStringLiteral("Page Setup…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), this,
                     [] { PrintSetup::pageSetup(); });
    PrintCenter& pc = PrintCenter::shared();
    print_ = file_->addAction(QStringLiteral("Print…"), QKeySequence(Qt::CTRL | Qt::Key_P), this,
                              [] { PrintCenter::shared().printFront(); });
    print_->setEnabled(pc.hasJob());
    connect(&pc, &PrintCenter::hasJobChanged, print_, &QAction::setEnabled);
    file_->addSeparator();
    quit_ = file_->addAction("Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), this, [this] { close(); });

    TnMenus::addViewMenu(bar);

    go_ = bar->addMenu("&Go");
    const QList<ModuleDef>& all = Modules::all();
    for (int k = 0; k < all.size(); ++k) {
        const QString id = all[k].id;
        QAction* a = tnAddReplacingEntry(go_, tnMenuText(all[k].title), [this, id] { goTo(id); });
        if (k < 9)
            a->setShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(k + 1)));
    }
    go_->addSeparator();
    tnAddReplacingEntry(go_, QStringLiteral("Load Sample Company"), [this] {
        Sample::create();
        goTo(QStringLiteral("hub"));
    });

    TnMenus::addHelpMenu(bar, QString::fromLatin1(QrHelp::appName));
}

void QrMainWindow::goTo(const QString& module)
{
    nav_->setModule(module);
    // The screen is put in place at once, the keyboard in it: chosen in the Go menu, this runs
    // before the menu hands the keyboard back.
    area_->flush();
}

void QrMainWindow::syncSheets()
{
    // Each flag presents its sheet, made fresh; closing the sheet lowers the flag.
    if (nav_->newProject() && !projectSheet_) {
        projectSheet_ = new NewProjectSheet(this);
        projectSheet_->setAttribute(Qt::WA_DeleteOnClose);
        connect(projectSheet_, &QDialog::finished, this, [this] {
            sheetClosed();
            nav_->setNewProject(false);
        });
        projectSheet_->open();
    } else if (!nav_->newProject() && projectSheet_) {
        projectSheet_->reject();
    }
    if (nav_->newCompany() && !companySheet_) {
        companySheet_ = new NewCompanySheet(this);
        companySheet_->setAttribute(Qt::WA_DeleteOnClose);
        connect(companySheet_, &QDialog::finished, this, [this] {
            sheetClosed();
            nav_->setNewCompany(false);
        });
        companySheet_->open();
    } else if (!nav_->newCompany() && companySheet_) {
        companySheet_->reject();
    }
}

void QrMainWindow::sheetClosed()
{
    // A sheet that made a project or a company has chosen the screen that shows it. That screen is
    // put in place now, with the keyboard in it, while the sheet is gone but the window has not yet
    // taken the keyboard back: the window then gives it to that screen's control, not to the one of
    // the screen it replaces, announced to a screen reader and gone an instant later.
    area_->flush();
}

void QrMainWindow::setQuitOnClose(bool on)
{
    quitOnClose_ = on;
    // Its close is then a quit, which also stops a backup or a restore under way.
    TnSystem::setQuitsOnClose(this, on);
}

void QrMainWindow::closeEvent(QCloseEvent* e)
{
    QMainWindow::closeEvent(e);
    // Help and About are not kept open on their own: closing the main window ends the application.
    if (e->isAccepted() && quitOnClose_)
        TnSystem::quit();
}
