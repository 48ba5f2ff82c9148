#pragma once
// The page the browser shows when the loopback sign-in receives Google's redirect, and its texts
// in the app's language.
#include <QByteArray>
#include <QString>

namespace orvanta {

class Locale;

struct LoopbackPageTexts {
    QString languageTag; // "pt-BR"
    QString appName;     // "Orvanta"
    QString doneText;
    QString canceledText;
    bool operator==(const LoopbackPageTexts&) const = default;
};

// The texts for `locale`, English when the sync catalogue has no class for its language.
LoopbackPageTexts loopbackPageTexts(const Locale& locale);
// The texts for the app's current language.
LoopbackPageTexts currentLoopbackPageTexts();

// "&", "<", ">", '"', "'" and "/" as character references.
QString htmlEscaped(const QString& text);

// The whole HTML5 document showing `message`, in UTF-8.
QByteArray loopbackResultPage(const LoopbackPageTexts& texts, const QString& message);

} // namespace orvanta
