#pragma once
// The themed inputs: single-line and long text, the money / number box, the choice menu and the
// date field. Each edits one TextBinding and writes on user edits only. refresh() re-reads the
// binding: an input that has the keyboard focus is left alone; others are set (signals blocked)
// only when their text differs. Inputs bound to a record field refresh themselves when that record
// changes in the store (RecWatch); inputs on other bindings are refreshed by their owner.
#include "binding.h"
#include "kit/tnaccess.h"
#include "kit/tnfit.h"
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include <QLabel>
class QDateEdit;
class QPushButton;
class QToolButton;
class QHBoxLayout;

// The common input look: rounded box radius 9, well at 0.9, metalMid border at 0.55 (1 point).
namespace InputLook {
void paintBox(QPainter& p, const QRectF& r, bool errorFrame = false);
}

class ThemedTextField : public QLineEdit {
    Q_OBJECT
public:
    ThemedTextField(TextBinding text, const QString& placeholder = {}, bool mono = false,
                    QWidget* parent = nullptr);
    void refresh();
    const TextBinding& binding() const { return b_; }
    void setBinding(TextBinding b);
    // The monospaced design (the number boxes') or the rounded one.
    void setMono(bool on);
    // The 1.5-point red frame of a money box in error.
    void setErrorFrame(bool on);
    bool errorFrame() const { return errorFrame_; }
    // The stored value is longer than the box can hold: its first shownPart characters are shown,
    // read-only.
    static constexpr qsizetype shownPart = 1000;
    bool tooLong() const { return tooLong_; }
    // The box shows a figure: without the keyboard it is drawn whole, its type shrinking down to
    // minScale of its size; figureWidth() is the least box that shows it so.
    void setFigure(qreal minScale);
    // The least box that shows the figure at `scale` of its size (0: the least type).
    int figureWidth(qreal scale = 0) const;
    // The share of its size the figure is drawn at in a box `px` wide; the most it is drawn at
    // (its row's one size, setFigureCap).
    qreal figureScaleIn(int px) const;
    void setFigureCap(qreal cap);

signals:
    // After the user's edit was written through the binding.
    void userEdited(const QString& text);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void applyLook();
    void showStored(const QString& t, bool keepCursor);
    QRectF textArea() const;  // where the box draws its text
    TextBinding b_;
    bool mono_ = false;
    std::optional<qreal> figure_;
    qreal figureCap_ = 1;
    bool errorFrame_ = false;
    bool tooLong_ = false;
    qsizetype storedSize_ = 0;  // of the value last shown (the tooltip names it)
};

// Qt lays out each line (paragraph) whole, in time that grows faster than its length, and wrapping
// at word boundaries searches a run without a break to its end. So a text with a run of more than
// runLimit characters without a blank wraps anywhere, and a text of more than editLimit characters
// or with a line of more than lineLimit is shown read-only, its first shownPart characters only,
// with a note under them. Showing a text never changes what is stored.
class ThemedLongText : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr qsizetype editLimit = 1 << 20;
    static constexpr qsizetype lineLimit = 1 << 16;
    static constexpr qsizetype runLimit = 1000;
    static constexpr qsizetype shownPart = 1 << 11;

    ThemedLongText(TextBinding text, qreal height = 70, QWidget* parent = nullptr);
    void refresh();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // True while the text is beyond editLimit (shown in part, read-only).
    bool tooLong() const { return tooLong_; }
    // "Too long to edit here (10,000,000 characters). …"
    QString note() const;
    // The text as the editor gives it back: every line break ("\r\n", "\r", U+2028, U+2029) one
    // "\n", a no-break space a space.
    static QString asShown(QString s);
    // The index in the stored text s that lies count editor positions after index from (the
    // editor holds "\r\n" as one character).
    static qsizetype storedIndex(QStringView s, qsizetype from, qsizetype count);

protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void applyLook();
    void setShown(const QString& t);
    void fitWrap(const QString& t);
    qreal noteHeight() const;
    TextBinding b_;
    qreal height_ = 70;
    bool settingText_ = false;
    bool tooLong_ = false;
    QString shown_;   // the stored text as this editor last showed or wrote it
    QString edited_;  // shown_ with the user's edits since then applied
};

// Money and number entry: validates while typing, stores what parses at once. On an entry that
// does not read, or that the field's check refuses, both modes store back the value the box had
// when editing began, frame the box red and say why under it (" Kept …"); moving on shows the kept
// value in the box.
class NumberField : public QWidget, public TnFitCell {
    Q_OBJECT
public:
    NumberField(TextBinding value, bool money, const QString& placeholder, QWidget* parent = nullptr);

    // The field's width: `points` at 100 % (x zoom) at least, wider when the value it shows does
    // not fit even in its least type (without the keyboard the value is always shown whole), or as
    // wide as its column gives it (setColumnWidth).
    void setLeastWidth(qreal points);
    int neededWidth() const override;
    int fullWidth() const override;
    void setColumnWidth(int px) override;
    qreal scaleIn(int px) const override;
    void rowScaleChanged() override;
    // The least type of a value shown without the keyboard, as a share of its size.
    static constexpr qreal minScale = 0.7;

    // The text shown for the stored value: number mode its canonical form ("60" for "60.0"; a
    // text that is no number as it is); money mode "" or the formatted cents ("1,234.56"; text
    // that is not whole cents counts as 0).
    QString display() const;
    QString text() const;
    std::optional<QString> error() const { return error_; }
    ThemedTextField* box() const { return box_; }
    bool isMoney() const { return money_; }
    // Shows the stored value again when it was changed elsewhere and the box has no focus.
    void refresh();
    // Shows the stored value afresh, as on coming on screen, and drops what was typed and any
    // message: for a field whose binding now reads another record (a row given to another task).
    void reload();
    // In a narrow cell the message floats under the box, at least 170 wide, so the box does not
    // move. It takes no click. Over what follows (a task row of fixed height) it shows only until
    // the focus moves on to another control (the red frame stays); with roomBelow the owner makes
    // room under its row for it (messageRoomChanged), and it stays while the entry is refused.
    void setMessageFloating(bool on, bool roomBelow = false);
    QLabel* messageLabel() const { return msg_; }
    int messageRoom() const { return room_; }
    ~NumberField() override;

    // A further test of an entry that reads: given the text it would store, the first part of a
    // message refusing it (a figure made from it would be too large), or none to take it.
    using Check = std::function<std::optional<QString>(const QString& stored)>;
    void setCheck(Check check) { check_ = std::move(check); }
    // Weighs the text in the box again, as when it was typed: for a check that may answer
    // otherwise now (what it is weighed against changed).
    void recheck();
    // Number mode for a percentage: a "%" after the number is taken ("12%" stores 12).
    void setPercent(bool on) { percent_ = on; }

    // Texts of the messages (for tests and other screens).
    static QString message(bool tooLarge, const QString& original);
    // The first part of number mode's message (a percentage box names its "%").
    static QString notANumber(bool percent = false);
    // How a message names the kept stored text: "blank", "$1,234.56" or the number as stored.
    static QString keptText(bool money, const QString& kept);
    // The whole message: the problem, then " Kept " and the kept value.
    static QString refusal(const QString& problem, bool money, const QString& kept);
    // Number mode: the stored text for a typed text (Typed::number), or none when it is not a
    // number; "" for a blank one.
    static std::optional<QString> numberText(const QString& typed, bool percent = false);
    // Whether a stored text is exactly the canonical whole-cents form ("-12", "0", "123456").
    static bool canonicalCents(const QString& stored);

signals:
    // The room a floating message wants under the row (0: none), for an owner that makes it.
    void messageRoomChanged(int height);
    // An entry was refused (the box shows a message) or the message went.
    void errorChanged(bool refused);
    // The width the value needs changed (an owner keeping a column in line fits it again).
    void neededWidthChanged();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Entry {
        std::optional<QString> stored;  // the text to store, or none when refused
        QString problem;                // why it was refused
    };
    Entry read(const QString& t) const;
    void textChanged(const QString& t);
    void reset();
    void showStoredValue();
    void setShown(const QString& t);
    void setError(std::optional<QString> e);
    void applyLook();
    void applyWidth();
    QString stored() const { return b_.read(); }
    void store(const QString& t);

    TextBinding b_;
    bool money_ = false;
    bool percent_ = false;
    Check check_;
    ThemedTextField* box_ = nullptr;
    QPointer<QLabel> msg_;
    std::optional<QString> error_;
    QString original_;
    QString lastStored_;  // the stored text as this field last read or wrote it
    std::optional<qreal> leastWidth_;  // points at 100 %
    int column_ = 0;
    int needed_ = -1;  // the width last asked for
    bool floating_ = false;
    bool roomBelow_ = false;
    int room_ = 0;  // the room last asked for under the row
    void setRoom(int height);
    bool away_ = false;  // the focus went from the box to another control
    QList<QPointer<QWidget>> watched_;  // the ancestors whose moves move the floating message
    void placeMessage();
};

// One menu entry: the stored value and its label.
struct ChoiceOption {
    QString value;
    QString label;
    bool operator==(const ChoiceOption&) const = default;
};

// A pop-up menu over (value, label) pairs. The closed control shows the label of the first pair
// whose value equals the bound value, else "Choose…" for an empty value, else the value itself.
// Closed, it takes the keys a combo box takes: Up and Down choose the item before or after, a
// letter the next item whose label starts with it; Space, Return, Enter, F4 and Alt+Down open the
// menu, which opens on the current item. A screen reader meets a combo box whose value is that
// text, its items listed inside it.
class ThemedChoice : public QWidget, public TnAccessible {
    Q_OBJECT
public:
    using Options = std::function<QList<ChoiceOption>()>;
    // Fixed options.
    ThemedChoice(TextBinding value, QList<ChoiceOption> options, QWidget* parent = nullptr);
    // Options made afresh each time they are needed (closed label, menu).
    ThemedChoice(TextBinding value, Options options, QWidget* parent = nullptr);

    // A faster way to the closed label: the label of the matching pair, or none when no pair
    // matches. Optional; without it the options are walked.
    void setLabeler(std::function<std::optional<QString>(const QString&)> labeler);
    void setOptions(QList<ChoiceOption> options);
    QList<ChoiceOption> options() const;
    // The text of the closed control for a bound value.
    QString shownText() const;
    static QString shownText(const QList<ChoiceOption>& options, const QString& value);
    void refresh();
    // Writes the value of the option (as picking it from the menu does).
    void choose(const QString& value);
    const TextBinding& binding() const { return b_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::ComboBox; }
    QString accessibleValue() const override { return shown_; }
    int accessibleItemCount() const override { return int(options().size()); }
    QString accessibleItemName(int i) const override;
    bool accessibleItemChosen(int i) const override { return options().value(i).value == value_; }
    void accessibleOpen() override { openMenu(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void openMenu();
    // The item a key leads to from the current one (-1: none).
    int itemByKey(const QList<ChoiceOption>& opts, const QKeyEvent* e) const;
    TextBinding b_;
    Options options_;
    std::function<std::optional<QString>(const QString&)> labeler_;
    QString shown_;
    QString value_;
};

// A date field: a day picker and a clear button, or "Set date" when the value is no date.
class ThemedDate : public QWidget {
    Q_OBJECT
public:
    explicit ThemedDate(TextBinding value, QWidget* parent = nullptr);
    void refresh();
    QDateEdit* picker() const { return picker_; }
    QPushButton* setButton() const { return setDate_; }
    QToolButton* clearButton() const { return clear_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void applyLook();
    TextBinding b_;
    QHBoxLayout* row_ = nullptr;
    QDateEdit* picker_ = nullptr;
    QToolButton* clear_ = nullptr;
    QPushButton* setDate_ = nullptr;
};
