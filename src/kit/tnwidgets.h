#pragma once
// The surfaces and labels every screen is laid out on: the raised panel, the sunken well, the
// brushed texture, the caption, the two-word chrome title, the maker's badge and credit line.
// All follow TnUI: colours from the finish, lengths x zoom (except the fixed hairlines), repainted
// at once on every appearance change.
#include "tnpaint.h"
#include "tnui.h"
#include <QDateEdit>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>

class QAbstractScrollArea;

// A secondary window (help, About) closes with Escape and with the desktop's Close keys
// (Ctrl+W), as the desktop's own secondary windows do; closing only hides it.
void tnClosesWithKeys(QWidget* window);

// Names an input for a screen reader with the caption a sighted user reads beside or above it:
// the input and each part of it that takes the keyboard (a number field's box, a date's picker).
// Buttons inside keep their own words or tooltip ("Clear date").
void tnNameInput(QWidget* input, const QString& caption);

// Names a control of one row of a list or table with its row, as the eye reads along the row:
// "<row>: <words>" ("Line 3 Framing lumber: Qty", "Pour footings: Set date"). An input is named with
// its caption (a switch too), and each button inside it (a date's Set date and Clear date) with its
// own words; a button given no caption with what it shows (its text, else its tooltip). Without a
// row, the words alone.
void tnNameInRow(QWidget* control, const QString& row, const QString& caption = {});

// The look of a plain one-line text field of the kit (the help search, the prompt's field): the
// well colour, finish text, a metal rim that turns accent with focus, corners and padding x zoom.
QString tnFieldStyleSheet();

// Thin scroll bars in the finish's metal (a rounded handle on a clear groove, no arrows), width
// 8 x zoom; follow every change of finish and zoom.
void tnStyleScrollBars(QAbstractScrollArea* area);

// Keeps whatever control inside `list` takes the keyboard focus in view: each scroll area around
// it scrolls until the control shows whole, however the focus came (Tab from outside the list,
// Shift+Tab, a click on a row only partly shown). Lives as long as `list`.
void tnScrollToFocus(QWidget* list);

// Scrolls each scroll area around `control` until the control shows whole (a control larger than
// the view by its top left part). Where an area also holds `top` (a screen just opened, whose title
// should stay in sight), the top's upper left corner shows too where the view holds both; where it
// cannot, the control shows, never left out of view.
void tnShowWhole(QWidget* control, QWidget* top = nullptr);

// The part of `w`, in its own coordinates, that the window shows while every scroll area around it
// stands at its top left, as a screen opens: all of it when nothing around it scrolls; empty when
// none of it shows.
QRect tnShownAtTopLeft(const QWidget* w);
// Runs `fit` whenever that part may have changed: as `w` is shown, moved or resized, and as the
// view of a scroll area around it changes size. For content that keeps itself where it is seen.
void tnFollowShownPart(QWidget* w, std::function<void()> fit);

// Gives the keyboard to the first field of a row just added ("Add Line", "Add Task"), as Tab would
// reach it: its text selected, so typing replaces a made-up value; the scroll areas around it bring
// it into view where the new row stands once laid out.
void tnFocusNewRow(QWidget* field);

// A raised panel holding a group of content. Put the content into body(); its margins are the
// padding x zoom, kept up to date. The drop shadow is painted under the panel by its parent.
class TnPanel : public QWidget, public TnHalo {
    Q_OBJECT
public:
    explicit TnPanel(qreal radius = 14, qreal padding = 12, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return body_; }
    qreal radius() const { return radius_; }
    qreal padding() const { return padding_; }
    void setRadius(qreal r);
    void setPadding(qreal p);
    // Metrics at the current zoom.
    qreal cornerRadius() const;   // radius x zoom
    qreal shadowBlur() const;     // 8 x zoom
    qreal shadowOffset() const;   // 3 x zoom down
    static constexpr qreal rimWidth = 1.2;  // fixed

    qreal haloReach() const override;
    void paintHalo(QPainter* p) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void applyLook();
    QVBoxLayout* body_;
    qreal radius_;
    qreal padding_;
};

// A sunken well behind lists, tables and inputs. It has no padding of its own: body()'s margins
// only keep the content inside the border and the rounded corners.
class TnWell : public QWidget {
    Q_OBJECT
public:
    explicit TnWell(qreal radius = 10, QWidget* parent = nullptr);
    QVBoxLayout* body() const { return body_; }
    qreal radius() const { return radius_; }
    void setRadius(qreal r);
    qreal cornerRadius() const;  // radius x zoom
    qreal borderWidth() const;   // 2 x zoom
    // The inset of the content from each edge: the border, or more where the corners need it.
    qreal contentInset() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void applyLook();
    QVBoxLayout* body_;
    qreal radius_;
};

// The brushed-metal texture as a widget (transparent to the mouse), at a given opacity.
class BrushedLines : public QWidget {
    Q_OBJECT
public:
    explicit BrushedLines(qreal opacity = 1.0, QWidget* parent = nullptr);
    void setOpacity(qreal o);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal opacity_;
};

// `text` shortened with "…" at the end to fit `width`, exactly as the metrics' own elidedText gives
// it, but shaping only a leading part of a long text: a title typed key by key is shortened again
// on every keystroke, and shaping grows with the whole text.
QString tnElideRight(const QFontMetricsF& fm, const QString& text, qreal width);
QString tnElideRight(const QFontMetrics& fm, const QString& text, int width);
// A text of more than `chars` characters cut to its first `chars` (never inside a surrogate pair)
// with "…" after them; shorter texts come back as they are. For tooltips, window and document
// titles and whatever else lays out all it is given: a record's field may hold megabytes.
QString tnShortened(const QString& text, qsizetype chars = 1000);
// A text shown on one line: shortened as tnShortened does, then its line breaks (CR LF, LF or CR)
// shown as spaces.
QString tnOneLine(const QString& text, qsizetype chars = 1000);

// A one-line plain-text label that shortens its text with "…" at the end when it is narrower than
// the text (never cut mid-letter); the whole text is its tooltip while it is shortened.
class TnElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TnElidedLabel(const QString& text = {}, QWidget* parent = nullptr);
    void setFullText(const QString& text);
    QString fullText() const { return full_; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void elide();
    QString full_;
};

// A date box with a calendar pop-up in the finish and the zoom: its drop-down chevron is the kit's
// symbol at the zoomed size (a click on it opens the calendar), and the calendar shows weekdays
// and weekends alike in the finish's text colour, the kit's chevrons for the months, the finish's
// well, accent selection and the zoomed font. A turn of the wheel over a box the keyboard is not in
// scrolls what holds it and leaves the date alone (a record's dates are saved as they change).
class QCalendarWidget;

class TnDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit TnDateEdit(QWidget* parent = nullptr);
    // The chevron's square at the right edge, in widget coordinates.
    QRectF chevronRect() const;
    // The calendar pop-up, made with the kit's look when first asked for or opened: a screen of
    // date boxes (a schedule's rows) does not build a calendar per box before one is wanted.
    QCalendarWidget* calendarWidget();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void applyLook();
    void lookCalendar(QCalendarWidget* cal);
    bool calendarMade_ = false;
};

// A small upper-case caption above fields and sections: 9.5 heavy rounded, letter spacing 1.4, dim.
class TnCaption : public QLabel {
    Q_OBJECT
public:
    explicit TnCaption(const QString& text = {}, QWidget* parent = nullptr);
    void setCaption(const QString& text);
    QString caption() const { return raw_; }

private:
    void applyLook();
    QString raw_;
};

// A two-word title: the first word in chrome metal (19 heavy), the second in accent2 with a glow
// (19 light), 5 x zoom apart; a trailing space in the first word widens the gap.
class TnChromeTitle : public QWidget {
    Q_OBJECT
public:
    TnChromeTitle(const QString& first, const QString& second, QWidget* parent = nullptr);
    void setWords(const QString& first, const QString& second);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString first_, second_;
};

// The maker's "KOVA" badge: an accent capsule with a rim; tooltip "Tarnwick Software Online".
class KOVABadge : public QWidget {
    Q_OBJECT
public:
    explicit KOVABadge(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The letters' colour on the current finish's capsule, and the colour it is chosen against.
    static QColor labelColor();
    static QColor labelGround();

protected:
    void paintEvent(QPaintEvent*) override;
};

// The maker's credit line: the badge and a link "Tarnwick Software Online" to the maker's website.
class KOVACredit : public QWidget {
    Q_OBJECT
public:
    explicit KOVACredit(QWidget* parent = nullptr);
    // The maker's website address (the build setting QR_MAKER_WEBSITE).
    static QString website();

private:
    void applyLook();
    KOVABadge* badge_;
    QLabel* link_;
};
