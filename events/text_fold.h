#pragma once
// Accent folding and the title order of the day lists.
#include <QString>

namespace orvanta {

// Lower case, combining marks U+0300..U+036F dropped, accented Latin letters mapped to
// their base letters (æ -> ae, œ -> oe, ß -> ss).
QString foldText(const QString& text);
// Negative, zero or positive: folded texts, then lower-cased texts, then the texts as they are.
int compareTitles(const QString& x, const QString& y);

// A title prepared once for many comparisons in the same order as compareTitles (sorting a day's
// items compares each title many times; folding it anew for every comparison would dominate).
// The title must outlive the key.
class TitleKey {
public:
    explicit TitleKey(const QString& title);
    friend int compareTitleKeys(const TitleKey& a, const TitleKey& b);
    friend QString titleSortKey(const QString& title);
    friend QString sortKeyOf(const QString& title);

private:
    const QString* title_;
    bool ascii_;
    QString folded_;   // empty for an ASCII title
    QString lowered_;  // empty for an ASCII title
};
int compareTitleKeys(const TitleKey& a, const TitleKey& b);

// One text whose order by UTF-16 units is the title order of compareTitles (the folded title,
// the lower-cased title and the title, each ended by U+0000): sorting many titles then compares
// plain texts. Titles holding U+0000 may order differently among themselves.
QString titleSortKey(const QString& title);

} // namespace orvanta
