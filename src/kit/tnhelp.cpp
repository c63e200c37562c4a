/*
 * Builds the application's help window: a sidebar with a search field and a keyboard list of page
 * rows, beside a scrolling page made from the selected page's blocks. One process-wide HelpState
 * holds the pages, the app name, the one window and its current view; show() makes the window once
 * and puts a new TnHelpView in it on every call. The view rebuilds its list on every search and
 * selection, its page on every selection, and both, with all zoomed measures, when the appearance
 * changes; each rebuild may widen the open window to the page's needs. The painted widget classes
 * in the anonymous namespace are the pieces that rows and blocks are made of.
 */
#include "tnhelp.h"
#include "tnaccess.h"
#include "tnfocus.h"
#include "tnicon.h"
#include "tnkeylist.h"
#include "tnwindow.h"
#include "tnui.h"
#include "tnwidgets.h"
#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace {


// Declared ahead because fitOpenWindow calls it; its body comes after the window's state further
// down.
void fitToContent(QWidget* w, TnHelpView* v);

// The least width of a text beside a chip, a number or a dot (x zoom): a few words per line.
constexpr qreal readableWidth = 180;


// A wrapping text in a kit font and colour; `extraLeading` adds fixed space between lines.
QLabel* textLabel(const QString& s, const QFont& f, const QColor& color, qreal extraLeading = 0, QWidget* parent = nullptr) {
    // Expanding horizontally so that a wrapped text takes the row's spare width; every block's
    // text is built here, differing only in font, colour and leading.
    auto* l = new QLabel(parent);
    l->setFont(f);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    // Extra leading needs rich text: the text is escaped so any markup in it shows as typed, its
    // line breaks become <br>, and the line height is the font's line spacing plus extraLeading,
    // written with one decimal (spacing 17 and 3 give 20.0px).
    if (extraLeading > 0) {
        const qreal lh = QFontMetricsF(f).lineSpacing() + extraLeading;
        l->setTextFormat(Qt::RichText);
        QString html = s.toHtmlEscaped();
        html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        l->setText(QStringLiteral("<div style=\"line-height:%1px\">%2</div>").arg(lh, 0, 'f', 1).arg(html));
    } else {
        // Without extra leading the text stays plain, markup included.
        l->setTextFormat(Qt::PlainText);
        l->setText(s);
    }
    return l;
}

// A symbol glyph in a fixed frame.
class Glyph : public QWidget {
public:
    Glyph(const QString& symbol, qreal size, const QColor& color, qreal frameWidth, QWidget* parent = nullptr)
        : QWidget(parent), symbol_(symbol), size_(size), color_(color) {
        // The width is the frame rounded up, the height 1.2 times the symbol size rounded up;
        // mouse events pass through to what lies beneath.
        setFixedSize(int(std::ceil(frameWidth)), int(std::ceil(size * 1.2)));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setColor(const QColor& c) {
        color_ = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        TnIcon::paint(&p, QRectF(rect()), symbol_, size_, color_);
    }

private:
    QString symbol_;
    qreal size_;
    QColor color_;
};

// A number on an accent circle (the steps block).
class StepNumber : public QWidget {
public:
    StepNumber(int n, QWidget* parent = nullptr) : QWidget(parent), n_(n) {
        // A fixed 22 by 22 zoomed circle, given to TnAccess::readAsText with its number as text.
        setFixedSize(tnPx(22), tnPx(22));
        TnAccess::readAsText(this, QString::number(n));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tnTheme().accent);
        p.drawEllipse(QRectF(rect()));
        p.setPen(TnPaint::labelOn({tnTheme().accent}));
        // The digit's colour is the one labelOn gives for the accent body.
        p.setFont(tnFont(11, TnWeight::heavy));
        p.drawText(rect(), Qt::AlignCenter, QString::number(n_));
    }

private:
    int n_;
};

// A small accent dot (the bullets block).
class Dot : public QWidget {
public:
    // Twice as tall as wide: the top half stays empty, so that, aligned to the top of its row, the
    // dot sits below the top of the first line.
    explicit Dot(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(tnPx(6), tnPx(6) + tnPx(6)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tnTheme().accent);
        p.drawEllipse(QRectF(0, tnPx(6), tnPx(6), tnPx(6)));
    }
};

// A key chip: monospaced keys on a well with a rim, read as the keys' text.
class KeyChip : public QWidget {
public:
    KeyChip(const QString& keys, QWidget* parent = nullptr) : QWidget(parent), keys_(keys) {
        const QFontMetricsF fm(tnMono(12, TnWeight::bold));
        // Sized once from the keys in the bold monospaced font, with 8 units on each side and 2
        // above and below; after a zoom change a new chip is made, because applyLook rebuilds the
        // whole page.
        setFixedSize(int(std::ceil(fm.horizontalAdvance(keys_) + 2 * tnLen(8))), int(std::ceil(fm.height() + 2 * tnLen(2))));
        TnAccess::readAsText(this, keys_);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const TnTheme& t = tnTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        const QPainterPath shape = TnPaint::rounded(r, tnLen(6));
        p.fillPath(shape, t.well);
        TnPaint::rim(&p, shape, r, t, 1);
        p.setFont(tnMono(12, TnWeight::bold));
        p.setPen(t.text);
        p.drawText(r, Qt::AlignCenter, keys_);
    }

private:
    QString keys_;
};

// The tip's tinted, outlined box.
class TipBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        const TnTheme& t = tnTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = TnPaint::rounded(QRectF(rect()), tnLen(12));
        p.fillPath(shape, tnAlpha(t.accent, 0.14));
        TnPaint::innerBorder(&p, shape, 1, tnAlpha(t.accent, 0.5));
    }
};

// One row of the sidebar: symbol and title in a capsule that lights when selected.
class PageRow : public QAbstractButton {
public:
    PageRow(const HelpPage& page, bool selected, QWidget* parent) : QAbstractButton(parent), page_(page), selected_(selected) {
        setCursor(Qt::PointingHandCursor);
        // Rows never take focus: the TnKeyList holding them is the keyboard stop, and a click
        // selects through clicked.
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // An empty tooltip and the title as button text; paintEvent draws the title itself.
        setToolTip(QString());
        setText(page.title);
    }
    QString id() const { return page_.id; }
    bool isSelected() const { return selected_; }
    QSize sizeHint() const override {
        const QFontMetricsF fm(titleFont());
        // Zoomed 200 wide; tall enough for the larger of the title font's height and the 13-unit
        // symbol at 1.2, plus 6 units above and below.
        return QSize(tnPx(200), int(std::ceil(std::max(fm.height(), tnLen(13) * 1.2) + 2 * tnLen(6))));
    }

protected:
    // The selected row's title is bold, the others medium; sizeHint and paintEvent measure with
    // the same font.
    QFont titleFont() const { return tnFont(12.5, selected_ ? TnWeight::bold : TnWeight::medium); }
    void paintEvent(QPaintEvent*) override {
        const TnTheme& t = tnTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        // The selected row is tinted with the accent; others get a faint tint only while the mouse
        // is over them.
        if (selected_) p.fillPath(TnPaint::capsule(r), tnAlpha(t.accent, 0.55));
        else if (underMouse()) p.fillPath(TnPaint::capsule(r), tnAlpha(t.text, 0.06));
        // On the selected tint the label colour is chosen for the accent blended over the panel,
        // which is the colour the capsule shows.
        const QColor fg = selected_ ? TnPaint::labelOn({TnPaint::over(tnAlpha(t.accent, 0.55), t.panel)}) : t.text;
        const qreal x = tnLen(10);
        TnIcon::paint(&p, QRectF(x, 0, tnLen(18), r.height()), page_.symbol, tnLen(13), fg);
        p.setFont(titleFont());
        p.setPen(fg);
        // The title starts after a 10-unit indent, an 18-unit symbol column and an 8-unit gap,
        // keeps 10 units free at the right, and is elided when longer.
        const QRectF tr(x + tnLen(18) + tnLen(8), 0, r.width() - x - tnLen(26) - tnLen(10), r.height());
        p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, QFontMetricsF(titleFont()).elidedText(page_.title, Qt::ElideRight, tr.width()));
    }
    // Entering and leaving repaint, so the hover tint follows the mouse.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    HelpPage page_;
    bool selected_;
};

// The page shown: one Tab stop, so that the keys scroll a page longer than the window (Up, Down,
// Page Up, Page Down), named by the page's title, and ringed while it has the keyboard. The ring is
// a layer over the page that lets the mouse through to it.
class PageArea : public QScrollArea {
public:
    // The ring is a child of the scroll area itself rather than of its viewport, so it covers the
    // whole area and does not scroll with the page; it is hidden until focus comes in.
    explicit PageArea(QWidget* parent) : QScrollArea(parent), ring_(new QWidget(this)) {
        setFocusPolicy(Qt::StrongFocus);
        ring_->setAttribute(Qt::WA_TransparentForMouseEvents);
        ring_->setFocusPolicy(Qt::NoFocus);
        // The ring has no paint of its own: this area's eventFilter paints it.
        ring_->installEventFilter(this);
        ring_->hide();
    }
    // The page's title, or none: an empty area is no stop.
    void showing(const QString& title) {
        setAccessibleName(title);
        // An area with no page drops out of the Tab order.
        setFocusPolicy(title.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    }

protected:
    void focusInEvent(QFocusEvent* e) override {
        QScrollArea::focusInEvent(e);
        // Raised over the viewport each time it is shown, at the area's full size.
        ring_->setGeometry(rect());
        ring_->raise();
        ring_->show();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QScrollArea::focusOutEvent(e);
        ring_->hide();
    }
    void resizeEvent(QResizeEvent* e) override {
        QScrollArea::resizeEvent(e);
        // Keeps the ring on the area's edge as the window resizes.
        ring_->setGeometry(rect());
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == ring_ && e->type() == QEvent::Paint) {
            QPainter p(ring_);
            p.setRenderHint(QPainter::Antialiasing);
            tnFocusRing(&p, TnPaint::rounded(QRectF(ring_->rect()), tnLen(6)), tnTheme());
            // The paint event is taken here, so nothing else draws on the ring.
            return true;
        }
        return QScrollArea::eventFilter(o, e);
    }

private:
    QWidget* ring_;
};

// The sidebar's translucent panel.
class Sidebar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), tnAlpha(tnTheme().panel, 0.7));
    }
};

// The one-point line between sidebar and detail.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent = nullptr) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A dark fill first, then a metal-toned line over the same one pixel of width.
        p.fillRect(rect(), QColor(0, 0, 0, 140));
        p.fillRect(QRect(0, 0, 1, height()), tnAlpha(tnTheme().metalLo, 0.8));
    }
};

void clearLayout(QLayout* l) {
    // Takes items until none are left: widgets are deleted later, nested layouts are emptied the
    // same way, and each layout item is deleted at once.
    while (QLayoutItem* it = l->takeAt(0)) {
        if (QWidget* w = it->widget()) w->deleteLater();
        if (QLayout* sub = it->layout()) clearLayout(sub);
        delete it;
    }
}

void transparentScroll(QScrollArea* s) {
    s->setFrameShape(QFrame::NoFrame);
    // Resizable so that the page takes the viewport's width; no frame and no fill, so the panel
    // behind shows through.
    s->setWidgetResizable(true);
    s->viewport()->setAutoFillBackground(false);
    s->setAutoFillBackground(false);
    tnStyleScrollBars(s);
}

}  // namespace

// --- Pages --------------------------------------------------------------------------------------

namespace TnCommonHelp {
QList<HelpPage> pages(const QString& app) {
    // Key texts as the menus write them: the command key is Ctrl on this platform, joined by "+".
    const QString ctrl = QStringLiteral("Ctrl");
    // Two pages every application gets, in this order: the look page, then the about page; app is
    // put into their first texts.
    HelpPage look{QStringLiteral("look"), QStringLiteral("Themes & Zoom"), QStringLiteral("paintpalette.fill"),
                  {
                      HelpBlock::text(app + QStringLiteral(" comes in six finishes. Pick one from View > Theme. Your choice is remembered.")),
                      HelpBlock::bullets({QStringLiteral("Gunmetal Blue and Anodized Red"), QStringLiteral("Rose Gold and Lavender Violet"),
                                          QStringLiteral("Black Chrome"), QStringLiteral("Graphite Gray")}),
                      HelpBlock::heading(QStringLiteral("Interface zoom")),
                      HelpBlock::text(QStringLiteral("Make every control, label and panel bigger or smaller, from 85% up to 200%. 100% is the normal size.")),
                      HelpBlock::key(ctrl + QStringLiteral("+="), QStringLiteral("Zoom in")),
                      HelpBlock::key(ctrl + QStringLiteral("+\u2212"), QStringLiteral("Zoom out")),
                      HelpBlock::key(ctrl + QStringLiteral("+0"), QStringLiteral("Back to 100%")),
                      HelpBlock::tip(QStringLiteral("The zoom also applies to this Help window.")),
                  }};
    HelpPage about{QStringLiteral("about"), QStringLiteral("About KOVA"), QStringLiteral("info.circle.fill"),
                   {
                       HelpBlock::text(app + QStringLiteral(" is made by Tarnwick Software Online (KOVA).")),
                       HelpBlock::text(QStringLiteral("Website: ") + KOVACredit::website()),
                       HelpBlock::text(QStringLiteral("Choose Help > Visit Tarnwick Software Online to open the website.")),
                   }};
    return {look, about};
}
}  // namespace TnCommonHelp

// --- TnHelpView ---------------------------------------------------------------------------------

QList<HelpPage> TnHelpView::filter(const QList<HelpPage>& pages, const QString& search) {
    // Trim spaces and tabs only (line breaks stay), then a plain case-insensitive substring test.
    qsizetype a = 0, b = search.size();
    // Only space and tab count as blanks here.
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (a < b && blank(search[a])) ++a;
    while (b > a && blank(search[b - 1])) --b;
    // The trimmed query in lower case; an all-blank search returns every page in its order.
    const QString q = search.mid(a, b - a).toLower();
    if (q.isEmpty()) return pages;
    QList<HelpPage> out;
    for (const HelpPage& p : pages) {
        // A page matches on its title or on the search text of any block, lower-cased alike; the
        // first hit ends the scan. Example: "  zoom\t" becomes "zoom" and matches "Themes & Zoom".
        bool hit = p.title.toLower().contains(q);
        for (qsizetype i = 0; !hit && i < p.blocks.size(); ++i) hit = p.blocks[i].searchText().toLower().contains(q);
        if (hit) out << p;
    }
    return out;
}

TnHelpView::TnHelpView(const QList<HelpPage>& pages, const QString& appName, const QString& initial, QWidget* parent)
    : QWidget(parent), pages_(pages), appName_(appName), selected_(initial) {
    // Sidebar, a one-pixel divider and the page area side by side, with no margins or gaps; only
    // the page area stretches.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = new Sidebar(this);
    row->addWidget(sidebar_);
    row->addWidget(new Divider(this));
    detailScroll_ = new PageArea(this);
    transparentScroll(detailScroll_);
    // The page scrolls sideways when its least width is more than the area has.
    detailScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    row->addWidget(detailScroll_, 1);

    auto* side = new QVBoxLayout(sidebar_);
    QString first = appName_;
    // The sidebar's title drops a fixed prefix from the app name and pairs the rest with Help.
    first.remove(QStringLiteral("KOVA "));
    auto* title = new TnChromeTitle(first, QStringLiteral("Help"), sidebar_);
    side->addWidget(title);
    searchField_ = new QLineEdit(sidebar_);
    searchField_->setPlaceholderText(QStringLiteral("Search help"));
    searchField_->setAccessibleName(QStringLiteral("Search help"));
    searchField_->setClearButtonEnabled(true);
    side->addWidget(searchField_);
    auto* listScroll = new QScrollArea(sidebar_);
    transparentScroll(listScroll);
    listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listScroll->setFocusPolicy(Qt::NoFocus);  // the list in it is the stop
    listHost_ = new TnKeyList(QStringLiteral("Help pages"), listScroll);
    // Activating a row of the key list selects its page, as a click on the row does.
    connect(listHost_, &TnKeyList::activated, this, &TnHelpView::select);
    listLayout_ = new QVBoxLayout(listHost_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listScroll->setWidget(listHost_);
    listHost_->setAutoFillBackground(false);  // setWidget turns it on: keep the sidebar's panel visible
    side->addWidget(listScroll, 1);
    side->addWidget(new KOVACredit(sidebar_));

    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& s) {
        // Only a text unlike search_ starts a new search.
        if (s != search_) setSearch(s);
    });
    // Return opens the result the list points at: the first after each change of the search.
    connect(searchField_, &QLineEdit::returnPressed, this, [this] {
        // Nothing happens while the list points at no row.
        if (!listHost_->current().isEmpty()) select(listHost_->current());
    });
    // Both go to eventFilter: Down leaves the field for the list, Up from the list's first row
    // comes back.
    searchField_->installEventFilter(this);
    listHost_->installEventFilter(this);
    tnOnAppearance(this, [this, side, title] {
        // Every zoomed measure is set here, then applyLook rebuilds list and page in the new
        // measures.
        const int m = tnPx(14);
        side->setContentsMargins(m, m, m, m);
        side->setSpacing(tnPx(6));
        side->setStretch(0, 0);
        title->setContentsMargins(0, 0, 0, tnPx(4));
        // Fixed to its own hint plus the 4-pixel bottom margin just set.
        title->setFixedHeight(title->sizeHint().height() + tnPx(4));
        searchField_->setFont(tnFont(12, TnWeight::regular));
        searchField_->setStyleSheet(tnFieldStyleSheet());
        // The sidebar's width is fixed here; neededWidth adds it as it is.
        sidebar_->setFixedWidth(tnPx(250));
        listLayout_->setSpacing(tnPx(2));
        applyLook();
    });
}

void TnHelpView::applyLook() {
    // List first, then page, then the window fit that reads the sidebar and the new page.
    rebuildList();
    rebuildDetail();
    fitOpenWindow();
}

void TnHelpView::fitOpenWindow() {
    // A zoom change or another page while the window is open; a new view is fitted by show() after
    // its own checks.
    if (isVisible() && window() != this && window() == TnHelpWindow::window()) fitToContent(window(), this);
}

int TnHelpView::neededWidth() const {
    QWidget* page = detailScroll_->widget();
    // The page's least width, or 380 while there is no page.
    const int detail = page ? page->minimumSizeHint().width() : 380;
    // Sidebar, the one-pixel divider, the page, a vertical scroll bar's width and 2 to spare:
    // sidebar 250, page 420 and bar 12 need 685.
    return sidebar_->width() + 1 + detail + detailScroll_->verticalScrollBar()->sizeHint().width() + 2;
}

void TnHelpView::select(const QString& id) {
    // The search stays as it is; both the list's selected row and the page are rebuilt for the new
    // id.
    selected_ = id;
    rebuildList();
    rebuildDetail();
    fitOpenWindow();
}

void TnHelpView::setSearch(const QString& s) {
    search_ = s;
    if (searchField_->text() != s) {
        // The field's signals are blocked while its text is set, so textChanged does not call back
        // into setSearch.
        QSignalBlocker block(searchField_);
        searchField_->setText(s);
    }
    // Only the list is rebuilt: the page shown stays until a row is chosen.
    rebuildList();
    // The list points at the first result, so Return in the field opens it; an empty result leaves
    // the pointer as it was.
    if (!listHost_->rows().isEmpty()) listHost_->setCurrent(listHost_->rows().first().key);
}

bool TnHelpView::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Plain means no modifier besides the keypad's.
        const bool plain = !(k->modifiers() & ~Qt::KeypadModifier);
        // Down in the field moves to the list only when it has rows; the key is then consumed.
        if (plain && watched == searchField_ && k->key() == Qt::Key_Down && !listHost_->rows().isEmpty()) {
            listHost_->setFocus(Qt::TabFocusReason);
            return true;
        }
        // Up moves back only from the first row, so Up elsewhere in the list still moves within
        // it.
        if (plain && watched == listHost_ && k->key() == Qt::Key_Up && !listHost_->rows().isEmpty() &&
            listHost_->current() == listHost_->rows().first().key) {
            searchField_->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

QStringList TnHelpView::listedIds() const {
    QStringList ids;
    // rows_ receives only PageRows, from rebuildList.
    for (QWidget* w : rows_) ids << static_cast<PageRow*>(w)->id();
    return ids;
}

void TnHelpView::rebuildList() {
    for (QWidget* w : rows_) {
        // Old rows are hidden at once and deleted later, so none shows while the new list is
        // built.
        w->hide();
        w->deleteLater();
    }
    rows_.clear();
    // Empties the layout, the old stretch included.
    clearLayout(listLayout_);
    QList<TnKeyList::Row> keyed;
    // One row per page that filtered() gives, marked selected when its id is selected_; a click
    // selects that id.
    for (const HelpPage& p : filtered()) {
        auto* r = new PageRow(p, p.id == selected_, listHost_);
        const QString id = p.id;
        connect(r, &QAbstractButton::clicked, this, [this, id] { select(id); });
        listLayout_->addWidget(r);
        rows_ << r;
        keyed.append({id, r, p.title});
    }
    // The stretch after the rows keeps them at the top.
    listLayout_->addStretch(1);
    // The key list gets each row's id, widget and title, then the selected id is marked open.
    listHost_->setRows(keyed);
    listHost_->setOpen(selected_);
}

void TnHelpView::rebuildDetail() {
    const TnTheme& t = tnTheme();
    const HelpPage* page = nullptr;
    // The page is looked up among all pages, not the filtered ones, so a selected page stays shown
    // while the search hides its row; the first matching id wins.
    for (const HelpPage& p : pages_)
        if (p.id == selected_) {
            page = &p;
            break;
        }
    // The old scroll position is kept, to be put back on the new page.
    const int scroll = detailScroll_->verticalScrollBar()->value();
    auto* host = new QWidget;
    host->setAutoFillBackground(false);
    // With no page of that id the host stays empty.
    if (page) {
        auto* col = new QVBoxLayout(host);
        const int m = tnPx(26);
        col->setContentsMargins(m, m, m, m);
        col->setSpacing(tnPx(12));
        // At least 380 wide, and never narrower than what its rows need (a word of the heading, a
        // key chip beside a readable description): the scroll area then scrolls sideways rather
        // than clipping words or drawing chips over their text.
        col->addSpacerItem(new QSpacerItem(std::max(0, 380 - 2 * m), 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
        auto* head = new QHBoxLayout;
        head->setSpacing(tnPx(10));
        // A square frame: its width 1.2 times the 24-unit symbol, as the Glyph's height is.
        head->addWidget(new Glyph(page->symbol, tnLen(24), t.accent2, tnLen(24) * 1.2, host), 0, Qt::AlignVCenter);
        auto* title = textLabel(page->title, tnFont(24, TnWeight::heavy), t.text, 0, host);
        title->setWordWrap(true);
        head->addWidget(title, 1, Qt::AlignVCenter);
        col->addLayout(head);
        for (const HelpBlock& b : page->blocks) col->addWidget(block(b, host));
        col->addStretch(1);
    }
    // An empty title when there is no page, which takes the area out of the Tab order.
    static_cast<PageArea*>(detailScroll_)->showing(page ? page->title : QString());
    detailScroll_->setWidget(host);  // deletes the previous page
    // setWidget turns the fill on; turned off again so the window's backdrop shows.
    host->setAutoFillBackground(false);
    // Put back after the swap; the scroll bar clamps it to its current range.
    detailScroll_->verticalScrollBar()->setValue(scroll);
}

QWidget* TnHelpView::block(const HelpBlock& b, QWidget* parent) {
    const TnTheme& t = tnTheme();
    auto* w = new QWidget(parent);
    // value() gives an empty string where a block has fewer values.
    const QString one = b.values.value(0);
    const QString two = b.values.value(1);
    switch (b.kind) {
    case HelpBlock::Heading: {
        auto* l = new QVBoxLayout(w);
        // Headings get 6 zoomed pixels above them.
        l->setContentsMargins(0, tnPx(6), 0, 0);
        l->addWidget(textLabel(one, tnFont(16, TnWeight::bold), t.accent2, 0, w));
        break;
    }
    case HelpBlock::Text: {
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        // Body text gets 3 pixels of extra leading, so it goes through textLabel's rich-text path.
        l->addWidget(textLabel(one, tnFont(13, TnWeight::regular), t.text, 3, w));
        break;
    }
    case HelpBlock::Steps:
    case HelpBlock::Bullets: {
        const bool steps = b.kind == HelpBlock::Steps;
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(tnPx(steps ? 6 : 5));
        for (qsizetype i = 0; i < b.values.size(); ++i) {
            auto* r = new QHBoxLayout;
            r->setSpacing(tnPx(steps ? 10 : 8));
            // Steps are numbered from 1 in their order; bullets get a dot.
            if (steps) r->addWidget(new StepNumber(int(i + 1), w), 0, Qt::AlignTop);
            else r->addWidget(new Dot(w), 0, Qt::AlignTop);
            QLabel* item = textLabel(b.values[i], tnFont(13, TnWeight::regular), t.text, 0, w);
            // Each item keeps at least a readable width, so a narrow page scrolls sideways instead
            // of squeezing it.
            item->setMinimumWidth(tnPx(readableWidth));
            r->addWidget(item, 1, Qt::AlignTop);
            l->addLayout(r);
        }
        break;
    }
    case HelpBlock::Control:
    case HelpBlock::Key: {
        auto* r = new QHBoxLayout(w);
        const bool control = b.kind == HelpBlock::Control;
        // A control row gets 2 zoomed pixels above and below; a key row none.
        r->setContentsMargins(0, control ? tnPx(2) : 0, 0, control ? tnPx(2) : 0);
        r->setSpacing(tnPx(12));
        auto* frame = new QWidget(w);
        auto* fl = new QVBoxLayout(frame);
        fl->setContentsMargins(0, 0, 0, 0);
        if (control) {
            // Control names wrap in a fixed column 170 zoomed pixels wide.
            frame->setFixedWidth(tnPx(170));
            fl->addWidget(textLabel(one, tnFont(12.5, TnWeight::bold), t.accent2, 0, frame));
        } else {
            // A chip longer than the column widens it rather than being cut off.
            auto* chip = new KeyChip(one, frame);
            // A key chip's column is 170 zoomed pixels wide, or the chip's width when that is
            // wider.
            frame->setFixedWidth(std::max(tnPx(170), chip->width()));
            fl->addWidget(chip, 0, Qt::AlignLeft | Qt::AlignTop);
        }
        r->addWidget(frame, 0, Qt::AlignTop);
        QLabel* meaning = textLabel(two, tnFont(12.5, TnWeight::regular), t.text, 0, w);
        // The description keeps a readable width beside the column.
        meaning->setMinimumWidth(tnPx(readableWidth));
        r->addWidget(meaning, 1, Qt::AlignTop);
        break;
    }
    case HelpBlock::Tip: {
        // A tip is a painted box of its own, so the plain widget made above is not used and is
        // deleted.
        delete w;
        auto* box = new TipBox(parent);
        auto* r = new QHBoxLayout(box);
        const int m = tnPx(12);
        r->setContentsMargins(m, m, m, m);
        r->setSpacing(tnPx(10));
        // The bulb's frame is as wide as its 14-unit symbol.
        r->addWidget(new Glyph(QStringLiteral("lightbulb.fill"), tnLen(14), t.accent2, tnLen(14), box), 0, Qt::AlignTop);
        r->addWidget(textLabel(one, tnFont(12.5, TnWeight::medium), t.text, 0, box), 1, Qt::AlignTop);
        return box;
    }
    }
    // Every kind but Tip returns the plain widget; a kind with no case returns it empty.
    return w;
}

// --- TnHelpWindow -------------------------------------------------------------------------------

namespace {
// Guarded pointers, so window and view read null once deleted.
struct HelpState {
    QList<HelpPage> pages;
    QString appName;
    QPointer<QWidget> window;
    QPointer<TnHelpView> view;
};
HelpState& state() {
    // Made on first use and kept for the rest of the process.
    static HelpState s;
    return s;
}

void centre(QWidget* w) {
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        // Centres the frame, not only the client area, on the primary screen's available area;
        // without a primary screen the window stays where it is.
        QRect g = w->frameGeometry();
        g.moveCenter(s->availableGeometry().center());
        w->move(g.topLeft());
    }
}
}  // namespace

namespace {
// Widens the window when the zoomed sidebar and the page's least width need more room than it
// has (up to the screen's width), so that a page reads without scrolling sideways where possible.
void fitToContent(QWidget* w, TnHelpView* v) {
    // Widens only: a window already wide enough is left alone.
    if (!w || !v) return;
    const int need = v->neededWidth();
    if (w->width() >= need) return;
    int width = need;
    // The need is capped at the screen's available width, the window's own screen first, else the
    // primary one. Example: a need of 1100 on a 1024-wide screen makes the width 1024; the max
    // below never narrows a window.
    if (QScreen* sc = w->screen() ? w->screen() : QGuiApplication::primaryScreen())
        width = std::min(need, sc->availableGeometry().width());
    w->resize(std::max(w->width(), width), w->height());
}
}  // namespace

namespace TnHelpWindow {
// A reference, so callers can change the stored pages in place.
QList<HelpPage>& pages() { return state().pages; }
void setPages(const QList<HelpPage>& p) { state().pages = p; }
QString appName() { return state().appName; }
void setAppName(const QString& name) { state().appName = name; }
QWidget* window() { return state().window; }
TnHelpView* view() { return state().view; }

void show(const QString& page) {
    HelpState& s = state();
    QString id = page;
    // With no page asked for the first page opens; with no pages the id stays empty and the view
    // shows no page.
    if (id.isEmpty()) id = s.pages.isEmpty() ? QString() : s.pages.first().id;
    // The window is made once and kept: closing it does not delete it, so later calls show the
    // same window.
    if (!s.window) {
        auto* w = new TnWindow(Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->setWindowTitle(s.appName + QStringLiteral(" Help"));
        w->setMinimumSize(640, 420);
        w->resize(900, 640);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        kovaRoot(w);
        centre(w);
        tnClosesWithKeys(w);
        s.window = w;
    }
    // Each call replaces the view, so selection and search start afresh; the old one is hidden at
    // once and deleted later.
    if (s.view) {
        s.view->hide();
        s.view->deleteLater();
    }
    s.view = new TnHelpView(s.pages, s.appName, id, s.window);
    s.window->layout()->addWidget(s.view);
    // A window under 640 wide goes back to 900 by 640, centred.
    if (s.window->width() < 640) {
        s.window->resize(900, 640);
        centre(s.window);
    }
    // Fitted before showing, so the window opens wide enough for the page where the screen allows.
    fitToContent(s.window, s.view);
    s.window->show();
    // Raised and activated, so that a call while the window is behind others brings it forward.
    s.window->raise();
    s.window->activateWindow();
}
}  // namespace TnHelpWindow
