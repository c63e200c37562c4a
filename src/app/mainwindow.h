#pragma once
// The main window "main": the menu bar (File, View, Go, Help), and over the blueprint backdrop the
// header bar above a scrolling frame with the module rail and the module area. It presents the two
// creation sheets while their flags in the navigation state are up.
// At launch the window is made before the store has read the book: until open() it shows that the
// records are being read, the header bar names no company, project or user, and only Quit, View,
// Help and the header's finishes, zoom and help can be used (nothing can change a record).
#include <QImage>
#include <QMainWindow>
#include <QPointer>

class DB;
class Nav;
class HeaderBar;
class ModuleRail;
class ModuleArea;
class QScrollArea;
class QMenu;
class QAction;
#include "app/sheets.h"

// The window background: a dark gradient, a faint 28-point grid and two coloured glows. Nothing
// of it scales with the zoom.
class BlueprintBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit BlueprintBackdrop(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void draw(QImage& image) const;
    // The drawn backdrop, made again when the size, the scale or the theme changes: every repaint
    // of a see-through screen part above it (a list row, a search keystroke's new rows) repaints
    // the backdrop there, and its gradients cost more than the part itself.
    QImage drawn_;
};

class QrMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The whole window on a store that has been read.
    QrMainWindow(DB& db, Nav& nav, QWidget* parent = nullptr);
    // The window while the store is still being read: the backdrop, the menu bar with only Quit, View
    // and Help usable, the header bar without the store, and the notice that the records are being
    // read. open() completes it.
    explicit QrMainWindow(QWidget* parent = nullptr);
    // The header bar's company, project and user, the module rail and the module area on the store
    // that has now been read; the menus that use records become usable. Once only.
    void open(DB& db, Nav& nav);
    bool isOpen() const { return db_ != nullptr; }
    // The notice shown until open() (nullptr afterwards).
    QWidget* openingNotice() const { return notice_; }

    HeaderBar* header() const { return header_; }
    ModuleRail* rail() const { return rail_; }
    ModuleArea* area() const { return area_; }
    QScrollArea* scroller() const { return scroll_; }
    QWidget* content() const { return content_; }
    QMenu* fileMenu() const { return file_; }
    QMenu* goMenu() const { return go_; }
    QAction* printAction() const { return print_; }
    NewProjectSheet* projectSheet() const { return projectSheet_; }
    NewCompanySheet* companySheet() const { return companySheet_; }
    // End the application when this window closes (the launched window does).
    void setQuitOnClose(bool on);

signals:
    // open() has made the header bar, the rail and the module area.
    void opened();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildShell();
    void buildMenus();
    void applyLook();
    void syncSheets();
    // Shows a module's screen at once, the keyboard in it.
    void goTo(const QString& module);
    // A creation sheet closed: its screen in place before the window takes the keyboard back.
    void sheetClosed();
    DB* db_ = nullptr;
    Nav* nav_ = nullptr;
    QWidget* backdrop_ = nullptr;
    QWidget* notice_ = nullptr;
    HeaderBar* header_ = nullptr;
    ModuleRail* rail_ = nullptr;
    ModuleArea* area_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QAction* quit_ = nullptr;
    // File and Go but Quit: every entry reads or changes records, so none is usable before open().
    QList<QAction*> recordActions_;
    QMenu* file_ = nullptr;
    QMenu* go_ = nullptr;
    QAction* print_ = nullptr;
    QPointer<NewProjectSheet> projectSheet_;
    QPointer<NewCompanySheet> companySheet_;
    bool quitOnClose_ = false;
};
