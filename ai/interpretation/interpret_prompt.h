#pragma once
// The system prompt of event interpretation: the built-in template, or the user's own prompt,
// with the current time, weekday, UI language and clock format filled in.
#include "events/floating_time.h"
#include "l10n/app_languages.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>

namespace orvanta {

class PreferencesStore;

// The built-in template: four lines, placeholders {now}, {weekday}, {language}, {time_format}.
const QString& defaultInterpretPrompt();

// "pt", "pt_BR", "en", ... of the UI language.
QString interpretLanguageTag(AppLanguages language);

// Every occurrence of each placeholder replaced: {now} by YYYY-MM-DDTHH:MM, {weekday} by the
// English weekday name, {language} by the tag, {time_format} by "12h" (half) or "24h".
QString fillInterpretPrompt(const QString& prompt, const QString& languageTag, FloatingDateTime now,
                            TimeFormat timeFormat);

// The prompt in use: the stored custom prompt of parseEvent when it is not blank (used as
// stored), else the built-in template.
class InterpretPromptSource {
public:
    explicit InterpretPromptSource(std::shared_ptr<PreferencesStore> store);
    QCoro::Task<QString> prompt();

private:
    std::shared_ptr<PreferencesStore> store_;
};

} // namespace orvanta
