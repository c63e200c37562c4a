// The plan-sheet markup view on generated 24 x 36 in sheets of 30,000 and 300,000 strokes, each
// figure beside its floor measured in the same run:
//   first picture  the view made and shown until its first picture is painted, against the PDF
//                  library opening the file and rendering the page (smoothed, as the view asks)
//                  at the width-fitted scale here;
//   frame          one paint of the 1,400 x 900 view on the UI thread while it pans, then zooms in
//                  and out at the pointer, with renders running meanwhile (one frame every 16 ms;
//                  median and 95th percentile), against drawing one picture of the view's size;
//   mouse-up       the release of a pen stroke and the paint that follows (it must show the
//                  stroke), against one frame;
//   save           a markup handed over until its file is written, against writing a copy of the
//                  file through a temporary file and a rename; with the growth of the file;
//   memory         the peak resident size over the run, beside the view's picture cache (256 MB)
//                  plus 100 MB over what the process held before the first sheet.
// Run a Release build: bench_plans_bench
#include "benchenv.h"
#include "schedule/planview.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <poppler-qt6.h>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

void line(const char* what, int strokes, double value, double floorValue, const char* unit = "ms")
{
    std::printf("%-26s %7d strokes  %10.2f %s   floor %10.2f %s   ratio %7.1f\n", what, strokes, value, unit,
                floorValue, unit, floorValue > 0 ? value / floorValue : 0.0);
}

// Resident and peak resident size of this process, in MB.
double statusMB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(key))
            return l.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// A one-page PDF of 24 x 36 in (1,728 x 2,592 points) with `count` short polylines of two to four
// segments in several greys, its drawing compressed as a drafting program would write it.
QString makeSheet(const QString& folder, int count)
{
    QRandomGenerator rng(count);
    QByteArray ops;
    ops.reserve(qsizetype(count) * 48);
    ops += "0.4 w 1 J 1 j\n";
    for (int i = 0; i < count; ++i) {
        if (i % 500 == 0)
            ops += QByteArray::number(0.1 * (i / 500 % 6), 'f', 1) + " G\n";
        double x = 36 + rng.bounded(1656.0), y = 36 + rng.bounded(2520.0);
        ops += QByteArray::number(x, 'f', 1) + ' ' + QByteArray::number(y, 'f', 1) + " m";
        const int segs = 2 + int(rng.bounded(3));
        for (int s = 0; s < segs; ++s) {
            x = std::clamp(x + rng.bounded(60.0) - 30, 0.0, 1728.0);
            y = std::clamp(y + rng.bounded(60.0) - 30, 0.0, 2592.0);
            ops += ' ' + QByteArray::number(x, 'f', 1) + ' ' + QByteArray::number(y, 'f', 1) + " l";
        }
        ops += " S\n";
    }
    const QByteArray packed = qCompress(ops, 6).mid(4);  // a bare zlib stream, as /FlateDecode reads it

    QByteArray pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<qsizetype> at;
    auto object = [&](const QByteArray& body) {
        at.push_back(pdf.size());
        pdf += QByteArray::number(qsizetype(at.size())) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1728 2592] /Contents 4 0 R /Resources << >> >>");
    object("<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed +
           "\nendstream");
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(qsizetype(at.size()) + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : at)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(qsizetype(at.size()) + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";

    const QString path = folder + QStringLiteral("/Sheet %1.pdf").arg(count);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Lets the event loop run for `msec` (renders arrive, timers fire), as between two frames.
void runFor(int msec)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < msec) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
}

// One paint of the whole view into `img`, timed.
double frame(PlanView& view, QImage& img)
{
    QElapsedTimer t;
    t.start();
    QPainter p(&img);
    view.viewport()->render(&p);
    p.end();
    return ms(t);
}

void mouse(QWidget* w, QEvent::Type type, const QPointF& at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void runSheet(const QString& path, int strokes, double baseMB)
{
    const QSize viewSize(1400, 900);

    // Floor of the first picture: open and render here, at the scale the view fits the width to.
    double fitScale = 0;
    QElapsedTimer t;
    t.start();
    {
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
        doc->setRenderHint(Poppler::Document::Antialiasing);
        doc->setRenderHint(Poppler::Document::TextAntialiasing);
        std::unique_ptr<Poppler::Page> page = doc->page(0);
        fitScale = (viewSize.width() - 24.0) / page->pageSizeF().width();
        (void)page->renderToImage(72 * fitScale, 72 * fitScale);
    }
    const double bareRender = ms(t);

    QImage img(viewSize, QImage::Format_ARGB32_Premultiplied);
    t.restart();
    PlanView view(path);
    view.resize(viewSize);
    view.show();
    bool asked = false;
    while (!(asked && view.pendingRenders() == 0)) {
        asked = asked || view.pendingRenders() > 0;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    (void)frame(view, img);
    const double first = ms(t);
    line("first picture", strokes, first, bareRender);

    // Floor of a frame: one picture of the view's size drawn.
    QImage picture = img.copy();
    std::vector<double> bare;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer b;
        b.start();
        QPainter p(&img);
        p.drawImage(0, 0, picture);
        p.end();
        bare.push_back(ms(b));
    }
    const double bareFrame = percentile(bare, 0.5);

    // Panning: down and right in steps of 40 pixels, a frame every 16 ms.
    std::vector<double> pan;
    for (int i = 0; i < 90; ++i) {
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + 40);
        pan.push_back(frame(view, img));
        runFor(16);
    }
    line("frame panning p50", strokes, percentile(pan, 0.5), bareFrame);
    line("frame panning p95", strokes, percentile(pan, 0.95), bareFrame);

    // Zooming in to 8 times the fitted size at a point and back out, a frame every 16 ms.
    std::vector<double> zoom;
    const QPointF anchor(700, 450);
    for (int i = 0; i < 24; ++i) {
        view.setZoom(view.zoom() * 1.1, anchor);
        zoom.push_back(frame(view, img));
        runFor(16);
    }
    for (int i = 0; i < 10; ++i) {
        zoom.push_back(frame(view, img));
        runFor(16);
    }
    for (int i = 0; i < 24; ++i) {
        view.setZoom(view.zoom() / 1.1, anchor);
        zoom.push_back(frame(view, img));
        runFor(16);
    }
    line("frame zooming p50", strokes, percentile(zoom, 0.5), bareFrame);
    line("frame zooming p95", strokes, percentile(zoom, 0.95), bareFrame);

    // Mouse-up of a pen stroke to the frame that shows it; then its save and the file's growth.
    while (view.pendingRenders() > 0)
        runFor(5);
    view.setTool(QStringLiteral("pen"));
    const QColor ink(200, 30, 160);
    view.setMarkColor(ink);
    bool savedOne = false;
    QObject::connect(&view.document(), &PlanDocument::saved, &view, [&] { savedOne = true; });
    std::vector<double> up, save;
    qint64 size = QFileInfo(path).size();
    std::vector<double> growth;
    int shown = 0;
    for (int k = 0; k < 5; ++k) {
        QWidget* vp = view.viewport();
        const QPointF a(300 + 150 * k, 300), b(360 + 150 * k, 420);
        mouse(vp, QEvent::MouseButtonPress, a);
        for (int s = 1; s <= 10; ++s)
            mouse(vp, QEvent::MouseMove, a + (b - a) * (s / 10.0));
        savedOne = false;
        QElapsedTimer u;
        u.start();
        mouse(vp, QEvent::MouseButtonRelease, b);
        (void)frame(view, img);
        up.push_back(ms(u));
        const QColor seen = img.pixelColor(((a + b) / 2).toPoint());
        shown += std::abs(seen.red() - ink.red()) < 40 && std::abs(seen.blue() - ink.blue()) < 40 ? 1 : 0;
        while (!savedOne)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        save.push_back(ms(u));
        const qint64 now = QFileInfo(path).size();
        growth.push_back(double(now - size) / 1024.0);
        size = now;
        runFor(50);
    }
    line("mouse-up to frame", strokes, percentile(up, 0.5), bareFrame);
    std::printf("%-26s %7d strokes  %d of 5 frames after the release show the stroke\n", "  stroke on screen", strokes,
                shown);

    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    std::vector<double> copies;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer c;
        c.start();
        QSaveFile out(path + QStringLiteral(".copy"));
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        out.commit();
        copies.push_back(ms(c));
    }
    line("save of a markup", strokes, percentile(save, 0.5), percentile(copies, 0.5));
    std::printf("%-26s %7d strokes  %10.1f KB per markup (file now %.1f MB)\n", "  file growth", strokes,
                percentile(growth, 0.5), double(size) / 1048576.0);
    std::printf("%-26s %7d strokes  %10.1f MB over the start   cap %6.1f MB\n", "peak memory", strokes,
                statusMB("VmHWM:") - baseMB, 256.0 + 100.0);
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir tmp;
    BenchEnv::privateFolders(tmp);
    QApplication app(argc, argv);
    const QString small = makeSheet(tmp.path(), 30000), large = makeSheet(tmp.path(), 300000);
    std::printf("sheets: %.1f MB and %.1f MB\n", double(QFileInfo(small).size()) / 1048576.0,
                double(QFileInfo(large).size()) / 1048576.0);
    const double baseMB = statusMB("VmRSS:");
    runSheet(small, 30000, baseMB);
    runSheet(large, 300000, baseMB);
    return 0;
}
