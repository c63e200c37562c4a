// The money and number entry field, keystroke by keystroke.
#include "records/inputs.h"
#include "records_fixture.h"
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {
const QString notValid = QStringLiteral("Not a valid amount. Use a form like 1,234.56 or (5.00).");
const QString tooLarge = QStringLiteral("Too large. The most a money box takes is $999,999,999.99.");
}  // namespace

class NumberFieldTest : public QObject {
    Q_OBJECT

    // A window with the field and a second input to take the focus away.
    struct Harness {
        QString stored;
        int writes = 0;
        QWidget window;
        NumberField* field = nullptr;
        QLineEdit* other = nullptr;
        Harness(bool money, const QString& initial) : stored(initial) {
            auto* lay = new QVBoxLayout(&window);
            TextBinding b = TextBinding::of([this] { return stored; },
                                            [this](const QString& t) {
                                                stored = t;
                                                ++writes;
                                            });
            field = new NumberField(b, money, money ? "0.00" : "0", &window);
            other = new QLineEdit(&window);
            lay->addWidget(field);
            lay->addWidget(other);
            window.show();
            window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&window));
            field->box()->setFocus();
        }
        void type(const QString& keys) { QTest::keyClicks(field->box(), keys); }
        void leave() { other->setFocus(); }
        void selectAll() { field->box()->selectAll(); }
    };

private slots:
    void moneyKeyByKey() {
        Harness h(true, "");
        struct Step {
            QChar key;
            QString stored;
            bool error;
        };
        const QList<Step> steps = {{'1', "100", false},        {',', "", true},          {'2', "", true},
                                   {'3', "", true},            {'4', "123400", false},   {'.', "123400", false},
                                   {'5', "123450", false}};
        for (const Step& s : steps) {
            h.type(QString(s.key));
            QCOMPARE(h.stored, s.stored);
            QCOMPARE(h.field->error().has_value(), s.error);
            if (s.error) QCOMPARE(*h.field->error(), notValid + " Kept blank.");
            QCOMPARE(h.field->box()->errorFrame(), s.error);
        }
        QCOMPARE(h.field->text(), QString("1,234.5"));
        QTest::keyClick(h.field->box(), Qt::Key_Return);  // no message: nothing changes
        QCOMPARE(h.field->text(), QString("1,234.5"));
        h.leave();
        QCOMPARE(h.field->text(), QString("1,234.50"));
        QCOMPARE(h.stored, QString("123450"));
    }

    void moneyForms_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("parentheses") << "(5.00)" << "-500" << "-5.00";
        QTest::newRow("minus") << "-5" << "-500" << "-5.00";
        QTest::newRow("dollar") << "$12" << "1200" << "12.00";
        QTest::newRow("zero") << "0" << "0" << "0.00";
        QTest::newRow("blanks") << "   " << "" << "";
    }
    void moneyForms() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, shownAfter);
        Harness h(true, "777");
        h.selectAll();
        h.type(typed);
        QCOMPARE(h.stored, stored);
        h.leave();
        QCOMPARE(h.field->text(), shownAfter);
        QVERIFY(!h.field->error());
    }

    void moneyClearStoresEmpty() {
        Harness h(true, "1500");
        QCOMPARE(h.field->text(), QString("15.00"));
        h.selectAll();
        QTest::keyClick(h.field->box(), Qt::Key_Backspace);
        QCOMPARE(h.stored, QString(""));
        h.leave();
        QCOMPARE(h.field->text(), QString(""));
    }

    void moneyKeepsOriginalOnError() {
        Harness h(true, "10000");
        h.leave();
        h.field->box()->setFocus();  // gaining focus: original = 10000
        h.selectAll();
        h.type("250");
        QCOMPARE(h.stored, QString("25000"));
        h.type("x");
        QCOMPARE(h.stored, QString("10000"));
        QCOMPARE(h.field->error().value_or("<no message>"), notValid + " Kept $100.00.");
        QCOMPARE(h.field->text(), QString("250x"));
        QTest::keyClick(h.field->box(), Qt::Key_Backspace);
        QCOMPARE(h.stored, QString("25000"));
        QVERIFY(!h.field->error());
    }

    void moneyTooLarge() {
        Harness h(true, "");
        h.type("123456789");
        QCOMPARE(h.stored, QString("12345678900"));
        h.type("0");
        QCOMPARE(h.stored, QString(""));
        QCOMPARE(h.field->error().value_or("<no message>"), tooLarge + " Kept blank.");
    }

    void moneyReturnAndLeaveAfterError() {
        Harness h(true, "123456");
        h.leave();
        h.field->box()->setFocus();
        h.field->box()->setCursorPosition(h.field->text().size());
        h.type("z");
        QCOMPARE(h.field->error().value_or("<no message>"), notValid + " Kept $1,234.56.");
        QTest::keyClick(h.field->box(), Qt::Key_Return);
        QCOMPARE(h.field->text(), QString("1,234.56"));
        QVERIFY(h.field->error());  // the message stays
        const int writes = h.writes;
        QTest::keyClick(h.field->box(), Qt::Key_Return);  // second Return: nothing
        QCOMPARE(h.field->text(), QString("1,234.56"));
        QCOMPARE(h.writes, writes);
        // Leaving with a message keeps it; the next keystroke is validated like any other.
        h.type("q");
        QVERIFY(h.field->error());
        h.leave();
        QCOMPARE(h.field->text(), QString("1,234.56"));
        QVERIFY(h.field->error());
        h.field->box()->setFocus();
        h.selectAll();
        h.type("9");
        QVERIFY(!h.field->error());
        QCOMPARE(h.stored, QString("900"));
    }

    void moneyShownWritesNothing() {
        Harness h(true, "123456");
        QCOMPARE(h.field->text(), QString("1,234.56"));
        QCOMPARE(h.writes, 0);
    }

    // Showing a money field never rewrites a stored value it cannot show exactly (was: "0").
    void moneyOddStoredValueLeftAlone() {
        for (const QString& odd : {QString("12.7"), QString(" 5"), QString("abc")}) {
            Harness h(true, odd);
            h.leave();
            h.field->box()->setFocus();
            h.leave();
            QCOMPARE(h.stored, odd);
            QCOMPARE(h.writes, 0);
        }
    }

    // Number mode reads what is typed as money mode does (commas only between groups of three, no
    // exponent; a "%" only in a percentage box) and refuses the rest as money mode refuses a bad
    // amount: the value the box had is kept and named, and shown once the user moves on.
    void numberMode_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("percent");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("refused");
        QTest::newRow("percent sign") << "12%" << true << "12" << false;
        QTest::newRow("percent sign, no percentage") << "12%" << false << "5" << true;
        QTest::newRow("grouping") << "1,500" << false << "1500" << false;
        QTest::newRow("grouping in a percentage") << "1,500.5 %" << true << "1500.5" << false;
        QTest::newRow("comma as a point") << "1,23" << false << "5" << true;
        QTest::newRow("blanks") << " 7 " << false << "7" << false;
        QTest::newRow("exponent") << "1e3" << false << "5" << true;
        QTest::newRow("exponent in a percentage") << "1e1%" << true << "5" << true;
        QTest::newRow("trailing zero") << "2.50" << false << "2.5" << false;
        QTest::newRow("letters") << "abc" << false << "5" << true;
        QTest::newRow("huge exponent") << "1e400" << false << "5" << true;
        QTest::newRow("infinity") << "inf" << false << "5" << true;
        QTest::newRow("nan") << "nan" << false << "5" << true;
        QTest::newRow("empty") << "" << false << "" << false;
    }
    void numberMode() {
        QFETCH(QString, typed);
        QFETCH(bool, percent);
        QFETCH(QString, stored);
        QFETCH(bool, refused);
        Harness h(false, "5");
        h.field->setPercent(percent);
        h.selectAll();
        // One change: the text is pasted over the selection.
        if (typed.isEmpty()) {
            QTest::keyClick(h.field->box(), Qt::Key_Backspace);
        } else {
            QApplication::clipboard()->setText(typed);
            QTest::keyClick(h.field->box(), Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(h.stored, stored);
        QCOMPARE(h.field->text(), typed);  // as typed while the user is at the box
        QCOMPARE(h.field->error().has_value(), refused);
        QCOMPARE(h.field->box()->errorFrame(), refused);
        if (refused) QCOMPARE(*h.field->error(), NumberField::notANumber(percent) + " Kept 5.");
        h.leave();
        // Moving on: a number taken stays as typed, a refused entry gives way to the kept value.
        QCOMPARE(h.field->text(), refused ? QString("5") : typed);
        QCOMPARE(h.field->error().has_value(), refused);
    }

    // A refused number keeps the value the box had when editing began, as money mode does; Return
    // shows it, and a later number that reads clears the message.
    void numberKeepsOriginalOnError() {
        Harness h(false, "");
        h.type("4");
        QCOMPARE(h.stored, QString("4"));
        h.type("x");
        QCOMPARE(h.stored, QString(""));
        QCOMPARE(h.field->error().value_or("<no message>"), NumberField::notANumber() + " Kept blank.");
        QTest::keyClick(h.field->box(), Qt::Key_Return);
        QCOMPARE(h.field->text(), QString(""));
        QVERIFY(h.field->error());
        h.type("12");
        QCOMPARE(h.stored, QString("12"));
        QVERIFY(!h.field->error());
    }

    // A check of the field refuses an entry that reads (a figure made from it too large), in
    // either mode, with the check's words and the kept value.
    void checkRefusesAnEntry() {
        for (const bool money : {false, true}) {
            Harness h(money, "300");
            h.field->setCheck([](const QString& v) -> std::optional<QString> {
                if (v.size() > 4) return QString("Too large for this.");
                return std::nullopt;
            });
            h.selectAll();
            h.type("99");
            QVERIFY(!h.field->error());
            h.type("999");
            QCOMPARE(h.stored, QString("300"));
            QCOMPARE(h.field->error().value_or("<no message>"), QString("Too large for this. Kept ") + (money ? "$3.00." : "300."));
            h.leave();
            QCOMPARE(h.field->text(), money ? QString("3.00") : QString("300"));
        }
    }

    // A stored text that is no number is shown as it is, without a message: the user did not type it.
    void numberOddStoredValueShownQuietly() {
        Harness h(false, "abc");
        QCOMPARE(h.field->text(), QString("abc"));
        QVERIFY(!h.field->error());
        QCOMPARE(h.writes, 0);
    }

    // A stored number is shown, and stored, in its plain form as the box appears; a number already
    // in that form, or one written with an exponent, is shown plainly without a write.
    void numberNormalisedOnAppear_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("kept");  // what is stored once the box has appeared
        QTest::newRow("trailing zero") << "10.50" << "10.5" << "10.5";
        QTest::newRow("whole as an assembly writes it") << "60.0" << "60" << "60";
        QTest::newRow("grouped") << "1,500" << "1500" << "1500";
        QTest::newRow("plain") << "10" << "10" << "10";
        // A number in exponent form shows every digit, as the box takes it when typed.
        QTest::newRow("large exponent") << "1e+20" << "100000000000000000000" << "1e+20";
        QTest::newRow("small exponent") << "1e-05" << "0.00001" << "1e-05";
        // Digits the double holds only nearly show as written, not as the binary value's own
        // (99999999999999991611392), as lists and printouts show them.
        QTest::newRow("beyond a double's digits") << "1e+23" << "100000000000000000000000" << "1e+23";
    }
    void numberNormalisedOnAppear() {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, kept);
        Harness h(false, stored);
        QCOMPARE(h.field->text(), shown);
        QCOMPARE(h.stored, kept);
        QCOMPARE(h.writes, kept == stored ? 0 : 1);
    }

    void messages() {
        QCOMPARE(NumberField::message(false, "123456"), notValid + " Kept $1,234.56.");
        QCOMPARE(NumberField::message(true, ""), tooLarge + " Kept blank.");
        QCOMPARE(NumberField::message(false, "-500"), notValid + " Kept -$5.00.");
    }

    // A box without focus shows the stored value again after a hook or another editor changed it.
    void unfocusedBoxFollowsTheStore() {
        RecFixture::freshCompany();
        const Rec p = RecFixture::project("Alpha", {{"contract", "100000"}, {"retainage", "10"}});
        QWidget w;
        auto* lay = new QVBoxLayout(&w);
        auto* money = new NumberField(recBinding(p.id, "contract"), true, "0.00", &w);
        auto* num = new NumberField(recBinding(p.id, "retainage"), false, "0", &w);
        auto* other = new QLineEdit(&w);
        lay->addWidget(money);
        lay->addWidget(num);
        lay->addWidget(other);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        other->setFocus();
        QCOMPARE(money->text(), QString("1,000.00"));
        recBinding(p.id, "contract").write("250000");
        recBinding(p.id, "retainage").write("5");
        RecFixture::settle();
        QCOMPARE(money->text(), QString("2,500.00"));
        QCOMPARE(num->text(), QString("5"));
        // A focused box is left alone.
        money->box()->setFocus();
        QTest::keyClicks(money->box(), "9");
        recBinding(p.id, "contract").write("1");
        RecFixture::settle();
        QCOMPARE(money->text(), QString("2,500.009"));
    }
};

QTEST_MAIN(NumberFieldTest)
#include "tst_numberfield.moc"
