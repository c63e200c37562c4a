/*
 * Shows the eleven G702 summary lines as a grid of labels and right-aligned amounts on a rounded
 * well with an inner border. lines() gives the labels and the big flag, and the constructor,
 * applyLook() and set() each walk it in the same order, so labels_[i] and amounts_[i] always
 * belong to row i of lines(). set() rewrites only the amounts, and applyLook() sets fonts, colours
 * and spacing again on each appearance change.
 */
#include "g702panel.h"
#include "money/moneypaint.h"
#include "kit/tnpaint.h"
#include "kit/tnui.h"
#include "kit/tnwidgets.h"
#include "store/money.h"
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

QList<G702Panel::Line> G702Panel::lines(const Calc::G702& g)
{
    return {{QStringLiteral("1. Original contract sum"), g.l1, false},
            {QStringLiteral("2. Net change by change orders"), g.l2, false},
            {QStringLiteral("3. Contract sum to date"), g.l3, false},
            {QStringLiteral("4. Total completed & stored to date"), g.l4, false},
            {QStringLiteral("5a. Retainage on completed work"), g.l5a, false},
            {QStringLiteral("5b. Retainage on stored material"), g.l5b, false},
            {QStringLiteral("5. Total retainage"), g.l5, false},
            {QStringLiteral("6. Total earned less retainage"), g.l6, false},
            {QStringLiteral("7. Less previous certificates"), g.l7, false},
            {QStringLiteral("8. CURRENT PAYMENT DUE"), g.l8, true},
            {QStringLiteral("9. Balance to finish, incl. retainage"), g.l9, false}};
}

G702Panel::G702Panel(QWidget* parent) : QWidget(parent)
{
    auto* col = new QVBoxLayout(this);
    col->addWidget(new TnCaption(QStringLiteral("G702 · Application for payment"), this));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    col->addLayout(grid);
    // An empty summary is enough here: only the labels and big flags are used, and the amounts are
    // filled by set().
    const QList<Line> rows = lines({});
    for (int i = 0; i < rows.size(); ++i) {
        auto* l = new QLabel(rows[i].label, this);
        auto* a = new QLabel(this);
        a->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        a->setTextFormat(Qt::PlainText);
        l->setTextFormat(Qt::PlainText);
        grid->addWidget(l, i, 0);
        grid->addWidget(a, i, 1);
        labels_.append(l);
        amounts_.append(a);
    }
    // With a fixed policy the panel keeps its size hint, which follows the fonts applyLook() sets.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    set({});
    tnOnAppearance(this, [this] { applyLook(); });
}

void G702Panel::applyLook()
{
    const TnTheme& t = tnTheme();
    auto* col = static_cast<QVBoxLayout*>(layout());
    const int m = tnPx(12);
    col->setContentsMargins(m, m, m, m);
    col->setSpacing(tnPx(3));
    // itemAt(1) is the grid because the caption was added to the column first, in the constructor.
    auto* grid = static_cast<QGridLayout*>(col->itemAt(1)->layout());
    grid->setVerticalSpacing(tnPx(3));
    grid->setHorizontalSpacing(tnPx(20));
    const QList<Line> rows = lines({});
    for (int i = 0; i < rows.size(); ++i) {
        const bool big = rows[i].big;
        labels_[i]->setFont(big ? tnFont(12.5, TnWeight::heavy) : tnFont(11.5, TnWeight::medium));
        amounts_[i]->setFont(tnMono(big ? 14 : 11.5, TnWeight::bold));
        QPalette pal = labels_[i]->palette();
        pal.setColor(QPalette::WindowText, big ? t.accent2 : t.text);
        labels_[i]->setPalette(pal);
        amounts_[i]->setPalette(pal);
    }
    update();
}

void G702Panel::set(const Calc::G702& g)
{
    const QList<Line> rows = lines(g);
    for (int i = 0; i < rows.size(); ++i) {
        const QString text = Money::fmt(rows[i].amount, true);
        // Unchanged text is skipped, so a refresh with the same figures does not touch the label.
        if (amounts_[i]->text() != text)
            amounts_[i]->setText(text);
    }
}

QStringList G702Panel::amounts() const
{
    QStringList out;
    for (QLabel* a : amounts_)
        out.append(a->text());
    return out;
}

void G702Panel::paintEvent(QPaintEvent*)
{
    const TnTheme& t = tnTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const QPainterPath shape = TnPaint::rounded(r, tnLen(12));
    p.fillPath(shape, t.well);
    TnPaint::innerBorder(&p, shape, 1.0, MoneyPaint::ring(t, r.top(), r.bottom()));
}
