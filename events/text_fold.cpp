#include "events/text_fold.h"

#include <QHash>
#include <array>
#include <utility>

namespace orvanta {

namespace {

struct FoldEntry {
    const char16_t* letters;
    const char* base;
};

// Accented letters (lower case) and the base text each one folds to.
constexpr FoldEntry kAccentFoldTable[] = {
    {u"àáâãäåāăą", "a"}, {u"çćĉċč", "c"},      {u"ďđ", "d"},         {u"èéêëēĕėęě", "e"},
    {u"ĝğġģ", "g"},      {u"ĥħ", "h"},         {u"ìíîïĩīĭįı", "i"},  {u"ĵ", "j"},
    {u"ķ", "k"},         {u"ĺļľŀł", "l"},      {u"ñńņňŉ", "n"},      {u"òóôõöøōŏő", "o"},
    {u"ŕŗř", "r"},       {u"śŝşš", "s"},       {u"ţťŧ", "t"},        {u"ùúûüũūŭůűų", "u"},
    {u"ŵ", "w"},         {u"ýÿŷ", "y"},        {u"źżž", "z"},        {u"æ", "ae"},
    {u"œ", "oe"},        {u"ß", "ss"},
};

constexpr char16_t kTableFirst = 0x00C0;
constexpr char16_t kTableLast = 0x017F;

// Direct lookup over Latin-1 Supplement and Latin Extended-A, where every listed letter lies.
const std::array<const char*, kTableLast - kTableFirst + 1>& foldLookup()
{
    static const auto table = [] {
        std::array<const char*, kTableLast - kTableFirst + 1> t{};
        for (const FoldEntry& entry : kAccentFoldTable) {
            for (const char16_t* c = entry.letters; *c; ++c)
                t[*c - kTableFirst] = entry.base;
        }
        return t;
    }();
    return table;
}

int compareUnits(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* x = reinterpret_cast<const char16_t*>(a.utf16());
    const char16_t* y = reinterpret_cast<const char16_t*>(b.utf16());
    for (qsizetype i = 0; i < n; ++i) {
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool isAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// For plain ASCII texts folding is lower-casing, so the folded and the lower-cased
// comparisons agree and neither needs a copy of the texts.
int compareAsciiLowered(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = asciiLower(a.at(i).unicode());
        const char16_t y = asciiLower(b.at(i).unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

QString foldText(const QString& text)
{
    const QString lower = text.toLower();
    const auto& lookup = foldLookup();
    QString result;
    result.reserve(lower.size());
    for (const QChar ch : lower) {
        const char16_t c = ch.unicode();
        if (c >= 0x0300 && c <= 0x036F)
            continue; // combining diacritical mark
        if (c >= kTableFirst && c <= kTableLast) {
            if (const char* base = lookup[c - kTableFirst]) {
                result += QLatin1String(base);
                continue;
            }
        }
        result += ch;
    }
    return result;
}

TitleKey::TitleKey(const QString& title) : title_(&title), ascii_(isAscii(title))
{
    if (ascii_)
        return;
    // Every load sorts the same titles again: each one is folded once per thread and then shared.
    thread_local QHash<QString, std::pair<QString, QString>> prepared;
    auto found = prepared.constFind(title);
    if (found == prepared.constEnd()) {
        if (prepared.size() >= 65536)
            prepared.clear();
        found = prepared.insert(title, {foldText(title), title.toLower()});
    }
    folded_ = found->first;
    lowered_ = found->second;
}

int compareTitleKeys(const TitleKey& a, const TitleKey& b)
{
    const QString& x = *a.title_;
    const QString& y = *b.title_;
    if (x == y)
        return 0;
    if (a.ascii_ && b.ascii_) {
        if (const int lowered = compareAsciiLowered(x, y))
            return lowered;
        return compareUnits(x, y);
    }
    // Folding an ASCII text is lower-casing it.
    if (const int folded = compareUnits(a.ascii_ ? x.toLower() : a.folded_, b.ascii_ ? y.toLower() : b.folded_))
        return folded;
    if (const int lower = compareUnits(a.ascii_ ? x.toLower() : a.lowered_, b.ascii_ ? y.toLower() : b.lowered_))
        return lower;
    return compareUnits(x, y);
}

QString sortKeyOf(const QString& title)
{
    const TitleKey key(title);
    const bool ascii = key.ascii_;
    const QString folded = ascii ? title.toLower() : key.folded_;
    const QString lowered = ascii ? folded : key.lowered_;
    QString out;
    out.reserve(folded.size() + lowered.size() + title.size() + 3);
    out += folded;
    out += QChar(0);
    out += lowered;
    out += QChar(0);
    out += title;
    out += QChar(0);
    return out;
}

QString titleSortKey(const QString& title)
{
    // Every layout of a week or month orders the same titles again: each key is made once per
    // thread and then shared.
    thread_local QHash<QString, QString> made;
    if (const auto found = made.constFind(title); found != made.constEnd())
        return *found;
    if (made.size() >= 65536)
        made.clear();
    return made.insert(title, sortKeyOf(title)).value();
}

int compareTitles(const QString& x, const QString& y)
{
    return compareTitleKeys(TitleKey(x), TitleKey(y));
}

} // namespace orvanta
