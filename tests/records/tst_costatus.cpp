// A change order taken out of Approved, from the record editor's status field and from the
// change-order panel's status buttons, made a sub order, moved to another project or deleted, while
// pay applications bill on its schedule-of-values line.
#include "kit/tncontrols.h"
#include "kit/tnsystem.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "records/binding.h"
#include "records/costatus.h"
#include "records/editor.h"
#include "records/inputs.h"
#include "records/listlogic.h"
#include "records/panels_widgets.h"
#include "records_fixture.h"
#include "store/db.h"
#include "store/modules.h"
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

void settle()
{
    RecFixture::settle();
    RecWatch::shared().flush();
    RecFixture::settle();
}

QString statusOf(const QString& id)
{
    return DB::shared().get(id).value_or(Rec{}).s("status");
}

// The editor's choice named `name` ("Status", "Type", "Project"), or null.
ThemedChoice* choiceNamed(const RecordEditor& ed, const QString& name)
{
    for (ThemedChoice* c : ed.findChildren<ThemedChoice*>())
        if (c->accessibleName() == name)
            return c;
    return nullptr;
}

// Every G702 line and G703 row of one application, each row under its line's id.
QString figuresOf(const Rec& app)
{
    const DB::PayAppData d = DB::shared().payAppData(*DB::shared().get(app.id), 0);
    const Calc::G702& g = d.calc.g702;
    QStringList out;
    for (qint64 v : {g.l1, g.l2, g.l3, g.l4, g.l5a, g.l5b, g.l5, g.l6, g.l7, g.l8, g.l9})
        out << QString::number(v);
    for (qsizetype i = 0; i < d.calc.rows.size(); ++i) {
        const Calc::PayRow& r = d.calc.rows[i];
        out << QStringLiteral("\n%1: %2 %3 %4 %5 %6 %7 %8 %9 %10")
                   .arg(d.sov.value(i).id).arg(r.line.scheduled).arg(r.line.previous).arg(r.line.thisPeriod)
                   .arg(r.line.stored).arg(r.completed).arg(r.pct).arg(r.balance).arg(r.retWork).arg(r.retMat);
    }
    return out.join(QLatin1Char(' '));
}

QStringList coLines(const Rec& co)
{
    QStringList out;
    for (const Rec& l : DB::shared().list("sov_line", co.project))
        if (l.s("co") == co.id)
            out << l.id;
    return out;
}

}  // namespace

class TestCOStatus : public QObject {
    Q_OBJECT

    Rec project, other;
    int made = 0;

    // An approved owner change order of $1,100.00 (its schedule-of-values line made) and two
    // applications, an approved and a draft one, with the given amounts on that line.
    Rec approvedOrder(qint64 onFirst, qint64 onSecond)
    {
        DB& db = DB::shared();
        const QString number = QString::number(++made);
        const Rec co = db.add("co", project.id, "",
                              {{"number", number}, {"title", "Extra footings"}, {"kind", "owner"}, {"status", "pending"},
                               {"markup", "10"}});
        db.add("co_line", project.id, co.id, {{"description", "Footings"}, {"amount", "100000"}});
        db.setCOStatus(*db.get(co.id), "approved");
        const QString line = coLines(co).value(0);
        const Rec first = db.add("pay_app", project.id, "", {{"number", "1"}, {"status", "approved"}});
        const Rec second = db.add("pay_app", project.id, "", {{"number", "2"}, {"status", "draft"}});
        db.setPayLine(first, line, onFirst, std::nullopt);
        db.setPayLine(second, line, onSecond, 0);
        return *db.get(co.id);
    }

private slots:
    void initTestCase()
    {
        TnUI::shared().applyPalette();
        RecFixture::freshCompany("Acme Builders");
        project = RecFixture::project("Elm Street Remodel", {{"contract", "18500000"}});
    }

    void cleanup()
    {
        // Each case's applications bill only on its own order's line; earlier ones go.
        for (const Rec& a : DB::shared().list("pay_app", project.id))
            DB::shared().remove(a.id);
    }

    // "Pending" chosen by keys in the editor's status field or pressed among the panel's status
    // buttons: asked only when an application bills on the order's line; Cancel leaves the order
    // approved, its line in place and the field and the buttons showing Approved; OK moves it and
    // its line goes.
    void leavingApprovedAsksWhenItsLineIsBilled_data()
    {
        QTest::addColumn<bool>("byField");
        QTest::addColumn<qint64>("onFirst");
        QTest::addColumn<qint64>("onSecond");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("asked");
        QTest::newRow("field, billed, Cancel") << true << qint64(47531) << qint64(10000) << false << true;
        QTest::newRow("field, billed, OK") << true << qint64(47531) << qint64(10000) << true << true;
        QTest::newRow("buttons, billed, Cancel") << false << qint64(47531) << qint64(10000) << false << true;
        QTest::newRow("buttons, billed, OK") << false << qint64(47531) << qint64(10000) << true << true;
        QTest::newRow("buttons, draft only, Cancel") << false << qint64(0) << qint64(-2500) << false << true;
        QTest::newRow("field, nothing billed") << true << qint64(0) << qint64(0) << false << false;
        QTest::newRow("buttons, nothing billed") << false << qint64(0) << qint64(0) << false << false;
    }

    void leavingApprovedAsksWhenItsLineIsBilled()
    {
        QFETCH(bool, byField);
        QFETCH(qint64, onFirst);
        QFETCH(qint64, onSecond);
        QFETCH(bool, ok);
        QFETCH(bool, asked);
        const Rec co = approvedOrder(onFirst, onSecond);
        const QStringList line = coLines(co);
        QCOMPARE(line.size(), 1);

        RecordEditor ed(*Modules::get("cos"), co.id);
        ed.resize(780, 900);
        ed.show();
        settle();
        ThemedChoice* field = choiceNamed(ed, "Status");
        auto* panel = ed.findChild<Panels::TotalsPanel*>();
        QVERIFY(field && panel);
        QCOMPARE(panel->statusButtons().size(), 4);
        QCOMPARE(field->accessibleValue(), QString("Approved"));

        TnSystem::ScopedAnswers answers;
        QString statusWhileAsked;
        answers->confirm = [&](const TnSystem::Confirmation&) {
            statusWhileAsked = statusOf(co.id);
            return ok;
        };
        if (byField) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_P);
        } else {
            QTest::mouseClick(panel->statusButtons()[1], Qt::LeftButton);
        }
        settle();

        QCOMPARE(answers->confirmations.size(), asked ? 1 : 0);
        const bool moved = !asked || ok;
        QCOMPARE(statusOf(co.id), moved ? QString("pending") : QString("approved"));
        QCOMPARE(coLines(co), moved ? QStringList() : line);
        QCOMPARE(field->accessibleValue(), moved ? QString("Pending") : QString("Approved"));
        QCOMPARE(panel->statusButtons()[0]->isChecked(), !moved);
        QCOMPARE(panel->statusButtons()[1]->isChecked(), moved);
        QCOMPARE(panel->statusButtons()[0]->prominent(), !moved);
        if (!asked)
            return;
        QCOMPARE(statusWhileAsked, QString("approved"));
        const TnSystem::Confirmation& c = answers->confirmations[0];
        QCOMPARE(c.title, QString("Take a billed change order out of Approved?"));
        const QString apps = onFirst != 0 ? "Pay Apps #1 and #2 bill $575.31" : "Pay App #2 bills -$25.00";
        QCOMPARE(c.message, apps + " against line CO-" + co.s("number") +
                                ". Setting this change order to Pending takes its line and those amounts off "
                                "every application, paid ones included, until it is approved again.");
        QCOMPARE(c.accept, QString("Set to Pending"));
        QCOMPARE(c.cancel, QString("Cancel"));
        QVERIFY(c.destructive);
        QVERIFY(!c.acceptIsDefault);
    }

    // The neighbouring acts that take the order's line off every application, each as a user meets
    // it in the editor: its Type made Sub by keys, its Project picked by keys, its Delete pressed.
    // Billed: asked, the act named; Cancel keeps the order, its line, every application's figure and
    // the field's shown value; OK does the act and the line goes. Not billed: no question of its
    // own (a delete asks only the usual question).
    // A delete of an order taken out of Approved (or rejected) after it was billed asks the same way:
    // its line and those amounts wait for it to be approved again, and go for good with it. Cancel
    // keeps the order remembering its line: approved again, the application's figure comes back.
    void neighbouringActsAskWhenItsLineIsBilled_data()
    {
        QTest::addColumn<QString>("act");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("billed");
        QTest::addColumn<bool>("ok");
        for (const char* act : {"kind", "project", "delete"}) {
            QTest::newRow(qPrintable(QString(act) + ", billed, Cancel")) << QString(act) << "approved" << true << false;
            QTest::newRow(qPrintable(QString(act) + ", billed, OK")) << QString(act) << "approved" << true << true;
            QTest::newRow(qPrintable(QString(act) + ", nothing billed")) << QString(act) << "approved" << false << true;
        }
        for (const char* status : {"pending", "rejected"}) {
            QTest::newRow(qPrintable(QString("delete, ") + status + " after billed, Cancel"))
                << "delete" << QString(status) << true << false;
            QTest::newRow(qPrintable(QString("delete, ") + status + " after billed, OK"))
                << "delete" << QString(status) << true << true;
        }
    }

    void neighbouringActsAskWhenItsLineIsBilled()
    {
        QFETCH(QString, act);
        QFETCH(QString, status);
        QFETCH(bool, billed);
        QFETCH(bool, ok);
        DB& db = DB::shared();
        if (other.id.isEmpty())
            other = RecFixture::project("Oak Avenue Addition", {{"contract", "9000000"}});
        const Rec co = approvedOrder(billed ? 47531 : 0, billed ? 10000 : 0);
        const QStringList line = coLines(co);
        QCOMPARE(line.size(), 1);
        const Rec app1 = db.list("pay_app", project.id).value(0);
        const qint64 dueApproved = db.payAppData(app1, 0).calc.g702.l8;
        const bool approved = status == "approved";
        if (!approved)
            db.setCOStatus(*db.get(co.id), status);
        const QStringList shown = approved ? line : QStringList();
        const qint64 dueBefore = db.payAppData(app1, 0).calc.g702.l8;

        RecordEditor ed(*Modules::get("cos"), co.id);
        ed.resize(780, 900);
        ed.show();
        settle();
        QPointer<ThemedChoice> field = choiceNamed(ed, act == "kind" ? "Type" : "Project");
        QPushButton* trash = nullptr;
        for (QPushButton* b : ed.findChildren<QPushButton*>())
            if (b->toolTip() == "Delete")
                trash = b;
        QVERIFY(field && trash);

        TnSystem::ScopedAnswers answers;
        QString kindWhileAsked, projectWhileAsked;
        answers->confirm = [&](const TnSystem::Confirmation&) {
            const Rec now = db.get(co.id).value_or(Rec{});
            kindWhileAsked = now.s("kind");
            projectWhileAsked = now.project;
            return ok;
        };
        if (act == "delete") {
            QTest::mouseClick(trash, Qt::LeftButton);
        } else {
            field->setFocus();
            QTest::keyClick(field, act == "kind" ? Qt::Key_S : Qt::Key_O);
        }
        settle();

        QCOMPARE(answers->confirmations.size(), billed || act == "delete" ? 1 : 0);
        const bool done = !billed || ok;
        const std::optional<Rec> now = db.get(co.id);
        QCOMPARE(bool(now), !(done && act == "delete"));
        if (act == "kind") {
            QCOMPARE(now->s("kind"), done ? QString("sub") : QString("owner"));
            QCOMPARE(field->accessibleValue(), done ? QString("Sub") : QString("Owner"));
        } else if (act == "project") {
            QCOMPARE(now->project, done ? other.id : project.id);
            QCOMPARE(field->accessibleValue(), done ? QString("Oak Avenue Addition") : QString("Elm Street Remodel"));
        }
        QCOMPARE(coLines(co), done ? QStringList() : shown);
        QCOMPARE(db.payAppData(*db.get(app1.id), 0).calc.g702.l8 == dueBefore, !billed || !ok || !approved);
        if (!done && !approved) {
            QCOMPARE(now->s("sov"), line.first());
            db.setCOStatus(*now, "approved");
            QCOMPARE(coLines(co), line);
            QCOMPARE(db.payAppData(*db.get(app1.id), 0).calc.g702.l8, dueApproved);
        }
        if (act == "delete" && !billed) {
            QCOMPARE(answers->confirmations[0].title, QString("Delete this change order?"));
            return;
        }
        if (!billed)
            return;
        QCOMPARE(kindWhileAsked, QString("owner"));
        QCOMPARE(projectWhileAsked, project.id);
        const TnSystem::Confirmation& c = answers->confirmations[0];
        const QString billing = "Pay Apps #1 and #2 bill $575.31 against line CO-" + co.s("number") + ". ";
        if (act == "kind") {
            QCOMPARE(c.title, QString("Make a billed change order a sub change order?"));
            QCOMPARE(c.message, billing + "Setting this change order's type to Sub takes its line and those amounts "
                                          "off every application, paid ones included, until it is an owner change "
                                          "order again.");
            QCOMPARE(c.accept, QString("Set to Sub"));
        } else if (act == "project") {
            QCOMPARE(c.title, QString("Move a billed change order to another project?"));
            QCOMPARE(c.message, billing + "Moving this change order to Oak Avenue Addition takes its line and those "
                                          "amounts off every application of this project, paid ones included.");
            QCOMPARE(c.accept, QString("Move"));
        } else if (approved) {
            QCOMPARE(c.title, QString("Delete a billed change order?"));
            QCOMPARE(c.message, billing + "Deleting this change order deletes its line and removes those amounts "
                                          "from every application, paid ones included. This can't be undone.");
            QCOMPARE(c.accept, QString("Delete"));
        } else {
            QCOMPARE(c.title, QString("Delete a billed change order?"));
            QCOMPARE(c.message, "Pay Apps #1 and #2 billed $575.31 against line CO-" + co.s("number") +
                                    ", which comes back with those amounts when this change order is approved "
                                    "again. Deleting this change order deletes that line for good, and those "
                                    "amounts with it from every application, paid ones included. This can't be "
                                    "undone.");
            QCOMPARE(c.accept, QString("Delete"));
        }
        QCOMPARE(c.cancel, QString("Cancel"));
        QVERIFY(c.destructive);
        QVERIFY(!c.acceptIsDefault);
    }

    // A billed order approved by an older version of the program, which kept no id of its line on
    // the order: moved to another project with its Project picker and back, its line comes back under
    // the same id, and every G702 and G703 figure of the approved and the draft application with it.
    void anOlderOrderMovedAndBackKeepsEveryFigure()
    {
        DB& db = DB::shared();
        if (other.id.isEmpty())
            other = RecFixture::project("Oak Avenue Addition", {{"contract", "9000000"}});
        Rec co = approvedOrder(47531, 10000);
        co.f.remove("sov");
        db.save(co);
        const QStringList line = coLines(co);
        QCOMPARE(line.size(), 1);
        const QList<Rec> apps = db.list("pay_app", project.id);
        QCOMPARE(apps.size(), 2);
        const QString before1 = figuresOf(apps[0]), before2 = figuresOf(apps[1]);
        QVERIFY(before1.contains(line.first()));

        RecordEditor ed(*Modules::get("cos"), co.id);
        ed.resize(780, 900);
        ed.show();
        settle();
        QPointer<ThemedChoice> field = choiceNamed(ed, "Project");
        QVERIFY(field);
        TnSystem::ScopedAnswers answers;
        answers->confirm = [](const TnSystem::Confirmation&) { return true; };
        field->setFocus();
        QTest::keyClick(field, Qt::Key_O);
        settle();
        QCOMPARE(db.get(co.id)->project, other.id);
        QVERIFY(!figuresOf(apps[0]).contains(line.first()));
        QVERIFY(field);
        QTest::keyClick(field, Qt::Key_E);
        settle();

        QCOMPARE(answers->confirmations.size(), 1);
        QCOMPARE(db.get(co.id)->project, project.id);
        QCOMPARE(coLines(co), line);
        QCOMPARE(figuresOf(apps[0]), before1);
        QCOMPARE(figuresOf(apps[1]), before2);
    }

    // A billed order moved to another project (approved, its line with it; or pending, its line
    // gone) still holds what the applications of the project it came from billed on its line, and
    // gets it back when moved back: deleting it there loses that for good, so the delete asks,
    // naming it, as it does in its own project.
    void aMovedOrderAsksBeforeItsDeleteLosesWhatWasBilled()
    {
        DB& db = DB::shared();
        if (other.id.isEmpty())
            other = RecFixture::project("Oak Avenue Addition", {{"contract", "9000000"}});
        for (const QString status : {"approved", "pending", "rejected"}) {
            const Rec co = approvedOrder(47531, 10000);
            if (status != "approved")
                db.setCOStatus(*db.get(co.id), status);
            RecordList::moveToProject(co.id, other.id);
            QCOMPARE(db.get(co.id)->project, other.id);

            const std::optional<TnSystem::Confirmation> c = COStatus::deleteQuestion(db, co.id);
            QVERIFY2(c, qPrintable(status));
            QCOMPARE(c->title, QString("Delete a billed change order?"));
            QVERIFY2(c->message.startsWith("Pay Apps #1 and #2 of Elm Street Remodel "), qPrintable(c->message));
            QVERIFY2(c->message.contains("$575.31 against line CO-" + co.s("number")), qPrintable(c->message));
            RecordList::moveToProject(co.id, project.id);
            cleanup();
        }
    }

    // Choices that keep the order approved, or that start from another status, ask nothing: the
    // order approved again by its button, and a pending order rejected.
    void otherChoicesAskNothing()
    {
        const Rec co = approvedOrder(47531, 0);
        RecordEditor ed(*Modules::get("cos"), co.id);
        ed.show();
        settle();
        auto* panel = ed.findChild<Panels::TotalsPanel*>();
        QVERIFY(panel);
        TnSystem::ScopedAnswers answers;
        answers->confirm = [](const TnSystem::Confirmation&) { return true; };
        QTest::mouseClick(panel->statusButtons()[0], Qt::LeftButton);  // Approved, as it is
        settle();
        QCOMPARE(answers->confirmations.size(), 0);
        QCOMPARE(statusOf(co.id), QString("approved"));
        QTest::mouseClick(panel->statusButtons()[1], Qt::LeftButton);  // Pending: asked
        QCOMPARE(answers->confirmations.size(), 1);
        QTest::mouseClick(panel->statusButtons()[2], Qt::LeftButton);  // Rejected from Pending
        QTest::mouseClick(panel->statusButtons()[0], Qt::LeftButton);  // approved again
        settle();
        QCOMPARE(answers->confirmations.size(), 1);
        QCOMPARE(statusOf(co.id), QString("approved"));
    }
};

QTEST_MAIN(TestCOStatus)
#include "tst_costatus.moc"
