#pragma once
// The list search's match: whether a text, lower-cased as QString::toLower() does it, contains a
// lower-cased query. Called for every field of every record on each keystroke, so it lowers as it
// compares instead of building the lowered copy; the few characters whose lower case is not one
// UTF-16 unit (surrogate pairs, U+0130) take the plain road, with the same answer.
#include <QStringView>

namespace LowerMatch {
// Whether text.toLower() contains lowerQuery (an empty query is in every text).
bool contains(QStringView text, QStringView lowerQuery);
}
