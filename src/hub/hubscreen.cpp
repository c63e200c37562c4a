/*
 * Builds and fills the Command Hub screen. HubScreen lays out the title, five key-figure tiles, a
 * CardGrid of project cards, the chart, a fixed set of alert rows, five field-pulse rows and three
 * counters. refresh() then works out a HubData from the store, the navigation's project and the
 * clock, and pushes it into those widgets. Store changes that touchesHub reports, and company,
 * user and project-filter switches, go through schedule(). It coalesces a refresh while the screen
 * is visible and otherwise defers it until showEvent flushes it. Clicks on cards and rows are
 * mapped back through data_ to navigation calls.
 */
#include "hub/hubscreen.h"
#include "kit/tnplain.h"
#include "hub/hubchart.h"
#include "hub/hubsummary.h"
#include "hub/hubwidgets.h"
#include "kit/tncontrols.h"
#include "kit/tnicon.h"
#include "kit/tnsystem.h"
#include "kit/tnwidgets.h"
#include "money/kpitile.h"
#include "output/printbutton.h"
#include "records/badges.h"
#include "shell/nav.h"
#include "shell/screentitle.h"
#include "store/fmt.h"
#include "store/money.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// The most of a field-pulse summary given to its two lines and its tooltip.
constexpr qsizetype summaryChars = 4000;

// Maps each of the four tints to its colour; the return after the switch covers a value outside
// the enumerators.
QColor tintColor(HubAlert::Tint t)
{
    switch (t) {
    case HubAlert::Tint::red: return SysColor::red();
    case HubAlert::Tint::orange: return SysColor::orange();
    case HubAlert::Tint::yellow: return HubColor::yellow();
    case HubAlert::Tint::blue: return HubColor::blue();
    }
    return SysColor::orange();
}

// Changes only the WindowText role of the label's own palette, so other roles keep their inherited
// colours.
void setLabelColor(QLabel* l, const QColor& c)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, c);
    l->setPalette(pal);
}

// A vertical layout without margins, installed on `w`.
QVBoxLayout* column(QWidget* w, int spacing)
{
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

}  // namespace

// --- HubRow -----------------------------------------------------------------------------------

HubRow::HubRow(bool pulse, QWidget* parent) : QAbstractButton(parent), pulse_(pulse)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Pulse rows get the date and an elided project name on top with the summary below; alert rows
    // get an icon beside wrapped text.
    if (pulse) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(2, 2, 2, 2);
        auto* top = new QHBoxLayout;
        first_ = tnPlain(new QLabel(this));
        second_ = tnPlain(new TnElidedLabel(QString(), this));  // a project name can be very long
        top->addWidget(first_);
        top->addWidget(second_, 1);
        col->addLayout(top);
        body_ = tnPlain(new QLabel(this));
        // Laid out here, two lines at most: a wrapped label held to two lines' height would
        // centre a longer summary and cut it at the top and the bottom.
        body_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Ignored horizontally, so a long summary never widens the row; clampSummary fits the text
        // to whatever width the layout gives.
        body_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Lets eventFilter see the body's resizes, so the two-line cut follows its width.
        body_->installEventFilter(this);
        col->addWidget(body_);
        // Runs on each appearance change: spacing is rescaled through tnPx before the fonts and
        // colours are applied again.
        tnOnAppearance(this, [this, col, top] {
            col->setSpacing(tnPx(1));
            top->setSpacing(tnPx(6));
            applyLook();
        });
    } else {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(2, 2, 2, 2);
        icon_ = new QLabel(this);
        icon_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        body_ = tnPlain(new QLabel(this));
        body_->setWordWrap(true);
        body_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        row->addWidget(icon_, 0, Qt::AlignTop);
        row->addWidget(body_, 1);
        tnOnAppearance(this, [this, row] {
            row->setSpacing(tnPx(8));
            applyLook();
        });
    }
    // Alert rows have no first_ or second_ and pulse rows no icon_, so the null check skips those;
    // plain text keeps record text from being read as markup.
    for (QLabel* l : {first_, second_, body_, icon_})
        if (l)
            l->setTextFormat(Qt::PlainText);
}

void HubRow::applyLook()
{
    const TnTheme& t = tnTheme();
    if (pulse_) {
        first_->setFont(tnFont(11.5, TnWeight::bold));
        setLabelColor(first_, t.accent2);
        second_->setFont(tnFont(10.5, TnWeight::regular));
        setLabelColor(second_, t.dim);
        body_->setFont(tnFont(11, TnWeight::regular));
        setLabelColor(body_, t.text);
        // New fonts move the line breaks, so the two lines are cut again.
        clampSummary();
    } else {
        icon_->setFixedWidth(tnPx(16));
        // The icon is redrawn for the new look only once setAlert has given it a symbol.
        if (!symbol_.isEmpty())
            icon_->setPixmap(TnIcon::pixmap(symbol_, 12, color_));
        body_->setFont(tnFont(11.5, TnWeight::medium));
        setLabelColor(body_, t.text);
    }
    updateGeometry();
}

void HubRow::setAlert(const QString& symbol, const QColor& color, const QString& text)
{
    // The pixmap is rebuilt only when the symbol or colour differs, so refreshes showing the same
    // alert skip that work.
    if (symbol != symbol_ || color != color_) {
        symbol_ = symbol;
        color_ = color;
        icon_->setPixmap(TnIcon::pixmap(symbol_, 12, color_));
    }
    // Alert texts name records, whose labels can hold megabytes: the wrapped label gets a leading part.
    const QString shown = tnShortened(text, summaryChars);
    // Text is set only when it differs, sparing a relayout of the wrapped label on an unchanged
    // refresh.
    if (body_->text() != shown)
        body_->setText(shown);
    setAccessibleName(shown);
}

void HubRow::setLog(const QString& date, const QString& project, const QString& summary)
{
    if (first_->text() != date)
        first_->setText(date);
    const QString shownProject = tnOneLine(project);
    // The cast holds because pulse rows create second_ as a TnElidedLabel, and only pulse rows
    // receive setLog.
    auto* projectLabel = static_cast<TnElidedLabel*>(second_);
    if (projectLabel->fullText() != shownProject)
        projectLabel->setFullText(shownProject);
    // Cut again only for a new summary; width changes reach clampSummary through eventFilter, and
    // look changes through applyLook.
    if (summary_ != summary) {
        summary_ = summary;
        clampSummary();
    }
    // The note is read with the row, as the eye reads it beside the date and project.
    const QString note = tnOneLine(summary, summaryChars);
    // Read as "date project: note"; with an empty note, the colon and note are left out.
    setAccessibleName(date + QLatin1Char(' ') + shownProject + (note.isEmpty() ? QString() : QStringLiteral(": ") + note));
}

// For pulse rows this is the whole summary as given, not the two clamped lines.
QString HubRow::text() const { return pulse_ ? summary_ : body_->text(); }

bool HubRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == body_ && event->type() == QEvent::Resize)
        clampSummary();
    // Never consumes the event: the body still handles its own resize.
    return QAbstractButton::eventFilter(watched, event);
}

void HubRow::clampSummary()
{
    // The width is 0 before the first layout; the flattened text is then shown as is and cut on a
    // later resize.
    const int width = body_->contentsRect().width();
    // Line breaks of a many-line "work" field read as spaces in this summary line; a field may hold
    // megabytes, of which two lines show a few hundred characters.
    const QString flat = tnOneLine(summary_, summaryChars);
    QString shown = flat;
    if (width > 0) {
        QTextLayout layout(flat, body_->font());
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(wrap);
        layout.beginLayout();
        QStringList lines;
        // The first line is kept trimmed. At the second line, the rest of the text from that
        // line's start is elided to the width and the loop stops, so at most two lines result. For
        // example, a summary that would take four lines shows line one whole, then line two ending
        // in "…".
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (lines.size() == 1) {
                // The second line takes the rest, shortened to the width when it does not fit.
                const QString rest = flat.mid(line.textStart());
                lines << QFontMetrics(body_->font()).elidedText(rest, Qt::ElideRight, width);
                break;
            }
            // Reached only for the first line, because the second line always breaks out of the
            // loop above.
            lines << flat.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        shown = lines.join(QLatin1Char('\n'));
    }
    if (body_->text() != shown)
        body_->setText(shown);
    // The tooltip is set only when the shown text, ignoring whitespace, differs from the flattened
    // summary, that is when it was cut. It then holds the summary capped at summaryChars.
    const QString tip = shown.simplified() == flat.simplified() ? QString() : tnPlainTip(tnShortened(summary_, summaryChars));
    if (body_->toolTip() != tip)
        body_->setToolTip(tip);
}

void HubRow::paintEvent(QPaintEvent*)
{
    // Paints nothing at rest. When hovered or focused it fills an accent highlight at 0.12 alpha,
    // and 0.22 while pressed.
    if (!underMouse() && !isDown() && !hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = tnTheme().accent;
    c.setAlphaF(isDown() ? 0.22 : 0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(TnPaint::rounded(QRectF(rect()), tnLen(6)));
}

// --- CardGrid ---------------------------------------------------------------------------------

CardGrid::CardGrid(QWidget* parent) : LazyTiles(parent)
{
    // Card widths depend on fonts and zoom, so the least width is measured again and the tiles are
    // placed anew on each appearance change.
    tnOnAppearance(this, [this] {
        measure();
        relayout();
    });
}

int CardGrid::columnsFor(int width, qreal zoom, int least)
{
    // Example: width 1000 at zoom 1 gives min 300 and gap 12, so (1000+12)/(300+12) = 3.24 and 3
    // columns. With least 400, 1012/412 = 2.45 gives 2 columns. A too-narrow width still gets 1
    // column.
    const double min = std::max(300 * zoom, double(least)), gap = 12 * zoom;
    return std::max(1, int((width + gap) / (min + gap)));
}

int CardGrid::columnsFor(int width) const { return columnsFor(width, TnUI::shared().zoom(), least_); }

void CardGrid::measure()
{
    // Every card as wide as the one whose amounts need the most room, so the grid stays even.
    if (!money_) {
        // Without money the cards show no amounts, so the base minimum width is enough.
        least_ = ProjectCard::minimumWidth();
        return;
    }
    QStringList minis;
    minis.reserve(rows_.size() * 3);
    for (const ProjectRow& r : std::as_const(rows_))
        minis << ProjectCard::miniTexts(r.f);
    // Measured over every row's texts, not only the cards in view, so all cards share one width.
    least_ = ProjectCard::minimumWidth(minis);
}

int CardGrid::gap() const { return tnPx(12); }

int CardGrid::tileHeight() const { return ProjectCard::heightFor(money_); }

int CardGrid::minimumTileWidth() const { return least_; }

QList<ProjectCard*> CardGrid::cards() const
{
    QList<ProjectCard*> out;
    for (QWidget* t : tiles())
        out.append(static_cast<ProjectCard*>(t));
    return out;
}

QWidget* CardGrid::makeTile()
{
    auto* card = new ProjectCard(this);
    // Reads the card's project when clicked, so the id is that of the row the card was last filled
    // with.
    connect(card, &QAbstractButton::clicked, this, [this, card] { emit opened(card->project().id); });
    return card;
}

void CardGrid::fill(QWidget* tile, qsizetype index)
{
    const ProjectRow& r = rows_[index];
    // The cast holds because makeTile only ever makes ProjectCard tiles.
    static_cast<ProjectCard*>(tile)->set(r.p, r.f, money_);
}

void CardGrid::setRows(const QList<ProjectRow>& rows, bool money)
{
    // The tile height depends on the money flag, so a change of it forces a relayout below.
    const bool taller = money != money_;
    rows_ = rows;
    money_ = money;
    const int least = least_;
    measure();
    setCount(rows_.size());
    // A relayout is forced only when the tile height or the least card width changed.
    if (taller || least != least_)
        relayout();
}

// --- HubScreen --------------------------------------------------------------------------------

HubScreen::HubScreen(const ModuleDef& m, QWidget* parent) : QWidget(parent), m_(m)
{
    // Widgets are built before the connections and the first refresh, which write into them.
    build();
    DB& db = DB::shared();
    connect(&db, &DB::changed, this, [this](const RecChange& c) {
        if (Hub::touchesHub(c))
            schedule();
    });
    connect(&db, &DB::companyIDChanged, this, &HubScreen::schedule);
    connect(&db, &DB::userIDChanged, this, &HubScreen::schedule);
    connect(&Nav::shared(), &Nav::projectIDChanged, this, &HubScreen::schedule);
    // Filled at once, so the screen never shows the zero tiles and empty rows left by build().
    refresh();
}

QWidget* HubScreen::chartPanel() const { return chartPanel_; }

PrintSource HubScreen::printSource() { return PrintSource::fromHtml(PrintReports::hubHTML(Nav::shared().project())); }

QString HubScreen::subtitle(const HubData& h, const DB& db)
{
    const auto company = db.company();
    const QString dot = QStringLiteral(" \u00B7 ");
    // A missing company gives an empty name, so the text reads " · all active projects · date"
    // with nothing before the first dot.
    return (company ? company->s(QStringLiteral("name")) : QString()) + dot
        + (h.scope ? h.scope->s(QStringLiteral("name")) : QStringLiteral("all active projects")) + dot
        + DateFmt::nice(TnSystem::today());
}

void HubScreen::build()
{
    auto* outer = column(this, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);  // its controls are the Tab stops, each scrolled into view
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    tnStyleScrollBars(scroll);
    outer->addWidget(scroll);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    scroll->setWidget(page);
    auto* pageCol = column(page, 0);

    // Title with its three buttons.
    auto* trailing = new QWidget;
    auto* tr = new QHBoxLayout(trailing);
    tr->setContentsMargins(0, 0, 0, 0);
    auto* newProject = new TnChromeButton(QStringLiteral("plus"), QStringLiteral("New Project"), true, false, trailing);
    connect(newProject, &QAbstractButton::clicked, this, [] { Nav::shared().setNewProject(true); });
    auto* dailyLog = new TnChromeButton(QStringLiteral("sun.max.fill"), QStringLiteral("Daily Log"), false, false, trailing);
    connect(dailyLog, &QAbstractButton::clicked, this, [] { Nav::shared().setModule(QStringLiteral("dailylogs")); });
    // The source is worked out again from the current filter on each print.
    auto* print = new PrintButton(QStringLiteral("Dashboard Summary"), false, false,
                                  [] { return std::optional<PrintSource>(HubScreen::printSource()); }, trailing);
    tr->addWidget(newProject);
    tr->addWidget(dailyLog);
    tr->addWidget(print);
    // The subtitle starts empty; refresh() sets it.
    title_ = new ScreenTitle(m_, QString(), trailing, page);
    pageCol->addWidget(title_);

    // Key figures.
    kpiRow_ = new QWidget(page);
    auto* kpis = new QHBoxLayout(kpiRow_);
    kpis->setContentsMargins(0, 0, 0, 0);
    const QList<QPair<QString, QString>> tiles{{QStringLiteral("Revised contracts"), QStringLiteral("doc.text.fill")},
                                               {QStringLiteral("Billed to date"), QStringLiteral("arrow.up.doc.fill")},
                                               {QStringLiteral("Retainage held"), QStringLiteral("lock.doc.fill")},
                                               {QStringLiteral("Cost to date"), QStringLiteral("creditcard.fill")},
                                               {QStringLiteral("Pending CO exposure"), QStringLiteral("exclamationmark.triangle.fill")}};
    for (const auto& [caption, symbol] : tiles) {
        // Each tile starts at a formatted 0; refresh() fills in the sums in this same order.
        auto* tile = new KPITile(caption, Money::fmt(0, true), symbol, std::nullopt, false, kpiRow_);
        tiles_.append(tile);
        kpis->addWidget(tile, 1);
    }
    KPITile::group(tiles_);
    pageCol->addWidget(kpiRow_);

    // Main row: cards and chart on the left, alerts and field pulse on the right.
    auto* main = new QHBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    pageCol->addLayout(main);
    auto* left = new QWidget(page);
    auto* leftCol = column(left, 0);
    grid_ = new CardGrid(left);
    // Opening a card sets the project filter, selects that project in the projects module and
    // switches to it.
    connect(grid_, &CardGrid::opened, this, [](const QString& id) {
        Nav& nav = Nav::shared();
        nav.setProjectID(id);
        nav.setSelected(QStringLiteral("projects"), id);
        nav.setModule(QStringLiteral("projects"));
    });
    leftCol->addWidget(grid_);
    chartPanel_ = new TnPanel(18, 14, left);
    chartPanel_->body()->addWidget(new TnCaption(QStringLiteral("Contract \u00B7 billed \u00B7 cost by project"), chartPanel_));
    chart_ = new HubChart(chartPanel_);
    chartPanel_->body()->addWidget(chart_);
    leftCol->addWidget(chartPanel_);
    leftCol->addStretch(1);
    main->addWidget(left, 1, Qt::AlignTop);

    auto* right = new QWidget(page);
    auto* rightCol = column(right, 0);
    auto* alerts = new TnPanel(18, 12, right);
    auto* head = new QHBoxLayout;
    head->addWidget(new TnCaption(QStringLiteral("Alerts"), alerts));
    head->addStretch(1);
    alertCount_ = new QLabel(alerts);
    head->addWidget(alertCount_);
    alerts->body()->addLayout(head);
    allClear_ = new QWidget(alerts);
    auto* clearRow = new QHBoxLayout(allClear_);
    clearRow->setContentsMargins(0, 0, 0, 0);
    auto* clearIcon = new QLabel(allClear_);
    auto* clearText = new QLabel(QStringLiteral("All clear"), allClear_);
    clearRow->addWidget(clearIcon);
    clearRow->addWidget(clearText, 1);
    alerts->body()->addWidget(allClear_);
    // All alertRows rows are made up front and refresh() shows as many as there are alerts; alerts
    // beyond that number appear only in the count.
    for (int i = 0; i < alertRows; ++i) {
        auto* row = new HubRow(false, alerts);
        // Only the index is captured; openAlert looks it up in data_ at click time.
        connect(row, &QAbstractButton::clicked, this, [this, i] { openAlert(i); });
        alertRows_.append(row);
        alerts->body()->addWidget(row);
    }
    rightCol->addWidget(alerts);

    auto* pulse = new TnPanel(18, 12, right);
    pulse->body()->addWidget(new TnCaption(QStringLiteral("Field pulse"), pulse));
    noLogs_ = new QLabel(QStringLiteral("No daily logs yet."), pulse);
    pulse->body()->addWidget(noLogs_);
    // Five rows, matching the five logs the field pulse holds.
    for (int i = 0; i < 5; ++i) {
        auto* row = new HubRow(true, pulse);
        connect(row, &QAbstractButton::clicked, this, [this, i] { openLog(i); });
        pulseRows_.append(row);
        pulse->body()->addWidget(row);
    }
    auto* divider = new QFrame(pulse);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    pulse->body()->addWidget(divider);
    auto* countRow = new QHBoxLayout;
    countRow->addStretch(1);
    // This order is the one refresh() relies on for counters_[0] to counters_[2].
    for (const char* label : {"Open punch", "Open RFIs", "Incidents"}) {
        auto* c = new Counter(0, QString::fromLatin1(label), pulse);
        counters_.append(c);
        countRow->addWidget(c);
    }
    countRow->addStretch(1);
    pulse->body()->addLayout(countRow);
    rightCol->addWidget(pulse);
    rightCol->addStretch(1);
    main->addWidget(right, 0, Qt::AlignTop);
    pageCol->addStretch(1);

    // Captures the layouts and labels by value, so this hook can reapply spacing, fonts and
    // colours after build() has returned.
    tnOnAppearance(this, [=, this] {
        const TnTheme& t = tnTheme();
        pageCol->setSpacing(tnPx(12));
        pageCol->setContentsMargins(0, 0, 0, tnPx(10));
        kpis->setSpacing(tnPx(10));
        main->setSpacing(tnPx(12));
        leftCol->setSpacing(tnPx(12));
        rightCol->setSpacing(tnPx(12));
        right->setFixedWidth(tnPx(330));
        for (TnPanel* p : {alerts, pulse})
            p->body()->setSpacing(tnPx(6));
        countRow->setSpacing(tnPx(14));
        alertCount_->setFont(tnMono(12, TnWeight::heavy));
        clearIcon->setPixmap(TnIcon::pixmap(QStringLiteral("checkmark.seal.fill"), 12.5, SysColor::green()));
        clearText->setFont(tnFont(12.5, TnWeight::semibold));
        setLabelColor(clearText, SysColor::green());
        noLogs_->setFont(tnFont(11.5, TnWeight::regular));
        setLabelColor(noLogs_, t.dim);
        QPalette pal = divider->palette();
        pal.setColor(QPalette::WindowText, t.metalLo);
        divider->setPalette(pal);
        // The subtitle carries today's date; the look hook is a cheap moment to keep it current.
        if (title_)
            title_->setSubtitle(subtitle(data_));
    });
}

void HubScreen::schedule()
{
    // Visible: refreshes are coalesced into one. Hidden: a refresh is deferred until showEvent
    // flushes it.
    if (isVisible())
        refresh_.schedule();
    else
        refresh_.defer();
}

void HubScreen::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Runs a deferred refresh, so the screen is current when it appears.
    refresh_.flush();
}

void HubScreen::refresh()
{
    // Counted so tests can see how many refreshes ran.
    ++refreshes_;
    DB& db = DB::shared();
    data_ = HubData::compute(Nav::shared().project(), db, TnSystem::now());
    const HubData& h = data_;
    title_->setSubtitle(subtitle(h, db));

    // The money gate hides the key figures here and the chart below for roles without money.
    kpiRow_->setVisible(h.money);
    if (h.money) {
        // Listed in the order the tiles were built; only the fifth, pending CO exposure, carries
        // the warning flag.
        const qint64 sums[] = {h.sums.revised, h.sums.billed, h.sums.retainage, h.sums.cost, h.sums.pending};
        for (int i = 0; i < tiles_.size(); ++i) {
            KPITile* t = tiles_[i];
            t->set(t->title(), Money::fmt(sums[i], true), t->symbol(), std::nullopt, i == 4 && h.sums.pendingWarn);
        }
    }
    grid_->setRows(h.rows, h.money);
    // The chart shows only with money and at least one project row.
    const bool chart = h.money && !h.rows.isEmpty();
    chartPanel_->setVisible(chart);
    if (chart)
        chart_->setRows(h.rows);

    alertCount_->setText(QString::number(h.alerts.size()));
    // Green when there are no alerts, orange otherwise.
    setLabelColor(alertCount_, h.alerts.isEmpty() ? SysColor::green() : SysColor::orange());
    allClear_->setVisible(h.alerts.isEmpty());
    // Rows beyond the alerts are hidden without new text, so they keep whatever they showed
    // before.
    for (int i = 0; i < alertRows_.size(); ++i) {
        HubRow* row = alertRows_[i];
        if (i < h.alerts.size()) {
            const HubAlert& a = h.alerts[i];
            row->setAlert(a.symbol, tintColor(a.tint), a.text);
        }
        row->setVisible(i < h.alerts.size());
    }

    noLogs_->setVisible(h.pulse.isEmpty());
    for (int i = 0; i < pulseRows_.size(); ++i) {
        HubRow* row = pulseRows_[i];
        if (i < h.pulse.size()) {
            const Rec& log = h.pulse[i];
            // The summary joins weather, crew and work with Fmt::dotted. A crew of "4" reads "4
            // crew"; an empty crew gives an empty part rather than " crew".
            row->setLog(DateFmt::show(log.s(QStringLiteral("date"))), db.label(log.project),
                        Fmt::dotted({log.s(QStringLiteral("weather")),
                                     log.s(QStringLiteral("crew")).isEmpty() ? QString() : log.s(QStringLiteral("crew")) + QStringLiteral(" crew"),
                                     log.s(QStringLiteral("work"))}));
        }
        row->setVisible(i < h.pulse.size());
    }
    counters_[0]->setValue(h.openPunch);
    counters_[1]->setValue(h.openRFIs);
    counters_[2]->setValue(h.incidents);
}

void HubScreen::openAlert(int index)
{
    // Rows are fixed while data_ changes per refresh, so an index past the current alerts does
    // nothing.
    if (index >= data_.alerts.size())
        return;
    // Copied before navigating, so the values passed do not refer into data_.
    const HubAlert a = data_.alerts[index];
    Nav::shared().open(a.module, a.record, a.project);
}

void HubScreen::openLog(int index)
{
    if (index >= data_.pulse.size())
        return;
    // The id is copied for the same reason before the navigation calls.
    const QString id = data_.pulse[index].id;
    Nav& nav = Nav::shared();
    nav.setSelected(QStringLiteral("dailylogs"), id);
    nav.setModule(QStringLiteral("dailylogs"));
}
