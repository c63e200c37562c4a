// Renders the kit's surfaces and controls in every finish at 85 %, 100 % and 200 % into PNG files,
// plus the help and About windows, for looking at them. Usage: bench_kit_gallery <folder>
#include "kit/kit.h"
#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// Every symbol of the icon table, with its name.
class SymbolGrid : public QWidget {
public:
    // The callback given to tnOnAppearance recomputes the minimum height as the number of rows
    // times the scaled row height, then repaints.
    explicit SymbolGrid(QWidget* parent = nullptr) : QWidget(parent) {
        tnOnAppearance(this, [this] { setMinimumHeight(int(rows() * tnLen(30))); update(); });
    }
    // Rounds up to whole rows of six: 13 symbols give (13 + 5) / 6 = 3 rows.
    int rows() const { return (int(TnIcon::symbols().size()) + 5) / 6; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QStringList names = TnIcon::symbols();
        // Six equal columns share the width. The icon fills a 24-unit cell on the left, and the
        // name starts at 26 units and keeps 2 units clear on the right; a width of 600 gives cells
        // 100 wide.
        const qreal cw = width() / 6.0, rh = tnLen(30);
        p.setFont(tnFont(8, TnWeight::medium, TnDesign::Default));
        for (int i = 0; i < names.size(); ++i) {
            // Index to cell: symbol 7 lands in column 1 of row 1.
            const qreal x = (i % 6) * cw, y = (i / 6) * rh;
            TnIcon::paint(&p, QRectF(x, y, tnLen(24), rh), names[i], tnLen(16), tnTheme().accent2);
            p.setPen(tnTheme().dim);
            p.drawText(QRectF(x + tnLen(26), y, cw - tnLen(28), rh), Qt::AlignVCenter | Qt::AlignLeft, names[i]);
        }
    }
};

// main builds this tree anew after each setTheme and setZoom, so every tnLen measure here is read
// at the current finish and zoom. The caller owns the returned root.
QWidget* makeGallery() {
    auto* root = new QWidget;
    root->setWindowTitle("Kit gallery");
    kovaRoot(root);
    auto* col = new QVBoxLayout(root);
    col->setContentsMargins(int(tnLen(20)), int(tnLen(16)), int(tnLen(20)), int(tnLen(20)));
    col->setSpacing(int(tnLen(16)));

    // The header row holds the title, four orb buttons at size 30 with only the zoom-in one given
    // true, and the credit pushed to the right by the stretch.
    auto* head = new QHBoxLayout;
    head->addWidget(new TnChromeTitle("Quarrow ", "Zuz"));
    head->addStretch(1);
    head->addWidget(new TnOrbButton("paintpalette.fill", 30, false, "Theme"));
    head->addSpacing(int(tnLen(10)));
    head->addWidget(new TnOrbButton("minus.magnifyingglass", 30, false, "Zoom out"));
    head->addSpacing(int(tnLen(10)));
    head->addWidget(new TnOrbButton("plus.magnifyingglass", 30, true, "Zoom in"));
    head->addSpacing(int(tnLen(10)));
    head->addWidget(new TnOrbButton("questionmark", 30, false, "Help"));
    head->addSpacing(int(tnLen(14)));
    head->addWidget(new KOVACredit);
    col->addLayout(head);

    auto* rowPanels = new QHBoxLayout;
    rowPanels->setSpacing(int(tnLen(18)));

    // The first panel shows each button state without any input: setDown(true) forces the pressed
    // look and setEnabled(false) the disabled look.
    auto* panel = new TnPanel(14, 12);
    panel->body()->setSpacing(int(tnLen(10)));
    panel->body()->addWidget(new TnCaption("Buttons"));
    auto* b1 = new QHBoxLayout;
    b1->setSpacing(int(tnLen(12)));
    b1->addWidget(new TnChromeButton("Cancel"));
    b1->addWidget(new TnChromeButton("plus", "New Pay App", true, false));
    auto* pressed = new TnChromeButton("Pressed");
    pressed->setDown(true);
    b1->addWidget(pressed);
    b1->addStretch(1);
    panel->body()->addLayout(b1);
    auto* b2 = new QHBoxLayout;
    b2->setSpacing(int(tnLen(10)));
    b2->addWidget(new TnChromeButton("printer.fill", "Print", false, true));
    b2->addWidget(new TnChromeButton("tablecells", "CSV", false, true));
    auto* del = new TnChromeButton("trash", "", false, true);
    del->setToolTip("Delete");
    b2->addWidget(del);
    b2->addWidget(new TnChromeButton("Save", true, true));
    auto* off = new TnChromeButton("Disabled", false, true);
    off->setEnabled(false);
    b2->addWidget(off);
    b2->addStretch(1);
    panel->body()->addLayout(b2);
    panel->body()->addWidget(new TnCaption("Project type"));
    // The segment opens with the "Commercial" value selected.
    panel->body()->addWidget(new TnSegment({{"Residential", "Residential"}, {"Commercial", "Commercial"}, {"Heavy Civil", "Heavy Civil"}},
                                           QVariant("Commercial")));
    panel->body()->addWidget(new TnCaption("Flags"));
    auto* sw = new QHBoxLayout;
    sw->setSpacing(int(tnLen(18)));
    sw->addWidget(new TnSwitch("Taxable", true));
    sw->addWidget(new TnSwitch("Locked", false));
    sw->addStretch(1);
    panel->body()->addLayout(sw);
    panel->body()->addStretch(1);
    rowPanels->addWidget(panel, 1);

    auto* panel2 = new TnPanel(14, 12);
    panel2->body()->setSpacing(int(tnLen(8)));
    panel2->body()->addWidget(new TnCaption("Job name"));
    // One field with text and one empty field showing its placeholder.
    auto* edit = new QLineEdit("Riverside Clinic");
    edit->setFont(tnFont(13, TnWeight::regular));
    panel2->body()->addWidget(edit);
    auto* empty = new QLineEdit;
    empty->setPlaceholderText("Search");
    empty->setFont(tnFont(13, TnWeight::regular));
    panel2->body()->addWidget(empty);
    panel2->body()->addWidget(new TnCaption("Cost codes"));
    auto* well = new TnWell(10);
    // The 4 by 3 table is filled from the static strings below. Row 1 is selected so the selection
    // colours show, and the minimum height keeps all rows visible inside the well.
    auto* table = new QTableWidget(4, 3);
    table->setHorizontalHeaderLabels({"Code", "Description", "Budget"});
    const char* rows[4][3] = {{"01-100", "General conditions", "$12,500.00"},
                              {"03-300", "Cast-in-place concrete", "$48,200.00"},
                              {"05-120", "Structural steel", "$96,000.00"},
                              {"09-900", "Painting", "$7,350.00"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) table->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    table->setFont(tnFont(12, TnWeight::regular, TnDesign::Default));
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setFrameShape(QFrame::NoFrame);
    table->selectRow(1);
    table->setMinimumHeight(int(tnLen(130)));
    well->body()->addWidget(table);
    // The well takes the panel's leftover height through stretch 1.
    panel2->body()->addWidget(well, 1);
    rowPanels->addWidget(panel2, 1);
    col->addLayout(rowPanels);

    auto* panel3 = new TnPanel(14, 12);
    panel3->body()->addWidget(new TnCaption("Symbols"));
    // The grid sets its own minimum height from the symbol count.
    panel3->body()->addWidget(new SymbolGrid);
    col->addWidget(panel3);
    return root;
}

// Polishing before adjustSize lets style-dependent size hints count. The width is then at least
// 760 scaled units and the height at least 10. Prints "wrote" or "FAILED" and returns whether the
// PNG was saved.
bool save(QWidget* w, const QString& path) {
    w->ensurePolished();
    w->adjustSize();
    w->resize(w->sizeHint().expandedTo(QSize(int(tnLen(760)), 10)));
    w->show();
    QApplication::processEvents();
    const bool ok = w->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // XDG_CONFIG_HOME is set before the QApplication exists, so settings written during the run go
    // to a folder that is removed at exit.
    QTemporaryDir settingsHome;
    qputenv("XDG_CONFIG_HOME", settingsHome.path().toUtf8());
    QApplication app(argc, argv);
    // Without an output folder the program exits with 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    TnUI& ui = TnUI::shared();
    ui.applyPalette();
    // Every save result is folded in with &=, so any single failure makes the exit code 1.
    bool ok = true;
    for (const TnTheme& t : TnTheme::all()) {
        ui.setTheme(t);
        for (double z : {0.85, 1.0, 2.0}) {
            ui.setZoom(z);
            QWidget* g = makeGallery();
            // The file is named from the theme id and the zoom percentage: zoom 2.0 gives
            // "<id>-200.png".
            ok &= save(g, QString("%1/%2-%3.png").arg(out, t.id).arg(int(z * 100)));
            // Each gallery is deleted after its grab, so only one exists at a time.
            delete g;
        }
    }
    // The help and About windows in two finishes.
    TnHelpWindow::setAppName("KOVA Quarrow Zuz");
    // One custom Quick Start page is placed ahead of the common pages.
    QList<HelpPage> pages;
    pages << HelpPage{"quickstart", "Quick Start", "bolt.fill",
                      {HelpBlock::text("Welcome. Pick a company, then a project."),
                       HelpBlock::steps({"Choose a company at the top.", "Open Projects in the rail.", "Add records."}),
                       HelpBlock::control("Project menu", "Narrows every screen to one project."),
                       HelpBlock::tip("Everything saves as you type.")}};
    pages << TnCommonHelp::pages("KOVA Quarrow Zuz");
    TnHelpWindow::setPages(pages);
    // Two finishes chosen by id. Each one gets the "look" page at 100 %, the Quick Start page, the
    // "look" page at 150 % and the About window.
    for (const QString& id : {QString("gunmetal-blue"), QString("rose-gold")}) {
        ui.setTheme(id);
        ui.setZoom(1.0);
        TnHelpWindow::show("look");
        QApplication::processEvents();
        ok &= TnHelpWindow::window()->grab().save(QString("%1/help-%2.png").arg(out, id));
        TnHelpWindow::show("quickstart");
        QApplication::processEvents();
        // The page change gets a second event pass before this grab.
        QApplication::processEvents();
        ok &= TnHelpWindow::window()->grab().save(QString("%1/help-quick-%2.png").arg(out, id));
        ui.setZoom(1.5);
        TnHelpWindow::show("look");
        QApplication::processEvents();
        QApplication::processEvents();
        ok &= TnHelpWindow::window()->grab().save(QString("%1/help-150-%2.png").arg(out, id));
        // The zoom is set back to 100 % so the About shot and the next finish start from 1.0.
        ui.setZoom(1.0);
        TnAbout::show("KOVA Quarrow Zuz");
        QApplication::processEvents();
        ok &= TnAbout::window()->grab().save(QString("%1/about-%2.png").arg(out, id));
    }
    return ok ? 0 : 1;
}
