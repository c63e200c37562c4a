// Return and Escape in every dialog with buttons: the confirmations, the text prompt, the warning
// alert and the notice, the New Project and New Company sheets, the progress window and the print
// preview. Return presses the button that has the keyboard; the default button takes it only while
// no button has the keyboard (a field has it); Escape cancels.
#include "app/sheets.h"
#include "app_fixture.h"
#include "kit/tnabout.h"
#include "kit/tncontrols.h"
#include "kit/tnprogress.h"
#include "kit/tnsystem.h"
#include "output/previewpages.h"
#include "output/printengine.h"
#include "output/printpreview.h"
#include "store/db.h"
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Runs `open`, which returns once the modal dialog it shows has closed, and presses `keys` one by one
// on whatever in that dialog has the keyboard once it is up; `seen` looks at the dialog as it comes
// up and after each key. "still open" when the keys left it open (it is then closed, so that the
// run goes on).
QString drive(const std::function<QString()>& open, const QList<QKeyCombination>& keys,
              const std::function<void(QDialog*)>& seen = {})
{
    bool stillOpen = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QPointer<QDialog> d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        poll.stop();
        if (seen)
            seen(d);
        for (const QKeyCombination k : keys) {
            if (!d || !d->isVisible())
                break;
            QWidget* to = d->focusWidget() ? d->focusWidget() : d.data();
            QTest::keyClick(to, k.key(), k.keyboardModifiers());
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
    return stillOpen ? QStringLiteral("still open") : result;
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
                (warning ? TnAlert::show : TnAlert::notice)(QStringLiteral("Export failed"), QStringLiteral("Why."));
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
