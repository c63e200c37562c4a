// The field editor by field type: menu options and labels, the yes/no switch, the date field,
// text prompts, and the choice menu's closed label.
#include "records/editor.h"
#include "records/fieldeditor.h"
#include "records/inputs.h"
#include "records_fixture.h"
#include "store/amountbounds.h"
#include "store/modules.h"
#include "kit/tnaccess.h"
#include "kit/tncontrols.h"
#include <QCalendarWidget>
#include <QDateEdit>
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>
#include <tuple>

namespace {
const FD& fieldOf(const char* module, const char* key) {
    const FD* fd = Modules::get(module)->field(key);
    Q_ASSERT(fd);
    return *fd;
}
QStringList labels(const QList<ChoiceOption>& opts) {
    QStringList l;
    for (const auto& o : opts) l.append(o.label);
    return l;
}
QStringList values(const QList<ChoiceOption>& opts) {
    QStringList l;
    for (const auto& o : opts) l.append(o.value);
    return l;
}
}  // namespace

class FieldsTest : public QObject {
    Q_OBJECT
private slots:
    void choiceOptions() {
        const auto kind = FieldEditor::options(fieldOf("cos", "kind"), {});
        QCOMPARE(labels(kind), (QStringList{"Owner", "Sub"}));
        QCOMPARE(values(kind), (QStringList{"owner", "sub"}));
        QCOMPARE(labels(FieldEditor::options(fieldOf("cos", "status"), {})),
                 (QStringList{"Pending", "Approved", "Rejected", "Void"}));
        const auto waiver = FieldEditor::options(fieldOf("waivers", "kind"), {});
        QCOMPARE(waiver.size(), 4);
        QCOMPARE(waiver[0].value, QString("conditional_progress"));
        QCOMPARE(waiver[0].label, QString("Conditional Waiver and Release on Progress Payment"));
        // A safety severity's "—" is a real value, offered unchanged and not as an empty option.
        const auto sev = FieldEditor::options(fieldOf("safety", "severity"), {});
        QVERIFY(!sev.isEmpty());
        for (const auto& o : sev) QVERIFY(!o.value.isEmpty());
    }

    void referenceOptions() {
        RecFixture::freshCompany();
        DB& db = DB::shared();
        const Rec b = db.add("contact", {}, {}, {{"name", "Zed"}, {"sort", "2"}});
        const Rec a = db.add("contact", {}, {}, {{"name", "Amy"}, {"sort", "1"}});
        const FD& sub = fieldOf("cos", "sub");
        const auto opts = FieldEditor::options(sub, {});
        QCOMPARE(values(opts), (QStringList{"", a.id, b.id}));
        QCOMPARE(labels(opts), (QStringList{"—", "Amy", "Zed"}));

        // In-project references: only the project's records, "#" + number + " ".
        const Rec p1 = RecFixture::project("Alpha");
        const Rec p2 = RecFixture::project("Beta");
        const Rec pa1 = db.add("pay_app", p1.id, {}, {{"number", "3"}});
        const Rec pa2 = db.add("pay_app", p2.id, {}, {{"number", "1"}, {"title", "June"}});
        const FD& payApp = fieldOf("waivers", "payApp");
        QCOMPARE(values(FieldEditor::options(payApp, p1.id)), (QStringList{"", pa1.id}));
        QCOMPARE(labels(FieldEditor::options(payApp, p1.id)), (QStringList{"—", "#3 "}));
        QCOMPARE(labels(FieldEditor::options(payApp, {})), (QStringList{"—", "#3 ", "#1 June"}));

        // The closed control: the label, "—" for empty, the stored id of a deleted record.
        const Rec co = db.add("co", p1.id, {}, {{"sub", a.id}});
        FieldEditor ed(sub, recBinding(co.id, "sub"), p1.id, false);
        auto* menu = qobject_cast<ThemedChoice*>(ed.input());
        QVERIFY(menu);
        QCOMPARE(menu->shownText(), QString("Amy"));
        db.save([&] {
            Rec r = *db.get(a.id);
            r.f["name"] = "Amy Ng";
            return r;
        }());
        RecFixture::settle();
        QCOMPARE(menu->shownText(), QString("Amy Ng"));
        menu->choose("");
        QCOMPARE(db.get(co.id)->s("sub"), QString(""));
        QCOMPARE(menu->shownText(), QString("—"));
        menu->choose(b.id);
        db.remove(b.id);
        RecFixture::settle();
        QCOMPARE(menu->shownText(), b.id);
    }

    void choiceClosedLabel() {
        const QList<ChoiceOption> opts = {{"", "—"}, {"x", "Acme"}, {"y", "Acme"}, {"z", ""}};
        QCOMPARE(ThemedChoice::shownText(opts, ""), QString("—"));
        QCOMPARE(ThemedChoice::shownText(opts, "y"), QString("Acme"));
        QCOMPARE(ThemedChoice::shownText(opts, "z"), QString(""));
        QCOMPARE(ThemedChoice::shownText(opts, "gone"), QString("gone"));
        QCOMPARE(ThemedChoice::shownText({}, ""), QString("Choose…"));
    }

    // The boxes of a record's editor weigh what the record would then make, as a line's row
    // does: a unit-price item's bid amount and earned amount, and a quantity logged against it.
    // A percentage box takes its "%", a number box does not.
    void numberBoxesOfARecord() {
        RecFixture::freshCompany();
        DB& db = DB::shared();
        const Rec p = RecFixture::project("Highway");
        const Rec item = db.add("unit_item", p.id, {}, {{"bidQty", "10"}, {"unitPrice", "1000"}});
        const Rec log = db.add("qty_log", p.id, {}, {{"item", item.id}, {"qty", "5"}});
        struct Case {
            const char* module;
            Rec rec;
            const char* key;
            QString typed, stored;
            std::optional<QString> problem;
        };
        const Case cases[] = {
            {"unititems", item, "bidQty", "999,999,999,999,999", "999999999999999", std::nullopt},
            {"unititems", item, "bidQty", "1,000,000,000,000,000", "10", Calc::lineTooLarge() + " Kept 10."},
            {"unititems", item, "bidQty", "1e3", "10", NumberField::notANumber() + " Kept 10."},
            {"unititems", item, "unitPrice", "99,999,999.99", "9999999999", std::nullopt},
            {"qtylogs", log, "qty", "999,999,999,999,994", "999999999999994", std::nullopt},
            {"qtylogs", log, "qty", "1000000000000000", "5", Calc::lineTooLarge() + " Kept 5."},
            {"qtylogs", log, "qty", "12%", "5", NumberField::notANumber() + " Kept 5."},
            {"estimates", db.add("estimate", p.id, {}, {{"markup", "10"}}), "markup", "12.5%", "12.5", std::nullopt},
        };
        for (const Case& c : cases) {
            // Each case from the same stored values.
            for (const auto& [id, key, value] : {std::tuple{item.id, "bidQty", "10"}, {item.id, "unitPrice", "1000"},
                                                 {log.id, "qty", "5"}}) {
                Rec r = *db.get(id);
                r.f[key] = value;
                db.save(r);
            }
            FieldEditor ed(fieldOf(c.module, c.key), recBinding(c.rec.id, c.key), p.id, false);
            auto* nf = qobject_cast<NumberField*>(ed.input());
            QVERIFY(nf);
            ed.show();
            nf->box()->setFocus();
            nf->box()->selectAll();
            QTest::keyClicks(nf->box(), c.typed);
            QCOMPARE(db.get(c.rec.id)->s(c.key), c.stored);
            QCOMPARE(nf->error(), c.problem);
        }
    }

    // Closed, a choice takes the keys a combo box takes: Up and Down step to the item before or
    // after (the ends stop), a letter to the next item whose label starts with it (round to the
    // first), and Space opens the menu on the current item. A screen reader hears its value as its
    // text and finds its items in a list inside it, the chosen one selected; asked to show the
    // menu, it is answered first and the menu opens after.
    void choiceByKeysAndForAScreenReader() {
        TnAccess::install();
        QString value = "b";
        ThemedChoice c(TextBinding::of([&] { return value; }, [&](const QString& v) { value = v; }),
                       QList<ChoiceOption>{{"a", "Clear"}, {"b", "Cloudy"}, {"c", "Rain"}, {"d", "Cold"}});
        c.setAccessibleName("Weather");
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        c.setFocus();
        const struct {
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            const char* after;
        } steps[] = {{Qt::Key_Down, {}, "c"},        {Qt::Key_Down, {}, "d"},           {Qt::Key_Down, {}, "d"},
                     {Qt::Key_Up, {}, "c"},          {Qt::Key_C, {}, "d"},              {Qt::Key_C, {}, "a"},
                     {Qt::Key_C, Qt::ShiftModifier, "b"}, {Qt::Key_R, {}, "c"},        {Qt::Key_X, {}, "c"},
                     {Qt::Key_Up, {}, "b"}};
        for (const auto& s : steps) {
            QTest::keyClick(&c, s.key, s.mods);
            QCOMPARE(value, QString(s.after));
        }
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(&c);
        QCOMPARE(i->role(), QAccessible::ComboBox);
        QCOMPARE(i->text(QAccessible::Name), QString("Weather"));
        QVERIFY(i->textInterface());
        QCOMPARE(i->textInterface()->text(0, i->textInterface()->characterCount()), QString("Cloudy"));
        QCOMPARE(i->childCount(), 1);
        QAccessibleInterface* list = i->child(0);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->parent(), i);
        QStringList items, chosen;
        for (int k = 0; k < list->childCount(); ++k) {
            items << list->child(k)->text(QAccessible::Name);
            QCOMPARE(list->child(k)->parent(), list);
            QCOMPARE(list->indexOfChild(list->child(k)), k);
            if (list->child(k)->state().selected) chosen << list->child(k)->text(QAccessible::Name);
        }
        QCOMPARE(items, (QStringList{"Clear", "Cloudy", "Rain", "Cold"}));
        QCOMPARE(chosen, QStringList{"Cloudy"});

        // The menu opens on the current item; it is closed again as soon as it is seen.
        QStringList opened;
        auto watch = [&opened] {
            auto* t = new QTimer;
            QObject::connect(t, &QTimer::timeout, t, [t, &opened] {
                if (auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    opened << (m->activeAction() ? m->activeAction()->text() : QString("none"));
                    m->close();
                    t->deleteLater();
                }
            });
            t->start(10);
        };
        watch();
        QTest::keyClick(&c, Qt::Key_Space);
        QCOMPARE(opened, QStringList{"Cloudy"});
        QCOMPARE(value, QString("b"));
        watch();
        QVERIFY(i->actionInterface());
        i->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QCOMPARE(opened.size(), 1);  // answered before the menu opens
        QTRY_COMPARE(opened.size(), 2);
    }

    // Each kind of box stores what a screen reader sets in it as it stores typing: the text a
    // reader meets in the box is the whole new text (the interface's "set text contents"), the
    // amount is read and stored as cents, the date as its day. A date box reads as the date it
    // shows, never as a number.
    void readerSetsEachKindOfBox() {
        TnAccess::install();
        // The box, and the control in it that a reader meets.
        using Made = std::pair<QWidget*, QWidget*>;
        struct Case {
            const char* what;
            std::function<Made(TextBinding)> make;
            QString set, stored;
        };
        auto itself = [](auto* box) { return Made{box, box}; };
        auto number = [](bool money) {
            return [money](TextBinding b) {
                auto* f = new NumberField(b, money, money ? "0.00" : "0");
                return Made{f, f->box()};
            };
        };
        const QList<Case> cases{
            {"text", [itself](TextBinding b) { return itself(new ThemedTextField(b)); }, "Dana Cole", "Dana Cole"},
            {"money", number(true), "1,234.5", "123450"},
            {"number", number(false), "1,500", "1500"},
            {"long text", [itself](TextBinding b) { return itself(new ThemedLongText(b)); }, "Gate\n1234", "Gate\n1234"},
            {"date",
             [](TextBinding b) { auto* d = new ThemedDate(b); return Made{d, d->picker()}; },
             QDate(2024, 6, 3).toString(DateFmt::mediumPattern()), "2024-06-03"},
        };
        for (const Case& c : cases) {
            const bool date = c.what == QLatin1String("date");
            QString stored = date ? "2024-05-01" : "";
            const auto [box, control] = c.make(TextBinding::on(&stored));
            std::unique_ptr<QWidget> owner(box);
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box));
            QAccessibleInterface* i = QAccessible::queryAccessibleInterface(control);
            QVERIFY2(i->editableTextInterface(), c.what);
            i->editableTextInterface()->replaceText(0, i->textInterface()->characterCount(), c.set);
            QCOMPARE(stored, c.stored);
            QCOMPARE(bool(i->valueInterface()), false);
            if (date) QCOMPARE(i->text(QAccessible::Value), c.set);
        }
    }

    void yesNoSwitch() {
        RecFixture::freshCompany();
        const Rec r = DB::shared().add("closeout", {}, {}, {});
        FD fd;
        fd.key = "done";
        fd.label = "Done";
        fd.type.kind = FT::boolean;
        FieldEditor ed(fd, recBinding(r.id, "done"), {}, false);
        auto* sw = qobject_cast<TnSwitch*>(ed.input());
        QVERIFY(sw);
        QVERIFY(!sw->isOn());
        QCOMPARE(sw->title(), QString("No"));
        sw->click();
        QCOMPARE(DB::shared().get(r.id)->s("done"), QString("1"));
        QCOMPARE(sw->title(), QString("Yes"));
        sw->click();
        QCOMPARE(DB::shared().get(r.id)->s("done"), QString("0"));
        QCOMPARE(sw->title(), QString("No"));
    }

    // A record stored as "1" opens with the switch on (knob at the right); a click stores "0";
    // a write from elsewhere slides the knob of the switch on screen.
    void yesNoSwitchFollowsTheStoredValue() {
        RecFixture::freshCompany();
        const Rec r = DB::shared().add("rfi", {}, {}, {{"impact", "1"}});
        FD fd;
        fd.key = "impact";
        fd.label = "Cost impact";
        fd.type.kind = FT::boolean;
        FieldEditor ed(fd, recBinding(r.id, "impact"), {}, false);
        auto* sw = qobject_cast<TnSwitch*>(ed.input());
        QVERIFY(sw);
        QVERIFY(sw->isOn());
        QCOMPARE(sw->title(), QString("Yes"));
        QCOMPARE(sw->knobPosition(), 1.0);
        ed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ed));
        QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(5, sw->height() / 2));
        QCOMPARE(DB::shared().get(r.id)->s("impact"), QString("0"));
        QTRY_COMPARE(sw->knobPosition(), 0.0);
        Rec again = *DB::shared().get(r.id);
        again.f["impact"] = "1";
        DB::shared().save(again);
        RecFixture::settle();
        QVERIFY(sw->isOn());
        QTRY_COMPARE(sw->knobPosition(), 1.0);
    }

    void dateField() {
        QString stored = "2024-05-01";
        ThemedDate d(TextBinding::on(&stored));
        d.show();
        QVERIFY(d.picker()->isVisible());
        QCOMPARE(d.picker()->date(), QDate(2024, 5, 1));
        d.picker()->setDate(QDate(2024, 5, 3));
        QCOMPARE(stored, QString("2024-05-03"));
        d.clearButton()->click();
        QCOMPARE(stored, QString(""));
        QVERIFY(!d.picker()->isVisible());
        QVERIFY(d.setButton()->isVisible());
        d.setButton()->click();
        QCOMPARE(stored, DateFmt::today());
        stored = "2024-05-01T08:00";
        d.refresh();
        QCOMPARE(d.picker()->date(), QDate(2024, 5, 1));
        stored = "someday";
        d.refresh();
        QVERIFY(d.setButton()->isVisible());
        QCOMPARE(stored, QString("someday"));  // shown, never rewritten
    }

    // The date box's chevron and its calendar follow the zoom and the finish: no 10-pixel arrow at
    // 200 %, no red weekends, the kit's month chevrons; a click on the chevron opens the calendar.
    void dateFieldIsThemedAndZoomed() {
        QString stored = "2024-05-01";
        for (double z : {1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            ThemedDate d(TextBinding::on(&stored));
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            auto* box = qobject_cast<TnDateEdit*>(d.picker());
            QVERIFY(box);
            QCOMPARE(box->chevronRect().width(), 16 * z);
            QCalendarWidget* cal = box->calendarWidget();
            for (Qt::DayOfWeek day : {Qt::Saturday, Qt::Sunday, Qt::Monday})
                QCOMPARE(cal->weekdayTextFormat(day).foreground().color(), tnTheme().text);
            QCOMPARE(cal->font().pointSizeF(), tnFont(12.5, TnWeight::medium, TnDesign::Default).pointSizeF());
            QVERIFY(!cal->findChild<QToolButton*>("qt_calendar_prevmonth")->icon().isNull());
            QTest::mouseClick(box, Qt::LeftButton, {}, box->chevronRect().center().toPoint());
            QTRY_VERIFY(cal->isVisible());
            cal->window()->close();
        }
        TnUI::shared().setZoom(1.0);
    }

    // The wheel over a date box leaves the stored date alone and goes on to the editor around it
    // (a turn that is not taken goes to the parent, which scrolls); once the box has the keyboard,
    // the wheel steps its date as a date box's does.
    void wheelOverADateScrollsInstead() {
        QString stored = "2026-12-13";
        ThemedDate d(TextBinding::on(&stored));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* box = qobject_cast<TnDateEdit*>(d.picker());
        QVERIFY(box);
        box->clearFocus();
        const auto wheel = [box] {
            const QPointF at = box->rect().center();
            QWheelEvent e(at, box->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
            QApplication::sendEvent(box, &e);
            return e.isAccepted();
        };
        QVERIFY(!wheel());
        QCOMPARE(stored, QString("2026-12-13"));
        QVERIFY(!box->hasFocus());
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        box->setFocus();
        QVERIFY(wheel());
        QVERIFY(stored != QString("2026-12-13"));
    }

    void textPrompts() {
        QString v;
        FD fd;
        fd.key = "description";
        fd.label = "Description";
        fd.type.kind = FT::text;
        FieldEditor compact(fd, TextBinding::on(&v), {}, true);
        FieldEditor wide(fd, TextBinding::on(&v), {}, false);
        QCOMPARE(qobject_cast<QLineEdit*>(compact.input())->placeholderText(), QString("Description"));
        QCOMPARE(qobject_cast<QLineEdit*>(wide.input())->placeholderText(), QString(""));
        fd.type.kind = FT::money;
        FieldEditor money(fd, TextBinding::on(&v), {}, false);
        QCOMPARE(qobject_cast<NumberField*>(money.input())->box()->placeholderText(), QString("0.00"));
        fd.type.kind = FT::percent;
        FieldEditor pct(fd, TextBinding::on(&v), {}, false);
        QCOMPARE(qobject_cast<NumberField*>(pct.input())->box()->placeholderText(), QString("0"));
        QVERIFY(!qobject_cast<NumberField*>(pct.input())->isMoney());
    }

    // Any text opens at once: a line without a break wraps anywhere, and a text too long to lay out
    // whole is shown read-only in part. Showing never changes what is stored.
    void longTextsOpenAtOnce() {
        QString lines;
        while (lines.size() < 900'000) lines += QStringLiteral("Pour the north footing after inspection.\n");
        struct Case {
            const char* name;
            QString text;
            bool readOnly;
            QTextOption::WrapMode wrap;
        };
        const Case cases[] = {
            {"words", QStringLiteral("Pour the north footing after inspection."), false,
             QTextOption::WrapAtWordBoundaryOrAnywhere},
            {"60,000 unbroken", QString(60'000, u'x'), false, QTextOption::WrapAnywhere},
            {"900 KB in lines", lines, false, QTextOption::WrapAtWordBoundaryOrAnywhere},
            {"100,000 unbroken", QString(100'000, u'x'), true, QTextOption::WrapAnywhere},
            {"1.8 MB in lines", lines + lines, true, QTextOption::WrapAtWordBoundaryOrAnywhere},
        };
        for (const Case& c : cases) {
            QString v = c.text;
            ThemedLongText t(TextBinding::on(&v));
            t.resize(400, 200);
            t.show();
            QCoreApplication::processEvents();
            QVERIFY2(t.isReadOnly() == c.readOnly && t.tooLong() == c.readOnly, c.name);
            QVERIFY2(t.wordWrapMode() == c.wrap, c.name);
            QVERIFY2(c.readOnly ? t.toPlainText() == v.left(ThemedLongText::shownPart)
                                : t.toPlainText() == v, c.name);
            QVERIFY2(v == c.text, c.name);
        }
    }

    // An edit changes what the user changed: line breaks of every form and no-break spaces
    // elsewhere in the text keep their stored form.
    // A line box cuts text past its maximum length; a longer stored value must not be stored cut
    // by the first keystroke.
    void lineTextPastTheBoxLimitIsNotStoredCut() {
        QString v(40'000, u'x');
        const QString stored = v;
        ThemedTextField f(TextBinding::on(&v));
        f.show();
        f.setFocus();
        QCoreApplication::processEvents();
        QVERIFY(f.tooLong() && f.isReadOnly());
        // Only its beginning is in the box, which lays out all it holds on every paint.
        QCOMPARE(f.text(), stored.left(ThemedTextField::shownPart) + QChar(0x2026));
        QTest::keyClicks(&f, "ab");
        QTest::keyClick(&f, Qt::Key_Backspace);
        QCOMPARE(v, stored);

        f.clearFocus();
        v = QStringLiteral("Short & sweet");
        f.refresh();
        QVERIFY(!f.tooLong() && !f.isReadOnly());
        QCOMPARE(f.text(), v);
    }

    void editsKeepTheRestOfTheTextAsStored() {
        const QString nbsp(QChar(0xa0)), ls(QChar(0x2028));
        struct Case {
            const char* name;
            QString stored;
            QList<int> keys;  // at the end of the text; 0 types "!"
            QString expected;
        };
        const Case cases[] = {
            {"typed at the end", "a\r\nb" + nbsp + "c" + ls + "d\re", {0}, "a\r\nb" + nbsp + "c" + ls + "d\re!"},
            {"Return typed", "one\r\ntwo", {Qt::Key_Return, 0}, "one\r\ntwo\n!"},
            {"backspace over a break", "one\r\n", {Qt::Key_Backspace}, "one"},
            {"backspace then typed", "x" + nbsp + "yz", {Qt::Key_Backspace, 0}, "x" + nbsp + "y!"},
        };
        for (const Case& c : cases) {
            QString v = c.stored;
            ThemedLongText t(TextBinding::on(&v));
            t.show();
            t.setFocus();
            t.moveCursor(QTextCursor::End);
            for (int key : c.keys) {
                if (key == 0) QTest::keyClicks(&t, "!");
                else QTest::keyClick(&t, Qt::Key(key));
            }
            QCOMPARE(v, c.expected);
        }
        QCOMPARE(ThemedLongText::storedIndex(QStringLiteral("a\r\nb\rc"), 0, 3), 4);
    }

    void tenMegabytesOfOneLineOpenInTheEditor() {
        RecFixture::freshCompany();
        DB& db = DB::shared();
        const QString huge(10'000'000, u'x');
        const Rec r = db.add("contact", {}, {}, {{"name", "Huge"}, {"notes", huge}});
        RecordEditor ed(*Modules::get("contacts"), r.id);
        ed.resize(720, 900);
        ed.show();
        RecFixture::settle();
        auto* notes = qobject_cast<ThemedLongText*>(ed.editor("notes")->input());
        QVERIFY(notes && notes->isReadOnly());
        QVERIFY(notes->note().startsWith(QStringLiteral("Too long to edit here (10,000,000 characters)")));
        // Typing into another field saves the record; the long text goes along unchanged.
        QTest::keyClick(ed.editor("name")->input(), Qt::Key_End);
        QTest::keyClicks(ed.editor("name")->input(), " & Sons");
        RecFixture::settle();
        QCOMPARE(db.get(r.id)->s("name"), QString("Huge & Sons"));
        QVERIFY(db.get(r.id)->s("notes") == huge);
    }
};

QTEST_MAIN(FieldsTest)
#include "tst_fields.moc"
