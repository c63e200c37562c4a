// Plan sheets: filing and revisions, order and selection, the PDF document and the markup view.
#include "kit/tnabout.h"
#include "kit/tnsystem.h"
#include "plans_fixture.h"
#include "schedule/plandoc.h"
#include "schedule/planjobs.h"
#include "schedule/plansheets.h"
#include "schedule/planview.h"
#include "shell/nav.h"
#include "store/db.h"
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QtTest>
#include <functional>
#include <poppler-qt6.h>

using namespace PlansFixture;

namespace {
// Checks plan sheets through the schedule code's public calls, and reads the PDFs it writes with
// the qpdf, pdftoppm and pdftotext tools. Sheets are read back three ways: as qpdf JSON, reduced
// to annotation subtypes, as a rendered page whose pixels are counted by colour in fractional
// regions, and as extracted text. Alerts are sent by TnAlert to recordAlert, which collects them
// in alerts; tests that check alerts clear the list first. DB::shared and Nav::shared hold state
// across slots, and QtTest runs the slots in declaration order, so initTestCase runs first and
// leavingAHeavySheetDoesNotWait runs last.
QStringList alerts;
// Title and message are joined with "|", so a test can match an alert by its title alone with
// startsWith("title|").
void recordAlert(const QString& title, const QString& message) { alerts << title + "|" + message; }

// Builds an unsaved plan_sheet record in memory for the order and selection checks; status
// defaults to "Current".
Rec sheet(const QString& number, const QString& version, const QString& status = "Current")
{
    Rec r = Rec::make("plan_sheet");
    r.f = {{"number", number}, {"version", version}, {"status", status}};
    return r;
}

// Writes each sheet as "number/version" so one comparison checks both sort keys; an empty number
// gives "/0".
QStringList numbers(const QList<Rec>& rs)
{
    QStringList out;
    for (const Rec& r : rs)
        out << r.s("number") + "/" + r.s("version");
    return out;
}

// The annotation subtypes stored in a PDF, in file order.
QStringList subtypes(const QString& pdf)
{
    // Every entry of the top-level "qpdf" array is scanned; entries that are not object maps turn
    // into empty objects, and the /Type test skips them.
    const QString json = run("qpdf", {"--json", "--json-key=qpdf", pdf});
    QStringList out;
    const QJsonArray objects = QJsonDocument::fromJson(json.toUtf8()).object().value("qpdf").toArray();
    for (const QJsonValue& part : objects) {
        const QJsonObject o = part.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QJsonObject v = it.value().toObject().value("value").toObject();
            // "+AP" marks an annotation that carries its own appearance stream.
            // QStringList::filter matches substrings, so filter("/Square") counts "/Square" and
            // "/Square+AP" alike.
            if (v.value("/Type").toString() == "/Annot")
                out << v.value("/Subtype").toString() + (v.contains("/AP") ? "+AP" : "");
        }
    }
    return out;
}
// One page of a PDF as readers draw it (40 dots per inch).
QImage pageImage(const QString& pdf, int page)
{
    const QString base = scratch() + "/page";
    // The old picture is removed first, so a failed pdftoppm run gives a null QImage instead of an
    // earlier page.
    QFile::remove(base + ".png");
    // -f and -l take a 1-based page number, and -singlefile writes base + ".png" with no page
    // suffix. At 40 dpi a 1728 x 1296 pt sheet (24 x 18 in) becomes 960 x 720 pixels.
    run("pdftoppm", {"-r", "40", "-png", "-singlefile", "-f", QString::number(page), "-l", QString::number(page), pdf, base});
    return QImage(base + ".png");
}

// How many pixels in a part of the picture (fractions of its size) pass the test.
int pixels(const QImage& img, const QRectF& part, const std::function<bool(const QColor&)>& test)
{
    // Fractions are scaled and truncated: QRectF(0.09, 0.15, 0.025, 0.1) on 960 x 720 scans x
    // 86..109 and y 108..179, end excluded.
    int n = 0;
    for (int y = int(part.top() * img.height()); y < int(part.bottom() * img.height()); ++y)
        for (int x = int(part.left() * img.width()); x < int(part.right() * img.width()); ++x)
            n += test(img.pixelColor(x, y));
    return n;
}
// Pure (0, 0, 255) passes, and so does a darker or blended blue while red and green stay under
// 100. Black text fails because blue must be over 160.
bool blue(const QColor& c) { return c.blue() > 160 && c.red() < 100 && c.green() < 100; }
bool green(const QColor& c) { return c.green() > 150 && c.red() < 100 && c.blue() < 100; }
// The test is relative, not a single colour: (255, 230, 120) passes; white fails because its blue
// is not 40 below its red.
bool yellowish(const QColor& c) { return c.red() > 200 && c.green() > 170 && c.blue() < c.red() - 40; }
}  // namespace

// The slots share projectId, the process-wide DB and Nav, and the alerts list, so each test makes
// its own project or scratch file instead of reusing another's.
class TstPlans : public QObject {
    Q_OBJECT
    QString projectId;

    Rec project() const { return *DB::shared().get(projectId); }
    // Writes a fresh sample sheet under the given name. A rotated copy is written first to a
    // ".plain.pdf" side file, and qpdf writes it to path turned a quarter clockwise.
    QString copy(const QString& name, bool rotated = false)
    {
        const QString path = scratch() + "/" + name;
        QFile::remove(path);
        if (!rotated) {
            writeSamplePlan(path);
        } else {
            writeSamplePlan(path + ".plain.pdf");
            run("qpdf", {"--rotate=+90", path + ".plain.pdf", path});
        }
        return path;
    }

private slots:
    // Runs once, before any other slot. It sends alerts into the list and makes the company and
    // project that the shared DB needs.
    void initTestCase()
    {
        TnAlert::setPresenter(recordAlert);
        DB& db = DB::shared();
        db.createCompany("Plan & Sons", "Pat Lee", "CA");
        projectId = db.add("project", "", "", {{"name", "Glade \"Park\""}}).id;
    }

    // An expected empty number and title means splitName gave no split. Only the first space
    // splits, so "A-101  Plan" keeps " Plan" with its leading space, and "A-101 " yields nothing.
    void splitNames_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("title");
        QTest::newRow("number and title") << "A-101 Floor Plan" << "A-101" << "Floor Plan";
        QTest::newRow("two spaces keep the second") << "A-101  Plan" << "A-101" << " Plan";
        QTest::newRow("leading spaces skipped") << " A-101 Plan" << "A-101" << "Plan";
        QTest::newRow("trailing space is one part") << "A-101 " << "" << "";
        QTest::newRow("no digit in the first word") << "Floor Plan" << "" << "";
        QTest::newRow("one word") << "A-101" << "" << "";
        QTest::newRow("arabic-indic digit") << QString::fromUtf8("A-\u0661\u0660 Plan") << QString::fromUtf8("A-\u0661\u0660")
                                            << "Plan";
    }
    void splitNames()
    {
        QFETCH(QString, base);
        QFETCH(QString, number);
        QFETCH(QString, title);
        const auto parts = PlanSheets::splitName(base);
        // A missing result compares as an empty QString, so the rows can expect "" for no split.
        QCOMPARE(parts ? parts->first : QString(), number);
        QCOMPARE(parts ? parts->second : QString(), title);
    }

    void generatedNumbersOrderSelectionCaption()
    {
        // Numbers are padded to at least two digits and never cut: 1 gives "S-01", 123 gives
        // "S-123".
        QCOMPARE(PlanSheets::generatedNumber(1), QString("S-01"));
        QCOMPARE(PlanSheets::generatedNumber(10), QString("S-10"));
        QCOMPARE(PlanSheets::generatedNumber(123), QString("S-123"));

        // The expected order puts the empty number first. It then compares numbers by character,
        // not by value, so "A-10" comes before "A-2" and uppercase "A-2" before lowercase "a-1".
        // Equal numbers are ordered by version.
        QList<Rec> rs{sheet("A-2", "0"), sheet("a-1", "0"), sheet("A-10", "1"), sheet("", "0"), sheet("A-10", "0"),
                      sheet(QString::fromUtf8("\U0001F600"), "0"), sheet(QString::fromUtf8("\uFF21"), "0")};
        PlanSheets::sortSheets(rs);
        // By code point: U+FF21 (fullwidth A) before U+1F600, though UTF-16 would order them the other way.
        QCOMPARE(numbers(rs), QStringList({"/0", "A-10/0", "A-10/1", "A-2/0", "a-1/0", QString::fromUtf8("\uFF21/0"),
                                           QString::fromUtf8("\U0001F600/0")}));

        // All three sheets are in project "P": a superseded A-1 r0, a current A-1 r1, and B-1,
        // which is current by default.
        QList<Rec> s{sheet("A-1", "0", "Superseded"), sheet("A-1", "1"), sheet("B-1", "0")};
        for (Rec& r : s)
            r.project = "P";
        // With no remembered id, with the stale id "gone", or with an id asked for under project
        // "Q", the result falls back to s[1]. A remembered superseded sheet is kept.
        QCOMPARE(PlanSheets::selected(s, "P", "")->id, s[1].id);
        QCOMPARE(PlanSheets::selected(s, "P", s[0].id)->id, s[0].id);  // a superseded sheet stays selected
        QCOMPARE(PlanSheets::selected(s, "P", "gone")->id, s[1].id);
        QCOMPARE(PlanSheets::selected(s, "Q", s[0].id)->id, s[1].id);  // another project's selection
        // When every sheet is superseded there is nothing to select.
        QVERIFY(!PlanSheets::selected({sheet("A-1", "0", "Superseded")}, "P", ""));

        Rec p = Rec::make("project");
        p.f["name"] = "Glade";
        Rec a = sheet("A-101", "2");
        a.f["title"] = "Floor Plan";
        a.f["date"] = "2026-03-05";
        // Fixes the default locale so the date in the caption has an exact expected form; the
        // setting lasts for the rest of the process.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(PlanSheets::caption(a, p), QString::fromUtf8("A-101 Floor Plan · Rev 2 · Glade · Mar 5, 2026"));
    }

    void addSheetsNumbersAndSelects()
    {
        DB& db = DB::shared();
        Nav& nav = Nav::shared();
        const Rec p = db.add("project", "", "", {{"name", "Filing"}});
        // Three sheets with no file are already in the project. With A-101 there are four when
        // Floor Plan.pdf is filed, and the test expects S-05 for it, so the failed Site.pdf took
        // no number ahead of it.
        for (int i = 0; i < 3; ++i)
            db.add("plan_sheet", p.id, "", {{"number", "X-" + QString::number(i)}, {"file", ""}});
        TnSystem::ScopedAnswers answers;
        // Fixes the clock for this scope so the stored date can be compared exactly.
        answers->now = [] { return QDateTime(QDate(2026, 12, 14), QTime(9, 0)); };
        const QString plan = copy("A-101 Floor Plan.pdf");
        // An empty list of refusals means every file was filed; the last sheet filed becomes the
        // selection in "plans".
        QVERIFY(PlanSheets::addSheets(db, nav, p, {plan}).isEmpty());
        const Rec added = *db.get(nav.selectedIn("plans"));
        QCOMPARE(added.s("number"), QString("A-101"));
        QCOMPARE(added.s("title"), QString("Floor Plan"));
        QCOMPARE(added.s("version"), QString("0"));
        QCOMPARE(added.s("status"), QString("Current"));
        QCOMPARE(added.s("discipline"), QString("General"));
        QCOMPARE(added.s("date"), QString("2026-12-14"));
        QVERIFY(QFile::exists(PlanSheets::filePath(db, added)));

        // A copy that fails takes no number; a file not named .pdf is refused. Each is named with
        // its reason.
        const QString site = scratch() + "/Site.pdf";  // does not exist: its copy fails
        const QString floor = copy("Floor Plan.pdf");
        const QString png = scratch() + "/Photo.png";
        // An empty file named .png: it is refused by its extension, whatever its contents.
        QFile(png).open(QIODevice::WriteOnly);
        const QStringList refused = PlanSheets::addSheets(db, nav, p, {site, floor, png});
        // Each refusal is the file name followed by the reason in parentheses, in input order; the
        // PDF that was filed is not listed.
        QCOMPARE(refused, QStringList({"Site.pdf (it is not a file)", "Photo.png (not a PDF)"}));
        const Rec floorRec = *db.get(nav.selectedIn("plans"));
        QCOMPARE(floorRec.s("number"), QString("S-05"));
        QCOMPARE(floorRec.s("title"), QString("Floor Plan"));
    }

    void newVersionSupersedes()
    {
        DB& db = DB::shared();
        Nav& nav = Nav::shared();
        const Rec p = db.add("project", "", "", {{"name", "Revisions"}});
        // The new version is made from r0, version 0, yet it must become 2, one past the highest
        // version of A-101. Title and discipline are copied from the sheet it was made from.
        const Rec r0 = db.add("plan_sheet", p.id, "",
                              {{"number", "A-101"}, {"version", "0"}, {"status", "Superseded"}, {"title", "Old"},
                               {"discipline", "Civil"}});
        const Rec r1 = db.add("plan_sheet", p.id, "", {{"number", "A-101"}, {"version", "1"}, {"status", "Current"}});
        // B-1 has no status field, so an empty status later shows that newVersion touched only
        // A-101's sheets.
        const Rec other = db.add("plan_sheet", p.id, "", {{"number", "B-1"}, {"version", "0"}});
        // The timestamp is kept so a later compare can show that r0 was not written again.
        const double r0Updated = db.get(r0.id)->updated;
        QVERIFY(PlanSheets::newVersion(db, nav, *db.get(r0.id), copy("rev.pdf")));
        const Rec r2 = *db.get(nav.selectedIn("plans"));
        QCOMPARE(r2.s("version"), QString("2"));
        QCOMPARE(r2.s("status"), QString("Current"));
        QCOMPARE(r2.s("title"), QString("Old"));
        QCOMPARE(r2.s("discipline"), QString("Civil"));
        QCOMPARE(db.get(r1.id)->s("status"), QString("Superseded"));
        QCOMPARE(db.get(r0.id)->updated, r0Updated);  // already superseded: not saved again
        QCOMPARE(db.get(other.id)->s("status"), QString());
        // A copy that fails changes nothing.
        const int before = db.list("plan_sheet", p.id).size();
        QString why;
        // The optional out-parameter receives the reason text without the file name.
        QVERIFY(!PlanSheets::newVersion(db, nav, r2, scratch() + "/missing.pdf", &why));
        QCOMPARE(why, QString("it is not a file"));
        QCOMPARE(db.list("plan_sheet", p.id).size(), before);
        QCOMPARE(db.get(r2.id)->s("status"), QString("Current"));
    }

    void badCopiesSayWhy()
    {
        const QString garbage = scratch() + "/garbage.pdf";
        QFile g(garbage);
        QVERIFY(g.open(QIODevice::WriteOnly));
        // Starts with a PDF header but has no body.
        g.write("%PDF-1.4 this is not really a PDF");
        g.close();
        const QString empty = scratch() + "/empty.pdf";
        QFile(empty).open(QIODevice::WriteOnly);
        const QString locked = scratch() + "/locked.pdf";
        // Encrypts the copy with a user password, so opening it needs one.
        run("qpdf", {"--encrypt", "secret", "owner", "256", "--", copy("toLock.pdf"), locked});
        QCOMPARE(PlanDocument::probe(scratch() + "/nothing.pdf"), QString("This sheet's PDF file is missing."));
        QCOMPARE(PlanDocument::probe(garbage),
                 QString("This sheet's PDF file cannot be read. It may be damaged or not a PDF."));
        // A zero-byte file gets the same message as a damaged one.
        QCOMPARE(PlanDocument::probe(empty), PlanDocument::probe(garbage));
        QCOMPARE(PlanDocument::probe(locked), QString("This sheet's PDF is password-protected and cannot be shown."));
        QCOMPARE(PlanDocument::probe(copy("fine.pdf")), QString());

        // A view over a file it cannot show must still take clicks without adding a markup.
        PlanView view(locked);
        view.resize(600, 400);
        view.show();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(300, 200));  // nothing to hit, no crash
        QCOMPARE(view.document().addedCount(), 0);
    }

    void gesturesBecomeAnnotations_data()
    {
        QTest::addColumn<bool>("rotated");
        QTest::newRow("plain") << false;
        QTest::newRow("turned a quarter") << true;
    }
    void gesturesBecomeAnnotations()
    {
        QFETCH(bool, rotated);
        const QString path = copy(rotated ? "turned.pdf" : "plain.pdf", rotated);
        TnSystem::ScopedAnswers answers;
        // Answers "Check beam" only to the markup note prompt with an Add button; any other prompt
        // is cancelled.
        answers->prompt = [](const TnSystem::Prompt& p) -> std::optional<QString> {
            return p.title == "Markup note" && p.accept == "Add" ? std::optional<QString>("Check beam") : std::nullopt;
        };
        auto view = std::make_unique<PlanView>(path);
        QCOMPARE(view->document().state(), PlanDocument::State::ready);
        // The sample sheet is 1728 x 1296 pt; the quarter turn swaps it to 1296 x 1728, so sizes
        // are reported as the page is shown.
        QCOMPARE(view->document().pageSize(0), rotated ? QSizeF(1296, 1728) : QSizeF(1728, 1296));
        view->resize(900, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        const QRectF page = view->pageRect(0);
        QVERIFY(page.width() > 800);  // fitted to the width
        // Maps page fractions to viewport pixels: with page left 20 and width 860, x 0.5 gives 20
        // + 430 = 450.
        auto at = [&](double x, double y) {
            return QPoint(int(page.left() + x * page.width()), int(page.top() + y * page.height()));
        };
        QWidget* vp = view->viewport();

        // A click without a drag adds nothing.
        view->setTool("box");
        QTest::mouseClick(vp, Qt::LeftButton, {}, at(0.2, 0.2));
        QCOMPARE(view->document().addedCount(), 0);

        // Blue is kept for every markup below, which the blue pixel checks rely on.
        view->setMarkColor(QColor(0, 0, 255));
        // Box dragged from lower right to upper left.
        QTest::mousePress(vp, Qt::LeftButton, {}, at(0.3, 0.3));
        // The box is dragged against the axes. The left-edge check later looks near x 0.1, so the
        // box must span 0.1 to 0.3 whichever way it was drawn.
        QTest::mouseMove(vp, at(0.2, 0.25));
        QTest::mouseMove(vp, at(0.1, 0.1));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at(0.1, 0.1));
        // Pen stroke.
        view->setTool("pen");
        QTest::mousePress(vp, Qt::LeftButton, {}, at(0.5, 0.5));
        // Five steps of +0.02, +0.01 from (0.5, 0.5) end at (0.6, 0.55), where the button is
        // released.
        for (int i = 1; i <= 5; ++i)
            QTest::mouseMove(vp, at(0.5 + i * 0.02, 0.5 + i * 0.01));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at(0.6, 0.55));
        // Highlight.
        view->setTool("highlight");
        QTest::mousePress(vp, Qt::LeftButton, {}, at(0.6, 0.1));
        QTest::mouseMove(vp, at(0.8, 0.2));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at(0.8, 0.2));
        // Note.
        view->setTool("text");
        // A click with the text tool asks for the note through the prompt answered above.
        QTest::mouseClick(vp, Qt::LeftButton, {}, at(0.4, 0.8));
        // Four markups: box, pen, highlight and note; the first click in box mode added none.
        QCOMPARE(view->document().addedCount(), 4);
        // Saves are not finished when addMark returns, so the file is read only after this wait.
        view->document().waitForSaves();

        int code = -1;
        // The third argument receives the exit status; 0 from qpdf --check means the file's
        // structure is sound.
        run("qpdf", {"--check", path}, &code);
        QCOMPARE(code, 0);
        const QStringList types = subtypes(path);
        // The two squares are the box and the highlight; the undo steps below rely on the same
        // count.
        QCOMPARE(types.filter("/Square").size(), 2);
        QCOMPARE(types.filter("/Ink").size(), 1);
        QVERIFY2(types.contains("/FreeText+AP"), qPrintable(types.join(' ')));
        QVERIFY(run("pdftotext", {path, "-"}).contains("Check beam"));

        // Every markup carries its own appearance: flattened into the page, each is still drawn
        // where it was made, as the page is shown.
        QCOMPARE(types.filter("+AP").size(), 4);
        const QString flat = path + ".flat.pdf";
        // Flattening draws each appearance into the page and removes the annotations, so the
        // picture shows only what the appearances hold.
        run("qpdf", {"--flatten-annotations=all", path, flat}, &code);
        QCOMPARE(code, 0);
        QVERIFY(subtypes(flat).isEmpty());
        const QImage img = pageImage(flat, 1);
        QVERIFY(!img.isNull());
        // The region x 0.09 to 0.115 straddles the box's left edge at 0.1; the next region lies
        // inside the box, where an outline-only box leaves no blue.
        QVERIFY(pixels(img, QRectF(0.09, 0.15, 0.025, 0.1), blue) > 0);        // the box's left edge
        QVERIFY(pixels(img, QRectF(0.15, 0.15, 0.1, 0.1), blue) == 0);         // and not inside it
        // The region 0.54 to 0.56 by 0.515 to 0.535 holds the stroke's second point (0.54, 0.52).
        QVERIFY(pixels(img, QRectF(0.54, 0.515, 0.02, 0.02), blue) > 0);       // the pen stroke
        // The region lies inside the highlight's 0.6 to 0.8 by 0.1 to 0.2 span, away from its
        // edges.
        QVERIFY(pixels(img, QRectF(0.65, 0.12, 0.1, 0.06), yellowish) > 20);   // the highlight
        // The note's text starts at the click at (0.4, 0.8) and is blue, because that was the mark
        // colour then.
        QVERIFY(pixels(img, QRectF(0.4, 0.795, 0.06, 0.03), blue) > 5);        // the note's text
        QVERIFY(run("pdftotext", {flat, "-"}).contains("Check beam"));

        // The pan tool drags the sheet and marks nothing.
        view->setZoom(2);
        view->setTool("pan");
        QScrollBar* h = view->horizontalScrollBar();
        QScrollBar* v = view->verticalScrollBar();
        // Starting mid-range means the 100 x 80 drag cannot hit either end of the scroll range.
        h->setValue(h->maximum() / 2);
        v->setValue(v->maximum() / 2);
        const QPoint scrolled(h->value(), v->value());
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(400, 300));
        QTest::mouseMove(vp, QPoint(350, 260));
        QTest::mouseMove(vp, QPoint(300, 220));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(300, 220));
        // The pointer moved 100 left and 80 up and the sheet follows it, so both scroll values
        // rise by the same amounts.
        QCOMPARE(QPoint(h->value(), v->value()), scrolled + QPoint(100, 80));
        QCOMPARE(view->document().addedCount(), 4);

        // Undo takes back this view's own markups, newest first, one per call.
        view->undoLast();
        view->document().waitForSaves();
        QVERIFY(!run("pdftotext", {path, "-"}).contains("Check beam"));
        QCOMPARE(subtypes(path).filter("/Square").size(), 2);
        view->undoLast();
        view->document().waitForSaves();
        QCOMPARE(subtypes(path).filter("/FreeText").size(), 0);
        QCOMPARE(subtypes(path).filter("/Square").size(), 1);
        QCOMPARE(subtypes(path).filter("/Ink").size(), 1);
        view->undoLast();
        view->document().waitForSaves();
        QCOMPARE(subtypes(path).filter("/Ink").size(), 0);
        QCOMPARE(subtypes(path).filter("/Square").size(), 1);
        run("qpdf", {"--check", path}, &code);
        QCOMPARE(code, 0);

        // A new view of the same file undoes nothing drawn before it.
        view.reset();
        PlanView again(path);
        again.undoLast();
        again.document().waitForSaves();
        QCOMPARE(subtypes(path).filter("/Square").size(), 1);
    }

    void markupStaysOnItsOwnPage()
    {
        // Three pages made from one marked page name one annotation list between them.
        const QString single = copy("single.pdf");
        PlanMark m;
        m.kind = PlanMark::Kind::box;
        m.color = QColor(0, 0, 255);
        m.rect = QRectF(0.1, 0.1, 0.2, 0.2);
        {
            // The block ends the document before qpdf copies the file.
            PlanDocument d(single);
            d.addMark(0, m);
        }
        const QString shared = scratch() + "/shared.pdf";
        QFile::remove(shared);
        // The same marked page is taken three times. The check below shows that all three pages
        // then point at one /Annots array.
        run("qpdf", {"--empty", "--pages", single, single, single, "--", shared});
        auto annotsOf = [](const QString& pdf) {
            QStringList out;
            // Entry 1 of the "qpdf" array is the object map. Each page's /Annots is wrapped in an
            // array only because QJsonDocument cannot hold a bare value.
            const QJsonObject objects = QJsonDocument::fromJson(run("qpdf", {"--json", "--json-key=qpdf", pdf}).toUtf8())
                                            .object().value("qpdf").toArray().at(1).toObject();
            for (auto it = objects.begin(); it != objects.end(); ++it) {
                const QJsonObject v = it.value().toObject().value("value").toObject();
                if (v.value("/Type").toString() == "/Page")
                    out << QJsonDocument(QJsonArray{v.value("/Annots")}).toJson(QJsonDocument::Compact);
            }
            return out;
        };
        const QStringList before = annotsOf(shared);
        QCOMPARE(before.size(), 3);
        // Three identical strings mean the three pages reference the same annotation array.
        QVERIFY2(before.count(before[0]) == 3, qPrintable(before.join(' ')));

        // A box drawn on the second page is in that page's list only, and drawn there only.
        m.color = QColor(0, 200, 0);
        m.rect = QRectF(0.6, 0.6, 0.2, 0.2);
        {
            PlanDocument d(shared);
            QCOMPARE(d.pageCount(), 3);
            // The page index is zero-based: 1 is the second page.
            d.addMark(1, m);
        }
        int code = -1;
        run("qpdf", {"--check", shared}, &code);
        QCOMPARE(code, 0);
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(shared);
        QVERIFY(doc);
        QList<int> counts;
        for (int i = 0; i < 3; ++i)
            counts << int(doc->page(i)->annotations().size());
        // Only the second page gains the green box, so it has the shared blue box plus its own;
        // the other two keep one.
        QCOMPARE(counts, (QList<int>{1, 2, 1}));
        for (int page = 1; page <= 3; ++page) {
            const QImage img = pageImage(shared, page);
            QVERIFY(pixels(img, QRectF(0.09, 0.15, 0.025, 0.1), blue) > 0);
            // pdftoppm numbers pages from 1, so page == 2 is the page marked above. The region x
            // 0.59 to 0.615 straddles the green box's left edge at 0.6.
            QCOMPARE(pixels(img, QRectF(0.59, 0.65, 0.025, 0.1), green) > 0, page == 2);
        }
    }

    void oddFilesGiveAMessageOrAPicture()
    {
        // A page of 200 x 200 in and a set of 500 pages open and show; at any zoom no picture is
        // larger than 4096 pixels a side, and none is the 1 x 1 answer of an oversized render.
        const QString big = scratch() + "/big page.pdf";
        {
            QPdfWriter w(big);
            // 200 x 200 inches: at any real zoom the full page is far larger than 4096 pixels a
            // side.
            w.setPageSize(QPageSize(QSizeF(200, 200), QPageSize::Inch));
            QPainter p(&w);
            p.drawLine(0, 0, w.width(), w.height());
        }
        const QString many = scratch() + "/many pages.pdf";
        {
            QPdfWriter w(many);
            QPainter p(&w);
            for (int i = 0; i < 500; ++i) {
                if (i > 0)
                    w.newPage();
                p.drawText(200, 200, QString::number(i + 1));
            }
        }
        // Each file is paired with the page count it must report.
        for (const auto& [file, pages] : {std::pair{big, 1}, std::pair{many, 500}}) {
            PlanView view(file);
            QCOMPARE(view.document().state(), PlanDocument::State::ready);
            QCOMPARE(view.document().pageCount(), pages);
            QList<QSize> sizes;
            // Records the size of every picture delivered for the view, at every zoom and scroll
            // position below.
            connect(&view.document(), &PlanDocument::rendered, this,
                    [&](quint64, int, double, const QRect&, const QImage& img) { sizes << img.size(); });
            view.resize(700, 500);
            view.show();
            // The short wait lets the view ask for its renders before the count of pending renders
            // is polled down to zero.
            auto settleRenders = [&] {
                QTest::qWait(60);
                QTRY_COMPARE_WITH_TIMEOUT(view.pendingRenders(), 0, 30000);
            };
            settleRenders();
            // Zooms to 32 around the viewport's centre (350, 250 of 700 x 500).
            view.setZoom(32, QPointF(350, 250));
            settleRenders();
            // On the 500-page file this reaches the last pages, which are rendered only now.
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
            settleRenders();
            QVERIFY(!view.grab().isNull());
            QVERIFY(!sizes.isEmpty());
            for (const QSize& s : std::as_const(sizes))
                QVERIFY2(s.width() > 1 && s.height() > 1 && s.width() <= 4096 && s.height() <= 4096,
                         qPrintable(QString("%1 x %2").arg(s.width()).arg(s.height())));
        }

        // A picture named .pdf and a cut-off file say that they cannot be read, or show what is left.
        const QString png = scratch() + "/photo.pdf";
        // PNG data saved under a .pdf name; probe judges the contents, not the extension.
        QImage(40, 40, QImage::Format_RGB32).save(png, "PNG");
        QCOMPARE(PlanDocument::probe(png), QString("This sheet's PDF file cannot be read. It may be damaged or not a PDF."));
        const QString whole = copy("whole.pdf"), cut = scratch() + "/cut.pdf";
        QFile in(whole);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QFile out(cut);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Keeps only the first half of the bytes, so the file's end is gone.
        out.write(in.read(in.size() / 2));
        out.close();
        // Either a message or a partial page is acceptable; only a picture that can be grabbed is
        // required.
        for (const QString& file : {png, cut}) {
            PlanView view(file);
            view.resize(600, 400);
            view.show();
            QTest::qWait(60);
            QTRY_COMPARE_WITH_TIMEOUT(view.pendingRenders(), 0, 30000);
            QVERIFY(!view.grab().isNull());
        }

        // The copy deleted while it is shown: the next markup writes the sheet again, whole.
        const QString gone = copy("gone.pdf");
        {
            PlanView view(gone);
            view.resize(600, 400);
            view.show();
            // The copy is removed after the view has opened it, so the mark below must be saved
            // with no file in place.
            QVERIFY(QFile::remove(gone));
            alerts.clear();
            PlanMark m;
            m.kind = PlanMark::Kind::box;
            m.color = Qt::red;
            m.rect = QRectF(0.1, 0.1, 0.2, 0.2);
            // No alert is expected; the check after this block reads a valid file holding one
            // square.
            view.document().addMark(0, m);
            view.document().waitForSaves();
        }
        int code = -1;
        run("qpdf", {"--check", gone}, &code);
        QCOMPARE(code, 0);
        QCOMPARE(subtypes(gone).filter("/Square").size(), 1);
        QVERIFY(alerts.isEmpty());
    }

    void markColourReachesThePage()
    {
        const QString path = copy("colour.pdf");
        PlanView view(path);
        view.resize(900, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QRectF page = view.pageRect(0);
        view.setTool("box");
        view.setMarkColor(QColor(255, 0, 0));
        QWidget* vp = view.viewport();
        // The box spans 0.05 to 0.2 by 0.85 to 0.95 of the page; at 20 dpi a 1728 pt wide sheet is
        // 480 pixels, so the scan below covers x 19..32.
        const QPoint a(int(page.left() + 0.05 * page.width()), int(page.top() + 0.85 * page.height()));
        const QPoint b(int(page.left() + 0.2 * page.width()), int(page.top() + 0.95 * page.height()));
        QTest::mousePress(vp, Qt::LeftButton, {}, a);
        QTest::mouseMove(vp, b);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, b);
        view.document().waitForSaves();
        // Without -f or -l, -singlefile writes only the first page.
        run("pdftoppm", {"-r", "20", "-png", "-singlefile", path, scratch() + "/colour"});
        const QImage img(scratch() + "/colour.png");
        QVERIFY(!img.isNull());
        // The box's left edge, 5 % in from the page's left.
        int red = 0;
        for (int y = int(img.height() * 0.86); y < int(img.height() * 0.94); ++y)
            for (int x = int(img.width() * 0.04); x < int(img.width() * 0.07); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                    ++red;
            }
        QVERIFY(red > 0);
    }

    void failedSaveIsSaidAndRetried()
    {
        const QString path = copy("locked-folder.pdf");
        PlanView view(path);
        view.resize(600, 400);
        // Something that is not a file stands where the sheet must be written: the rename fails.
        QVERIFY(QFile::rename(path, path + ".kept"));
        QVERIFY(QDir().mkpath(path + "/inside"));
        alerts.clear();
        PlanMark m;
        m.kind = PlanMark::Kind::box;
        m.color = Qt::red;
        m.rect = QRectF(0.1, 0.1, 0.2, 0.2);
        view.document().addMark(0, m);
        view.document().waitForSaves();
        // The alert may come after the save returns, so the list is polled until it holds one
        // entry.
        QTRY_COMPARE(alerts.size(), 1);
        QVERIFY(alerts[0].startsWith("Couldn't save the markup|"));
        // The failed save left the folder standing.
        QVERIFY(QFileInfo(path).isDir());
        // The next save writes both markups once the place is free again.
        QVERIFY(QDir(path).removeRecursively());
        QVERIFY(QFile::rename(path + ".kept", path));
        m.rect = QRectF(0.5, 0.5, 0.2, 0.2);
        // Both squares in the file after this save mean the first markup was kept after its failed
        // save and written with this one.
        view.document().addMark(0, m);
        view.document().waitForSaves();
        QCOMPARE(subtypes(path).filter("/Square").size(), 2);
    }

    // A render once started runs to its end on a page of one huge picture: what a sheet no longer
    // wants must never start. One document: a newer set of renders replaces the waiting one, and
    // its renders never overlap. Many documents left in quick succession: their waiting renders
    // are dropped and only a few run at once in the whole program.
    void rendersNobodyWaitsForNeverStart()
    {
        const QString heavy = scratch() + "/heavy-queue.pdf";
        // A page that takes a long time to draw, so a render stays under way while the queue is
        // driven.
        QVERIFY(writeHeavyPlan(heavy, 12000));
        // Renders from earlier tests must finish before the counters are reset, or they would be
        // counted here.
        QTRY_COMPARE_WITH_TIMEOUT(PlanJobs::load().running, 0, 30000);  // earlier tests' renders

        PlanJobs::resetLoad();
        {
            PlanDocument doc(heavy);
            QList<quint64> answered;
            connect(&doc, &PlanDocument::rendered, this, [&](quint64 ticket) { answered << ticket; });
            doc.requestRender(0, 0.1);
            QTRY_COMPARE(PlanJobs::load().running, 1);  // under way
            // One render is already running, so this one waits in the queue.
            doc.requestRender(0, 0.2);                   // waits
            // Drops the waiting 0.2 render. The expected answers below show that the running 0.1
            // render delivers nothing either.
            doc.cancelRenders();
            const quint64 newer = doc.requestRender(0, 0.3);
            // Only the ticket returned for the 0.3 request is answered.
            QTRY_COMPARE_WITH_TIMEOUT(answered, QList<quint64>{newer}, 30000);
            // Two starts, 0.1 and 0.3: the cancelled 0.2 render never started. A peak of one shows
            // that 0.3 waited for 0.1 to end.
            QCOMPARE(PlanJobs::load().started, 2);
            QCOMPARE(PlanJobs::load().mostAtOnce, 1);
        }

        QTRY_COMPARE_WITH_TIMEOUT(PlanJobs::load().running, 0, 30000);
        PlanJobs::resetLoad();
        // Each document is destroyed at the end of its turn, 30 ms after asking for a render.
        for (int i = 0; i < 10; ++i) {
            PlanDocument left(heavy);
            left.requestRender(0, 0.1);
            QTest::qWait(30);
        }
        PlanDocument kept(heavy);
        QSignalSpy rendered(&kept, &PlanDocument::rendered);
        kept.requestRender(0, 0.1);
        QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 1, 60000);
        const PlanJobs::Load load = PlanJobs::load();
        // Of the eleven documents, at most three renders may start in all, and at most two may run
        // at once.
        QVERIFY2(load.mostAtOnce <= 2, qPrintable(QString("%1 renders at once").arg(load.mostAtOnce)));
        QVERIFY2(load.started <= 3, qPrintable(QString("%1 renders started").arg(load.started)));
    }

    // Last: the process then ends while the library may still be drawing the heavy page.
    void leavingAHeavySheetDoesNotWait()
    {
        const QString heavy = scratch() + "/heavy.pdf";
        // Heavier than the queue test, so the page is still being drawn during the save and the
        // teardown below.
        QVERIFY(writeHeavyPlan(heavy, 24000));
        auto view = std::make_unique<PlanView>(heavy);
        view->resize(900, 700);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // Waits until the view has a render under way before the markup is written.
        QTRY_VERIFY(view->pendingRenders() > 0);
        QTest::qWait(300);  // the library is drawing the page now, for seconds

        // A markup is written while the page is still being drawn.
        PlanMark m;
        m.kind = PlanMark::Kind::note;
        m.color = Qt::red;
        m.text = "Heavy";
        m.rect = QRectF(0.1, 0.1, 0.1, 0.05);
        QElapsedTimer clock;
        clock.start();
        view->document().addMark(0, m);
        view->document().waitForSaves();
        // The save must finish well within the time the page takes to draw.
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString("the save took %1 ms").arg(clock.elapsed())));
        // The heavy page held no annotations before, so the note is the only one.
        QCOMPARE(subtypes(heavy), QStringList{"/FreeText+AP"});
        QVERIFY(view->pendingRenders() > 0);  // the picture is still on its way

        // Leaving the sheet does not wait for the picture either.
        clock.restart();
        // Destroying the view must return at once, even with a render still running.
        view.reset();
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString("leaving took %1 ms").arg(clock.elapsed())));
    }
};

QTEST_MAIN(TstPlans)
#include "tst_plans.moc"
