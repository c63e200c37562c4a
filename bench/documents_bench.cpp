// A document of 50 pages with two pictures of about 3 MB each: opening it in the text view, the
// handling of a keystroke while edits are gathered, the gathered write itself and Export Word, each
// beside its floor (the bare operation underneath: reading and parsing the file, a keystroke in an
// empty text view, writing the same bytes, writing the finished .docx bytes again).
#include "benchenv.h"
#include "output/docbody.h"
#include "output/doctemplates.h"
#include "output/docx.h"
#include "output/richtext.h"
#include "store/db.h"
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <algorithm>
#include <cstdio>

namespace {

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

double percentile(QList<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[std::min<qsizetype>(v.size() - 1, qsizetype(p * v.size()))];
}

// A noisy picture, so that its PNG stays near 3 MB.
QByteArray picture(quint32 seed) {
    QImage img(1000, 1000, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) line[x] = 0xFF000000u | (rng.generate() & 0x00FFFFFFu);
    }
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return png;
}

// About 50 Letter pages: headings, paragraphs with bold and red runs, bullets, and two pictures.
void fill(QTextDocument& doc, const QByteArray& a, const QByteArray& b) {
    QTextCursor c(&doc);
    QTextCharFormat normal;
    normal.setFont(RichTextView::bodyFont());
    QTextCharFormat bold = normal;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat heading = bold;
    heading.setFontPointSize(16);
    QTextCharFormat red = normal;
    red.setForeground(QColor(0xE0, 0x20, 0x20));
    const QString words = QStringLiteral("The contractor shall furnish labor, materials and equipment for the work described ");
    for (int section = 1; section <= 190; ++section) {
        c.insertText(QStringLiteral("%1. Section heading").arg(section), heading);
        c.insertBlock();
        for (int p = 0; p < 3; ++p) {
            c.insertText(words.repeated(3), normal);
            c.insertText(QStringLiteral("in bold "), bold);
            c.insertText(QStringLiteral("and in red "), red);
            c.insertText(words.repeated(2), normal);
            c.insertBlock();
        }
        c.insertText(QString::fromUtf8("\u2022\tA bulleted line of the section"), normal);
        c.insertBlock();
        if (section == 60 || section == 130) {
            QTextImageFormat f;
            f.setName(QStringLiteral("data:image/png;base64,") + QString::fromLatin1((section == 60 ? a : b).toBase64()));
            f.setWidth(RichTextView::pictureShownWidth);
            f.setHeight(RichTextView::pictureShownWidth);
            c.insertImage(f);
            c.insertBlock();
        }
    }
}

void key(QWidget* w, QChar ch) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(w, &release);
}

// Keystrokes in a shown view, 40 ms apart (so that gathered writes happen between them); the
// handling of each, painting included.
QList<double> type(QTextEdit* view, int count) {
    view->setFocus();
    QTextCursor end = view->textCursor();
    end.setPosition(view->document()->characterCount() / 2);
    view->setTextCursor(end);
    QList<double> out;
    QElapsedTimer t;
    for (int i = 0; i < count; ++i) {
        t.start();
        key(view, QChar(u'a' + i % 26));
        QApplication::processEvents();
        out << ms(t);
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 40) QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return out;
}

// The floor of a file write: the file's bytes, already made, written beside it atomically.
double rewrite(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    QElapsedTimer t;
    t.start();
    QSaveFile out(path + ".copy");
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    out.commit();
    return ms(t);
}

struct Row {
    const char* what;
    double value;
    double floor;
    double limit;
};

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    BenchEnv::privateFolders(tmp);
    QApplication app(argc, argv);
    DB& db = DB::shared();
    const Rec company = db.add("company", {}, {}, {{"name", "Bench Co"}});
    db.setCompanyID(company.id);
    const Rec rec = db.add("document", {}, {}, {{"title", "Long document"}});
    const QString path = DocStore::bodyURL(rec);

    const QByteArray a = picture(1), b = picture(2);
    {
        QTextDocument doc;
        doc.setDefaultFont(RichTextView::bodyFont());
        fill(doc, a, b);
        DocStore::writeURL(path, doc);
    }
    const qint64 bodyBytes = QFileInfo(path).size();

    // Opening: the view made, shown and laid out; floor: reading and parsing the file alone.
    RichTextController rc;
    QList<double> opens, parses;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QTextDocument bare;
        bare.setHtml(QString::fromUtf8(f.readAll()));
        parses << ms(t);
    }
    std::unique_ptr<RichTextView> view;
    for (int i = 0; i < 3; ++i) {
        view.reset();
        QElapsedTimer t;
        t.start();
        view = std::make_unique<RichTextView>(path, &rc);
        view->resize(900, 800);
        view->show();
        QApplication::processEvents();
        opens << ms(t);
    }
    const double pages = view->document()->size().height() / (11 * 96);

    // Keystrokes, with the gathered writes running between them; floor: an empty text view.
    const QList<double> keys = type(view.get(), 150);
    const int writes = view->writer()->writes();
    QTextEdit empty;
    empty.resize(900, 800);
    empty.show();
    QApplication::processEvents();
    const QList<double> bareKeys = type(&empty, 150);

    // The gathered write on its own; floor: the same bytes through the same atomic file write.
    QList<double> flushes, rawWrites;
    for (int i = 0; i < 3; ++i) {
        key(view.get(), u'x');
        QElapsedTimer t;
        t.start();
        view->writer()->flush();
        flushes << ms(t);
        rawWrites << rewrite(path);
    }

    // Export Word; floor: the finished .docx bytes written again.
    const DocStore::Body body = DocStore::read(path);
    const QString docx = tmp.path() + "/out.docx";
    QList<double> words, docxWrites;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        Docx::write(*body.text, docx);
        words << ms(t);
        docxWrites << rewrite(docx);
    }

    std::printf("documents: body %.1f MB, about %.0f pages, two pictures of %.1f and %.1f MB; %d gathered writes "
                "during 150 keystrokes 40 ms apart\n",
                bodyBytes / 1e6, pages, a.size() / 1e6, b.size() / 1e6, writes);
    std::printf("| operation | time | floor | ratio | limit | |\n|---|---|---|---|---|---|\n");
    const Row rows[] = {
        {"open the document (median of 3)", percentile(opens, 0.5), percentile(parses, 0.5), 300},
        {"keystroke p95", percentile(keys, 0.95), percentile(bareKeys, 0.95), 16},
        {"gathered write (median of 3)", percentile(flushes, 0.5), percentile(rawWrites, 0.5), 500},
        {"Export Word (median of 3)", percentile(words, 0.5), percentile(docxWrites, 0.5), 500},
    };
    for (const Row& r : rows)
        std::printf("| %s | %.1f ms | %.1f ms | %.1fx | %.0f ms | %s |\n", r.what, r.value, r.floor,
                    r.floor > 0 ? r.value / r.floor : 0.0, r.limit, r.value <= r.limit ? "ok" : "OVER");
    std::printf("keystrokes: p50 %.2f ms, max %.2f ms\n", percentile(keys, 0.5), percentile(keys, 1.0));
    return 0;
}
