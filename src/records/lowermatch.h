#pragma once
// The list search's match: whether a text, lower-cased as QString::toLower() does it, contains a
// lower-cased query. Called for every field of every record on each keystroke, so it lowers as it
// compares instead of building the lowered copy, and it passes over runs of plain ASCII that hold
// no possible first character eight units at a time; the few characters whose lower case is not
// one UTF-16 unit (surrogate pairs, U+0130) take the plain road, with the same answer.
#include <QStringView>

namespace LowerMatch {
// Whether text.toLower() contains lowerQuery (an empty query is in every text).
bool contains(QStringView text, QStringView lowerQuery);
// Where text.toLower() first holds lowerQuery, as a place in text no match starts before (0 when
// the plain road answered); -1 when it does not hold it. A query that begins with lowerQuery can
// only match from there on: find(text.mid(at), longer) answers for the whole text.
qsizetype find(QStringView text, QStringView lowerQuery);
}
