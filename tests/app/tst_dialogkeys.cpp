// Return and Escape in every dialog with buttons: the confirmations, the text prompt, the warning
// alert and the notice, the New Project and New Company sheets, the save picker, Page Setup, the
// progress window and the print preview. Return presses the button that has the keyboard; the
// dialog's own default takes it only while no button has the keyboard (a field has it), however
// the keyboard went through the buttons before; Escape cancels.
#include "app/sheets.h"
#include "app_fixture.h"
#include "kit/tnabout.h"
#include "kit/tncontrols.h"
#include "kit/tnprogress.h"
#include "kit/tnsystem.h"
#include "output/previewpages.h"
#include "output/printengine.h"
#include "output/printpreview.h"
#include "output/printsetup.h"
#include "store/db.h"
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

using NextKey = std::function<std::optional<QKeyCombination>(QDialog*)>;

// Runs `open`, which returns once the modal dialog it shows has closed, and presses the keys `next`
// gives, one by one until it gives none, on whatever in that dialog has the keyboard once it is
// up; `seen` looks at the dialog as it comes up and after each key. "still open" when the keys
// left it open (it is then closed, so that the run goes on); when `open` says nothing, how the
// dialog closed: "accepted" or "cancelled".
QString driveBy(const std::function<QString()>& open, const NextKey& next, const std::function<void(QDialog*)>& seen = {})
{
    bool stillOpen = false;
    int code = -1;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QPointer<QDialog> d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        // Keys go to the window the user has in front: until it is, the keyboard moves without
        // telling the controls it passes.
        if (!d->isActiveWindow()) {
            d->activateWindow();
            return;
        }
        poll.stop();
        QObject::connect(d, &QDialog::finished, [&code](int result) { code = result; });
        if (seen)
            seen(d);
        while (d && d->isVisible()) {
            const std::optional<QKeyCombination> k = next(d);
            if (!k)
                break;
            QWidget* to = d->focusWidget() ? d->focusWidget() : d.data();
            QTest::keyClick(to, k->key(), k->keyboardModifiers());
            if (seen && d)
                seen(d);
        }
        if (d && d->isVisible()) {
            stillOpen = true;
            d->reject();
        }
    });
    poll.start();
    const QString result = open();
    if (stillOpen)
        return QStringLiteral("still open");
    if (result.isEmpty() && code >= 0)
        return code == QDialog::Accepted ? QStringLiteral("accepted") : QStringLiteral("cancelled");
    return result;
}

// The same with a fixed list of keys.
QString drive(const std::function<QString()>& open, const QList<QKeyCombination>& keys,
              const std::function<void(QDialog*)>& seen = {})
{
    qsizetype at = 0;
    return driveBy(open, [&](QDialog*) { return at < keys.size() ? std::optional(keys[at++]) : std::nullopt; }, seen);
}

QString label(QWidget* w)
{
    if (!w)
        return QStringLiteral("nothing");
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty())
        return "'" + b->text() + "'";
    return QString::fromLatin1(w->metaObject()->className());
}

// The visible push buttons of a dialog for which `has` holds, by their text.
QStringList buttons(QDialog* d, const std::function<bool(QPushButton*)>& has)
{
    QStringList out;
    for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->window() == d && b->isVisible() && has(b))
            out << b->text();
    out.sort();
    return out;
}

// Which button wears the default's look in the modal dialog `open` shows, as it comes up and after
// each of `keys`: the default and the buttons with the accent body. The dialog is then closed.
QStringList looks(const std::function<void()>& open, const QList<QKeyCombination>& keys)
{
    QStringList out;
    drive([&open] { open(); return QString(); }, keys, [&out](QDialog* d) {
        QStringList def, accent;
        for (TnChromeButton* b : d->findChildren<TnChromeButton*>()) {
            if (b->isDefault())
                def << b->text();
            if (b->prominent())
                accent << b->text();
        }
        out << def.join('+') + " / " + accent.join('+');
    });
    return out;
}

constexpr QKeyCombination kReturn(Qt::Key_Return), kEnter(Qt::KeypadModifier, Qt::Key_Enter),
    kEscape(Qt::Key_Escape), kTab(Qt::Key_Tab), kBacktab(Qt::Key_Backtab);

}  // namespace

class TestDialogKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        AppFixture::isolate();
        AppFixture::applyLook();
    }

    // Each dialog opens with the keyboard on its default button (a question) or in its first field
    // (a prompt, a sheet); the keys move it and press.
    void returnPressesTheButtonWithTheKeyboard()
    {
        const auto confirm = [](bool acceptIsDefault) {
            return [acceptIsDefault] {
                TnSystem::Confirmation c;
                c.title = QStringLiteral("Go ahead?");
                c.accept = QStringLiteral("Go Ahead");
                c.destructive = !acceptIsDefault;
                c.acceptIsDefault = acceptIsDefault;
                return TnSystem::confirm(nullptr, c) ? QStringLiteral("accepted") : QStringLiteral("cancelled");
            };
        };
        const auto prompt = [] {
            TnSystem::Prompt p;
            p.title = QStringLiteral("Markup note");
            p.text = QStringLiteral("Typed");
            return TnSystem::prompt(nullptr, p).value_or(QStringLiteral("cancelled"));
        };
        const auto alert = [](bool warning) {
            return [warning] {
                if (warning)
                    TnAlert::show(QStringLiteral("Export failed"), QStringLiteral("Why."));
                else
                    TnAlert::notice(QStringLiteral("Export failed"), QStringLiteral("Why."));
                return QStringLiteral("closed");
            };
        };
        const auto projects = [] { return DB::shared().list(QStringLiteral("project")).size(); };
        const auto companies = [] { return DB::shared().list(QStringLiteral("company")).size(); };
        const auto sheet = [](auto make, auto count) {
            return [make, count] {
                const qsizetype before = count();
                auto s = make();
                const int code = s->exec();
                const bool made = count() > before;
                if (code == QDialog::Accepted && made)
                    return QStringLiteral("created");
                return code == QDialog::Rejected && !made ? QStringLiteral("cancelled") : QStringLiteral("mixed");
            };
        };
        const auto projectSheet = sheet([] { return std::make_unique<NewProjectSheet>(); }, projects);
        const auto companySheet = sheet([] { return std::make_unique<NewCompanySheet>(); }, companies);

        struct Case {
            const char* what;
            std::function<QString()> open;
            QList<QKeyCombination> keys;
            QString result;
        };
        const QList<Case> cases{
            {"question, Return on the default", confirm(true), {kReturn}, "accepted"},
            {"question, keypad Enter on the default", confirm(true), {kEnter}, "accepted"},
            {"question, Shift+Tab to Cancel, Return", confirm(true), {kBacktab, kReturn}, "cancelled"},
            {"question, Tab to Cancel, Tab back, Return", confirm(true), {kTab, kTab, kReturn}, "accepted"},
            {"question, Escape on the default", confirm(true), {kEscape}, "cancelled"},
            {"destructive question, Return on Cancel", confirm(false), {kReturn}, "cancelled"},
            {"destructive question, Tab to Delete, Return", confirm(false), {kTab, kReturn}, "accepted"},
            {"destructive question, Tab to Delete, Escape", confirm(false), {kTab, kEscape}, "cancelled"},
            {"prompt, Return in the field", prompt, {kReturn}, "Typed"},
            {"prompt, Tab to Cancel, Return", prompt, {kTab, kReturn}, "cancelled"},
            {"prompt, Tab to Cancel, Tab to OK, Return", prompt, {kTab, kTab, kReturn}, "Typed"},
            {"prompt, Shift+Tab to OK, Shift+Tab to Cancel, Return", prompt, {kBacktab, kBacktab, kReturn}, "cancelled"},
            {"prompt, Escape in the field", prompt, {kEscape}, "cancelled"},
            {"warning, Return", alert(true), {kReturn}, "closed"},
            {"notice, Escape", alert(false), {kEscape}, "closed"},
            {"New Project, Return in the name", projectSheet, {kReturn}, "created"},
            {"New Project, Shift+Tab to Cancel, Return", projectSheet, {kBacktab, kBacktab, kReturn}, "cancelled"},
            {"New Project, Shift+Tab to Create, Return", projectSheet, {kBacktab, kReturn}, "created"},
            {"New Project, Escape", projectSheet, {kEscape}, "cancelled"},
            {"New Company, Return in the name", companySheet, {kReturn}, "created"},
            {"New Company, Shift+Tab to Cancel, Return", companySheet, {kBacktab, kBacktab, kReturn}, "cancelled"},
            {"New Company, Escape", companySheet, {kEscape}, "cancelled"},
        };
        for (const Case& c : cases) {
            const QString result = drive(c.open, c.keys);
            QVERIFY2(result == c.result, qPrintable(QString(c.what) + ": " + result));
        }
    }

    // The default's look goes with the keyboard from button to button, and back to the dialog's own
    // default when a field has it; a default without the accent body lends none.
    void theDefaultsLookFollowsTheKeyboard()
    {
        const auto question = [](bool destructive) {
            return [destructive] {
                TnSystem::Confirmation c;
                c.title = QStringLiteral("Restore from a backup?");
                c.accept = destructive ? QStringLiteral("Delete") : QStringLiteral("Choose Backup…");
                c.destructive = destructive;
                c.acceptIsDefault = !destructive;
                TnSystem::confirm(nullptr, c);
            };
        };
        const auto prompt = [] {
            TnSystem::Prompt p;
            p.title = QStringLiteral("Markup note");
            TnSystem::prompt(nullptr, p);
        };
        QCOMPARE(looks(question(false), {kTab, kTab}),
                 (QStringList{"Choose Backup… / Choose Backup…", "Cancel / Cancel", "Choose Backup… / Choose Backup…"}));
        QCOMPARE(looks(question(true), {kTab, kTab}), (QStringList{"Cancel / ", "Delete / ", "Cancel / "}));
        QCOMPARE(looks(prompt, {kTab, kTab, kBacktab, kBacktab}),
                 (QStringList{"OK / OK", "Cancel / Cancel", "OK / OK", "Cancel / Cancel", "OK / OK"}));
    }

    // Return in a field presses the dialog's own default after any walk through its buttons: the
    // keyboard taken all the way round, forth or back, to where it started; what was typed there is
    // what the default's action keeps. At every step the default's look (the default, and the
    // accent body where the dialog draws its default so) is on the button Return would press then:
    // the push button with the keyboard, else the dialog's own default.
    void returnAfterAWalkThroughTheButtonsPressesTheDefault()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString typed = QStringLiteral("Round Trip Job");
        const auto question = [](bool destructive) {
            return [destructive] {
                TnSystem::Confirmation c;
                c.title = destructive ? QStringLiteral("Delete this contact?") : QStringLiteral("Restore from a backup?");
                c.accept = destructive ? QStringLiteral("Delete") : QStringLiteral("Choose Backup…");
                c.destructive = destructive;
                c.acceptIsDefault = !destructive;
                return TnSystem::confirm(nullptr, c) ? QStringLiteral("accepted") : QStringLiteral("cancelled");
            };
        };
        const auto prompt = [] {
            TnSystem::Prompt p;
            p.title = QStringLiteral("Markup note");
            p.text = QStringLiteral("Was here");
            return TnSystem::prompt(nullptr, p).value_or(QStringLiteral("cancelled"));
        };
        // The record of `kind` the sheet made, by name.
        const auto sheet = [](auto make, const QString& kind) {
            return [make, kind] {
                const qsizetype before = DB::shared().list(kind).size();
                auto s = make();
                const int code = s->exec();
                const QList<Rec> after = DB::shared().list(kind);
                if (after.size() == before)
                    return code == QDialog::Rejected ? QStringLiteral("cancelled") : QStringLiteral("accepted, none made");
                const Rec* newest = &after.first();
                for (const Rec& r : after)
                    if (r.created > newest->created)
                        newest = &r;
                return QStringLiteral("created ") + newest->s("name");
            };
        };
        const auto picker = [&folder] {
            const QString chosen = TnSystem::saveFile(nullptr, QStringLiteral("Save Report"), folder.filePath("Report.pdf"),
                                                      QStringLiteral("PDF files (*.pdf)"));
            return chosen.isEmpty() ? QStringLiteral("cancelled") : QFileInfo(chosen).fileName();
        };
        const auto pageSetup = [] {
            PrintSetup::pageSetup(nullptr);
            return QString();
        };
        struct Case {
            const char* what;
            std::function<QString()> open;
            QString result;
        };
        const QList<Case> cases{
            {"question", question(false), "accepted"},
            {"destructive question (Cancel is its default)", question(true), "cancelled"},
            {"prompt", prompt, typed},
            {"New Project", sheet([] { return std::make_unique<NewProjectSheet>(); }, "project"), "created " + typed},
            {"New Company", sheet([] { return std::make_unique<NewCompanySheet>(); }, "company"), "created " + typed},
            {"save picker", picker, typed + ".pdf"},
            {"Page Setup", pageSetup, "accepted"},
        };
        for (const Case& c : cases)
            for (const QKeyCombination step : {kTab, kBacktab}) {
                const QString what = QString(c.what) + (step == kTab ? ", Tab" : ", Shift+Tab");
                QPointer<QWidget> start;
                QPushButton* own = nullptr;
                QStringList ownAccent, faults, passed;
                bool round = false;
                int steps = 0;
                const auto look = [&](QDialog* d) {
                    auto* focused = qobject_cast<QPushButton*>(d->focusWidget());
                    QPushButton* presses = focused && !focused->isCheckable() ? focused : own;
                    const QStringList want{presses ? presses->text() : QString()};
                    const QStringList def = buttons(d, [](QPushButton* b) { return b->isDefault(); });
                    const QStringList accent = buttons(d, [](QPushButton* b) {
                        auto* chrome = qobject_cast<TnChromeButton*>(b);
                        return chrome && chrome->prominent();
                    });
                    const QStringList wantAccent = ownAccent.isEmpty() ? QStringList() : want;
                    if (def != want || accent != wantAccent)
                        faults << QString("on %1: default %2, accent %3").arg(label(d->focusWidget()), def.join('+'),
                                                                              accent.join('+'));
                };
                const auto next = [&](QDialog* d) -> std::optional<QKeyCombination> {
                    if (!start) {
                        start = d->focusWidget();
                        // The dialog comes up with its own default wearing the look.
                        for (QPushButton* b : d->findChildren<QPushButton*>())
                            if (b->isDefault())
                                own = b;
                        if (auto* chrome = qobject_cast<TnChromeButton*>(own); chrome && chrome->prominent())
                            ownAccent << own->text();
                        if (auto* field = qobject_cast<QLineEdit*>(start.data())) {
                            field->selectAll();
                            QTest::keyClicks(field, typed);
                        }
                        look(d);
                    } else if (auto* b = qobject_cast<QPushButton*>(d->focusWidget())) {
                        passed << b->text();
                    }
                    if (round)
                        return std::nullopt;
                    if (steps > 0 && d->focusWidget() == start) {
                        round = true;
                        return kReturn;
                    }
                    return ++steps > 60 ? std::nullopt : std::optional(step);
                };
                QStringList all;
                const QString result = driveBy(c.open, next, [&](QDialog* d) {
                    if (start && !round) {
                        look(d);
                        all = buttons(d, [](QPushButton*) { return true; });
                    }
                });
                passed.removeDuplicates();
                passed.sort();
                QVERIFY2(round, qPrintable(what + ": the keyboard never came back to " + label(start)));
                QVERIFY2(passed == all, qPrintable(what + ": passed " + passed.join('+') + " of " + all.join('+')));
                QVERIFY2(result == c.result && faults.isEmpty(),
                         qPrintable(what + ", then Return: " + result + "; the default's look " + faults.join("; ")));
            }
    }

    // The progress window's one button, Cancel, takes Return when it has the keyboard.
    void returnOnTheProgressWindowsCancelCancels()
    {
        TnSystem::ScopedAnswers clock;
        qint64 t = 0;
        clock->now = [&t] { return QDateTime::fromMSecsSinceEpoch(t += 100); };
        TnProgress road(nullptr, QStringLiteral("Working"));
        for (int i = 0; i < 20 && !road.window(); ++i)
            road.step(i);
        QVERIFY(road.window());
        road.cancelButton()->setFocus();
        QTest::keyClick(road.cancelButton(), Qt::Key_Return);
        QVERIFY(road.cancelled());
    }

    // A tool of the print preview takes Return when it has the keyboard.
    void returnOnAPreviewToolPressesIt()
    {
        PrintEngine::run({"Keys", [] { return std::optional<PrintSource>(PrintSource::fromHtml("<p>One page</p>")); }});
        QPointer<PrintPreview> preview;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<PrintPreview*>(w); p && p->isVisible())
                preview = p;
        QVERIFY(preview);
        QToolButton* zoomIn = nullptr;
        for (QAction* a : preview->findChild<QToolBar*>()->actions())
            if (a->text() == QLatin1String("Zoom in"))
                zoomIn = qobject_cast<QToolButton*>(preview->findChild<QToolBar*>()->widgetForAction(a));
        QVERIFY(zoomIn);
        const qreal before = preview->pages()->zoom();
        zoomIn->setFocus();
        QTest::keyClick(zoomIn, Qt::Key_Return);
        QVERIFY(preview->pages()->zoom() > before);
        QTest::keyClick(zoomIn, Qt::Key_Escape);
        QTRY_VERIFY(!preview || !preview->isVisible());
        delete preview;
    }
};

QTEST_MAIN(TestDialogKeys)
#include "tst_dialogkeys.moc"
