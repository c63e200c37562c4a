// Opening a contact whose notes hold one unbroken run of characters (100 KB, 1 MB, 10 MB) in the
// record editor, and typing into its name field: time from building the editor until it is shown
// and laid out, and per keystroke. Then typing into notes that can still be edited (60,000
// characters unbroken, 900 KB in lines). The floor is the same contact with empty notes.
// Then in the application's window (header bar, rail, the contacts list and its editor): choosing
// a contact whose name, company (a list column) or notes hold 10 MB, from the list's first paint
// to the editor shown, and typing into its phone field beside the huge value. The floor is a
// plain contact chosen and typed into the same way, measured in the same run. A record this large
// is written on the store's writer thread: the bench also says when the last keystroke's row was
// in the file.
#include "benchenv.h"
#include "app/mainwindow.h"
#include "app/modulearea.h"
#include "records/editor.h"
#include "records/screen.h"
#include "shell/nav.h"
#include "records/fieldeditor.h"
#include "records/inputs.h"
#include "store/db.h"
#include "store/modules.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <utility>

namespace {
struct Times {
    double openMs = 0;
    double keyMs = 0;     // mean per keystroke in the name field
    double inFileMs = 0;  // from the last keystroke's return until its row is in the file
    double openCpuMs = 0; // the main thread's processor time of the open (less moved by the load)
};

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}


Times openAndType(const ModuleDef& m, const QString& id, const QString& typedInto = QStringLiteral("name")) {
    Times t;
    QElapsedTimer clock;
    clock.start();
    QWidget window;
    window.resize(1500, 900);
    auto* lay = new QVBoxLayout(&window);
    auto* editor = new RecordEditor(m, id, &window);
    lay->addWidget(editor);
    window.show();
    QApplication::processEvents();
    t.openMs = clock.nsecsElapsed() / 1e6;

    auto* name = editor->editor(typedInto)->input();
    name->setFocus();
    const QString typed = "abcdefghij";
    clock.restart();
    for (QChar c : typed) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(name, &press);
        QApplication::processEvents();
    }
    t.keyMs = clock.nsecsElapsed() / 1e6 / typed.size();
    DB::shared().waitForWrites();  // no row of this round is written while the next is timed
    return t;
}
// The median of three openAndType() rounds.
Times openAndTypeMedian(const ModuleDef& m, const QString& id, const QString& typedInto = QStringLiteral("name")) {
    QList<double> opens, keys;
    for (int round = 0; round < 3; ++round) {
        const Times t = openAndType(m, id, typedInto);
        opens << t.openMs;
        keys << t.keyMs;
    }
    std::sort(opens.begin(), opens.end());
    std::sort(keys.begin(), keys.end());
    return {opens[1], keys[1]};
}
// Chooses the record in the window's list and types into its phone field; the median of five
// rounds, each from a freshly chosen record.
Times chooseAndType(QrMainWindow& window, const QString& module, const QString& id, const QString& away) {
    QList<double> opens, keys, inFile, cpu;
    for (int round = 0; round < 5; ++round) {
        Nav::shared().setSelected(module, away);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        const double cpu0 = threadCpuMs();
        Nav::shared().setSelected(module, id);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        opens << clock.nsecsElapsed() / 1e6;
        cpu << threadCpuMs() - cpu0;
        auto* screen = window.area()->findChild<RecordScreen*>();
        QWidget* phone = screen->editor()->editor(QStringLiteral("phone"))->input();
        phone->setFocus();
        clock.restart();
        const QString typed = "0123456789";
        for (QChar c : typed) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(phone, &press);
            for (int i = 0; i < 3; ++i) QApplication::processEvents();
        }
        keys << clock.nsecsElapsed() / 1e6 / typed.size();
        clock.restart();
        DB::shared().waitForWrites();
        inFile << clock.nsecsElapsed() / 1e6;
    }
    std::sort(opens.begin(), opens.end());
    std::sort(keys.begin(), keys.end());
    std::sort(inFile.begin(), inFile.end());
    std::sort(cpu.begin(), cpu.end());
    return {opens[2], keys[2], inFile[2], cpu[2]};
}
}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    BenchEnv::privateFolders(tmp);
    QApplication app(argc, argv);
    DB& db = DB::shared();
    const Rec company = db.add("company", {}, {}, {{"name", "Bench Co"}});
    db.setCompanyID(company.id);
    const ModuleDef& m = *Modules::get("contacts");

    // --window measures in the window only (for profiling one part).
    const bool windowOnly = app.arguments().contains(QStringLiteral("--window"));
    const Rec plain = db.add("contact", {}, {}, {{"name", "Plain"}, {"notes", ""}});
    if (!windowOnly) {
    openAndType(m, plain.id);  // the first editor also loads fonts and styles
    const Times floor = openAndTypeMedian(m, plain.id);
    std::printf("long text: floor (empty notes): open %.1f ms, keystroke %.2f ms\n", floor.openMs, floor.keyMs);
    for (const qsizetype size : {qsizetype(100'000), qsizetype(1'000'000), qsizetype(10'000'000)}) {
        const QString notes(size, u'x');
        const Rec r = db.add("contact", {}, {}, {{"name", "Long"}, {"notes", notes}});
        db.waitForWrites();
        const Times t = openAndTypeMedian(m, r.id);
        const bool same = db.get(r.id)->s("notes") == notes;
        std::printf("long text: %lld characters unbroken: open %.1f ms (%.1fx floor), keystroke %.2f ms "
                    "(%.1fx floor)%s\n",
                    static_cast<long long>(size), t.openMs, t.openMs / floor.openMs, t.keyMs, t.keyMs / floor.keyMs,
                    same ? "" : "  STORED VALUE CHANGED");
        std::fflush(stdout);
    }
    QString lines;
    while (lines.size() < 900'000) lines += QStringLiteral("Pour the north footing after inspection.\n");
    for (const auto& [label, notes] : {std::pair{"60000 characters unbroken", QString(60'000, u'x')},
                                       std::pair{"900 KB in lines", lines}}) {
        const Rec r = db.add("contact", {}, {}, {{"name", "Editable"}, {"notes", notes}});
        const Times t = openAndTypeMedian(m, r.id, QStringLiteral("notes"));
        std::printf("long text: %s: open %.1f ms (%.1fx floor), keystroke in the notes %.2f ms (%.1fx floor)\n",
                    label, t.openMs, t.openMs / floor.openMs, t.keyMs, t.keyMs / floor.keyMs);
    }
    }

    // In the window: the contacts list beside the editor of the chosen contact.
    const QString huge(10'000'000, u'x');
    const Rec away = db.add("contact", {}, {}, {{"name", "Away"}});
    const Rec plainToo = db.add("contact", {}, {}, {{"name", "Plain too"}, {"company", "Acme"}});
    Nav::shared().setModule(m.id);
    QrMainWindow window(db, Nav::shared());
    window.resize(1500, 940);
    window.show();
    QApplication::processEvents();
    chooseAndType(window, m.id, plainToo.id, away.id);  // the first choice also loads fonts and styles
    const Times plainInWindow = chooseAndType(window, m.id, plainToo.id, away.id);
    std::printf("window: plain contact: choose %.1f ms (the main thread's time %.1f ms), keystroke beside it %.2f ms "
                "(the floor)\n",
                plainInWindow.openMs, plainInWindow.openCpuMs, plainInWindow.keyMs);
    for (const char* field : {"name", "company", "notes"}) {
        const Rec r = db.add("contact", {}, {}, {{"name", "Huge"}, {"company", "Acme"}, {field, huge}});
        db.waitForWrites();  // its first row is not written while the choice is timed
        const Times t = chooseAndType(window, m.id, r.id, away.id);
        const bool same = db.get(r.id)->s(QString::fromLatin1(field)) == huge;
        std::printf("window: %s of 10 MB: choose %.1f ms (%.2fx floor; the main thread's time %.2fx), keystroke in "
                    "the phone %.2f ms (%.2fx floor), the last one in the file %.0f ms after it returned%s\n",
                    field, t.openMs, t.openMs / plainInWindow.openMs, t.openCpuMs / plainInWindow.openCpuMs, t.keyMs,
                    t.keyMs / plainInWindow.keyMs, t.inFileMs, same ? "" : "  STORED VALUE CHANGED");
        std::fflush(stdout);
    }
    return 0;
}
