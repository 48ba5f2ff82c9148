/*
 * Runs one interpretation as a chain of awaited steps: client, language, prompt, clock, time
 * format, the model call, then the reminder defaults. Values read before the call go into the
 * system text, while those read after it only shape how the reply becomes a draft. The use case
 * class adds no logic and just unpacks the request into the interpreter's arguments. Nothing is
 * caught here, so an exception from a step reaches the awaiting caller.
 */
#include "ai/interpretation/event_interpreter.h"

#include "ai/ai_client_factory.h"
#include "ai/interpretation/interpret_prompt.h"
#include "ai/interpretation/interpretation_reply.h"
#include "events/clock.h"
#include "settings/preferences_store.h"

namespace orvanta {

EventInterpreter::EventInterpreter(std::shared_ptr<AiClientFactory> factory,
                                   std::shared_ptr<InterpretPromptSource> prompts,
                                   std::shared_ptr<PreferencesStore> store, std::shared_ptr<Clock> clock)
    : factory_(std::move(factory)), prompts_(std::move(prompts)), store_(std::move(store)), clock_(std::move(clock))
{
}

QCoro::Task<InterpretationResult> EventInterpreter::interpret(QString text, EventDraft draftAtRequest,
                                                              std::shared_ptr<AiCancellation> cancellation)
{
    // The interpreter may be dropped by its caller while a step is awaited.
    const std::shared_ptr<AiClientFactory> factory = factory_;
    const std::shared_ptr<InterpretPromptSource> prompts = prompts_;
    const std::shared_ptr<PreferencesStore> store = store_;
    const std::shared_ptr<Clock> clock = clock_;

    // Comes first so that a failure to get a client ends the call before any preference or prompt
    // is read.
    QCoro::Task<std::shared_ptr<AiClient>> clientTask = factory->clientFor(AiFeature::parseEvent);
    const std::shared_ptr<AiClient> client = co_await clientTask;
    QCoro::Task<AppLanguages> languageTask = store->readAppLanguage();
    const AppLanguages language = co_await languageTask;
    QCoro::Task<QString> promptTask = prompts->prompt();
    const QString prompt = co_await promptTask;
    // Read for each request, because words such as "tomorrow" are resolved from this moment.
    const FloatingDateTime now = clock->now();
    QCoro::Task<TimeFormat> formatTask = store->readTimeFormat();
    const TimeFormat timeFormat = co_await formatTask;
    const QString system = fillInterpretPrompt(prompt, interpretLanguageTag(language), now, timeFormat);

    // The text is not moved away here: the reply reader needs it again as the title when the reply
    // gives none.
    QCoro::Task<QString> replyTask = client->complete(std::move(cancellation), system, text);
    const QString reply = co_await replyTask;

    // Read after the reply, so a failed or cancelled request skips these reads and a default
    // changed during the wait is the one applied.
    ReminderDefaults defaults;
    QCoro::Task<std::optional<int>> minutesTask = store->readDefaultReminderMinutes();
    defaults.timedMinutes = co_await minutesTask;
    QCoro::Task<std::optional<int>> daysTask = store->readDefaultAllDayReminderDays();
    defaults.allDayDays = co_await daysTask;
    co_return parseInterpretationReply(reply, draftAtRequest, defaults, text);
}

AiInterpretEventTextUseCase::AiInterpretEventTextUseCase(std::shared_ptr<EventInterpreter> interpreter)
    : interpreter_(std::move(interpreter))
{
}

QCoro::Task<InterpretationResult> AiInterpretEventTextUseCase::call(InterpretationRequest request)
{
    const std::shared_ptr<EventInterpreter> interpreter = interpreter_;
    QCoro::Task<InterpretationResult> task =
        interpreter->interpret(std::move(request.text), std::move(request.draft), std::move(request.cancellation));
    co_return co_await task;
}

} // namespace orvanta
