#pragma once
// Small display views: the status pill, the compliance badge, the notice callout and the totals box.
#include "kit/tnaccess.h"
#include "store/rec.h"
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>
#include <variant>

// The platform's standard signal colours (dark appearance).
namespace SysColor {
QColor red();
QColor orange();
QColor green();
QColor blue();
QColor yellow();
}

// A status word in a coloured capsule: green settled, red bad or ended, orange waiting, else accent.
class StatusPill : public QWidget {
    Q_OBJECT
public:
    enum class Tone { green, red, orange, accent };
    explicit StatusPill(const QString& text = {}, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    // The shown text (capitalizedIfLower).
    QString shown() const;
    static Tone tone(const QString& text);
    static QColor color(Tone t);
    // The text's colour on a pill of `fill` (the fill as painted, with its opacity).
    static QColor labelColor(const QColor& fill);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Paints a pill of `text` at the left of `r`, vertically centred (list rows use it).
    static QRectF paint(QPainter& p, const QRectF& r, const QString& text);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString text_;
};

// The compliance certificate state, from the record's "expires".
class ComplianceBadge : public StatusPill {
    Q_OBJECT
public:
    struct State {
        QString status;  // "missing", "expired", "expiring", "ok"
        qint64 days = 0;
        QString pill;   // "Expired", "Expiring", "OK", "No date"
        QString label;  // the help text: "Expired", "12d left", "OK", "No date"
    };
    explicit ComplianceBadge(const Rec& r, QWidget* parent = nullptr);
    void setRecord(const Rec& r);
    // The state of an "expires" text on the local day of `now` (seconds since 1970).
    static State state(const QString& expires, double now);
};

// A tinted callout with an icon and a wrapping message.
class Notice : public QWidget {
    Q_OBJECT
public:
    Notice(const QString& text, const QColor& color,
           const QString& symbol = QStringLiteral("exclamationmark.triangle.fill"), QWidget* parent = nullptr);
    void setText(const QString& text);
    void setColor(const QColor& c);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void applyLook();
    QColor color_;
    QString symbol_;
    class QLabel* icon_ = nullptr;
    class QLabel* label_ = nullptr;
};

// A boxed column of labelled amounts whose last row is the total (heavier, under a metal rule).
// A screen reader meets a list of its rows, each read as its label and amount ("Tax $82.50").
class TotalsBox : public QWidget, public TnAccessible {
    Q_OBJECT
public:
    // An amount in cents, or a ready text (the timecard's hours).
    using Figure = std::variant<qint64, QString>;
    struct Row {
        QString label;
        Figure figure;
    };
    explicit TotalsBox(QList<Row> rows = {}, QWidget* parent = nullptr);
    // Updates the rows in place (the widget stays).
    void setRows(QList<Row> rows);
    const QList<Row>& rows() const { return rows_; }
    // The text of a figure ("$1,234.56" or the text itself).
    static QString figureText(const Figure& f);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::List; }
    int accessibleItemCount() const override { return int(rows_.size()); }
    QString accessibleItemName(int i) const override;
    QAccessible::Role accessibleItemRole() const override { return QAccessible::StaticText; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QList<Row> rows_;
};
