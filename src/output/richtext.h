#pragma once
// The editing surface of a document's body and the controller its toolbar formats through.
//
// RichTextView is a white page with black text and a black caret in every finish; its insets and
// the fonts of the body are those of paper and do not follow the interface zoom. It reads the body
// file once, when made, and keeps Qt's typing undo; every edit reaches the body file through a
// DocBodyWriter. A body file that is there but cannot be read is never written over: the view
// opens read-only and says why (loadFailed()).
//
// Pictures pasted or dropped go into the text as PNG data addresses, so the HTML body keeps them in
// the same single file as the text. They are read by the program's one picture reader, smaller
// when they are large, and one that does not read is refused with its reason.
#include <QPointer>
#include <QString>
#include <QTextEdit>
#include <functional>
#include <optional>

class DocBodyWriter;
class RichTextController;

class RichTextView : public QTextEdit {
    Q_OBJECT
public:
    // Insets of the page around the text, and the body's own type, at every zoom.
    static constexpr int insetX = 28;
    static constexpr int insetY = 24;
    static constexpr double bodyPoints = 12;
    // A picture wider than this (pixels) is shown at this width.
    static constexpr int pictureShownWidth = 520;
    // A picture is kept no wider than this (four pixels to each one shown), and no taller than four
    // times that: a larger one is read smaller as it comes in.
    static constexpr int pictureKeptWidth = 4 * pictureShownWidth;
    // The box a picture of the text is read into: a picture from a camera or a scanner is read
    // smaller as it is decoded, never whole, so that its size costs neither the memory nor the body
    // file's length.
    static QSize pictureKeptBox() { return QSize(pictureKeptWidth, 4 * pictureKeptWidth); }

    RichTextView(const QString& path, RichTextController* controller, QWidget* parent = nullptr);
    ~RichTextView() override;

    const QString& path() const { return path_; }
    // True when the body file is there but could not be read (the view is then read-only).
    bool loadFailed() const { return loadFailed_; }
    DocBodyWriter* writer() const { return writer_; }
    // The body's type at 12 points.
    static QFont bodyFont();
    // A picture as the text holds it: PNG data address, shown at most pictureShownWidth wide.
    void insertPicture(const QImage& image);
    // Paste and drop: pictures (bytes or local picture files) first, then Qt's own handling.
    bool canInsertFromMimeData(const QMimeData* source) const override;
    // Pictures are read off the window's thread, with a progress window and Cancel when that lasts.
    void insertFromMimeData(const QMimeData* source) override;
    using QAbstractScrollArea::viewportMargins;

protected:
    // Ctrl+B, Ctrl+I and Ctrl+U format the text as the toolbar's Bold, Italic and Underline do; no
    // shortcut of the application takes them while the text has the keyboard.
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The picture with its PNG data, made already.
    void insertPicture(const QImage& image, const QByteArray& png);
    QString path_;
    DocBodyWriter* writer_ = nullptr;
    bool loadFailed_ = false;
};

// Formats the text of the live view. Each call does nothing without a view; each change is one undo
// step of the view and reaches the body file like typing.
class RichTextController : public QObject {
    Q_OBJECT
public:
    explicit RichTextController(QObject* parent = nullptr) : QObject(parent) {}
    QTextEdit* view() const { return tv_; }
    void setView(QTextEdit* tv) { tv_ = tv; }

    enum class Trait { bold, italic };
    // Decided by the selection's first character: when it has the trait the whole selection loses
    // it, otherwise the whole selection gets it. At an insertion point it is what is typed next that
    // gets or loses it, as with underline.
    void toggleTrait(Trait t);
    // The same on a given view (the body's own keys).
    static void toggleTrait(QTextEdit* tv, Trait t);
    // The whole paragraphs of the selection in the body type at `points`, bold (a heading), or at
    // 12 points regular without a size (normal text). Only the type changes: colour, underline and
    // alignment stay.
    void heading(std::optional<double> points);
    // "•" and a tab at the start of each paragraph of the selection.
    void bullets();
    // The selected characters in red; nothing for an empty selection.
    void red();
    // Underline of the selection, or of what is typed next at an insertion point.
    void underline();
    static void underline(QTextEdit* tv);
    void align(Qt::Alignment a);
    // Asks for a font (modal) and applies it to the selection (or to what is typed next).
    void fonts();

    // The red of "Red text".
    static QColor redColor();
    // What asks for a font: the modal font dialog, or a test's answer (none: cancelled).
    using FontChooser = std::function<std::optional<QFont>(const QFont& initial, QWidget* parent)>;
    static void setFontChooser(FontChooser chooser);

private:
    QPointer<QTextEdit> tv_;
};
