#pragma once
// The print preview of the print road. It opens as soon as the printout is laid out and shows the
// pages in view at once (PreviewPages draws only those); its tool bar offers what a print preview
// does: fit the width or the page, a zoom in percent with zoom in and out, portrait or landscape,
// the first, previous, next and last page and a page number to go to, single pages, facing pages
// or all pages, Page Setup… and Print… (the print dialog, whose printers include printing to a
// PDF file). A new paper or orientation makes the printout anew for it under the progress window;
// Cancel there keeps the pages shown and the paper they were made for. Printing runs under the
// progress window too: Cancel prints nothing, and a PDF file printed to is written beside its
// place and put there only when complete (a file that was there stays as it was). A finished
// print closes the preview.
#include "kit/tndialog.h"
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>

class PagedPrintView;
class QPageLayout;
class PreviewPages;
class QAction;
class QComboBox;
class QIntValidator;
class QLabel;
class QLineEdit;
class QPrinter;
class QToolBar;
class TnProgress;

class PrintPreview : public TnDialog {
    Q_OBJECT
public:
    // Makes the printout anew for pages of that size in points; none when the user cancelled.
    using Remake = std::function<std::unique_ptr<PagedPrintView>(const QSizeF& pageSize, TnProgress& progress)>;
    PrintPreview(std::shared_ptr<PagedPrintView> view, std::shared_ptr<QPrinter> printer, Remake remake,
                 QWidget* parent = nullptr);
    ~PrintPreview() override;

    PreviewPages* pages() const { return pages_; }
    PagedPrintView& view() const { return *view_; }
    QPrinter& printer() const { return *printer_; }

    // The tool bar's commands.
    void print();
    void pageSetup();
    void setLandscape(bool landscape);

    // What asks for the print settings (printer, pages, copies) and for the paper: the print and
    // page-setup dialogs, or a test's answer. False: cancelled.
    using PrintChooser = std::function<bool(QPrinter& printer, int pageCount, QWidget* parent)>;
    using PaperChooser = std::function<bool(QPrinter& printer, QWidget* parent)>;
    static void setPrintChooser(PrintChooser chooser);
    static void setPaperChooser(PaperChooser chooser);

    // Texts of the zoom box: a zoom as a percentage ("125%"), and back (none when not a number).
    static QString percent(qreal zoom);
    static std::optional<qreal> zoomOf(const QString& text);

protected:
    // The zoom keys of every window (TnMenus::zoomKeys) zoom the pages here, not the interface.
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // The fields would take Ctrl with the keypad's + or - as typing.
    bool eventFilter(QObject* o, QEvent* e) override;
    bool zoomByKey(const QKeyEvent* e);

private:
    void buildTools();
    void applyLook();
    void updateControls();
    // The printout made for the printer's paper (the one shown when it is made for that paper
    // already), under `progress`; none when cancelled.
    std::shared_ptr<PagedPrintView> madeForPaper(TnProgress& progress);
    // Shows the printout made for the printer's paper, made under the progress window; when
    // cancelled the pages shown stay, and the printer takes back the paper `before`.
    void showPaper(const QPageLayout& before);
    void zoomFromBox();
    void goToTypedPage();

    std::shared_ptr<PagedPrintView> view_;
    std::shared_ptr<QPrinter> printer_;
    Remake remake_;
    PreviewPages* pages_ = nullptr;
    QToolBar* tools_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QLineEdit* pageField_ = nullptr;
    QIntValidator* pageRange_ = nullptr;
    QLabel* pageTotal_ = nullptr;
    QAction* fitWidth_ = nullptr;
    QAction* fitPage_ = nullptr;
    QAction* zoomIn_ = nullptr;
    QAction* zoomOut_ = nullptr;
    QAction* portrait_ = nullptr;
    QAction* landscape_ = nullptr;
    QAction* first_ = nullptr;
    QAction* previous_ = nullptr;
    QAction* next_ = nullptr;
    QAction* last_ = nullptr;
    QAction* single_ = nullptr;
    QAction* facing_ = nullptr;
    QAction* all_ = nullptr;
    QAction* setup_ = nullptr;
    QAction* print_ = nullptr;
};
