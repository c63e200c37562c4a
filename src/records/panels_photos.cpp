// The photo strip of daily logs, punch items and safety records: thumbnails read with limits off
// the window's thread and cached, editable captions, trash, and "Add Photos…", which reads the
// chosen pictures off the window's thread.
#include "kit/tnabout.h"
#include "kit/tncontrols.h"
#include "kit/tnsystem.h"
#include "kit/tnicon.h"
#include "kit/tnprogress.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "output/imagefile.h"
#include "records/inputs.h"
#include "records/panels_logic.h"
#include "records/panels_thumbs.h"
#include "records/panels_widgets.h"
#include "shell/focusorder.h"
#include "store/db.h"
#include <QCache>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace Panels {

namespace {

QCache<QString, QPixmap>& thumbCache()
{
    static QCache<QString, QPixmap> cache(32 * 1024);  // cost in KB
    return cache;
}

QString photoPath(const Rec& photo)
{
    const QString name = photo.s("file");
    if (name.isEmpty())
        return {};
    return DB::shared().fileURL(name, photo.company);
}

// The size of a thumbnail at the current zoom.
QSize thumbBox()
{
    return QSize(int(std::round(tnLen(120))), int(std::round(tnLen(90))));
}

// Keeps a thumbnail (null: a file that does not read) for its file and box; gives it as a pixmap.
QPixmap keepThumbnail(const QString& key, const QSize& box, const QImage& img)
{
    auto* pm = new QPixmap(img.isNull() ? QPixmap() : QPixmap::fromImage(img));
    const int cost = std::max(1, int(qint64(box.width()) * box.height() * 4 / 1024));
    const QPixmap out = *pm;
    thumbCache().insert(key, pm, cost);
    return out;
}

}  // namespace

QImage readThumbnail(const QString& path, const QSize& box, QString* why)
{
    if (box.isEmpty())
        return {};
    // Read as a printout reads it (a phone's HEIC, a picture far larger than the screen), no
    // larger than what covers the box.
    QImage img = ImageFile::read(path, box, ImageFile::Scale::cover, why);
    if (img.isNull())
        return {};
    img = img.scaled(box, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect crop((img.width() - box.width()) / 2, (img.height() - box.height()) / 2, box.width(), box.height());
    return img.copy(crop);
}

QPixmap thumbnail(const QString& path, const QSize& box)
{
    const QString key = thumbKey(path, box);
    if (key.isEmpty())
        return {};
    if (const QPixmap* hit = thumbCache().object(key))
        return *hit;
    // A refusal of the file is remembered too, until the file changes; a read that says nothing of
    // the file (the reader could not start, was stopped, ran out of time on the clock) is not.
    QString why;
    const QImage img = readThumbnail(path, box, &why);
    if (img.isNull() && !refusalOfTheFile(why))
        return {};
    return keepThumbnail(key, box, img);
}

// ------------------------------------------------------------------ tile

PhotoTile::PhotoTile(const QString& photoId, PhotoStrip* strip, QWidget* parent)
    : QWidget(parent), id_(photoId), strip_(strip), thumb_(new QLabel(this)),
      caption_(new ThemedTextField(recBinding(photoId, QStringLiteral("caption")), QStringLiteral("Caption"), false, this)),
      trash_(new QToolButton(this))
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(thumb_, 0, Qt::AlignHCenter);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);  // fixed
    row->addWidget(caption_);
    row->addWidget(trash_);
    v->addLayout(row);
    trash_->setAutoRaise(true);
    trash_->setToolTip(QStringLiteral("Delete"));
    thumb_->installEventFilter(this);
    caption_->setFrame(false);
    connect(trash_, &QToolButton::clicked, this, [this] { DB::shared().remove(id_); });
    tnOnAppearance(this, [this, v] {
        v->setSpacing(int(tnLen(3)));
        applyLook();
    });
}

void PhotoTile::applyLook()
{
    caption_->setFont(tnFont(10, TnWeight::regular));
    caption_->setFixedWidth(int(tnLen(96)));
    trash_->setIcon(TnIcon::icon(QStringLiteral("trash"), 9, tnTheme().dim));
    trash_->setIconSize(QSize(int(tnLen(11)), int(tnLen(11))));
    refresh();
}

void PhotoTile::refresh()
{
    const auto photo = DB::shared().get(id_);
    const QSize box = thumbBox();
    const QString path = photo ? photoPath(*photo) : QString();
    const QString key = thumbKey(path, box);
    if (key.isEmpty()) {
        waiting_.clear();
        showThumb(QPixmap());
        return;
    }
    if (const QPixmap* hit = thumbCache().object(key)) {
        waiting_.clear();
        showThumb(*hit);
        return;
    }
    if (key == notRead_) {
        showThumb(QPixmap());
        return;
    }
    // Read off the window's thread; meanwhile an empty thumbnail of its size keeps the tile's
    // place, so that nothing moves when it comes.
    if (key != waiting_) {
        const QString before = std::exchange(waiting_, key);
        if (strip_)
            strip_->askThumbnail(key, path, box, before);
    }
    QPixmap empty(box);
    QColor c = tnTheme().deep;
    c.setAlphaF(0.6f);
    empty.fill(c);
    showThumb(empty, true);
}

void PhotoTile::thumbnailRead(const QString& key, const QPixmap& thumbnail, bool ofTheFile)
{
    if (key.isEmpty() || key != waiting_)
        return;  // asked since for the file as it is now, or at another size
    waiting_.clear();
    const auto photo = DB::shared().get(id_);
    if (!photo || thumbKey(photoPath(*photo), thumbBox()) != key) {
        refresh();  // changed while it was read: what it is now
        return;
    }
    if (!ofTheFile)
        notRead_ = key;
    showThumb(thumbnail);
}

// Only the picture changes: the caption and its editor are never touched here.
void PhotoTile::showThumb(const QPixmap& pm, bool waiting)
{
    empty_ = waiting;
    if (pm.isNull()) {
        thumb_->clear();
        thumb_->hide();
        return;
    }
    // Rounded corners and the metal border, drawn once per refresh.
    QPixmap framed(pm.size());
    framed.fill(Qt::transparent);
    {
        QPainter p(&framed);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        const qreal r = tnLen(10);
        const QRectF rect(0.5, 0.5, pm.width() - 1.0, pm.height() - 1.0);
        clip.addRoundedRect(rect, r, r);
        p.setClipPath(clip);
        p.drawPixmap(0, 0, pm);
        p.setClipping(false);
        const TnTheme& t = tnTheme();
        QLinearGradient g(0, 0, 0, pm.height());
        auto alpha = [](QColor c, qreal a) {
            c.setAlphaF(float(a));
            return c;
        };
        g.setColorAt(0.0, alpha(t.metalHi, 0.95));
        g.setColorAt(1.0 / 3, alpha(t.metalMid, 0.6));
        g.setColorAt(2.0 / 3, t.metalLo);
        g.setColorAt(1.0, alpha(t.metalMid, 0.8));
        p.setPen(QPen(QBrush(g), 1.0));
        p.drawPath(clip);
    }
    thumb_->setPixmap(framed);
    thumb_->setFixedSize(pm.size());
    thumb_->show();
}

bool PhotoTile::hasThumbnail() const
{
    return !empty_ && thumb_->isVisibleTo(const_cast<PhotoTile*>(this)) && !thumb_->pixmap().isNull();
}

QAbstractButton* PhotoTile::trash() const
{
    return trash_;
}

void PhotoTile::open()
{
    const auto photo = DB::shared().get(id_);
    if (!photo)
        return;
    const QString path = photoPath(*photo);
    if (!path.isEmpty() && QFileInfo(path).isFile())
        TnSystem::openOrTell(path, QStringLiteral("No application opened the photo"));
}

bool PhotoTile::eventFilter(QObject* o, QEvent* e)
{
    if (o == thumb_ && e->type() == QEvent::MouseButtonDblClick) {
        open();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

// ------------------------------------------------------------------ strip

PhotoStrip::PhotoStrip(const QString& ownerId, QWidget* parent)
    : PanelWidget(ownerId, parent), heading_(new TnCaption(QString(), this)),
      add_(new TnChromeButton(QStringLiteral("camera.fill"), QStringLiteral("Add Photos\u2026"), false, true, this)),
      scroll_(new QScrollArea(this)), strip_(new QWidget), stripBox_(new QHBoxLayout(strip_)),
      thumbs_(ThumbJobs::make()), thumbsIn_(new QTimer(this))
{
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->addWidget(heading_);
    head->addStretch(1);
    head->addWidget(add_);
    column()->addLayout(head);
    stripBox_->setContentsMargins(0, 0, 0, 0);
    stripBox_->addStretch(1);
    scroll_->setWidget(strip_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);  // its photos are the Tab stops, each scrolled into view
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    strip_->setAutoFillBackground(false);  // setWidget() turned it on
    column()->addWidget(scroll_);
    connect(add_, &QPushButton::clicked, this, &PhotoStrip::addPhotos);
    thumbsIn_->setInterval(20);
    connect(thumbsIn_, &QTimer::timeout, this, &PhotoStrip::takeThumbnails);
    tnOnAppearance(this, [this] { applyLook(); });
    start();
}

// Leaving the record: what is still waiting is not read for nobody.
PhotoStrip::~PhotoStrip()
{
    thumbs_->close();
}

void PhotoStrip::askThumbnail(const QString& key, const QString& path, const QSize& box, const QString& instead)
{
    if (!instead.isEmpty())
        dropThumbnail(instead);
    thumbs_->ask(key, path, box);
    if (!thumbsIn_->isActive())
        thumbsIn_->start();
}

// A thumbnail no tile of the strip waits for any more (two photos can name one file) is not read.
void PhotoStrip::dropThumbnail(const QString& key)
{
    for (const PhotoTile* tile : std::as_const(tiles_))
        if (tile->waitingFor() == key)
            return;
    thumbs_->drop(key);
}

// What was read goes to the cache, when it is the file's own answer, and to the tiles of the strip
// still waiting for it; a tile gone meanwhile is no longer among them.
void PhotoStrip::takeThumbnails()
{
    for (const ThumbJobs::Read& read : thumbs_->take()) {
        const QPixmap pm = read.ofTheFile ? keepThumbnail(read.key, read.box, read.image) : QPixmap();
        const QList<PhotoTile*> waiting = tiles_.values();
        for (PhotoTile* tile : waiting)
            if (tile->waitingFor() == read.key)
                tile->thumbnailRead(read.key, pm, read.ofTheFile);
    }
    if (!thumbs_->busy())
        thumbsIn_->stop();
}

void PhotoStrip::applyLook()
{
    const int m = int(tnLen(10));
    column()->setContentsMargins(m, m, m, m);
    column()->setSpacing(int(tnLen(6)));
    stripBox_->setSpacing(int(tnLen(8)));
    update();
}

void PhotoStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const qreal r = tnLen(12);
    path.addRoundedRect(QRectF(rect()), r, r);
    QColor c = tnTheme().deep;
    c.setAlphaF(0.45f);
    p.fillPath(path, c);
}

QList<PhotoTile*> PhotoStrip::tiles() const
{
    QList<PhotoTile*> out;
    for (const QString& id : order_)
        out.append(tiles_.value(id));
    return out;
}

void PhotoStrip::refresh()
{
    const auto owner = DB::shared().get(recId());
    setVisible(owner.has_value());
    if (!owner)
        return;
    const QList<Rec> photos = DB::shared().list(QStringLiteral("photo"), std::nullopt, recId());
    heading_->setCaption(photosHeading(photos.size()));
    QStringList ids;
    for (const Rec& p : photos)
        ids.append(p.id);
    // Tiles of deleted photos go; new photos get a tile; the others stay (a caption being typed
    // keeps its text and focus) and only re-read their thumbnail.
    FocusOrder::Handover keyboard;
    qsizetype lostAt = -1;
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        if (!ids.contains(it.key())) {
            const QString waited = it.value()->waitingFor();
            if (keyboard.drop(it.value()))
                lostAt = order_.indexOf(it.key());
            it = tiles_.erase(it);
            if (!waited.isEmpty())
                dropThumbnail(waited);  // nobody would see it
        } else {
            ++it;
        }
    }
    for (int i = 0; i < ids.size(); ++i) {
        PhotoTile* tile = tiles_.value(ids[i]);
        if (!tile) {
            tile = new PhotoTile(ids[i], this, strip_);
            tiles_.insert(ids[i], tile);
        } else {
            tile->refresh();
        }
        if (stripBox_->indexOf(tile) != i) {
            stripBox_->removeWidget(tile);
            stripBox_->insertWidget(i, tile, 0, Qt::AlignVCenter);
        }
    }
    order_ = ids;
    if (keyboard.due()) {
        // A photo deleted with the keyboard on it: the one that took its place takes it.
        QList<QWidget*> shown;
        for (const QString& id : ids) shown.append(tiles_.value(id));
        keyboard.to(FocusOrder::around(shown, lostAt) << add_);
    }
    int h = int(tnLen(90)) + 40;
    for (PhotoTile* t : std::as_const(tiles_))
        h = std::max(h, t->sizeHint().height());
    scroll_->setFixedHeight(photos.isEmpty() ? int(tnLen(8)) : h + scroll_->horizontalScrollBar()->sizeHint().height());
}

QString PhotoStrip::filter()
{
    return QStringLiteral("Images (") + ImageFile::patterns().join(QLatin1Char(' ')) + QLatin1Char(')');
}

namespace {

// A chosen file as read and copied on the road's thread: its thumbnail and the name of its copy
// in the company's stored files, or why it is no photo.
struct ReadPhoto {
    QString file;
    QImage thumb;
    std::optional<QString> stored;
    QString why;
};

// The files read, handed from the road's thread to the window's, in the order chosen.
class ReadPhotos {
public:
    void put(ReadPhoto r)
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        ready_.push_back(std::move(r));
    }
    std::optional<ReadPhoto> take()
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        if (ready_.empty())
            return std::nullopt;
        ReadPhoto r = std::move(ready_.front());
        ready_.pop_front();
        return r;
    }

private:
    std::mutex mutex_;
    std::deque<ReadPhoto> ready_;
};

// How many of the chosen photos a road that stopped added: "3 of the 9 chosen photos were added;
// the others were not."
QString addedOf(int added, qsizetype chosen)
{
    if (added == 0)
        return chosen == 1 ? QStringLiteral("the chosen photo was not added.")
                           : QStringLiteral("none of the %1 chosen photos was added.").arg(chosen);
    return QStringLiteral("%1 of the %2 chosen photos %3 added; %4")
        .arg(added)
        .arg(chosen)
        .arg(added == 1 ? QStringLiteral("was") : QStringLiteral("were"))
        .arg(chosen - added == 1 ? QStringLiteral("the other was not.") : QStringLiteral("the others were not."));
}

// One Add Photos at a time: the button can be pressed again before the progress window shows.
bool addingPhotos = false;

}  // namespace

void PhotoStrip::addPhotos()
{
    if (addingPhotos)
        return;
    // Every kind the photos are read in, HEIC included.
    const QStringList files = TnSystem::openFiles(this, QStringLiteral("Add Photos"), filter());
    if (files.isEmpty())
        return;
    addingPhotos = true;
    const auto over = qScopeGuard([] { addingPhotos = false; });
    // The strip can go while the pictures are read (its record left before the progress window
    // shows): what follows holds only the owner's id and the store, never the strip.
    const QString ownerId = recId();
    const QSize box = thumbBox();
    DB& db = DB::shared();
    // The copies go into the folder of the company current now, found here before the road starts
    // (the road reads nothing of the store); they are recorded only while it still is (another
    // company chosen before the progress window showed stops the road, and its copies go).
    QString notCopied;
    const std::optional<DB::ImportFolder> into = db.importFolder(&notCopied);
    const QString company = into ? into->company : db.companyID();
    int added = 0;
    QStringList refused;
    ReadPhotos read;
    std::atomic<bool> ownerGone = false;
    TnProgress road(this, QStringLiteral("Adding photos\u2026"), files.size());
    // A copy that will not be recorded is not kept.
    const auto drop = [&](const ReadPhoto& r) {
        if (r.stored)
            QFile::remove(into->path + u'/' + *r.stored);
    };
    // Each photo read and copied is recorded here, on the window's thread, as soon as it comes, its
    // thumbnail kept first: its tile comes in with its picture while the others are read. Once the
    // road is cancelled, none of the rest is added, even one already read.
    const auto store = [&] {
        while (std::optional<ReadPhoto> r = read.take()) {
            const auto owner = db.get(ownerId);
            if (!owner || db.companyID() != company)
                ownerGone = true;  // deleted or left meanwhile: nothing more is added to it
            if (road.cancelled() || ownerGone) {
                drop(*r);
                continue;
            }
            // With writing off the record naming the copy is not kept: the copy would only litter
            // the folder.
            if (r->stored && !db.writing()) {
                drop(*r);
                r->stored.reset();
                r->why = db.whyNotWriting();
            }
            if (!r->stored) {
                refused << QFileInfo(r->file).fileName() + QStringLiteral(" (") + r->why + QLatin1Char(')');
                continue;
            }
            if (const QString key = thumbKey(db.fileURL(*r->stored, company), box); !key.isEmpty())
                keepThumbnail(key, box, r->thumb);
            recordPhoto(db, *owner, *r->stored, r->file);
            ++added;
        }
    };
    QTimer collect;
    QObject::connect(&collect, &QTimer::timeout, &collect, store);
    collect.start(20);
    // Each file is copied first, and the copy is what is read: what was found to be a picture is
    // what is stored, whatever stands at the chosen name meanwhile. A file that does not read as a
    // picture, all of it, is no photo: it is read whole here, at the thumbnail's size, and its copy
    // goes when it does not read (a file larger than a picture may be is not copied at all). The copy is made here too: a whole-file save waits for the disk,
    // for as long as the disk takes.
    road.run([&] {
        for (qsizetype i = 0; i < files.size(); ++i) {
            if (!road.step(i) || ownerGone)
                return;
            ReadPhoto r{files[i], {}, std::nullopt, notCopied};
            // Until it is found to be a picture, the copy stands under a name a launch removes.
            const std::optional<QString> pending =
                into ? DB::importPending(*into, files[i], &r.why, ImageFile::maxFileBytes) : std::nullopt;
            if (pending) {
                const QString copy = into->path + u'/' + *pending;
                if (road.step(i) && !ownerGone)
                    r.thumb = readThumbnail(copy, box, &r.why);
                if (r.thumb.isNull())
                    QFile::remove(copy);
                else if (!(r.stored = DB::keepImported(*into, *pending, &r.why)))
                    r.thumb = {};
            }
            read.put(std::move(r));
        }
        road.step(files.size());
    });
    collect.stop();
    store();
    // A Cancel that came after the last file was stored stopped nothing.
    const bool stopped = road.cancelled() && added + refused.size() < files.size();
    if (stopped) {
        const TnProgress::Stop stop = road.stop();
        QString message = (stop.kind == TnProgress::Stop::quit
                               ? QStringLiteral("Adding photos was stopped because %1: ").arg(stop.why)
                               : QStringLiteral("Adding photos was cancelled: ")) +
                          addedOf(added, files.size());
        if (!refused.isEmpty())
            message += QStringLiteral(" Not added: ") + refused.join(QStringLiteral(", "));
        road.tell(QStringLiteral("Adding photos stopped"), message);
        return;
    }
    if (refused.isEmpty())
        return;
    const QString title = added > 0           ? QStringLiteral("Some photos were not added")
                          : files.size() == 1 ? QStringLiteral("The photo was not added")
                                              : QStringLiteral("The photos were not added");
    const QString message = QStringLiteral("Not added: ") + refused.join(QStringLiteral(", "));
    // The progress window goes before the alert: the alert is the road's last word, not a window
    // behind it. A quit that came too late to stop anything is carried out once this is told.
    road.tell(title, message, true);
}

}  // namespace Panels
