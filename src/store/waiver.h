#pragma once
// The release wording of a lien waiver, shared by the waiver panel and the printed waiver.
#include "store/rec.h"
#include <QString>

class DB;

struct WaiverInput {
    QString kind;
    qint64 amount = 0;
    QString customer;
    QString through;  // as stored ("yyyy-MM-dd")
    QString projectName;
    QString projectAddress;
};
// The one release sentence of that waiver kind (unescaped text).
QString waiverWording(const WaiverInput& w);
// The wording of a stored waiver with its project read from the store. With `longest` > 0 (the
// screen's wording box, which lays out all it is given) each name, address and date taken from the
// records is cut to that many characters, with "…".
QString waiverWording(const DB& db, const Rec& waiver, qsizetype longest = 0);
