// Large pictures read while the window keeps answering: photos added (thumbnails coming in as
// they are read, Cancel part way), a daily log's photos shown (thumbnails read off the window's
// thread), a picture pasted into a document.
#include "kit/tnabout.h"
#include "kit/tncontrols.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "output/doctemplates.h"
#include "output/picturereader.h"
#include "output/richtext.h"
#include "records/panelhost.h"
#include "records/inputs.h"
#include "records/panels_thumbs.h"
#include "records/panels_widgets.h"
#include "records_fixture.h"
#include "../output/picture_files.h"
#include "../output/swapping_reader.h"
#include "store/db.h"
#include "store/modules.h"
#include <QApplication>
#include <QDialog>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

using namespace Panels;

namespace {

QStringList alertTitles, alertTexts;
void recordAlert(const QString& title, const QString& text)
{
    alertTitles << title;
    alertTexts << text;
}

QDialog* progressWindow(const QString& title);

// The alerts' titles, each with whether the Add Photos progress window was up behind it.
QStringList alertsOverProgress;
void recordAlertOverProgress(const QString& title, const QString& text)
{
    recordAlert(title, text);
    alertsOverProgress << title + (progressWindow(QString("Adding photos\u2026")) ? " (over the progress window)" : "");
}

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A window of the test that a user keeps pressing keys in: a thread of its own asks for a key
// press every 20 ms, each stamped with when it was asked. How long the window's thread takes to
// handle them is how the program answers. The stamps are handed over under a lock and the key
// events made on the window's thread, so that the thread sanitizer sees every hand-off (Qt's
// event queue it does not see).
class KeyProbe : public QWidget {
    Q_OBJECT
public:
    KeyProbe()
    {
        resize(40, 40);
        show();
    }
    ~KeyProbe() override { finish(); }
    void begin()
    {
        running_ = true;
        sender_ = std::thread([this] {
            while (running_) {
                {
                    const std::lock_guard hold(mutex_);
                    asked_.push_back(nowMs());
                }
                ++sent_;
                // Qt makes the queued call's event itself.
                QMetaObject::invokeMethod(this, "press", Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    // Stops sending and handles what is still on its way; gives the longest wait in ms.
    qint64 finish()
    {
        if (!sender_.joinable())
            return worst_;
        running_ = false;
        sender_.join();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        return worst_;
    }
    int sent() const { return sent_; }
    int handled() const { return handled_; }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        ++handled_;
        worst_ = std::max<qint64>(worst_, nowMs() - qint64(e->timestamp()));
        e->accept();
    }

private:
    Q_INVOKABLE void press()
    {
        qint64 asked = 0;
        {
            const std::lock_guard hold(mutex_);
            asked = asked_.front();
            asked_.pop_front();
        }
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        key.setTimestamp(quint64(asked));
        QCoreApplication::sendEvent(this, &key);
    }

    std::atomic<bool> running_ = false;
    std::atomic<int> sent_ = 0;
    int handled_ = 0;
    qint64 worst_ = 0;
    std::mutex mutex_;
    std::deque<qint64> asked_;  // under mutex_
    std::thread sender_;
};

// A record's photo strip shown in a window, as the editor shows it, and its Add Photos… button.
struct ShownStrip {
    QWidget host;
    PhotoStrip* strip = nullptr;
    QAbstractButton* add = nullptr;
    explicit ShownStrip(const QString& logId)
    {
        auto* v = new QVBoxLayout(&host);
        strip = qobject_cast<PhotoStrip*>(RecordPanels::above(*Modules::get("dailylogs"), logId, &host));
        if (strip)
            v->addWidget(strip);
        host.resize(1400, 400);
        host.show();
        RecFixture::settle();
        if (strip)
            for (auto* b : strip->findChildren<QAbstractButton*>())
                if (b->text() == QString("Add Photos\u2026"))
                    add = b;
    }
};

// The visible progress window of that title, if one is up.
QDialog* progressWindow(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle() == title)
            return d;
    return nullptr;
}

int picturesIn(const QTextDocument& doc)
{
    int n = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                ++n;
    return n;
}

}  // namespace

class TestAnswering : public QObject {
    Q_OBJECT

    Rec project;
    QTemporaryDir pictures;
    QString large;       // a camera's picture: 6000 x 4000 pixels, decoded whole to be read
    QStringList nine;    // nine such photos chosen at once

private slots:
    void initTestCase()
    {
        TnUI::shared().applyPalette();
        TnAlert::setPresenter(recordAlert);
        RecFixture::freshCompany("Acme Builders");
        project = RecFixture::project("Elm Street Remodel");
        // A PNG, which no reader can decode smaller: each read takes the whole picture, about as
        // long as a camera's photo takes. Sky over ground, so that a thumbnail shows which is up.
        large = pictures.filePath("large.png");
        QVERIFY(writePng(large, 6000, 4000, [](int y) { return y < 2000 ? QColor(70, 130, 180) : QColor(200, 160, 90); }));
        // The picture reader is started before: its start is the reader's own (the kinds the
        // picker offers are asked of it), not a picture read.
        QVERIFY(PhotoStrip::filter().contains("*.png"));
        for (int i = 1; i <= 9; ++i) {
            nine << pictures.filePath(QString("IMG_%1.png").arg(i, 4, 10, QChar('0')));
            QVERIFY(QFile::copy(large, nine.last()));
        }
    }

    // Nine large photos chosen at once: a key pressed meanwhile is handled within 100 ms
    // throughout, each photo's tile comes in with its thumbnail while the others are still being
    // read, and all nine are added as before, in the order chosen. The window did not answer for
    // seconds, and the strip showed nothing until the last one was read.
    void ninePhotosAddedWhileTheWindowAnswers()
    {
        DB& db = DB::shared();
        const Rec log = db.add("daily_log", project.id, "", {{"date", "2026-12-14"}, {"work", "Framing"}});
        ShownStrip shown(log.id);
        QVERIFY(shown.add);
        TnSystem::ScopedAnswers answers;
        answers->openFiles = [&](const QString&, const QString&) { return nine; };
        alertTitles.clear();
        // What the strip shows as it goes: tiles, and whether every one has its thumbnail.
        QList<int> tilesSeen;
        bool blankTile = false;
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            const QList<PhotoTile*> tiles = shown.strip->tiles();
            for (PhotoTile* t : tiles)
                blankTile = blankTile || !t->hasThumbnail();
            if (tilesSeen.isEmpty() || tilesSeen.last() != tiles.size())
                tilesSeen << int(tiles.size());
        });
        KeyProbe keys;
        keys.begin();
        look.start(10);
        QTest::keyClick(shown.add, Qt::Key_Space);
        look.stop();
        const qint64 worst = keys.finish();
        QVERIFY2(worst < 100, qPrintable(QString("a key press waited %1 ms").arg(worst)));
        QCOMPARE(keys.handled(), keys.sent());
        QVERIFY2(std::any_of(tilesSeen.begin(), tilesSeen.end(), [](int n) { return n > 0 && n < 9; }),
                 qPrintable(QString("tiles seen while adding: %1").arg(tilesSeen.size())));
        QVERIFY(!blankTile);
        QCOMPARE(alertTitles, QStringList());
        RecFixture::settle();
        const QList<Rec> photos = db.list("photo", std::nullopt, log.id);
        QCOMPARE(photos.size(), 9);
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(photos[i].s("caption"), QString("IMG_%1").arg(i + 1, 4, 10, QChar('0')));
            const QString stored = db.fileURL(photos[i].s("file"), photos[i].company);
            QCOMPARE(QFileInfo(stored).size(), QFileInfo(large).size());
        }
        QCOMPARE(shown.strip->tiles().size(), 9);
        const PhotoTile* last = shown.strip->tiles().last();
        QVERIFY(last->hasThumbnail());
        // The thumbnail kept as it was read is the picture, upright: sky above ground.
        const QImage thumb = last->findChild<QLabel*>()->pixmap().toImage();
        QVERIFY(thumb.pixelColor(thumb.width() / 2, 20).blue() > thumb.pixelColor(thumb.width() / 2, thumb.height() - 20).blue());
    }

    // Cancel pressed part way: none of the remaining files is added, even one already read, and
    // the message says how many were. There was no Cancel: all nine were added.
    void cancelPartWayAddsNoneOfTheRest()
    {
        DB& db = DB::shared();
        const Rec log = db.add("daily_log", project.id, "", {{"date", "2026-12-15"}, {"work", "Pour"}});
        ShownStrip shown(log.id);
        QVERIFY(shown.add);
        const QString folder = QFileInfo(db.fileURL("probe", log.company)).absolutePath();
        const qsizetype storedBefore = QDir(folder).entryList(QDir::Files).size();
        TnSystem::ScopedAnswers answers;
        answers->openFiles = [&](const QString&, const QString&) { return nine; };
        alertTitles.clear();
        alertTexts.clear();
        qsizetype addedAtCancel = -1;
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            if (addedAtCancel >= 0)
                return;
            QDialog* window = progressWindow(QString("Adding photos\u2026"));
            const qsizetype added = db.list("photo", std::nullopt, log.id).size();
            if (!window || added < 2)
                return;
            for (auto* b : window->findChildren<TnChromeButton*>())
                if (b->text() == "Cancel") {
                    addedAtCancel = added;
                    b->click();
                }
        });
        look.start(10);
        QTest::keyClick(shown.add, Qt::Key_Space);
        look.stop();
        QVERIFY2(addedAtCancel >= 2, "no progress window with Cancel while nine large photos were read");
        QVERIFY(addedAtCancel < 9);
        RecFixture::settle();
        QCOMPARE(db.list("photo", std::nullopt, log.id).size(), addedAtCancel);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), storedBefore + addedAtCancel);
        QCOMPARE(shown.strip->tiles().size(), addedAtCancel);
        QCOMPARE(alertTitles, QStringList{"Adding photos stopped"});
        QCOMPARE(alertTexts, QStringList{QString("Adding photos was cancelled: %1 of the 9 chosen photos were added; "
                                                 "the others were not.")
                                             .arg(addedAtCancel)});
        QVERIFY(!progressWindow(QString("Adding photos\u2026")));
    }

    // A camera's picture pasted into a document's text: a key pressed meanwhile is handled within
    // 100 ms, and the picture goes in. The window was held while the picture was decoded.
    void pasteKeepsTheWindowAnswering()
    {
        QFile f(large);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QMimeData copied;
        copied.setData("image/png", f.readAll());
        const Rec doc = DB::shared().add("document", {}, {}, {{"title", "Site notes"}});
        RichTextView text(DocStore::bodyURL(doc), nullptr);
        text.show();
        {
            KeyProbe keys;
            keys.begin();
            text.insertFromMimeData(&copied);
            const qint64 worst = keys.finish();
            QVERIFY2(worst < 100, qPrintable(QString("a key press waited %1 ms while pasting").arg(worst)));
            QCOMPARE(keys.handled(), keys.sent());
        }
        QCOMPARE(picturesIn(*text.document()), 1);
    }

    // A daily log with six large photos whose thumbnails were never read (after a restart) opens at
    // once: its tiles are there with an empty thumbnail of the right size, a key pressed meanwhile
    // is handled within 100 ms throughout, and the thumbnails come in as they are read, leaving a
    // caption being typed as it is (its text, cursor and focus). The window was held while every
    // thumbnail was read, 26 s for twenty photos.
    void aDailyLogOpensWhileItsThumbnailsAreRead()
    {
        DB& db = DB::shared();
        const Rec log = db.add("daily_log", project.id, "", {{"date", "2026-12-16"}, {"work", "Roofing"}});
        QCOMPARE(Panels::addPhotos(db, log.id, nine.mid(0, 6)), 6);  // stored, never shown
        const QSize box(120, 90);
        int waitedAtOnce = -1;
        qint64 worst = 0;
        {
            KeyProbe keys;
            keys.begin();
            ShownStrip shown(log.id);
            QVERIFY(shown.strip);
            const QList<PhotoTile*> tiles = shown.strip->tiles();
            QCOMPARE(tiles.size(), 6);
            waitedAtOnce = int(std::count_if(tiles.begin(), tiles.end(), [&](PhotoTile* t) {
                const QLabel* thumb = t->findChild<QLabel*>();
                return !t->hasThumbnail() && thumb && thumb->isVisibleTo(t) && thumb->size() == box;
            }));
            // A caption typed into while they come.
            ThemedTextField* caption = tiles[2]->caption();
            caption->setFocus();
            caption->selectAll();
            QTest::keyClicks(caption, "North wall");
            caption->setCursorPosition(5);
            QTRY_VERIFY_WITH_TIMEOUT(std::all_of(tiles.begin(), tiles.end(), [](PhotoTile* t) { return t->hasThumbnail(); }),
                                     30000);
            worst = keys.finish();
            QCOMPARE(keys.handled(), keys.sent());
            QCOMPARE(caption->text(), QString("North wall"));
            QCOMPARE(caption->cursorPosition(), 5);
            QVERIFY(caption->hasFocus());
            // Upright: sky above ground.
            const QImage thumb = tiles[5]->findChild<QLabel*>()->pixmap().toImage();
            QVERIFY(thumb.pixelColor(thumb.width() / 2, 20).blue() > thumb.pixelColor(thumb.width() / 2, thumb.height() - 20).blue());
        }
        QVERIFY2(worst < 100, qPrintable(QString("a key press waited %1 ms while the log opened").arg(worst)));
        QVERIFY2(waitedAtOnce >= 4, qPrintable(QString("%1 of 6 tiles waited for their thumbnail").arg(waitedAtOnce)));
        QCOMPARE(db.list("photo", std::nullopt, log.id).value(2).s("caption"), QString("North wall"));
    }

    // Leaving a log while its thumbnails are still waiting drops them: nothing is read for nobody,
    // and the log opened again later still has them to read. They were all read before it showed.
    void leavingALogDropsTheThumbnailsWaiting()
    {
        DB& db = DB::shared();
        const Rec log = db.add("daily_log", project.id, "", {{"date", "2026-12-17"}, {"work", "Siding"}});
        QCOMPARE(Panels::addPhotos(db, log.id, nine.mid(0, 6)), 6);
        {
            ShownStrip left(log.id);
            QCOMPARE(left.strip->tiles().size(), 6);
        }
        QTest::qWait(2500);  // time for several reads, were they still made
        ShownStrip shown(log.id);
        const QList<PhotoTile*> tiles = shown.strip->tiles();
        QCOMPARE(tiles.size(), 6);
        const qsizetype kept = std::count_if(tiles.begin(), tiles.end(), [](PhotoTile* t) { return t->hasThumbnail(); });
        QVERIFY2(kept <= 2, qPrintable(QString("%1 of 6 thumbnails were read after the log was left").arg(kept)));
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(tiles.begin(), tiles.end(), [](PhotoTile* t) { return t->hasThumbnail(); }),
                                 30000);
    }

    // A thumbnail the reader could not read because of itself (it could not be started) is not
    // remembered as a picture that does not read: once the reader runs again, the thumbnail reads,
    // through the cache and in a log opened again. It stayed blank until the file changed.
    // A thumbnail being read by a reader that answers nothing (those started while the log is
    // shown; those after it are the real one): leaving the log ends that reading, so the next
    // log's thumbnails come at once, and the application's end does not wait for it either. Both
    // waited for the reader's time on the clock.
    void aThumbnailReadForNobodyIsEnded()
    {
        DB& db = DB::shared();
        QStringList photos;
        for (const char* name : {"left.png", "next.png", "held.png"}) {
            photos << pictures.filePath(name);
            QVERIFY(writePng(photos.last(), 800, 600, [](int) { return QColor(90, 140, 60); }));
        }
        QList<Rec> logs;
        for (int i = 0; i < 3; ++i) {
            logs << db.add("daily_log", project.id, "", {{"date", QString("2026-12-2%1").arg(i)}, {"work", "Roof"}});
            QCOMPARE(Panels::addPhotos(db, logs[i].id, {photos[i]}), 1);
        }
        const QString real = PictureReader::findIn(PictureReader::folders());
        QVERIFY(!real.isEmpty());
        const QString busy = pictures.filePath("busy"), program = pictures.filePath(PictureReader::programName);
        const auto place = [&](const QByteArray& script) {
            QFile f(program);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(script);
            f.close();
            QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
            PictureReader::setProgram(program);
        };
        const PictureReader::Limits saved = PictureReader::limits();
        PictureReader::limits().clockSeconds = 4;
        auto restore = qScopeGuard([saved] {
            PictureReader::limits() = saved;
            PictureReader::setProgram(QString());
        });

        // Readers started while the busy mark is there answer nothing; the real one after it goes.
        // The mark is the test's, not the first reader's to make: a reader ended (the log left)
        // before its shell ran would leave the next one to answer nothing.
        {
            QFile mark(busy);
            QVERIFY(mark.open(QIODevice::WriteOnly));
        }
        place("#!/bin/sh\nif [ -e '" + busy.toUtf8() + "' ]; then exec sleep 60; fi\nexec '" + real.toUtf8() +
              "' \"$@\"\n");
        {
            ShownStrip left(logs[0].id);
            QTest::qWait(300);  // its picture is being read by the reader that answers nothing
        }
        QVERIFY(QFile::remove(busy));
        QElapsedTimer next;
        next.start();
        ShownStrip shown(logs[1].id);
        QCOMPARE(shown.strip->tiles().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(shown.strip->tiles()[0]->hasThumbnail(), 6000);
        QVERIFY2(next.elapsed() < 2000, qPrintable(QString("the next log's thumbnail came after %1 ms").arg(next.elapsed())));

        place("#!/bin/sh\nexec sleep 60\n");
        ShownStrip held(logs[2].id);
        QTest::qWait(300);  // the thread is waiting for the silent reader
        QElapsedTimer ending;
        ending.start();
        Panels::ThumbJobs::stopAll();
        QVERIFY2(ending.elapsed() < 1000, qPrintable(QString("the end waited %1 ms").arg(ending.elapsed())));
        QVERIFY(!held.strip->tiles()[0]->hasThumbnail());
    }

    void aReadThatSaysNothingOfTheFileIsNotRemembered()
    {
        DB& db = DB::shared();
        const QString small = pictures.filePath("small.png");
        QVERIFY(writePng(small, 640, 480, [](int y) { return y < 240 ? QColor(70, 130, 180) : QColor(200, 160, 90); }));
        const Rec log = db.add("daily_log", project.id, "", {{"date", "2026-12-18"}, {"work", "Trim"}});
        QCOMPARE(Panels::addPhotos(db, log.id, {small, small}), 2);
        const QList<Rec> photos = db.list("photo", std::nullopt, log.id);
        const QString first = db.fileURL(photos[0].s("file"), photos[0].company);
        const QSize box(120, 90);
        PictureReader::setProgram(pictures.filePath("no-reader-here"));
        auto restore = qScopeGuard([] { PictureReader::setProgram(QString()); });
        QVERIFY(thumbnail(first, box).isNull());
        {
            ShownStrip shown(log.id);
            QCOMPARE(shown.strip->tiles().size(), 2);
            QTest::qWait(300);
            QTRY_VERIFY(!shown.strip->tiles()[1]->findChild<QLabel*>()->isVisibleTo(shown.strip->tiles()[1]));
            QVERIFY(!shown.strip->tiles()[1]->hasThumbnail());
        }
        PictureReader::setProgram(QString());
        QCOMPARE(thumbnail(first, box).size(), box);
        ShownStrip again(log.id);
        QCOMPARE(again.strip->tiles().size(), 2);
        QTRY_VERIFY(again.strip->tiles()[1]->hasThumbnail());
    }

    // A photo replaced by a text file while it is read (a camera's picture takes a moment): what
    // is stored is the picture that was read, through Add Photos and when a log's photos are
    // added. The copy was made from the chosen name after the reading, and the text was stored as
    // the photo (printed as "(not a picture)").
    void whatWasReadIsWhatIsStored()
    {
        DB& db = DB::shared();
        QFile picture(large);
        QVERIFY(picture.open(QIODevice::ReadOnly));
        const QByteArray bytes = picture.readAll();
        const struct {
            const char* way;
            std::function<void(const Rec& log, const QString& photo)> add;
        } ways[] = {
            {"Add Photos",
             [&](const Rec& log, const QString& photo) {
                 ShownStrip shown(log.id);
                 QVERIFY(shown.add);
                 TnSystem::ScopedAnswers answers;
                 answers->openFiles = [&](const QString&, const QString&) { return QStringList{photo}; };
                 QTest::keyClick(shown.add, Qt::Key_Space);
             }},
            {"photos added to a log", [&](const Rec& log, const QString& photo) { Panels::addPhotos(db, log.id, {photo}); }},
        };
        for (const auto& w : ways) {
            const Rec log = db.add("daily_log", project.id, "", {{"date", "2026-12-22"}, {"work", w.way}});
            const QString photo = pictures.filePath(QString("site %1.png").arg(&w - ways));
            const QString text = pictures.filePath("notes.txt");
            QVERIFY(QFile::copy(large, photo));
            QFile notes(text);
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.write("Pour the footings on Monday.\n");
            notes.close();
            alertTitles.clear();
            {
                const SwappingReader reader(pictures.path(), photo, text);
                QVERIFY(reader.placed);
                w.add(log, photo);
            }
            QVERIFY2(!QFileInfo::exists(text), w.way);  // it was put in the photo's place
            const QList<Rec> photos = db.list("photo", std::nullopt, log.id);
            QCOMPARE(photos.size(), 1);
            QFile stored(db.fileURL(photos[0].s("file"), photos[0].company));
            QVERIFY(stored.open(QIODevice::ReadOnly));
            QVERIFY2(stored.readAll() == bytes, w.way);
            QCOMPARE(alertTitles, QStringList());
        }
    }

    // Another company chosen while the photos are read, before the progress window shows: nothing
    // is added, and no copy is left in either company's stored files. The copies made after the
    // choice went into the new company's folder and stayed there.
    void anotherCompanyChosenWhilePhotosAreAddedLeavesNoCopy()
    {
        DB& db = DB::shared();
        const QString first = db.companyID();
        const Rec log = db.add("daily_log", project.id, "", {{"date", "2026-12-23"}, {"work", "Stairs"}});
        const Rec other = db.add("company", QString(), QString(), {{"name", "Birch Framing"}});
        const QDir here = QFileInfo(db.fileURL("probe", first)).absoluteDir();
        const QDir there = QFileInfo(db.fileURL("probe", other.id)).absoluteDir();
        const QStringList before = here.entryList(QDir::Files);
        ShownStrip shown(log.id);
        QVERIFY(shown.add);
        TnSystem::ScopedAnswers answers;
        bool windowBefore = true;
        answers->openFiles = [&](const QString&, const QString&) {
            // Chosen as soon as the window's thread answers again, the road started.
            QTimer::singleShot(0, [&] {
                windowBefore = progressWindow(QString("Adding photos\u2026")) != nullptr;
                db.setCompanyID(other.id);
            });
            return nine.mid(0, 3);
        };
        auto back = qScopeGuard([&] { db.setCompanyID(first); });
        QTest::keyClick(shown.add, Qt::Key_Space);
        QCOMPARE(db.companyID(), other.id);
        QVERIFY(!windowBefore);
        RecFixture::settle();
        QCOMPARE(db.list("photo", std::nullopt, log.id).size(), 0);
        QCOMPARE(here.entryList(QDir::Files), before);
        QCOMPARE(there.entryList(QDir::Files), QStringList());
    }

    // Some of the chosen photos refused while the progress window is up: the window is gone when
    // the alert that names them shows. It stayed up behind the alert.
    void theProgressWindowGoesBeforeTheAlert()
    {
        DB& db = DB::shared();
        const Rec log = db.add("daily_log", project.id, "", {{"date", "2026-12-19"}, {"work", "Paint"}});
        ShownStrip shown(log.id);
        QVERIFY(shown.add);
        const QString cut = writeBrokenPngs(pictures.path()).value(0);
        QVERIFY(!cut.isEmpty());
        TnSystem::ScopedAnswers answers;
        answers->openFiles = [&](const QString&, const QString&) { return QStringList{nine[0], cut, nine[1]}; };
        // Each look at the clock is 300 ms on: the progress window shows at its second look.
        QDateTime t(QDate(2026, 12, 19), QTime(9, 0));
        answers->now = [&] { return t = t.addMSecs(300); };
        bool windowShown = false;
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] { windowShown = windowShown || progressWindow(QString("Adding photos\u2026")); });
        look.start(5);
        alertTitles.clear();
        alertsOverProgress.clear();
        TnAlert::setPresenter(recordAlertOverProgress);
        auto restore = qScopeGuard([] { TnAlert::setPresenter(recordAlert); });
        QTest::keyClick(shown.add, Qt::Key_Space);
        look.stop();
        QVERIFY(windowShown);
        QCOMPARE(alertsOverProgress, QStringList{"Some photos were not added"});
        QCOMPARE(db.list("photo", std::nullopt, log.id).size(), 2);
        QVERIFY(!progressWindow(QString("Adding photos\u2026")));
    }
};

QTEST_MAIN(TestAnswering)
#include "tst_answering.moc"
