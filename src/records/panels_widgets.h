#pragma once
// The module panels of the record editor as widgets. Each one is built once per editor panel and
// refreshes itself in place from the store (coalesced, once per turn of the event loop) and on every
// change of finish or zoom; none keeps a copy of its record, and every action re-reads the record by
// id before it writes.
#include "records/panels_logic.h"
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class QAbstractButton;
class QTimer;
class QHBoxLayout;
class QVBoxLayout;
class QScrollArea;
class TotalsBox;
class Notice;
class StatusPill;
class TnCaption;
class TnChromeButton;
class ThemedChoice;
class ThemedTextField;
class NumberField;

namespace Panels {

// The base of every panel: a vertical column (no margins, the editor column's spacing) that calls
// refresh() after each store change and each appearance change.
class PanelWidget : public QWidget {
    Q_OBJECT
public:
    PanelWidget(const QString& recId, QWidget* parent);
    const QString& recId() const { return recId_; }
    // Reads the record again and updates the shown pieces in place.
    virtual void refresh() = 0;

protected:
    // Connects the refresh hooks; call at the end of the subclass constructor.
    void start();
    QVBoxLayout* column() const { return column_; }

private:
    QString recId_;
    QVBoxLayout* column_;
};

// The symbol of every warning callout.
QString warnSymbol();
// Rows of a totals box in the box's own form.
void showRows(TotalsBox* box, const TotalRows& rows);
// The notice of a spec, or hidden.
void showNotice(Notice* n, const std::optional<NoticeSpec>& spec);

// A wrapping text on a rounded well (the lien-waiver wording).
class WordingBox : public QLabel {
    Q_OBJECT
public:
    explicit WordingBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void applyLook();
};

// ---- above the line items

class ProjectSummary : public PanelWidget {
    Q_OBJECT
public:
    ProjectSummary(const QString& projectId, QWidget* parent);
    void refresh() override;
    TotalsBox* box() const { return box_; }
    QLabel* days() const { return days_; }
    TnChromeButton* hubButton() const { return hub_; }
    // "Open in Command Hub": the project as the filter, then the dashboard.
    void openHub();

private:
    TotalsBox* box_;
    QLabel* days_;
    TnChromeButton* hub_;
};

class WaiverPanel : public PanelWidget {
    Q_OBJECT
public:
    WaiverPanel(const QString& waiverId, QWidget* parent);
    void refresh() override;
    Notice* notice() const { return notice_; }
    WordingBox* wording() const { return wording_; }

private:
    Notice* notice_;
    WordingBox* wording_;
};

class ComplianceNotice : public PanelWidget {
    Q_OBJECT
public:
    ComplianceNotice(const QString& recId, QWidget* parent);
    void refresh() override;
    Notice* notice() const { return notice_; }

private:
    Notice* notice_;
};

class TimecardPanel : public PanelWidget {
    Q_OBJECT
public:
    TimecardPanel(const QString& recId, QWidget* parent);
    void refresh() override;
    TotalsBox* box() const { return box_; }

private:
    TotalsBox* box_;
};

class UnitItemPanel : public PanelWidget {
    Q_OBJECT
public:
    UnitItemPanel(const QString& recId, QWidget* parent);
    void refresh() override;
    TotalsBox* box() const { return box_; }
    Notice* notice() const { return notice_; }

private:
    TotalsBox* box_;
    Notice* notice_;
};

// The row that copies an assembly's lines into an estimate. Its chosen assembly and quantity live in
// the widget for as long as the estimate's editor is open.
class AssemblyAdder : public PanelWidget {
    Q_OBJECT
public:
    AssemblyAdder(const QString& estId, QWidget* parent);
    void refresh() override;
    const QString& chosen() const { return asm_; }
    const QString& quantity() const { return qty_; }
    ThemedChoice* choice() const { return choice_; }
    NumberField* qtyField() const { return qtyField_; }
    TnChromeButton* addButton() const { return add_; }
    QWidget* row() const { return row_; }
    void add();

private:
    void choose(const QString& id);
    void enableAdd();
    QString asm_;
    QString qty_ = QStringLiteral("100");
    QWidget* row_;
    ThemedChoice* choice_;
    NumberField* qtyField_;
    TnChromeButton* add_;
};

// ---- below the line items

// The estimate's proposal: saved as a PDF through a save panel, and its print button (neither
// compact nor prominent) whose page is built from the estimate as stored when printing starts.
void saveProposal(const QString& estId);
// The rich-text document editor of a document record (the printing subsystem's), or nothing.
QWidget* documentPanel(const QString& docId, QWidget* parent);
QWidget* proposalPrintButton(const QString& estId, QWidget* parent);
// Gives a print button made above the title of its job (after the estimate's number or title changed).
void retitlePrintButton(QWidget* button, const QString& title);

class TotalsPanel : public PanelWidget {
    Q_OBJECT
public:
    TotalsPanel(const QString& moduleId, const QString& recId, QWidget* parent);
    void refresh() override;
    TotalsBox* box() const { return box_; }
    const QList<TnChromeButton*>& statusButtons() const { return statusButtons_; }
    QLabel* caption() const { return caption_; }
    TnChromeButton* budgetButton() const { return budget_; }
    TnChromeButton* proposalButton() const { return proposal_; }
    QWidget* printButton() const { return print_; }
    // "Use as Project Budget".
    void useAsBudget();

private:
    QString moduleId_;
    TotalsBox* box_;
    QList<TnChromeButton*> statusButtons_;
    QLabel* caption_ = nullptr;
    TnChromeButton* budget_ = nullptr;
    TnChromeButton* proposal_ = nullptr;
    QWidget* print_ = nullptr;
};

class BidLeveling : public PanelWidget {
    Q_OBJECT
public:
    BidLeveling(const QString& pkgId, QWidget* parent);
    void refresh() override;
    struct Row {
        QWidget* w = nullptr;
        QLabel* rank = nullptr;
        QLabel* bidder = nullptr;
        StatusPill* pill = nullptr;
        QLabel* total = nullptr;
        QLabel* diff = nullptr;
        TnChromeButton* award = nullptr;
        QString bidId;
    };
    const QList<Row>& rows() const { return rows_; }
    QLabel* spread() const { return spread_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void applyLook();
    Row makeRow();
    TnCaption* caption_;
    QVBoxLayout* rowsBox_;
    QList<Row> rows_;
    QLabel* spread_;
};

// ---- photos

// A thumbnail of an image file that fills `box` (cropped to it), read as printouts read photos
// (ImageFile): a file that is missing, unreadable, corrupt or beyond the limits gives a null
// image, and `why` says why. Never decodes more than it needs. Safe on any thread.
QImage readThumbnail(const QString& path, const QSize& box, QString* why = nullptr);
// The same through a cache keyed by the path, the file's modification time and size, and the box.
// A refusal is remembered with it, until the file changes, only when it says something of the file
// (refusalOfTheFile): a reader that could not start or was stopped answered nothing of it.
QPixmap thumbnail(const QString& path, const QSize& box);

class PhotoTile;
class ThumbJobs;

class PhotoStrip : public PanelWidget {
    Q_OBJECT
public:
    PhotoStrip(const QString& ownerId, QWidget* parent);
    ~PhotoStrip() override;
    void refresh() override;
    // Has the thumbnail read off the window's thread (panels_thumbs.h); it goes to the tiles waiting
    // for that key as it comes. `instead` is what the tile asked for before (the file before it
    // changed, the size before the zoom), no longer read if it still waits.
    void askThumbnail(const QString& key, const QString& path, const QSize& box, const QString& instead = {});
    // "Add Photos…": chooses images and adds them, each as soon as it is read; the pictures are
    // read off the window's thread, with a progress window and Cancel when that lasts.
    void addPhotos();
    // The picker's filter: every kind of picture the photos are read in ("Images (*.png … *.heic …)").
    static QString filter();
    TnCaption* heading() const { return heading_; }
    QList<PhotoTile*> tiles() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void applyLook();
    void dropThumbnail(const QString& key);
    void takeThumbnails();
    TnCaption* heading_;
    TnChromeButton* add_;
    QScrollArea* scroll_;
    QWidget* strip_;
    QHBoxLayout* stripBox_;
    QHash<QString, PhotoTile*> tiles_;
    QStringList order_;
    std::shared_ptr<ThumbJobs> thumbs_;
    QTimer* thumbsIn_;  // takes what was read, while anything is asked
};

class PhotoTile : public QWidget {
    Q_OBJECT
public:
    // A tile of the strip, which reads its thumbnail.
    PhotoTile(const QString& photoId, PhotoStrip* strip, QWidget* parent);
    const QString& photoId() const { return id_; }
    // Shows the thumbnail of the photo's file as it is now from the cache, or an empty one of its
    // size while the strip reads it, or none (no file, or one that does not read).
    void refresh();
    // A thumbnail read for `key` (null: none); `ofTheFile` false when the read said nothing of the
    // file, which this tile then does not ask for again. Shown only while the tile still waits for
    // that key and the file is still as it was asked for; otherwise the tile asks again.
    void thumbnailRead(const QString& key, const QPixmap& thumbnail, bool ofTheFile);
    // The key of the thumbnail this tile waits for ("" when none).
    const QString& waitingFor() const { return waiting_; }
    // Whether it shows the photo's thumbnail (not an empty one while it is read).
    bool hasThumbnail() const;
    ThemedTextField* caption() const { return caption_; }
    QAbstractButton* trash() const;
    // Opens the stored image with the default application.
    void open();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void applyLook();
    void showThumb(const QPixmap& thumbnail, bool waiting = false);
    QString id_;
    QPointer<PhotoStrip> strip_;
    QString waiting_;  // asked of the strip, not come yet
    QString notRead_;  // read without a word of the file: not asked again while the tile lives
    bool empty_ = false;  // the empty thumbnail shown while it is read
    QLabel* thumb_;
    ThemedTextField* caption_;
    class QToolButton* trash_;
};

}  // namespace Panels
