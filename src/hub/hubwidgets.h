#pragma once
// The small painted views of the Command Hub: the ring gauge, the counter and the project card.
// They only show what they are given, in the current finish's colours, every length x zoom.
#include "hub/projectfigures.h"
#include "store/rec.h"
#include <QAbstractButton>
#include <QPainter>
#include <QWidget>
#include <functional>

// A circular gauge: the ring filled clockwise from the top to the fraction (clamped to 0...1 for the
// ring), the percentage of the unclamped fraction in the middle and a label under it.
class RingGauge : public QWidget {
    Q_OBJECT
public:
    explicit RingGauge(double fraction = 0, const QString& label = {}, qreal size = 74, QWidget* parent = nullptr);
    // `shown`, when given, stands in the disc instead of the percentage (an amount's "Too large").
    void set(double fraction, const QString& label, const QString& shown = {});
    double fraction() const { return fraction_; }
    QString label() const { return label_; }
    // The fraction x 100 rounded half away from zero, "130%", "-5%"; beyond what an integer holds
    // it shows the limit; not a number shows "0%".
    static QString percentText(double fraction);
    QString percentText() const { return shown_.isEmpty() ? percentText(fraction_) : shown_; }
    // The share of the full turn the ring covers: the fraction within 0...1 (0 for not a number).
    static double ringShare(double fraction);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double fraction_;
    QString label_;
    QString shown_;
    qreal size_;
};

// A big number with a caption under it.
class Counter : public QWidget {
    Q_OBJECT
public:
    explicit Counter(int n = 0, const QString& label = {}, QWidget* parent = nullptr);
    void setValue(int n);
    int value() const { return n_; }
    QString label() const { return label_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int n_;
    QString label_;
};

// The tile of one project: gauge (billed, or time for users without money), number, status, name,
// type and address, and for money users contract, billed and margin. A click anywhere opens it.
class ProjectCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit ProjectCard(QWidget* parent = nullptr);
    // New content; repaints only when something shown changed.
    void set(const Rec& p, const ProjectFigures& f, bool money);
    const Rec& project() const { return p_; }
    bool money() const { return money_; }
    RingGauge* gauge() const { return gauge_; }
    // What a screen reader is told: what the face shows, in reading order.
    QString spoken() const;

    // The share of the scheduled time that has passed at `now` (seconds since 1970): (now - start)
    // / (end - start) when both dates read and end is after start, else 0. Not clamped.
    static double scheduleFraction(const Rec& p, double now);
    // The amount of a mini figure (under its upper-case label); shrinks to 60 % of its size and
    // widens the card beyond that, never cut.
    static QString miniText(qint64 cents);
    // The line under the name: the project's type and address, each on one line, joined by a dot
    // only when both are there.
    static QString subline(const Rec& p);

    // Every card is as tall as its content with or without the money row, at the current zoom.
    static int heightFor(bool money);
    // The least width of a card, and of one whose money row shows these amounts whole (the texts of
    // every card of a grid, so that all its cards are as wide).
    static int minimumWidth();
    static int minimumWidth(const QStringList& minis);
    // The texts of the money row.
    static QStringList miniTexts(const ProjectFigures& f);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Paints the face as the card shows it (tests read what it draws; the card keeps it painted).
    void paintFace(QPainter& p);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void place();
    Rec p_;
    ProjectFigures f_;
    bool money_ = true;
    RingGauge* gauge_;
};

// The platform's signal colours missing from the shared set (dark appearance).
namespace HubColor {
QColor yellow();
QColor blue();
}  // namespace HubColor
