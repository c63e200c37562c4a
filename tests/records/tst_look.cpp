// Renders record screens offscreen (projects, change orders with lines, timecards) at 100 % and
// 150 %. Checks that they draw; with QR_SHOTS_DIR set, saves the pictures there for review.
#include "shell/nav.h"
#include "kit/tnui.h"
#include "records/editor.h"
#include "records/fieldeditor.h"
#include "records/inputs.h"
#include "records/screen.h"
#include "records_fixture.h"
#include "store/modules.h"
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>

// Each record screen is drawn by shoot into a plain window and checked only for producing a
// non-empty picture; the pictures are written to disk only when QR_SHOTS_DIR names a directory.
class LookTest : public QObject {
    Q_OBJECT

    void shoot(const char* module, const QString& selected, double zoom, const char* typeInto = nullptr) {
        // Zoom and selection are set before the window and RecordScreen exist, so both are already
        // in place when the screen is constructed.
        TnUI::shared().setZoom(zoom);
        Nav::shared().setSelected(module, selected);
        QWidget window;
        kovaRoot(&window);
        // The window and its margins scale with the zoom: at 1.5 the window is 2100 by 1230 pixels
        // and the side margins are 27 pixels.
        window.resize(int(1400 * zoom), int(820 * zoom));
        auto* lay = new QVBoxLayout(&window);
        lay->setContentsMargins(int(18 * zoom), int(14 * zoom), int(18 * zoom), int(14 * zoom));
        auto* screen = new RecordScreen(*Modules::get(module), &window);
        lay->addWidget(screen);
        window.show();
        RecFixture::settle();
        // An empty selection needs no editor, as in the rfis shot; any selected record must have
        // opened one.
        QVERIFY(selected.isEmpty() || screen->editor());
        // The box needs keyboard focus in an active window before keys reach it, and the typed
        // text must leave the box reporting an error so the picture shows that state.
        if (typeInto) {
            // A money box in error, as the user sees it.
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            auto* nf = qobject_cast<NumberField*>(screen->editor()->editor(typeInto)->input());
            QVERIFY(nf);
            nf->box()->setFocus();
            nf->box()->selectAll();
            QTest::keyClicks(nf->box(), "12,5x");
            RecFixture::settle();
            QVERIFY(nf->error());
        }
        const QImage img = window.grab().toImage();
        QVERIFY(!img.isNull());
        const QString dir = qEnvironmentVariable("QR_SHOTS_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            // The name joins module, zoom percent and an error suffix: the cos screen at 1.5
            // becomes cos-150.png, and the typing shot becomes projects-125-error.png.
            img.save(QStringLiteral("%1/%2-%3%4.png").arg(dir, module).arg(int(zoom * 100)).arg(typeInto ? "-error" : ""));
            // The end of the editor's column too (line items and the panels below them).
            if (auto* area = screen->editor() ? screen->editor()->findChild<QScrollArea*>() : nullptr) {
                // Scrolling the editor's area to its maximum puts its last panels in view for a
                // second picture with an -end suffix.
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                RecFixture::settle();
                window.grab().save(QStringLiteral("%1/%2-%3-end.png").arg(dir, module).arg(int(zoom * 100)));
            }
        }
    }

private slots:
    // The palette is applied once, before any screen is built.
    void initTestCase() { TnUI::shared().applyPalette(); }

    void screens() {
        // The first project carries the change orders, their two lines and the timecards, so its
        // screens have related records to show.
        RecFixture::freshCompany("Harbor Ridge Builders");
        DB& db = DB::shared();
        const Rec client = db.add("contact", {}, {}, {{"name", "Dana Whitfield"}});
        // Contract amounts are in stored form, cents, as the money box stores them: 184500000 is
        // 1,845,000.00.
        const Rec a = RecFixture::project("Maple Street Clinic", {{"number", "001"}, {"type", "Commercial"},
                                                                   {"status", "Active"}, {"contract", "184500000"},
                                                                   {"client", client.id}, {"state", "CA"},
                                                                   {"retainage", "10"}, {"start", "2026-03-02"}});
        RecFixture::project("Riverside Duplex", {{"number", "002"}, {"type", "Residential"}, {"status", "Bidding"},
                                                 {"contract", "62000000"}});
        RecFixture::project("County Road 9 Widening", {{"number", "003"}, {"type", "Heavy civil"},
                                                       {"status", "Complete"}, {"contract", "412075050"}});
        const Rec code = db.add("cost_code", {}, {}, {{"code", "03-300"}, {"name", "Cast-in-place concrete"}});
        const Rec co = db.add("co", a.id, {}, {{"number", "1"}, {"title", "Added footing at grid C"},
                                               {"kind", "owner"}, {"status", "approved"}, {"markup", "10"},
                                               {"days", "3"}, {"date", "2026-04-14"},
                                               {"reason", "Soils report called for a deeper footing."}});
        db.add("co", a.id, {}, {{"number", "2"}, {"title", "Owner-requested skylight"}, {"kind", "owner"},
                                {"status", "pending"}, {"markup", "10"}});
        db.add("co", a.id, {}, {{"number", "3"}, {"title", "Credit for deleted casework"}, {"kind", "sub"},
                                {"status", "rejected"}});
        db.add("co_line", a.id, co.id, {{"description", "Excavation and haul-off"}, {"costCode", code.id},
                                        {"amount", "420000"}, {"sort", "1"}});
        db.add("co_line", a.id, co.id, {{"description", "Rebar and concrete"}, {"costCode", code.id},
                                        {"amount", "865050"}, {"sort", "2"}});
        const Rec tc = db.add("timecard", a.id, {}, {{"date", "2026-04-15"}, {"worker", db.userID()},
                                                     {"in", "07:00"}, {"out", "15:30"}, {"break", "30"},
                                                     {"rate", "4500"}});
        db.add("timecard", a.id, {}, {{"date", "2026-04-16"}, {"worker", db.userID()}, {"in", "06:30"},
                                      {"out", "17:00"}, {"break", "45"}});
        const QString today = DateFmt::today();
        // Expiry dates are taken from the current date, so the documents stay 12 days ahead, 3
        // days past, 200 days ahead and undated on whatever day the test runs.
        db.add("compliance", {}, {}, {{"contact", client.id}, {"docType", "General liability"},
                                      {"expires", DateFmt::iso(QDate::currentDate().addDays(12))}});
        db.add("compliance", {}, {}, {{"contact", client.id}, {"docType", "Workers comp"},
                                      {"expires", DateFmt::iso(QDate::currentDate().addDays(-3))}});
        const Rec ok = db.add("compliance", {}, {}, {{"contact", client.id}, {"docType", "Contractor license"},
                                                     {"expires", DateFmt::iso(QDate::currentDate().addDays(200))}});
        db.add("compliance", {}, {}, {{"contact", client.id}, {"docType", "Auto"}});
        // The compliance screen is shot with a record selected; the rfis screen with none
        // selected.
        shoot("compliance", ok.id, 1.0);
        shoot("rfis", QString(), 1.0);
        // The error picture is taken at a single zoom, 1.25, apart from the 100 % and 150 % loop
        // below.
        shoot("projects", a.id, 1.25, "contract");
        for (double zoom : {1.0, 1.5}) {
            shoot("projects", a.id, zoom);
            shoot("cos", co.id, zoom);
            shoot("timecards", tc.id, zoom);
        }
        // The zoom goes back to 1.0 so that it does not carry over into whatever runs next.
        TnUI::shared().setZoom(1.0);
    }
};

QTEST_MAIN(LookTest)
#include "tst_look.moc"
