#pragma once
// The G702 summary beside the G703 grid: the caption "G702 · Application for payment" and the
// eleven lines with their amounts on a well with a metal border; line 8 (current payment due)
// big in accent2. set() changes the amounts in place.
#include "store/calc.h"
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

class G702Panel : public QWidget {
    Q_OBJECT
public:
    explicit G702Panel(QWidget* parent = nullptr);
    void set(const Calc::G702& g);
    // The eleven rows (label, amount, big) of a summary, as shown on screen.
    struct Line {
        QString label;
        qint64 amount;
        bool big;
    };
    static QList<Line> lines(const Calc::G702& g);
    // The shown amount texts, in row order (tests).
    QStringList amounts() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void applyLook();
    QList<QLabel*> labels_;
    QList<QLabel*> amounts_;
};
