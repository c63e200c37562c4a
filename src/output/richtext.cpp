#include "output/richtext.h"
#include "kit/tnabout.h"
#include "kit/tnprogress.h"
#include "output/docbody.h"
#include "output/doctemplates.h"
#include "output/imagefile.h"
#include "output/printfonts.h"
#include <QBuffer>
#include <QFileInfo>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <functional>

namespace {

// What cannot become a picture says why; the text is left as it was.
void refuse(const QString& why) {
    TnAlert::show(QStringLiteral("Couldn't add the picture"), why, TnAlert::Holds::onlyNow);
}

// A picture made ready for the text: the picture and the PNG data the text keeps of it, or the
// sentence that says why it cannot go in.
struct Prepared {
    QImage image;
    QByteArray png;
    QString refusal;
};

// On any thread: the picture's PNG data, or why there is none. A picture that did not read says
// why as the reader said it (`name` names its file, or is empty for pasted bytes).
Prepared prepare(const QImage& image, const QString& name, const QString& why) {
    if (image.isNull())
        return {{}, {}, (name.isEmpty() ? QStringLiteral("The picture could not be read: ")
                                        : QStringLiteral("\u201C") + name + QStringLiteral("\u201D could not be read: ")) +
                            why + QLatin1Char('.')};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {{}, {}, QStringLiteral("The picture could not be converted.")};
    return {image, png, {}};
}

// Prepares the pictures through the program's one picture reader (the one photos and logos go
// through), each read on a thread of its own while the window answers: a camera's picture takes
// seconds to decode. `reads` give each picture, or a null one with why; they must not touch
// widgets. None when the user cancelled: then nothing goes in.
std::optional<QList<Prepared>> prepareAll(QWidget* view, const QList<std::function<Prepared()>>& reads) {
    QList<Prepared> out;
    TnProgress road(view, reads.size() == 1 ? QStringLiteral("Reading the picture\u2026")
                                            : QStringLiteral("Reading the pictures\u2026"),
                    reads.size());
    road.run([&] {
        for (qsizetype i = 0; i < reads.size(); ++i) {
            if (!road.step(i)) return;
            out << reads[i]();
        }
    });
    if (road.cancelled()) return std::nullopt;
    return out;
}

// The local picture files among the dropped addresses.
QStringList pictureFiles(const QMimeData* source) {
    QStringList files;
    if (!source->hasUrls()) return files;
    for (const QUrl& url : source->urls()) {
        if (!url.isLocalFile()) continue;
        // Every picture file, also one that will not read: it is refused with its reason, not
        // taken as the text of its address.
        const QString path = url.toLocalFile();
        if (ImageFile::recognised(path)) files << path;
    }
    return files;
}

QString imageMimeFormat(const QMimeData* source) {
    for (const QString& f : source->formats())
        if (f.startsWith(QLatin1String("image/"))) return f;
    return {};
}

RichTextController::FontChooser& fontChooser() {
    static RichTextController::FontChooser chooser;
    return chooser;
}

// The cursor over the whole paragraphs the selection touches.
QTextCursor paragraphs(const QTextEdit* tv) {
    const QTextCursor sel = tv->textCursor();
    QTextDocument* doc = tv->document();
    const QTextBlock first = doc->findBlock(sel.selectionStart());
    const QTextBlock last = doc->findBlock(sel.selectionEnd());
    QTextCursor c(doc);
    c.setPosition(first.position());
    c.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
    return c;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The page

QFont RichTextView::bodyFont() {
    QFont f(PrintFonts::family());
    f.setPointSizeF(bodyPoints);
    return f;
}

RichTextView::RichTextView(const QString& path, RichTextController* controller, QWidget* parent)
    : QTextEdit(parent), path_(path) {
    setAcceptRichText(true);
    setFrameShape(QFrame::NoFrame);
    // Paper in every finish: white page, black text and caret (the caret is drawn in the text colour).
    QPalette pal = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, Qt::white);
        pal.setColor(group, QPalette::Window, Qt::white);
        pal.setColor(group, QPalette::Text, Qt::black);
        pal.setColor(group, QPalette::PlaceholderText, QColor(0x88, 0x88, 0x88));
    }
    setPalette(pal);
    setAutoFillBackground(true);
    viewport()->setAutoFillBackground(true);
    // An explicit font: the body keeps its 12 points when the interface font follows the zoom.
    setFont(bodyFont());

    DocStore::Body body = DocStore::read(path_);
    loadFailed_ = body.state == DocStore::Body::Unreadable;
    if (body.state == DocStore::Body::Read) {
        // The text read is taken over as it is (no second parse of a body that may be megabytes).
        QTextDocument* text = body.text.release();
        text->setParent(this);
        text->setDefaultFont(bodyFont());
        setDocument(text);
    }
    // The page's insets: 24 above and below inside the text (they scroll with it), 28 at the sides.
    document()->setDocumentMargin(insetY);
    setViewportMargins(insetX - insetY, 0, insetX - insetY, 0);
    document()->clearUndoRedoStacks();
    if (document()->isEmpty()) {
        QTextCharFormat typing;
        typing.setFont(bodyFont());
        typing.setForeground(Qt::black);
        setCurrentCharFormat(typing);
    }
    if (loadFailed_) {
        setReadOnly(true);
    } else {
        writer_ = new DocBodyWriter(path_, document(), this);
        connect(document(), &QTextDocument::contentsChanged, writer_, &DocBodyWriter::changed);
    }
    if (controller) controller->setView(this);
}

RichTextView::~RichTextView() {
    // The last edit goes out while the text is still here.
    if (writer_) writer_->flush();
    delete writer_;
    writer_ = nullptr;
}

void RichTextView::insertPicture(const QImage& image) {
    const Prepared ready = prepare(image, {}, QStringLiteral("not a picture"));
    if (!ready.refusal.isEmpty()) {
        refuse(ready.refusal);
        return;
    }
    insertPicture(ready.image, ready.png);
}

void RichTextView::insertPicture(const QImage& image, const QByteArray& png) {
    const QString name = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat f;
    f.setName(name);
    if (image.width() > pictureShownWidth) {
        f.setWidth(pictureShownWidth);
        f.setHeight(double(image.height()) * pictureShownWidth / image.width());
    }
    textCursor().insertImage(f);
}

bool RichTextView::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasImage() || !imageMimeFormat(source).isEmpty() || !pictureFiles(source).isEmpty() ||
           QTextEdit::canInsertFromMimeData(source);
}

void RichTextView::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly()) return;
    // Pictures are decoded from their bytes, smaller as they are read (Qt's own conversion would
    // decode them whole), and off the window's thread: what is handed over is copied first, for
    // the clipboard can change and a drop's data go meanwhile.
    QList<std::function<Prepared()>> reads;
    const QString format = imageMimeFormat(source);
    const QStringList files = format.isEmpty() ? pictureFiles(source) : QStringList();
    if (!format.isEmpty()) {
        reads << [bytes = source->data(format)] {
            QString why;
            const QImage image = ImageFile::fromData(bytes, RichTextView::pictureKeptBox(), ImageFile::Scale::within, &why);
            return prepare(image, {}, why);
        };
    } else if (!files.isEmpty()) {
        // Read as photos and logos are (HEIC from a phone included).
        for (const QString& path : files)
            reads << [path] {
                QString why;
                const QImage image = ImageFile::read(path, RichTextView::pictureKeptBox(), ImageFile::Scale::within, &why);
                return prepare(image, QFileInfo(path).fileName(), why);
            };
    } else if (source->hasImage()) {
        // A picture handed over already decoded is kept no larger than a read one.
        reads << [image = qvariant_cast<QImage>(source->imageData())] {
            if (image.isNull()) return prepare(image, {}, QStringLiteral("not a picture"));
            if (const QSize kept = image.size().scaled(RichTextView::pictureKeptBox(), Qt::KeepAspectRatio); kept.width() < image.width())
                return prepare(image.scaled(kept, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), {}, {});
            return prepare(image, {}, {});
        };
    } else {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    // The text can go while they are read, or while a refusal's alert runs its own loop (its
    // panel rebuilt).
    const QPointer<RichTextView> self(this);
    const std::optional<QList<Prepared>> pictures = prepareAll(this, reads);
    if (!self || !pictures || isReadOnly()) return;
    for (const Prepared& p : *pictures) {
        if (p.refusal.isEmpty()) insertPicture(p.image, p.png);
        else refuse(p.refusal);
        if (!self) return;
    }
}

namespace {
// The formatting keys of the body: Ctrl+B, Ctrl+I and Ctrl+U.
enum class FormatKey { none, bold, italic, underline };
FormatKey formatKey(const QKeyEvent* e) {
    if (e->matches(QKeySequence::Bold)) return FormatKey::bold;
    if (e->matches(QKeySequence::Italic)) return FormatKey::italic;
    if (e->matches(QKeySequence::Underline)) return FormatKey::underline;
    return FormatKey::none;
}
}  // namespace

bool RichTextView::event(QEvent* e) {
    if (e->type() == QEvent::ShortcutOverride && !isReadOnly() &&
        formatKey(static_cast<QKeyEvent*>(e)) != FormatKey::none) {
        e->accept();
        return true;
    }
    return QTextEdit::event(e);
}

void RichTextView::keyPressEvent(QKeyEvent* e) {
    const FormatKey key = isReadOnly() ? FormatKey::none : formatKey(e);
    if (key == FormatKey::none) {
        QTextEdit::keyPressEvent(e);
        return;
    }
    if (key == FormatKey::underline) RichTextController::underline(this);
    else RichTextController::toggleTrait(this, key == FormatKey::bold ? RichTextController::Trait::bold
                                                                      : RichTextController::Trait::italic);
    e->accept();
}

// ---------------------------------------------------------------------------------------------
// The controller

QColor RichTextController::redColor() { return QColor(0xE0, 0x20, 0x20); }

void RichTextController::setFontChooser(FontChooser chooser) { fontChooser() = std::move(chooser); }

void RichTextController::toggleTrait(Trait t) {
    if (tv_) toggleTrait(tv_, t);
}

void RichTextController::toggleTrait(QTextEdit* tv, Trait t) {
    // Bold and italic work on a selection only: at an insertion point they change neither the text
    // nor what is typed next (underline, by contrast, does go to what is typed next).
    QTextCursor sel = tv->textCursor();
    if (!sel.hasSelection()) return;
    // The format of the first selected character (a cursor reports the character before it).
    QTextCursor first(tv->document());
    first.setPosition(sel.selectionStart() + 1);
    const QFont font = first.charFormat().font();
    const bool has = t == Trait::bold ? font.bold() : font.italic();
    QTextCharFormat f;
    if (t == Trait::bold) f.setFontWeight(has ? QFont::Normal : QFont::Bold);
    else f.setFontItalic(!has);
    sel.mergeCharFormat(f);
}

void RichTextController::heading(std::optional<double> points) {
    if (!tv_) return;
    QTextCursor c = paragraphs(tv_);
    QTextCharFormat f;
    f.setFontFamilies({RichTextView::bodyFont().family()});
    f.setFontPointSize(points.value_or(RichTextView::bodyPoints));
    f.setFontWeight(points ? QFont::Bold : QFont::Normal);
    f.setFontItalic(false);
    c.beginEditBlock();
    c.mergeCharFormat(f);
    // Empty paragraphs take the type too, so what is typed into them next is the heading.
    c.mergeBlockCharFormat(f);
    c.endEditBlock();
}

void RichTextController::bullets() {
    if (!tv_) return;
    const QTextCursor sel = tv_->textCursor();
    QTextDocument* doc = tv_->document();
    QList<int> starts;
    const QTextBlock last = doc->findBlock(sel.selectionEnd());
    for (QTextBlock b = doc->findBlock(sel.selectionStart()); b.isValid(); b = b.next()) {
        starts << b.position();
        if (b == last) break;
    }
    QTextCursor c(doc);
    c.beginEditBlock();
    // Last to first, so the earlier positions stay where they were.
    for (auto it = starts.crbegin(); it != starts.crend(); ++it) {
        c.setPosition(*it);
        c.insertText(QStringLiteral("\u2022\t"));
    }
    c.endEditBlock();
}

void RichTextController::red() {
    if (!tv_) return;
    QTextCursor sel = tv_->textCursor();
    if (!sel.hasSelection()) return;
    QTextCharFormat f;
    f.setForeground(redColor());
    sel.mergeCharFormat(f);
}

void RichTextController::underline() {
    if (tv_) underline(tv_);
}

void RichTextController::underline(QTextEdit* tv) { tv->setFontUnderline(!tv->fontUnderline()); }

void RichTextController::align(Qt::Alignment a) {
    if (tv_) tv_->setAlignment(a);
}

void RichTextController::fonts() {
    if (!tv_) return;
    const QFont initial = tv_->currentFont();
    std::optional<QFont> chosen;
    if (fontChooser()) {
        chosen = fontChooser()(initial, tv_);
    } else {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, initial, tv_, QStringLiteral("Fonts"));
        if (ok) chosen = f;
    }
    if (!chosen || !tv_) return;
    QTextCharFormat f;
    f.setFont(*chosen, QTextCharFormat::FontPropertiesSpecifiedOnly);
    tv_->mergeCurrentCharFormat(f);
}
