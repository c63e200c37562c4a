/*
 * Registers the embedded print faces once, gives a 1×1 image reporting 720 dpi for layout, and
 * builds fonts sized for a painter scaled to points.
 */
#include "output/printfonts.h"
#include <QFontDatabase>
#include <QImage>

namespace PrintFonts {

QString family() {
    static const QString name = [] {
        const char* files[] = {":/printfonts/LiberationSans-Regular.ttf", ":/printfonts/LiberationSans-Bold.ttf",
                               ":/printfonts/LiberationSans-Italic.ttf", ":/printfonts/LiberationSans-BoldItalic.ttf"};
        QString found;
        for (const char* f : files) {
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(f));
            // The first face that registers names the family; if none does, the installed name is
            // asked for.
            if (id >= 0 && found.isEmpty()) found = QFontDatabase::applicationFontFamilies(id).value(0);
        }
        if (found.isEmpty()) found = QStringLiteral("Liberation Sans");
        for (const char* alias : {"Helvetica Neue", "Helvetica", "Arial", "sans-serif"})
            QFont::insertSubstitution(QString::fromLatin1(alias), found);
        return found;
    }();
    return name;
}

QPaintDevice* layoutDevice() {
    // Built once; its dots-per-metre alone set the dpi the layout reads.
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 720 dots per inch: 28346.5 dots per metre, which the device reports as 720 dpi.
        img.setDotsPerMeterX(28346);
        img.setDotsPerMeterY(28346);
        return img;
    }();
    return &device;
}

QFont font(double points, bool bold, const QPaintDevice* device) {
    QFont f(family());
    const int dpi = device ? device->logicalDpiY() : 72;
    // On the 720-dpi device 10 points becomes 10 × 72 / 720 = 1; without a device the size stays
    // as given.
    f.setPointSizeF(points * 72.0 / (dpi > 0 ? dpi : 72));
    f.setBold(bold);
    return f;
}

}  // namespace PrintFonts
