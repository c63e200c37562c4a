/*
 * A print preview dialog that shows a laid-out printout as pages, lets the user zoom, page through
 * and change paper, and prints it. The toolbar drives a PreviewPages widget, which reports page
 * and zoom changes back through updateControls. A change of orientation or paper lays the printout
 * out anew through the remake function when the page size differs, and puts the printer's old
 * layout back if that fails, so the printer always matches the pages shown. Printing goes through
 * a print dialog (or an installed chooser in its place), and a Print to File PDF is first written
 * into a memory file and then saved whole to its target.
 */
#include "output/printpreview.h"
#include "kit/tnabout.h"
#include "kit/tndialog.h"
#include "kit/tnicon.h"
#include "kit/tnmenus.h"
#include "kit/tnprogress.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "output/pagedprintview.h"
#include "output/previewpages.h"
#include "output/printsetup.h"
#include "store/savefile.h"
#include <QActionGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Empty until setPrintChooser installs one; while empty, choosePrint shows the real dialog.
PrintPreview::PrintChooser& printChooser() {
    static PrintPreview::PrintChooser chooser;
    return chooser;
}

PrintPreview::PaperChooser& paperChooser() {
    static PrintPreview::PaperChooser chooser;
    return chooser;
}

// An installed chooser decides alone; otherwise a QPrintDialog limited to pages 1 through
// pageCount is run modally and its answer returned.
bool choosePrint(QPrinter& printer, int pageCount, QWidget* parent) {
    if (printChooser()) return printChooser()(printer, pageCount, parent);
    auto* dialog = new QPrintDialog(&printer, parent);
    dialog->setMinMax(1, pageCount);
    return tnRunModal(dialog);
}

bool choosePaper(QPrinter& printer, QWidget* parent) {
    if (paperChooser()) return paperChooser()(printer, parent);
    return tnRunModal(new QPageSetupDialog(&printer, parent));
}

// Puts the PDF the printer wrote into the file in memory at `target` as a whole-file save: "" when
// it is in place (`unconfirmed` then holds the save's note), else why not. The PDF engine's last
// words end the file: without them the file in memory was not written whole either.
QString savePrinted(const QString& inMemory, const QString& target, QString* unconfirmed) {
    // A file that cannot be opened counts as size 0, so it fails the same size check as a file
    // shorter than the six bytes of the ending.
    QFile printed(inMemory);
    const qint64 size = printed.open(QIODevice::ReadOnly) ? printed.size() : 0;
    // The last six bytes must be "%%EOF\n"; the seek back to 0 afterwards lets the copy read the
    // file from its start.
    if (size < 6 || !printed.seek(size - 6) || printed.read(6) != "%%EOF\n" || !printed.seek(0))
        return QStringLiteral("the printer did not finish the file");
    return SaveFile::copy(printed, target, unconfirmed);
}

// The zooms the zoom box offers.
const qreal zoomSteps[] = {0.125, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 4.0, 8.0};
// One press of zoom in or out.
constexpr qreal zoomStep = 1.1;

}  // namespace

// Setting an empty chooser brings back the standard dialog, since each chooser is used only when
// it tests true.
void PrintPreview::setPrintChooser(PrintChooser chooser) { printChooser() = std::move(chooser); }
void PrintPreview::setPaperChooser(PaperChooser chooser) { paperChooser() = std::move(chooser); }

QString PrintPreview::percent(qreal zoom) {
    const qreal tenths = std::round(zoom * 1000) / 10;
    return QString::number(tenths, 'f', tenths == std::round(tenths) ? 0 : 1) + QLatin1Char('%');
}

// Accepts "150", "150%" or " 150 % " in C-locale notation; text that is not a number, infinite,
// zero or negative gives nullopt, and anything else is turned into a factor and clamped, so 150
// gives 1.5 and 100000 gives maxZoom.
std::optional<qreal> PrintPreview::zoomOf(const QString& text) {
    QString t = text.trimmed();
    if (t.endsWith(QLatin1Char('%'))) t.chop(1);
    bool ok = false;
    const double value = QLocale::c().toDouble(t.trimmed(), &ok);
    if (!ok || !std::isfinite(value) || value <= 0) return std::nullopt;
    return std::clamp<qreal>(value / 100, PreviewPages::minZoom, PreviewPages::maxZoom);
}

// pages_ is made before buildTools, which reads its page count for the page field's validator; the
// window takes 80% of the screen's width, at most len(900), and 90% of its height, on the parent's
// screen or the primary one.
PrintPreview::PrintPreview(std::shared_ptr<PagedPrintView> view, std::shared_ptr<QPrinter> printer, Remake remake,
                           QWidget* parent)
    : TnDialog(parent), view_(std::move(view)), printer_(std::move(printer)), remake_(std::move(remake)) {
    pages_ = new PreviewPages(view_, this);
    buildTools();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools_);
    layout->addWidget(pages_, 1);
    connect(pages_, &PreviewPages::currentPageChanged, this, &PrintPreview::updateControls);
    connect(pages_, &PreviewPages::zoomChanged, this, &PrintPreview::updateControls);
    connect(&TnUI::shared(), &TnUI::appearanceChanged, this, &PrintPreview::applyLook);
    applyLook();
    updateControls();
    const QRect room = (parent ? parent->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    resize(std::min(room.width() * 8 / 10, int(TnUI::shared().len(900))), room.height() * 9 / 10);
    pages_->setFocus();
}

// Accepting the override makes the key arrive as a key press at the focused widget, where
// keyPressEvent or eventFilter turn it into a zoom.
bool PrintPreview::event(QEvent* e) {
    // Before the shortcut map sees them: the main window's interface zoom holds the same keys.
    if (e->type() == QEvent::ShortcutOverride && TnMenus::zoomKeyOf(static_cast<QKeyEvent*>(e)) != TnMenus::ZoomKey::none) {
        e->accept();
        return true;
    }
    return TnDialog::event(e);
}

// Zoom in and out trigger the toolbar actions, so a key and a button take the same path; the
// actual-size key sets a zoom of 1.
bool PrintPreview::zoomByKey(const QKeyEvent* e) {
    switch (TnMenus::zoomKeyOf(e)) {
    case TnMenus::ZoomKey::in:
        zoomIn_->trigger();
        return true;
    case TnMenus::ZoomKey::out:
        zoomOut_->trigger();
        return true;
    case TnMenus::ZoomKey::actual:
        pages_->setZoom(1);
        return true;
    case TnMenus::ZoomKey::none:
        break;
    }
    return false;
}

void PrintPreview::keyPressEvent(QKeyEvent* e) {
    if (!zoomByKey(e)) TnDialog::keyPressEvent(e);
}

// Installed on the zoom box's line edit and on the page field, which would otherwise take the zoom
// keys as typing.
bool PrintPreview::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress && zoomByKey(static_cast<QKeyEvent*>(e))) return true;
    return TnDialog::eventFilter(o, e);
}

PrintPreview::~PrintPreview() = default;

void PrintPreview::buildTools() {
    tools_ = new QToolBar(this);
    tools_->setMovable(false);
    const auto add = [this](const QString& text, const QKeySequence& key = {}) {
        QAction* a = tools_->addAction(text);
        a->setToolTip(text);
        if (!key.isEmpty()) a->setShortcut(key);
        return a;
    };
    const auto checkable = [](std::initializer_list<QAction*> actions, QObject* owner) {
        auto* group = new QActionGroup(owner);
        for (QAction* a : actions) {
            a->setCheckable(true);
            group->addAction(a);
        }
        return group;
    };

    fitWidth_ = add(tr("Fit width"));
    fitPage_ = add(tr("Fit page"));
    // Neither is checked while a zoom of its own is set.
    checkable({fitWidth_, fitPage_}, this)->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    connect(fitWidth_, &QAction::triggered, this, [this] { pages_->setFit(PreviewPages::Fit::Width); });
    connect(fitPage_, &QAction::triggered, this, [this] { pages_->setFit(PreviewPages::Fit::Page); });

    zoomBox_ = new QComboBox(tools_);
    zoomBox_->setEditable(true);
    zoomBox_->setInsertPolicy(QComboBox::NoInsert);
    zoomBox_->setToolTip(tr("Zoom"));
    tnNameInput(zoomBox_, tr("Zoom"));
    // Each step is shown as its percent text, such as "12.5%" or "800%".
    for (const qreal z : zoomSteps) zoomBox_->addItem(percent(z));
    zoomBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Room for any zoom typed or shown ("112.5%"), not only for the steps it offers.
    zoomBox_->setMinimumContentsLength(7);
    tools_->addWidget(zoomBox_);
    // Both finishing an edit and picking an offered step go through zoomFromBox.
    connect(zoomBox_->lineEdit(), &QLineEdit::editingFinished, this, &PrintPreview::zoomFromBox);
    connect(zoomBox_, &QComboBox::textActivated, this, &PrintPreview::zoomFromBox);
    zoomIn_ = add(tr("Zoom in"));
    zoomOut_ = add(tr("Zoom out"));
    // Each press multiplies or divides the zoom by 1.1: from 100%, two presses in give 121%.
    connect(zoomIn_, &QAction::triggered, this, [this] { pages_->setZoom(pages_->zoom() * zoomStep); });
    connect(zoomOut_, &QAction::triggered, this, [this] { pages_->setZoom(pages_->zoom() / zoomStep); });
    tools_->addSeparator();

    portrait_ = add(tr("Portrait"));
    landscape_ = add(tr("Landscape"));
    // Exclusive: one orientation is always checked, and updateControls sets which one from the
    // printer's layout.
    checkable({portrait_, landscape_}, this);
    connect(portrait_, &QAction::triggered, this, [this] { setLandscape(false); });
    connect(landscape_, &QAction::triggered, this, [this] { setLandscape(true); });
    tools_->addSeparator();

    first_ = add(tr("First page"), QKeySequence::MoveToStartOfDocument);
    previous_ = add(tr("Previous page"));
    pageField_ = new QLineEdit(tools_);
    pageField_->setAlignment(Qt::AlignRight);
    pageField_->setToolTip(tr("Current page"));
    pageField_->setAccessibleName(tr("Current page"));
    // The top is at least 1, so "1" stays valid for an empty printout; updateControls moves the
    // top when the page count changes.
    pageRange_ = new QIntValidator(1, std::max(1, pages_->pageCount()), pageField_);
    pageField_->setValidator(pageRange_);
    tools_->addWidget(pageField_);
    pageTotal_ = new QLabel(tools_);
    tools_->addWidget(pageTotal_);
    next_ = add(tr("Next page"));
    last_ = add(tr("Last page"), QKeySequence::MoveToEndOfDocument);
    connect(first_, &QAction::triggered, this, [this] { pages_->showPage(1); });
    // updateControls disables previous and first on page 1, and next and last on the last page.
    connect(previous_, &QAction::triggered, this, [this] { pages_->showPage(pages_->currentPage() - 1); });
    connect(next_, &QAction::triggered, this, [this] { pages_->showPage(pages_->currentPage() + 1); });
    connect(last_, &QAction::triggered, this, [this] { pages_->showPage(pages_->pageCount()); });
    connect(pageField_, &QLineEdit::returnPressed, this, &PrintPreview::goToTypedPage);
    tools_->addSeparator();

    single_ = add(tr("Show single page"));
    facing_ = add(tr("Show facing pages"));
    all_ = add(tr("Show overview of all pages"));
    checkable({single_, facing_, all_}, this);
    connect(single_, &QAction::triggered, this, [this] { pages_->setMode(PreviewPages::Mode::Single); });
    connect(facing_, &QAction::triggered, this, [this] { pages_->setMode(PreviewPages::Mode::Facing); });
    connect(all_, &QAction::triggered, this, [this] {
        pages_->setMode(PreviewPages::Mode::All);
        updateControls();
    });
    tools_->addSeparator();

    setup_ = add(tr("Page setup"));
    print_ = add(tr("Print"), QKeySequence::Print);
    connect(setup_, &QAction::triggered, this, &PrintPreview::pageSetup);
    connect(print_, &QAction::triggered, this, &PrintPreview::print);

    // Tab reaches every tool, in the order shown, and then the pages (made first, they would come
    // first). The button that holds the tools a narrow window cannot show is one of them.
    QWidget* previous = nullptr;
    // Tool buttons get Tab focus; widgets left with NoFocus are skipped, so they never join the
    // chain.
    for (QAction* a : tools_->actions()) {
        QWidget* w = tools_->widgetForAction(a);
        if (!w || a->isSeparator()) continue;
        if (qobject_cast<QToolButton*>(w)) w->setFocusPolicy(Qt::TabFocus);
        if (w->focusPolicy() == Qt::NoFocus) continue;  // the page count beside the field
        if (previous) setTabOrder(previous, w);
        previous = w;
    }
    if (auto* more = tools_->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        more->setFocusPolicy(Qt::TabFocus);
        more->setAccessibleName(tr("More tools"));
        setTabOrder(previous, more);
        previous = more;
    }
    setTabOrder(previous, pages_);
    pages_->setAccessibleName(tr("Pages"));
    // Lets the zoom keys work while one of these two fields has focus.
    zoomBox_->lineEdit()->installEventFilter(this);
    pageField_->installEventFilter(this);
}

void PrintPreview::applyLook() {
    const QColor ink = TnUI::shared().theme().text;
    constexpr qreal size = 18;
    // The icon size follows the interface zoom, rounded up: at a zoom of 1.25, 18 becomes 22.5 and
    // then 23 pixels.
    tools_->setIconSize(QSize(int(std::ceil(size * TnUI::shared().zoom())), int(std::ceil(size * TnUI::shared().zoom()))));
    fitWidth_->setIcon(TnIcon::icon(QStringLiteral("arrow.left.and.right"), size, ink));
    fitPage_->setIcon(TnIcon::icon(QStringLiteral("arrow.up.left.and.arrow.down.right"), size, ink));
    zoomIn_->setIcon(TnIcon::icon(QStringLiteral("plus.magnifyingglass"), size, ink));
    zoomOut_->setIcon(TnIcon::icon(QStringLiteral("minus.magnifyingglass"), size, ink));
    portrait_->setIcon(TnIcon::icon(QStringLiteral("rectangle.portrait"), size, ink));
    landscape_->setIcon(TnIcon::icon(QStringLiteral("rectangle"), size, ink));
    first_->setIcon(TnIcon::icon(QStringLiteral("backward.end"), size, ink));
    previous_->setIcon(TnIcon::icon(QStringLiteral("chevron.left"), size, ink));
    next_->setIcon(TnIcon::icon(QStringLiteral("chevron.right"), size, ink));
    last_->setIcon(TnIcon::icon(QStringLiteral("forward.end"), size, ink));
    single_->setIcon(TnIcon::icon(QStringLiteral("rectangle.grid.1x2"), size, ink));
    facing_->setIcon(TnIcon::icon(QStringLiteral("book"), size, ink));
    all_->setIcon(TnIcon::icon(QStringLiteral("square.grid.2x2"), size, ink));
    setup_->setIcon(TnIcon::icon(QStringLiteral("gearshape"), size, ink));
    print_->setIcon(TnIcon::icon(QStringLiteral("printer.fill"), size, ink));
    // Room for the largest page number.
    const QFontMetrics fm(pageField_->font());
    // Wide enough for the page count's digits plus two more, so 12 pages measure "1200";
    // recomputed after a re-layout changes the count.
    pageField_->setFixedWidth(fm.horizontalAdvance(QString::number(std::max(1, pages_->pageCount())) + QStringLiteral("00")));
}

void PrintPreview::updateControls() {
    const int n = pages_->pageCount();
    const int page = pages_->currentPage();
    // Text the user is editing in either field is not overwritten while that field has focus.
    if (!zoomBox_->lineEdit()->hasFocus()) zoomBox_->setEditText(percent(pages_->zoom()));
    fitWidth_->setChecked(pages_->fit() == PreviewPages::Fit::Width);
    fitPage_->setChecked(pages_->fit() == PreviewPages::Fit::Page);
    const bool wide = printer_->pageLayout().orientation() == QPageLayout::Landscape;
    portrait_->setChecked(!wide);
    landscape_->setChecked(wide);
    pageRange_->setTop(std::max(1, n));
    if (!pageField_->hasFocus()) pageField_->setText(QString::number(page));
    pageTotal_->setText(QStringLiteral(" / ") + QString::number(n) + QLatin1Char(' '));
    first_->setEnabled(page > 1);
    previous_->setEnabled(page > 1);
    next_->setEnabled(page < n);
    last_->setEnabled(page < n);
    single_->setChecked(pages_->mode() == PreviewPages::Mode::Single);
    facing_->setChecked(pages_->mode() == PreviewPages::Mode::Facing);
    all_->setChecked(pages_->mode() == PreviewPages::Mode::All);
}

// Text that is no zoom leaves the zoom as it was, and the box then shows the zoom in effect:
// typing "abc" at 100% gives back "100%".
void PrintPreview::zoomFromBox() {
    if (const auto zoom = zoomOf(zoomBox_->currentText())) pages_->setZoom(*zoom);
    zoomBox_->setEditText(percent(pages_->zoom()));
}

// The field is reset to the page actually shown afterwards, and focus returns to the pages so the
// keys page through them again.
void PrintPreview::goToTypedPage() {
    bool ok = false;
    const int page = pageField_->text().toInt(&ok);
    if (ok) pages_->showPage(page);
    pageField_->setText(QString::number(pages_->currentPage()));
    pages_->setFocus();
}

// The current view is reused when its page size in points matches the printer's paper; otherwise
// remake_ lays the printout out for the new size, and the returned pointer is taken over by the
// shared_ptr; null when there is no remake function or it yields none.
std::shared_ptr<PagedPrintView> PrintPreview::madeForPaper(TnProgress& progress) {
    const QSizeF size = PrintSetup::pagePoints(printer_->pageLayout());
    if (size == view_->pageSize()) return view_;
    return remake_ ? std::shared_ptr<PagedPrintView>(remake_(size, progress)) : nullptr;
}

void PrintPreview::showPaper(const QPageLayout& before) {
    std::shared_ptr<PagedPrintView> made;
    {
        // The progress lives only for the remake, so it closes before the new view is shown.
        TnProgress progress(this, tr("Laying out the pages"));
        made = madeForPaper(progress);
    }
    if (made) {
        view_ = made;
        pages_->setView(view_);
    } else {
        // No new pages: the printer goes back to the layout the shown pages were made for.
        printer_->setPageLayout(before);
    }
    applyLook();
    updateControls();
}

void PrintPreview::setLandscape(bool landscape) {
    // Kept before the change, for showPaper to restore on failure.
    const QPageLayout before = printer_->pageLayout();
    printer_->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    showPaper(before);
}

void PrintPreview::pageSetup() {
    const QPageLayout before = printer_->pageLayout();
    if (choosePaper(*printer_, this)) showPaper(before);
}

void PrintPreview::print() {
    const QPageLayout before = printer_->pageLayout();
    if (!choosePrint(*printer_, view_->pageCount(), this)) return;
    // Print to File: the printer's PDF engine does not look at what the disk answers (a disk that
    // fills up would leave the file cut short without a word), so it writes into a file in memory,
    // which goes to its place as a whole-file save that checks every write, and only once every
    // page is in it.
    const QString target = printer_->outputFormat() == QPrinter::PdfFormat ? printer_->outputFileName() : QString();
    QString why, unconfirmed;
    const int memory = target.isEmpty() ? -1 : ::memfd_create("printed-pdf", MFD_CLOEXEC);
    // The /proc path lets QPrinter write into the memory file by name; it is used only when
    // memfd_create succeeded.
    const QString inMemory = QStringLiteral("/proc/self/fd/") + QString::number(memory);
    // Without a memory file nothing is printed to the target, and the reason goes into the alert.
    if (!target.isEmpty() && memory < 0) why = QString::fromLocal8Bit(std::strerror(errno));
    if (memory >= 0) printer_->setOutputFileName(inMemory);
    bool printed = false, cancelled = false;
    if (target.isEmpty() || memory >= 0) {
        TnProgress progress(this, tr("Printing"));
        // A paper or orientation chosen in the print dialog makes the printout anew for it.
        const std::shared_ptr<PagedPrintView> pages = madeForPaper(progress);
        // From and to stay 0 when the user chose no page range.
        int from = 0, to = 0;
        if (printer_->printRange() == QPrinter::PageRange) {
            from = printer_->fromPage();
            to = printer_->toPage();
        }
        // A printer that makes copies itself gets one pass; otherwise the view is asked to print
        // copyCount passes.
        const int copies = printer_->supportsMultipleCopies() ? 1 : printer_->copyCount();
        // No view for the chosen paper means nothing was printed.
        printed = pages && pages->print(*printer_, from, to, copies, &progress);
        cancelled = progress.cancelled();
    }
    if (memory >= 0) {
        // The user's file name is put back before anything else, so the printer never keeps the
        // memory path; the memory file is closed only after the copy.
        printer_->setOutputFileName(target);
        if (printed) why = savePrinted(inMemory, target, &unconfirmed);
        ::close(memory);
        // A print whose save failed counts as not printed, with the save's reason in why.
        printed = printed && why.isEmpty();
    } else if (!printed && target.isEmpty()) {
        // No half-printed job.
        printer_->abort();
    }
    if (printed) {
        // The dialog closes first; a save that is in place but unconfirmed is then reported with
        // the note from SaveFile.
        accept();
        if (!unconfirmed.isEmpty()) TnAlert::show(tr("Printed to file"), unconfirmed);  // in place, not confirmed
        return;
    }
    // The pages shown stay, with the paper they were made for.
    printer_->setPageLayout(before);
    updateControls();
    // A cancelled print shows no alert.
    if (cancelled) return;
    // A file print names the file and gives the reason when one is known; a printer job gets a
    // general message.
    if (!target.isEmpty())
        TnAlert::show(tr("Couldn't print"), QStringLiteral("\u201C") + QFileInfo(target).fileName() +
                                                QStringLiteral("\u201D could not be written") +
                                                (why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why));
    else
        TnAlert::show(tr("Couldn't print"), tr("The pages could not be sent to the printer."));
}
