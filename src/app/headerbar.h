#pragma once
// The chrome bar across the top of the main window: the brand, the company, project and person
// menus, and the finish, zoom and help controls. It takes the first of three arrangements that fits
// its width (one row; two rows; compact two rows with a finish menu instead of the swatches).
#include "shell/look.h"
#include "kit/tncontrols.h"
#include "kit/tnpaint.h"
#include "kit/tnrefresh.h"
#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QMenu;
class DB;
class Nav;
class TnChromeTitle;
class KOVACredit;

// The round hard-hat logo, `size` at 100 % (square), with its accent glow painted by its parent.
class HardHatLogo : public QWidget, public TnHalo {
    Q_OBJECT
public:
    explicit HardHatLogo(qreal size, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    qreal haloReach() const override;
    void paintHalo(QPainter* p) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal size_;
};

// One header pull-down: a capsule with an icon, a small caption over the current value, and a
// chevron. Its entries are made each time it opens, so they always list what the store holds.
class ChromeMenu : public QAbstractButton {
    Q_OBJECT
public:
    ChromeMenu(const QString& icon, QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& caption);
    QString title() const { return title_; }
    QString caption() const { return caption_; }
    // Fills a fresh menu with the entries; set by the header.
    void setFill(std::function<void(QMenu*)> fill) { fill_ = std::move(fill); }
    // A new menu holding the current entries (the caller owns it).
    QMenu* buildMenu(QWidget* parent = nullptr) const;
    // The label's natural width, within 130 ... 250 (x zoom).
    int naturalWidth() const;
    int minWidth() const;
    int maxWidth() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void open();
    QString icon_, title_, caption_;
    std::function<void(QMenu*)> fill_;
};

// The row of finish swatches. Each swatch is a button of its own ("Theme: Rose Gold", checked for
// the current finish) that Tab reaches and Space or a click presses; the row paints them all.
class ThemeSwatches : public QWidget {
    Q_OBJECT
public:
    explicit ThemeSwatches(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QRectF swatchRect(int index) const;
    int swatchAt(const QPointF& pos) const;
    // The button of finish `index` of TnTheme::all().
    QAbstractButton* swatch(int index) const { return buttons_.value(index); }
    // Picks finish `index`, the old look fading out over the new one.
    void pick(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void follow();
    QList<QAbstractButton*> buttons_;
};

// The compact finish control: a circle of the current finish opening a menu of all finishes.
class ThemeMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ThemeMenuButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QMenu* buildMenu(QWidget* parent = nullptr) const;

protected:
    void paintEvent(QPaintEvent*) override;
};

class HeaderBar : public QWidget, public TnHalo {
    Q_OBJECT
public:
    HeaderBar(DB& db, Nav& nav, QWidget* parent = nullptr);
    // The bar before the store has been read: the brand, the finishes, zoom and help; the company,
    // project and user menus say nothing and cannot be opened until open().
    explicit HeaderBar(QWidget* parent = nullptr);
    // The company, project and user of the store that has now been read. Once only.
    void open(DB& db, Nav& nav);

    // 1 one row, 2 two rows, 3 compact.
    int arrangement() const { return arrangement_; }
    // The arrangement that a given width picks.
    int arrangementFor(int width) const;
    ChromeMenu* companyMenu() const { return company_; }
    ChromeMenu* projectMenu() const { return project_; }
    ChromeMenu* personMenu() const { return person_; }
    ThemeSwatches* swatches() const { return swatches_; }
    ThemeMenuButton* themeMenu() const { return themeMenu_; }
    TnOrbButton* zoomOutButton() const { return zoomOut_; }
    TnOrbButton* zoomInButton() const { return zoomIn_; }
    TnOrbButton* helpButton() const { return help_; }
    QString zoomText() const;

    // The entries' actions, as the menus run them.
    static void chooseCompany(DB& db, Nav& nav, const QString& companyID);
    static void chooseProject(Nav& nav, const QString& projectID);
    static void choosePerson(DB& db, const QString& userID);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    qreal haloReach() const override;
    void paintHalo(QPainter* p) const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void refresh();
    void applyLook();
    // Lays the items out for a width; returns the height. Moves the widgets only when apply.
    int place(int width, bool apply);
    int brandWidth() const;
    int controlsWidth(bool compact) const;
    int menusNatural() const;

    DB* db_ = nullptr;
    Nav* nav_ = nullptr;
    HardHatLogo* logo_;
    TnChromeTitle* title_;
    KOVACredit* credit_;
    QWidget* divider_;
    ChromeMenu* company_;
    ChromeMenu* project_;
    ChromeMenu* person_;
    ThemeSwatches* swatches_;
    ThemeMenuButton* themeMenu_;
    TnOrbButton* zoomOut_;
    QLabel* zoomLabel_;
    TnOrbButton* zoomIn_;
    TnOrbButton* help_;
    int arrangement_ = 1;
    TnCoalescer refresh_{this, [this] { refresh(); }};
};
