/*
 * Computes new field values without touching a widget: insertDictatedText() builds the outcome,
 * and limitDictatedTitle() can then hold it to the maximum length, with the earlier value as
 * fallback. Lengths and positions count UTF-16 code units, but the neighbours are judged as whole
 * code points, so a surrogate pair is not read as half a character.
 */
#include "ai/dictation/dictated_text.h"

#include <QTextBoundaryFinder>

namespace orvanta {

namespace {

char32_t firstCodePoint(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const QChar first = text.at(0);
    if (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, text.at(1));
    return first.unicode();
}

char32_t lastCodePoint(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const QChar last = text.back();
    if (last.isLowSurrogate() && text.size() > 1 && text.at(text.size() - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(text.size() - 2), last);
    return last.unicode();
}

// The longest start of `text` of at most `limit` code units that ends between two user-perceived
// characters.
QString cutAtCharacterBoundary(const QString& text, int limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int cut = 0;
    // With limit 5, "abcd" plus an emoji of two units has boundaries 1, 2, 3, 4 and 6, so the cut
    // is at 4. A first character longer than the limit leaves an empty text.
    for (qsizetype next = finder.toNextBoundary(); next != -1 && next <= limit; next = finder.toNextBoundary())
        cut = int(next);
    return text.left(cut);
}

} // namespace

bool TitleFieldValue::hasValidSelection() const
{
    const int length = int(text.size());
    return selectionBase >= 0 && selectionExtent >= 0 && selectionBase <= length && selectionExtent <= length;
}

TitleFieldValue insertDictatedText(const TitleFieldValue& value, const QString& dictated)
{
    const QString spoken = dictated.trimmed();
    if (spoken.isEmpty())
        return value;
    QString before = value.text;
    QString after;
    if (value.hasValidSelection()) {
        before = value.text.left(value.selectionStart());
        after = value.text.mid(value.selectionEnd());
    }
    const bool spaceInFront = !before.isEmpty() && !QChar::isSpace(lastCodePoint(before));
    const char32_t next = firstCodePoint(after);
    const bool spaceBehind = !after.isEmpty() && (QChar::isLetter(next) || QChar::isDigit(next));
    TitleFieldValue result;
    result.text = before + (spaceInFront ? QStringLiteral(" ") : QString()) + spoken;
    // Measured before the rest is appended: "uncle" between "Call" and "Bob" gives "Call uncle
    // Bob" with the caret at 10, in front of the added space.
    const int caret = int(result.text.size());
    result.text += (spaceBehind ? QStringLiteral(" ") : QString()) + after;
    result.selectionBase = result.selectionExtent = caret;
    result.composing = false;
    return result;
}

TitleFieldValue limitDictatedTitle(const TitleFieldValue& before, const TitleFieldValue& outcome, int maxLength)
{
    if (outcome.text.size() <= maxLength)
        return outcome;
    // A full field stays as it was even if the dictation would have replaced a selection.
    if (before.text.size() == maxLength && !before.composing)
        return before;
    TitleFieldValue cut = outcome;
    cut.text = cutAtCharacterBoundary(outcome.text, maxLength);
    const int end = int(cut.text.size());
    cut.selectionBase = std::min(cut.selectionBase, end);
    cut.selectionExtent = std::min(cut.selectionExtent, end);
    return cut;
}

} // namespace orvanta
