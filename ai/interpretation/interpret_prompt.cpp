/*
 * Builds the system text sent with an interpretation request. InterpretPromptSource picks the
 * template, and fillInterpretPrompt then puts in the time, weekday, language tag and clock format.
 * Stored and built-in templates go through the same filling, so a custom prompt may use the
 * placeholders, and one that leaves some out is sent without those facts. The built-in template
 * also names the JSON keys that the reply reader looks up, so the two must change together.
 */
#include "ai/interpretation/interpret_prompt.h"

#include "ai/ai_preferences.h"

namespace orvanta {

const QString& defaultInterpretPrompt()
{
    // Built once and handed out by reference. The braces of the schema do not clash with the
    // filling, which looks for whole placeholders such as {now}.
    static const QString prompt = QStringLiteral(
        "You turn a short free-text description into a calendar event. Reply with ONE JSON object only, no "
        "prose, no code fences.\n"
        "Now: {now} ({weekday}). The user's language: {language}. Time format: {time_format}.\n"
        "Schema: {\"title\": string, \"allDay\": boolean, \"start\": \"YYYY-MM-DDTHH:MM\" | null, \"end\": "
        "\"YYYY-MM-DDTHH:MM\" | null, \"repeat\": \"none\" | \"daily\" | \"weekly\" | \"monthly\" | \"yearly\", "
        "\"weekdays\": [1..7 with 1 = Monday], \"until\": \"YYYY-MM-DD\" | null, \"location\": string | null, "
        "\"notes\": string | null, \"reminderMinutes\": 0 | 5 | 10 | 15 | 30 | 60 | 120 | 1440 | null, "
        "\"confidence\": 0..1}\n"
        "Rules: \"title\" is the event name, in the user's language, without the date, time and place words. "
        "Resolve relative dates (\"Friday\", \"tomorrow\", \"next week\") from Now; a weekday with no date is the "
        "next one. Without a time, set \"allDay\" true and keep the date. Without an end, leave \"end\" null (the "
        "app adds one hour). Put a place after \"at\"/\"in\" into \"location\". Use \"repeat\" only when the user "
        "says it repeats; \"weekdays\" only for weekly. Leave \"reminderMinutes\" null unless the user asks to be "
        "reminded a specific time before. \"confidence\" is how sure you are about the date and time.");
    return prompt;
}

QString interpretLanguageTag(AppLanguages language)
{
    return appLanguageLocale(language).toString();
}

QString fillInterpretPrompt(const QString& prompt, const QString& languageTag, FloatingDateTime now,
                            TimeFormat timeFormat)
{
    static const char* const weekdays[] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                           "Friday", "Saturday", "Sunday"};
    const FloatingFields f = fieldsOf(now);
    // The year is not padded, the other fields are padded to two digits: 7 March 2025, 9:05 gives
    // 2025-03-07T09:05.
    const QString nowText = QStringLiteral("%1-%2-%3T%4:%5")
                                .arg(f.year)
                                .arg(f.month, 2, 10, QLatin1Char('0'))
                                .arg(f.day, 2, 10, QLatin1Char('0'))
                                .arg(f.hour, 2, 10, QLatin1Char('0'))
                                .arg(f.minute, 2, 10, QLatin1Char('0'));
    QString text = prompt;
    // Plain replacement rather than arg(), so a percent sign followed by a digit in a custom
    // prompt is left as it is.
    text.replace(QLatin1String("{now}"), nowText);
    // The weekday field counts from 1 for Monday and the array from 0: Friday is 5 and reads index
    // 4.
    text.replace(QLatin1String("{weekday}"), QLatin1String(weekdays[f.weekday - 1]));
    text.replace(QLatin1String("{language}"), languageTag);
    text.replace(QLatin1String("{time_format}"),
                 timeFormat == TimeFormat::half ? QLatin1String("12h") : QLatin1String("24h"));
    return text;
}

InterpretPromptSource::InterpretPromptSource(std::shared_ptr<PreferencesStore> store) : store_(std::move(store)) {}

QCoro::Task<QString> InterpretPromptSource::prompt()
{
    QCoro::Task<std::optional<QString>> task = aiFeaturePrompt(store_, AiFeature::parseEvent);
    const std::optional<QString> custom = co_await task;
    // Trimming serves the test only; a prompt that passes keeps its outer white space.
    if (custom && !custom->trimmed().isEmpty())
        co_return *custom;
    co_return defaultInterpretPrompt();
}

} // namespace orvanta
