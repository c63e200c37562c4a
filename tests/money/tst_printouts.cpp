// The three money printouts: their pages after the shared header, byte for byte against golden
// files (a small project whose names hold "&", "<" and ">"), and the pay application saved as a
// PDF through the printing road, checked with pdftotext and qpdf; a 1,000-line continuation sheet
// keeps every row once.
#include "money_fixture.h"
#include "kit/tnsystem.h"
#include "money/budgetscreen.h"
#include "money/jobcostscreen.h"
#include "money/payappdetail.h"
#include "output/pdfout.h"
#include "shell/nav.h"
#include "store/db.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The golden file's text; with QR_UPDATE_GOLDEN set, the file is written from `actual` first.
QString golden(const QString& name, const QString& actual)
{
    // The compiler sees this file by a path relative to the build folder, two above the program.
    QString source = QStringLiteral(__FILE__);
    if (QFileInfo(source).isRelative())
        source = QCoreApplication::applicationDirPath() + QStringLiteral("/../../") + source;
    const QString path = QFileInfo(source).absolutePath() + QStringLiteral("/golden/") + name;
    if (qEnvironmentVariableIsSet("QR_UPDATE_GOLDEN")) {
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(actual.toUtf8());
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("(missing golden file %1)").arg(path);
    return QString::fromUtf8(in.readAll());
}

QString run(const QString& program, const QStringList& args, int* rc = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    if (rc)
        *rc = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

class TestPrintouts : public QObject {
    Q_OBJECT
    DB& db() { return DB::shared(); }

    struct Book {
        Rec project, app;
    };
    // A project with a client, two cost codes, a budget, a change order, a purchase order, a cost,
    // a two-line schedule of values and two applications.
    Book book()
    {
        RecFixture::freshCompany("Smith & Sons");
        Book b;
        const Rec client = db().add("contact", "", "", {{"name", "Owner <Holdings> & Co"}});
        b.project = RecFixture::project("Harbor & Main", {{"number", "7"}, {"client", client.id}, {"contract", "1500000"}});
        const Rec c1 = db().add("cost_code", "", "", {{"code", "03-000"}, {"name", "Concrete & <Forms>"}});
        const Rec c2 = db().add("cost_code", "", "", {{"code", "09-000"}, {"name", "Finishes"}});
        db().add("budget_line", b.project.id, "", {{"costCode", c1.id}, {"original", "1000000"}});
        db().add("budget_line", b.project.id, "", {{"costCode", c2.id}, {"original", "200000"}});
        const Rec co = db().add("co", b.project.id, "", {{"kind", "owner"}, {"status", "pending"}, {"number", "1"}});
        db().add("co_line", b.project.id, co.id, {{"costCode", c2.id}, {"amount", "-5000"}});
        const Rec po = db().add("po", b.project.id, "", {{"status", "Issued"}});
        db().add("po_line", b.project.id, po.id, {{"costCode", c1.id}, {"qty", "1"}, {"unitCost", "1100000"}});
        db().add("expense", b.project.id, "", {{"costCode", c2.id}, {"amount", "123456"}});
        db().add("expense", b.project.id, "", {{"amount", "1"}});
        const Rec s1 = db().add("sov_line", b.project.id, "", {{"item", "1"}, {"description", "Sitework & <grading>"},
                                                               {"scheduled", "1000000"}, {"sort", "1"}});
        const Rec s2 = db().add("sov_line", b.project.id, "", {{"item", "2"}, {"description", "Zero line"},
                                                               {"scheduled", "0"}, {"sort", "2"}});
        const Rec a1 = db().add("pay_app", b.project.id, "", {{"number", "1"}, {"retWork", "10"}, {"retMat", "5"}});
        db().setPayLine(a1, s1.id, 400000, 0);
        b.app = db().add("pay_app", b.project.id, "", {{"number", "2"}, {"periodTo", "2026-11-30"}, {"retWork", "10"}, {"retMat", ""}});
        db().setPayLine(b.app, s1.id, 250000, 100000);
        db().setPayLine(b.app, s2.id, -100, 0);
        return b;
    }

private slots:
    void pagesAfterTheHeader()
    {
        TnSystem::ScopedAnswers answers;
        answers->now = [] { return QDateTime(QDate(2026, 12, 14), QTime(9, 0)); };
        const Book b = book();
        const QString pay = PayAppDetail::payHTML(b.app, db().payAppData(b.app, 0));
        const QString payHead = PDFOut::header(QStringLiteral("Application for Payment #2"), b.project);
        QVERIFY(pay.startsWith(payHead));
        QCOMPARE(pay.mid(payHead.size()), golden("payapp.html", pay.mid(payHead.size())));

        const QString budget = BudgetScreen::budgetHTML(b.project, db().budget(b.project.id));
        const QString budgetHead = PDFOut::header(QStringLiteral("Project Budget"), b.project);
        QVERIFY(budget.startsWith(budgetHead));
        QCOMPARE(budget.mid(budgetHead.size()), golden("budget.html", budget.mid(budgetHead.size())));

        const QString cost = JobCostScreen::reportHTML(b.project);
        const QString costHead = PDFOut::header(QStringLiteral("Job Cost Report — Budget vs Actual"), b.project);
        QVERIFY(cost.startsWith(costHead));
        QCOMPARE(cost.mid(costHead.size()), golden("jobcost.html", cost.mid(costHead.size())));

        // A project without lines: the sheet holds only the TOTAL row.
        const Rec empty = RecFixture::project("Empty");
        const Rec a = db().add("pay_app", empty.id, "", {{"number", "1"}});
        const QString none = PayAppDetail::payHTML(a, db().payAppData(a, 0));
        QVERIFY(none.contains("<td align=left style='font-size:6.5pt'></td><td align=left style='font-size:6.5pt'>TOTAL</td>"));
        const QString noneHead = PDFOut::header(QStringLiteral("Application for Payment #1"), empty);
        QCOMPARE(none.mid(noneHead.size()).count("<tr>"), 11 + 1);  // the G702 lines and TOTAL

        // Retainage percentages print in the number style, never in exponent form.
        const Rec huge = db().add("pay_app", empty.id, "", {{"number", "3"}, {"retWork", "1e+300"}, {"retMat", "12500.5"}});
        const QString wide = PayAppDetail::payHTML(huge, db().payAppData(huge, 0));
        QVERIFY(wide.contains("5a. Retainage \u2014 1,000,000,"));
        QVERIFY(wide.contains(",000% of completed work"));
        QVERIFY(wide.contains("5b. Retainage \u2014 12,500.5% of stored material"));
        QVERIFY(!wide.contains("e+"));
    }

    // The pay application through the save road: text, checks, and a long sheet kept whole.
    void payAppPdf()
    {
        const Book b = book();
        for (int i = 0; i < 998; ++i)
            db().add("sov_line", b.project.id, "", {{"item", QStringLiteral("L%1").arg(i + 3, 4, 10, QChar('0'))},
                                                    {"description", QStringLiteral("Line %1 & more").arg(i + 3)},
                                                    {"scheduled", "1000"}, {"sort", QString::number(i + 3)}});
        QTemporaryDir dir;
        const QString path = dir.filePath("Pay App 2.pdf");
        TnSystem::ScopedAnswers answers;
        answers->saveFile = [&](const QString&, const QString&, const QString&) { return path; };
        const Rec app = *db().get(b.app.id);
        PDFOut::saveHTML(PayAppDetail::payHTML(app, db().payAppData(app, 0)), PayAppDetail::pdfName(app));
        QVERIFY(QFile::exists(path));
        int rc = -1;
        run("qpdf", {"--check", path}, &rc);
        QCOMPARE(rc, 0);
        const QString text = run("pdftotext", {"-layout", path, "-"});
        QVERIFY(text.contains("Application for Payment #2"));
        QVERIFY(text.contains("8. CURRENT PAYMENT DUE"));
        QVERIFY(text.contains("Owner <Holdings> & Co"));
        QVERIFY(text.contains("Sitework & <grading>"));
        QVERIFY(text.contains("TOTAL"));
        QVERIFY(text.contains("Not an official AIA document"));
        // Every line of the sheet once, whole (its item and its description on one text line).
        for (int i = 3; i <= 1000; ++i) {
            const QString item = QStringLiteral("L%1").arg(i, 4, 10, QChar('0'));
            const QRegularExpression line(QRegularExpression::escape(item) + QStringLiteral("\\s+Line ") +
                                          QString::number(i) + QStringLiteral(" & more"));
            QCOMPARE(text.count(line), 1);
        }
    }
};

QTEST_MAIN(TestPrintouts)
#include "tst_printouts.moc"
