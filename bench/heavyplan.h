#pragma once
// A one-page plan (1728 x 1296 pt) covered by one black-and-white picture of side x side pixels,
// packed small: the PDF library takes seconds to draw it however small it is shown, and cannot be
// stopped while it does (the page is one drawing operator). Shared by the plan benches and tests.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace HeavyPlan {

inline bool write(const QString& path, int side)
{
    const qsizetype rowBytes = (side + 7) / 8;
    const QByteArray picture = qCompress(QByteArray(rowBytes * side, char(0x55)), 9).mid(4);
    const QByteArray content = "q 1728 0 0 1296 0 0 cm /Im0 Do Q";
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1728 1296] /Resources << /XObject << /Im0 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(side) + " /Height " + QByteArray::number(side) +
            " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode /Length " +
            QByteArray::number(picture.size()) + " >>\nstream\n" + picture + "\nendstream"};
    QByteArray pdf = "%PDF-1.5\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(pdf) == pdf.size();
}

}  // namespace HeavyPlan
