// Pictures read by the picture reader program, against their floor: the same files decoded in the
// application's own process by the same code (what every reading cost before the reader, and what
// no reading in another process can beat).
//   1. A photo-heavy daily log saved as PDF: PHOTOS camera photos (6000 x 4000 JPEGs, each read
//      scaled to the 1,200 pixels a printed photo keeps). The floor is the same save less the
//      photos' readings through the reader plus their decoding in this process, both timed alone.
//   2. Nine large photos added as Add Photos adds them: each checked as a picture (decoded small)
//      and read for its thumbnail (120 x 90, covered), through the reader against in this process.
// With the growth of this process's memory at its highest, through the reader and then in-process.
// Run a Release build: bench_pictures_bench [PHOTOS] [RUNS]
#include "benchenv.h"
#include "output/doctemplates.h"
#include "output/imagefile.h"
#include "output/pdfout.h"
#include "output/picturereader.h"
#include "output/picturereader_decode.h"
#include "store/db.h"
#include "store/modules.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double msOf(const std::function<void()>& f)
{
    QElapsedTimer clock;
    clock.start();
    f();
    return double(clock.nsecsElapsed()) / 1e6;
}

long peakKb(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss;
}

// A camera's photo: a sky, a ground and grain, as a phone's JPEG at its usual quality (a picture of
// one colour would decode faster than any photo).
bool writePhoto(const QString& path, int seed)
{
    QImage img(6000, 4000, QImage::Format_RGB32);
    std::mt19937 noise{unsigned(seed)};
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int grain = int(noise() % 32);
            line[x] = y < 1600 ? qRgb(90 + grain, 140 + grain, 200 + grain / 2)
                               : qRgb(120 + (x / 40) % 60 + grain, 100 + grain, 70 + (y / 30) % 40);
        }
    }
    return img.save(path, "JPEG", 88);
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir tmp;
    BenchEnv::privateFolders(tmp);
    QApplication app(argc, argv);
    const int photos = argc > 1 ? std::max(1, atoi(argv[1])) : 12;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;

    DB& db = DB::shared();
    db.setCompanyID(db.add(QStringLiteral("company"), {}, {}, {{QStringLiteral("name"), QStringLiteral("Bench Co")}}).id);
    const Rec log = db.add(QStringLiteral("daily_log"), {}, {}, {{QStringLiteral("date"), QStringLiteral("2026-03-02")}});
    QStringList files;
    std::fprintf(stderr, "writing %d photos of 6000 x 4000...\n", photos);
    for (int i = 0; i < std::max(photos, 9); ++i) {
        const QString outside = tmp.path() + QStringLiteral("/IMG_%1.jpg").arg(4000 + i);
        if (!writePhoto(outside, i)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(outside));
            return 1;
        }
        QString why;
        const auto stored = db.importFile(outside, &why);
        if (!stored) {
            std::fprintf(stderr, "could not keep %s: %s\n", qPrintable(outside), qPrintable(why));
            return 1;
        }
        files << db.fileURL(*stored, log.company);
        if (i < photos)
            db.add(QStringLiteral("photo"), {}, log.id, {{QStringLiteral("file"), *stored}, {QStringLiteral("caption"), *stored}});
    }
    const ModuleDef* dailyLogs = Modules::get(QStringLiteral("dailylogs"));
    if (!dailyLogs) {
        std::fprintf(stderr, "no Daily Logs module\n");
        return 1;
    }
    const ImageFile::DecodeLimits limits = ImageFile::decodeLimits();
    const auto inProcess = [&](const QString& path, QSize box, ImageFile::Scale scale) {
        return PictureDecode::read(path, nullptr, box, scale, limits, nullptr);
    };
    // The reader started, and Qt's readers loaded here, before anything is timed.
    ImageFile::read(files.first(), QSize(64, 64));
    inProcess(files.first(), QSize(64, 64), ImageFile::Scale::within);
    const long startKb = peakKb(RUSAGE_SELF);

    std::vector<double> print, printReads, printFloorReads, add, addFloor;
    long readerRoadKb = 0;
    for (int run = 0; run < runs; ++run) {
        const QString pdf = tmp.path() + QStringLiteral("/log-%1.pdf").arg(run);
        print.push_back(msOf([&] {
            const auto doc = DocTemplates::attributed(PDFOut::recordHTML(*dailyLogs, log));
            PDFOut::write(*doc, pdf);
        }));
        printReads.push_back(msOf([&] {
            for (int i = 0; i < photos; ++i)
                ImageFile::read(files[i], QSize(1200, 1200));
        }));
        add.push_back(msOf([&] {
            for (int i = 0; i < 9; ++i) {
                ImageFile::readable(files[i]);
                ImageFile::read(files[i], QSize(120, 90), ImageFile::Scale::cover);
            }
        }));
        if (run == 0)
            readerRoadKb = peakKb(RUSAGE_SELF) - startKb;  // before anything is decoded here
        printFloorReads.push_back(msOf([&] {
            for (int i = 0; i < photos; ++i)
                inProcess(files[i], QSize(1200, 1200), ImageFile::Scale::within);
        }));
        addFloor.push_back(msOf([&] {
            for (int i = 0; i < 9; ++i) {
                inProcess(files[i], QSize(64, 64), ImageFile::Scale::within);
                inProcess(files[i], QSize(120, 90), ImageFile::Scale::cover);
            }
        }));
    }
    const double p = median(print), floor = p - median(printReads) + median(printFloorReads);
    std::printf("daily log of %d photos saved as PDF: %.0f ms, floor %.0f ms (the photos' readings %.0f ms through "
                "the reader, %.0f ms in this process): %.2fx\n",
                photos, p, floor, median(printReads), median(printFloorReads), p / floor);
    std::printf("nine photos added (checked and thumbnailed): %.0f ms, floor %.0f ms in this process: %.2fx\n",
                median(add), median(addFloor), median(add) / median(addFloor));
    std::printf("memory: this process +%ld MB at its highest through the reader, +%ld MB once decoded here too\n",
                readerRoadKb / 1024, (peakKb(RUSAGE_SELF) - startKb) / 1024);
    std::printf("limits of a reader: %lld MB of memory, %d s of processor time a picture\n",
                PictureReader::limits().memoryMb, PictureReader::limits().cpuSeconds);
    return 0;
}
