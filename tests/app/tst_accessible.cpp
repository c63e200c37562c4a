// What a screen reader meets, walked through the accessibility interface on every screen of the
// sample company with a record open: each control that takes the keyboard is named with what a
// sighted user reads beside or on it, and each key figure and counter with its caption and value.
#include "app/mainwindow.h"
#include "app/modulearea.h"
#include "app_fixture.h"
#include "exchange/sample.h"
#include "hub/hubwidgets.h"
#include "kit/tnhelp.h"
#include "kit/tnsystem.h"
#include "money/kpitile.h"
#include "shell/nav.h"
#include "store/db.h"
#include "store/modules.h"
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QScrollArea>
#include <QTest>

namespace {
QString nameOf(QWidget* w)
{
    QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(w);
    return ai ? ai->text(QAccessible::Name).trimmed() : QString();
}

QString describe(QWidget* w)
{
    QStringList path;
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        path.prepend(QString::fromLatin1(p->metaObject()->className()) +
                     (p->objectName().isEmpty() ? QString() : "#" + p->objectName()));
    return path.mid(std::max<qsizetype>(0, path.size() - 4)).join(" > ");
}

// The controls under `root` that take the keyboard and carry no name.
QStringList unnamedControls(QWidget* root)
{
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus || w->focusProxy())
            continue;
        // A scroll area around a screen or the rail holds the controls; it is not one itself.
        if (w->metaObject() == &QScrollArea::staticMetaObject)
            continue;
        if (nameOf(w).isEmpty())
            out << describe(w);
    }
    return out;
}
}  // namespace

class TestAccessible : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        AppFixture::isolate();
        AppFixture::applyLook();
    }

    void everyControlIsNamed()
    {
        DB& db = DB::shared();
        Nav& nav = Nav::shared();
        TnSystem::ScopedAnswers answers;
        Sample::create();
        // The money, schedule and plan screens show a project's records: the first sample project.
        nav.setProjectID(db.listRefs("project").first()->id);
        QrMainWindow w(db, nav);
        w.resize(1600, 1000);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        int tiles = 0, counters = 0;
        QStringList unnamed;
        for (const ModuleDef& m : Modules::all()) {
            nav.setModule(m.id);
            const QList<const Rec*> recs = db.listRefs(m.kind);
            if (!m.kind.isEmpty() && !recs.isEmpty())
                nav.setSelected(m.id, recs.first()->id);
            AppFixture::settle();
            w.area()->flush();
            AppFixture::settle();
            for (const QString& u : unnamedControls(&w))
                unnamed << m.id + ": " + u;
            for (KPITile* t : w.findChildren<KPITile*>()) {
                if (!t->isVisible())
                    continue;
                ++tiles;
                QCOMPARE(nameOf(t), t->title() + ": " + t->value());
            }
            for (Counter* c : w.findChildren<Counter*>()) {
                if (!c->isVisible())
                    continue;
                ++counters;
                QCOMPARE(nameOf(c), c->label() + ": " + QString::number(c->value()));
            }
        }
        // The sheets and the help window.
        nav.setNewProject(true);
        AppFixture::settle();
        nav.setNewCompany(true);
        AppFixture::settle();
        TnHelpWindow::show("keys");
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == &w || !top->isVisible())
                continue;
            for (const QString& u : unnamedControls(top))
                unnamed << top->metaObject()->className() + QString(": ") + u;
        }
        nav.setNewProject(false);
        nav.setNewCompany(false);
        unnamed.removeDuplicates();
        for (const QString& u : std::as_const(unnamed))
            qWarning("unnamed: %s", qPrintable(u));
        QVERIFY(unnamed.isEmpty());
        QVERIFY(tiles > 0);
        QVERIFY(counters > 0);
    }
};

QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
