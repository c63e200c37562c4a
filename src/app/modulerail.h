#pragma once
// The module rail: the modules of the catalogue in their six groups, only those the current role
// may open, one capsule button per module; the current module's button is lit.
#include "kit/tnpaint.h"
#include "kit/tnrefresh.h"
#include "kit/tnwidgets.h"
#include "store/modules.h"
#include <QAbstractButton>
#include <QHash>
#include <QStringList>

class DB;
class Nav;
class QScrollArea;
class QVBoxLayout;

class RailButton : public QAbstractButton, public TnHalo {
    Q_OBJECT
public:
    RailButton(const ModuleDef& m, QWidget* parent = nullptr);
    const QString& moduleID() const { return id_; }
    bool on() const { return on_; }
    void setOn(bool on);
    bool hover() const { return hover_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    qreal haloReach() const override;
    void paintHalo(QPainter* p) const override;
    // The title's colour on the lit capsule: white, or dark where the accent is too pale.
    static QColor litTitleColor(const TnTheme& t);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString id_, title_, symbol_;
    bool on_ = false;
    bool hover_ = false;
};

class ModuleRail : public TnPanel {
    Q_OBJECT
public:
    ModuleRail(DB& db, Nav& nav, QWidget* parent = nullptr);
    // The rail before the store has been read: the panel without buttons (which modules are shown
    // follows the user's role) until open().
    explicit ModuleRail(QWidget* parent = nullptr);
    // The buttons for the current user of the store that has now been read. Once only.
    void open(DB& db, Nav& nav);
    // The ids of the modules shown, in order, and the group captions shown.
    QStringList shownModules() const { return shown_; }
    QStringList shownGroups() const;
    RailButton* button(const QString& moduleID) const { return buttons_.value(moduleID); }
    // The modules of a group that a role may open, in catalogue order.
    static QStringList modulesFor(const QString& group, const QString& role);

private:
    void refresh();
    void rebuild(const QStringList& ids);
    void applyLook();
    DB* db_ = nullptr;
    Nav* nav_ = nullptr;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QStringList shown_;
    QHash<QString, RailButton*> buttons_;
    QList<TnCaption*> captions_;
    TnCoalescer refresh_{this, [this] { refresh(); }};
};
