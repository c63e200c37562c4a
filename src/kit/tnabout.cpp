#include "tnabout.h"
#include "tnconfirm.h"
#include "tnsystem.h"
#include "tnui.h"
#include "tnwidgets.h"
#include "tnwindow.h"
#include "store/settings.h"
#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The application's icon at a zoomed size; a metal orb with the maker's mark when none is set.
class AppIcon : public QWidget {
public:
    explicit AppIcon(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QIcon icon = QApplication::windowIcon();
        if (!icon.isNull()) {
            icon.paint(&p, rect());
            return;
        }
        const TnTheme& t = tnTheme();
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        QPainterPath outer;
        outer.addEllipse(r);
        p.fillPath(outer, t.chrome(r.top(), r.bottom()));
        const qreal in = r.width() * 0.12;
        const QRectF ir = r.adjusted(in, in, -in, -in);
        QRadialGradient g(ir.center(), ir.width() / 2);
        g.setColorAt(0, t.accent2);
        g.setColorAt(0.6, t.accent);
        g.setColorAt(1, t.deep);
        QPainterPath inner;
        inner.addEllipse(ir);
        p.fillPath(inner, g);
        QFont f = tnFont(34, TnWeight::heavy);
        QPainterPath q;
        const QFontMetricsF fm(f);
        q.addText(QPointF(ir.center().x() - fm.horizontalAdvance("Q") / 2, ir.center().y() + (fm.ascent() - fm.descent()) / 2), f, "Q");
        p.fillPath(q.translated(0, 1.5), QColor(0, 0, 0, 120));
        p.fillPath(q, Qt::white);
    }
};

class AboutView : public QWidget {
public:
    AboutView(const QString& appName, QWidget* parent) : QWidget(parent) {
        auto* col = new QVBoxLayout(this);
        col->setAlignment(Qt::AlignCenter);
        col->addStretch(1);
        icon_ = new AppIcon(this);
        col->addWidget(icon_, 0, Qt::AlignHCenter);
        name_ = new QLabel(appName, this);
        name_->setAlignment(Qt::AlignCenter);
        col->addWidget(name_, 0, Qt::AlignHCenter);
        version_ = new QLabel(TnAbout::versionLine(TnAbout::version(), TnAbout::build()), this);
        version_->setAlignment(Qt::AlignCenter);
        version_->setObjectName(QStringLiteral("tnVersion"));
        col->addWidget(version_, 0, Qt::AlignHCenter);
        auto* credit = new KOVACredit(this);
        credit->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        col->addWidget(credit, 0, Qt::AlignHCenter);
        col->addStretch(1);
        // Follows the finish and zoom while it is open.
        tnOnAppearance(this, [this, col] {
            const int m = tnPx(24);
            col->setContentsMargins(m, m, m, m);
            col->setSpacing(tnPx(12));
            icon_->setFixedSize(tnPx(96), tnPx(96));
            name_->setFont(tnFont(20, TnWeight::heavy));
            version_->setFont(tnFont(11, TnWeight::regular));
            QPalette pn = name_->palette();
            pn.setColor(QPalette::WindowText, tnTheme().text);
            name_->setPalette(pn);
            QPalette pv = version_->palette();
            pv.setColor(QPalette::WindowText, tnTheme().dim);
            version_->setPalette(pv);
            icon_->update();
            if (QWidget* w = window(); w != this) fitWindow(w, this);
        });
    }

    // The window keeps its 420 by 380 while the zoomed view fits in it; at a larger zoom it grows
    // to the view's least size, so that the name and the credit line are not cut.
    static void fitWindow(QWidget* w, QWidget* view) {
        const QSize need = view->minimumSizeHint();
        w->setFixedSize(std::max(420, need.width()), std::max(380, need.height()));
    }

private:
    AppIcon* icon_;
    QLabel* name_;
    QLabel* version_;
};

QPointer<QWidget>& aboutWindow() {
    static QPointer<QWidget> w;
    return w;
}
QPointer<QWidget>& aboutView() {
    static QPointer<QWidget> v;
    return v;
}
}  // namespace

namespace TnAbout {

QString versionLine(const QString& version, const QString& build) {
    return QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral("2.0") : version) + QStringLiteral(" (build ") +
           (build.isEmpty() ? QStringLiteral("-") : build) + QStringLiteral(")");
}

QString version() {
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QStringLiteral(QR_VERSION) : v;
}

QString build() {
#ifdef QR_BUILD
    return QStringLiteral(QR_BUILD);
#else
    return QCoreApplication::instance() ? QCoreApplication::instance()->property("buildNumber").toString() : QString();
#endif
}

QWidget* window() { return aboutWindow(); }

void show(const QString& appName) {
    QPointer<QWidget>& w = aboutWindow();
    if (!w) {
        w = new TnWindow(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->setWindowTitle(QStringLiteral("About ") + appName);
        w->setFixedSize(420, 380);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        kovaRoot(w);
        tnClosesWithKeys(w);
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            QRect g = w->frameGeometry();
            g.moveCenter(s->availableGeometry().center());
            w->move(g.topLeft());
        }
    }
    if (aboutView()) {
        aboutView()->hide();
        aboutView()->deleteLater();
    }
    auto* view = new AboutView(appName, w);
    aboutView() = view;
    w->layout()->addWidget(view);
    AboutView::fitWindow(w, view);
    w->show();
    w->raise();
    w->activateWindow();
}

}  // namespace TnAbout

// --- TnAlert ------------------------------------------------------------------------------------

namespace {
// The alerts that went to the log while the system ended the application, each a title and its
// message, for the next launch.
const QString kUntoldKey = QStringLiteral("alerts/untold");

TnAlert::Presenter& presenter() {
    static TnAlert::Presenter p = nullptr;
    return p;
}

// An alert never shows an unbounded text: a message made from data (a very long name, a long
// list) would make the alert taller than the screen, with its OK button out of reach, and take
// seconds to lay out. It is cut to what a screen holds, never inside a character, and says so.
QString bounded(const QString& message) {
    constexpr qsizetype maxChars = 1500;
    constexpr int maxLines = 24;
    qsizetype end = 0;
    int lines = 1;
    while (end < message.size() && end < maxChars && lines <= maxLines)
        if (message[end++] == u'\n') ++lines;
    if (end == message.size()) return message;
    if (lines > maxLines) --end;  // the line feed that began the line too many
    if (end > 0 && message[end - 1].isHighSurrogate()) --end;
    return message.left(end) + QStringLiteral("\u2026");
}

// The user sees it at the next launch (a backup stopped by a logout, say).
void keepForTheNextLaunch(const QString& title, const QString& message) {
    QSettings settings = AppSettings::open();
    QStringList untold = settings.value(kUntoldKey).toStringList();
    untold << title << message;
    settings.setValue(kUntoldKey, untold);
    settings.sync();
}

void present(const QString& title, const QString& message, bool warning, TnAlert::Holds holds) {
    const bool later = holds == TnAlert::Holds::later;
    if (presenter()) {
        presenter()(title, message);
        return;
    }
    // No windows in this process; or the system is ending the application, and nobody may be
    // made to press OK before it ends: the log keeps it.
    const bool windows = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!windows || TnSystem::ending()) {
        qWarning("%s: %s", qPrintable(title), qPrintable(message));
        if (windows && later) keepForTheNextLaunch(title, message);
        return;
    }
    auto* box = new TnConfirmDialog(title, message, QStringLiteral("OK"), QString(), false, true, QApplication::activeWindow());
    if (!warning) box->setSymbol(QStringLiteral("info.circle.fill"));
    tnRunModal(box);
    // Closed unread because the system ended the application while it was up: it is told again at
    // the next launch, as one that never came up is.
    if (TnSystem::ending() && later) keepForTheNextLaunch(title, message);
}

void hand(const QString& title, const QString& message, bool warning, TnAlert::Holds holds) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    const QString shown = bounded(message);
    if (QThread::currentThread() == app->thread()) {
        present(title, shown, warning, holds);
        return;
    }
    // From another thread: hand the alert to the main thread and return at once.
    QMetaObject::invokeMethod(app, [title, shown, warning, holds] { present(title, shown, warning, holds); },
                              Qt::QueuedConnection);
}
}  // namespace

namespace TnAlert {

void setPresenter(Presenter p) { presenter() = p; }

QList<QPair<QString, QString>> takeUntold()
{
    QSettings settings = AppSettings::open();
    const QStringList untold = settings.value(kUntoldKey).toStringList();
    if (untold.isEmpty())
        return {};
    settings.remove(kUntoldKey);
    settings.sync();
    QList<QPair<QString, QString>> told;
    for (qsizetype i = 0; i + 1 < untold.size(); i += 2)
        told.append({untold[i], untold[i + 1]});
    return told;
}

void show(const QString& title, const QString& message, Holds holds) { hand(title, message, true, holds); }

void notice(const QString& title, const QString& message, Holds holds) { hand(title, message, false, holds); }

}  // namespace TnAlert
