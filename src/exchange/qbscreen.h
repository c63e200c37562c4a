#pragma once
// The QuickBooks Export screen (module "qb"): which files the export writes and what goes into
// each, the project scope it follows, and the one button that writes the six files into a dated
// folder the user picks.
#include "kit/tnrefresh.h"
#include "store/modules.h"
#include <QString>
#include <QWidget>
#include <optional>

class DB;
class Nav;
class QLabel;
class ScreenTitle;
class TnChromeButton;

class QBExportScreen : public QWidget {
    Q_OBJECT
public:
    QBExportScreen(DB& db, Nav& nav, QWidget* parent = nullptr);

    // The button's action: asks for a folder, writes the files into "QuickBooks export <date>"
    // inside it, then says so in green and shows the folder; a failure is said in a warning and
    // leaves the last success line as it was.
    void exportFiles();

    // "Scope: <project name or all projects> — change it with the Project menu above".
    QString subtitle() const;
    // The last success message; none before the first export.
    const std::optional<QString>& done() const { return done_; }
    TnChromeButton* exportButton() const { return button_; }

private:
    QWidget* row(const QString& file, const QString& description);
    void refresh();
    void applyLook();

    DB& db_;
    Nav& nav_;
    ModuleDef m_;
    std::optional<QString> done_;
    ScreenTitle* title_ = nullptr;
    QLabel* heading_ = nullptr;
    TnChromeButton* button_ = nullptr;
    QLabel* doneLabel_ = nullptr;
    QList<QLabel*> icons_, names_, descriptions_;
    TnCoalescer refresh_{this, [this] { refresh(); }};
};
