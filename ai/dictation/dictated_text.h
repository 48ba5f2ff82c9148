#pragma once
// Putting a dictated text into the title field: at the caret or over the selection, with spaces
// where the neighbours would otherwise run into it, and within the field's length limit.
#include <QString>
#include <optional>

namespace orvanta {

struct TitleFieldValue {
    QString text;
    // The selection's two ends (equal: a caret); outside 0..length means no valid selection.
    int selectionBase = -1;
    int selectionExtent = -1;
    // A composition (input method) in progress.
    bool composing = false;

    int selectionStart() const { return std::min(selectionBase, selectionExtent); }
    int selectionEnd() const { return std::max(selectionBase, selectionExtent); }
    bool hasValidSelection() const;
    bool operator==(const TitleFieldValue&) const = default;
};

// The value with the trimmed dictated text in place of the selection (after the whole text when
// the selection is not valid): a space in front unless what comes before is empty or ends in white
// space, a space behind when what follows begins with a letter or a digit; the caret right after
// the dictated text, no composition. An empty dictated text changes nothing.
TitleFieldValue insertDictatedText(const TitleFieldValue& value, const QString& dictated);

// The outcome of a dictation into a field that holds at most `maxLength` characters (counted as
// the field counts them): within the limit it stays; over it, a field that was already full (and
// not composing) keeps its value, else the text is cut at the limit (never inside a character)
// and a caret beyond the end moves to the end.
TitleFieldValue limitDictatedTitle(const TitleFieldValue& before, const TitleFieldValue& outcome, int maxLength);

} // namespace orvanta
