#pragma once
// Accent folding and the title order of the day lists.
#include <QString>

namespace orvanta {

// Lower case, combining marks U+0300..U+036F dropped, accented Latin letters mapped to
// their base letters (æ -> ae, œ -> oe, ß -> ss).
QString foldText(const QString& text);
// Negative, zero or positive: folded texts, then lower-cased texts, then the texts as they are.
int compareTitles(const QString& x, const QString& y);

} // namespace orvanta
