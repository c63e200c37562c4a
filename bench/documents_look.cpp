// Renders the sample company's notice to proceed in the document editor (two finishes, 100 % and
// 200 %), and saves it as PDF and as Word, into a folder for looking at them.
// Usage: bench_documents_look <folder> [finish ids...]
#include "exchange/sample.h"
#include "kit/kit.h"
#include "output/doctemplates.h"
#include "output/docx.h"
#include "output/pdfout.h"
#include "records/editor.h"
#include "store/db.h"
#include "store/modules.h"
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>
#include "benchenv.h"

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    // With offscreen false, QT_QPA_PLATFORM is left as the session sets it, so the window is drawn
    // by the platform in use.
    BenchEnv::privateFolders(tmp, false);
    QApplication app(argc, argv);
    const QString out = BenchEnv::lookFolder(argc, argv);
    TnUI::shared().applyPalette();
    Sample::create();
    const QList<Rec> docs = DB::shared().list("document");
    // Exits with 1 when the sample holds no document, since there is nothing to render.
    if (docs.isEmpty()) return 1;
    const Rec doc = docs.first();

    QStringList finishes;
    for (int i = 2; i < argc; ++i) finishes << QString::fromLocal8Bit(argv[i]);
    // Arguments after the folder are finish ids. With none, the first and last of TnTheme::all()
    // are used.
    if (finishes.isEmpty()) finishes = {TnTheme::all().first().id, TnTheme::all().last().id};
    for (const QString& id : finishes) {
        TnUI::shared().setTheme(id);
        for (const double z : {1.0, 2.0}) {
            TnUI::shared().setZoom(z);
            QWidget window;
            kovaRoot(&window);
            auto* lay = new QVBoxLayout(&window);
            lay->setContentsMargins(tnPx(20), tnPx(20), tnPx(20), tnPx(20));
            lay->addWidget(new RecordEditor(*Modules::get("documents"), doc.id, &window));
            // The window is larger at 200 % zoom.
            window.resize(z > 1 ? 1600 : 1000, z > 1 ? 1500 : 940);
            window.show();
            // Lets the window lay out and paint before grab() captures it.
            QApplication::processEvents();
            // Names carry the finish id and zoom percent, as in document-<id>-200.png.
            const QString file = QString("%1/document-%2-%3.png").arg(out, id).arg(int(z * 100));
            window.grab().save(file);
            std::printf("%s\n", qPrintable(file));
        }
    }
    // Restores 100 % zoom after the loop. The PDF and Word files come from the stored body, not
    // from the window.
    TnUI::shared().setZoom(1.0);

    const DocStore::Body body = DocStore::read(DocStore::bodyURL(doc));
    QString why;
    if (!PDFOut::write(*body.text, out + "/notice.pdf", &why)) std::printf("PDF failed: %s\n", qPrintable(why));
    if (!Docx::write(*body.text, out + "/notice.docx", &why)) std::printf("Word failed: %s\n", qPrintable(why));
    std::printf("%s/notice.pdf\n%s/notice.docx\n", qPrintable(out), qPrintable(out));
    return 0;
}
