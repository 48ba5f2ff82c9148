// Linked only into the test build of the application library (tests/app_e2e): a local socket
// through which a test drives the running program the way its screens do (the same use cases
// and preference writes) and reads back what it holds, and the cloud address the test's local
// server has. Nothing of this is in the shipped library.
//
// Protocol: one JSON object per line each way. Requests: {"op": "create", "title", "start",
// "end"} (ISO local date-times), {"op": "update", "id", "title"}, {"op": "delete", "id"},
// {"op": "events"}, {"op": "setTheme", "mode"}, {"op": "theme"}, {"op": "status"}. Answers:
// {"ok": true, ...} or {"ok": false, "error"}.
#include "app/startup/service_registry.h"
#include "database/event_store.h"
#include "design/theme/ov_theme_mode.h"
#include "events/floating_time.h"
#include "events/usecases/event_use_cases.h"
#include "settings/preferences_store.h"
#include "sync/engine/sync_engine.h"
#include "tests/support/app_control/json_lines.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocalSocket>
#include <QPointer>
#include <nlohmann/json.hpp>

namespace orvanta {

// The test's local cloud server, in place of the address the build was configured with.
QString configuredCloudBaseUrl()
{
    return qEnvironmentVariable("ORVANTA_TEST_CLOUD_URL");
}

namespace {

using Json = nlohmann::json;

std::string text(const QString& value)
{
    return value.toStdString();
}

FloatingDateTime parseLocal(const Json& value)
{
    const QDateTime parsed = QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODate);
    if (!parsed.isValid())
        throw std::invalid_argument("bad date-time");
    const QDate d = parsed.date();
    const QTime t = parsed.time();
    return floatingDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute());
}

const char* themeName(OvThemeMode mode)
{
    switch (mode) {
    case OvThemeMode::light:
        return "light";
    case OvThemeMode::dark:
        return "dark";
    case OvThemeMode::system:
        return "system";
    case OvThemeMode::scheduled:
        return "scheduled";
    }
    return "system";
}

QCoro::Task<Json> handle(Json request)
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    const std::string op = request.value("op", "");
    if (op == "create" || op == "update") {
        auto store = registry.get<EventStore>();
        SaveEventRequest save;
        if (op == "update") {
            const int id = request.at("id").get<int>();
            QCoro::Task<std::optional<CalendarEvent>> finding = store->findById(id);
            const std::optional<CalendarEvent> existing = co_await std::move(finding);
            if (!existing)
                co_return Json{{"ok", false}, {"error", "no such event"}};
            save.eventId = id;
            save.draft.title = existing->title;
            save.draft.start = existing->start;
            save.draft.end = existing->end;
            save.draft.allDay = existing->allDay;
        } else {
            save.draft.start = parseLocal(request.at("start"));
            save.draft.end = parseLocal(request.at("end"));
        }
        save.draft.title = QString::fromStdString(request.at("title").get<std::string>());
        auto useCase = registry.get<SaveEventUseCase>();
        QCoro::Task<SaveEventResult> saving = useCase->call(save);
        const SaveEventResult result = co_await std::move(saving);
        if (!result.eventId)
            co_return Json{{"ok", false}, {"error", "not saved"}};
        co_return Json{{"ok", true}, {"id", *result.eventId}};
    }
    if (op == "delete") {
        auto useCase = registry.get<DeleteEventUseCase>();
        QCoro::Task<void> deleting = useCase->call(request.at("id").get<int>());
        co_await std::move(deleting);
        co_return Json{{"ok", true}};
    }
    if (op == "events") {
        auto store = registry.get<EventStore>();
        QCoro::Task<QList<CalendarEvent>> reading = store->all();
        const QList<CalendarEvent> events = co_await std::move(reading);
        Json list = Json::array();
        for (const CalendarEvent& event : events)
            list.push_back({{"id", event.id}, {"uid", text(event.uid)}, {"title", text(event.title)}});
        co_return Json{{"ok", true}, {"events", list}};
    }
    if (op == "setTheme" || op == "theme") {
        auto preferences = registry.get<PreferencesStore>();
        if (op == "setTheme") {
            const std::string mode = request.at("mode").get<std::string>();
            const OvThemeMode value = mode == "dark" ? OvThemeMode::dark : mode == "light" ? OvThemeMode::light : OvThemeMode::system;
            QCoro::Task<> writing = preferences->writeThemeMode(value);
            co_await std::move(writing);
            co_return Json{{"ok", true}};
        }
        QCoro::Task<std::optional<OvThemeMode>> reading = preferences->readThemeMode();
        const std::optional<OvThemeMode> mode = co_await std::move(reading);
        co_return Json{{"ok", true}, {"mode", mode ? themeName(*mode) : "none"}};
    }
    if (op == "status") {
        if (!registry.isBuilt<SyncEngine>())
            co_return Json{{"ok", true}, {"status", "not built"}};
        auto engine = registry.get<SyncEngine>();
        co_return Json{{"ok", true}, {"status", text(engine->status().toString())}, {"cursor", engine->cursor()}};
    }
    co_return Json{{"ok", false}, {"error", "unknown op"}};
}

QCoro::Task<> answer(QPointer<QLocalSocket> socket, QByteArray line)
{
    Json reply;
    try {
        const Json request = Json::parse(line.toStdString());
        QCoro::Task<Json> handling = handle(request);
        reply = co_await std::move(handling);
    } catch (const std::exception& error) {
        reply = Json{{"ok", false}, {"error", error.what()}};
    }
    if (socket) {
        socket->write(QByteArray::fromStdString(reply.dump()) + '\n');
        socket->flush();
    }
}

// The library is loaded by the host once its application object exists.
const bool started = testing::serveLinesWhenRunning("ORVANTA_TEST_CONTROL_SOCKET", "test control",
                                                    [](QLocalSocket* socket, const QByteArray& line) { answer(socket, line); });

} // namespace
} // namespace orvanta
