/*
 * Answers script commands about the settings dialog, error reports, the file panel, dropped files
 * and backups. registerSettingsDevExtensions() installs the message recorder and binds the
 * handlers to one shared services object. The handlers are coroutines, and several let frames pass
 * before they read widgets or after they act on them, so that the answer shows a settled screen.
 * Controls are looked up by object name on each request and not kept between commands. The error
 * list and the remembered message handler are shared between threads behind one mutex.
 */
#include "devtools/settings_extensions.h"

#include "app/host/file_dialogs.h"
#include "design/controls/qv_button.h"
#include "design/controls/qv_select.h"
#include "design/controls/qv_toggle_frame.h"
#include "design/fields/qv_time_field.h"
#include "design/lists/qv_settings_layout.h"
#include "design/lists/qv_settings_row.h"
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_menu_surface.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/overlays/qv_progress_dialog.h"
#include "design/overlays/qv_settings_dialog.h"
#include "design/pickers/ov_week_first_day.h"
#include "design/theme/ov_font_family.h"
#include "design/theme/ov_scope.h"
#include "design/theme/ov_theme_mode.h"
#include "design/theme/ov_theme_variant.h"
#include "design/window/qv_drop_area.h"
#include "l10n/app_languages.h"
#include "settings/app_settings.h"
#include "settings/backup/backup_controller.h"
#include "settings/dialog/settings_dialog.h"
#include "settings/settings_controller.h"

#include <QCoroTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QMutex>
#include <QTimeZone>
#include <chrono>

namespace orvanta {

namespace {

using Context = std::shared_ptr<SettingsDevServices>;

// --- the error list ---------------------------------------------------------------------------

QMutex errorMutex;
// The list, the remembered handler and the installed flag are read and written only with
// errorMutex held, because Qt calls a message handler on whichever thread logs.
QStringList errorLog;
QtMessageHandler previousHandler = nullptr;
bool recorderInstalled = false;

// The switch has no default branch, so the generic name after it serves only a value outside the
// enumeration.
QString messageTypeName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return QStringLiteral("QtDebugMsg");
    case QtInfoMsg: return QStringLiteral("QtInfoMsg");
    case QtWarningMsg: return QStringLiteral("QtWarningMsg");
    case QtCriticalMsg: return QStringLiteral("QtCriticalMsg");
    case QtFatalMsg: return QStringLiteral("QtFatalMsg");
    }
    return QStringLiteral("QtMsgType");
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    recordDevError(type, context, message);
}

// --- the dialog and its controls --------------------------------------------------------------

template <typename T> QList<T*> onScreen()
{
    QList<T*> found;
    // The predicate lets through only widgets that pass qobject_cast<T*>, which is what permits
    // the static_cast below. Hidden widgets are left out, unlike in firstWithKey().
    for (QWidget* widget : collectDevElements([](QWidget* w) { return qobject_cast<T*>(w) && w->isVisible(); }))
        found.append(static_cast<T*>(widget));
    return found;
}

// The key is the widget's object name. Visibility is not checked; with duplicate names the first
// one collected wins, and null means none was found.
QWidget* firstWithKey(const QString& key)
{
    const QList<QWidget*> found = collectDevElements([&key](QWidget* w) { return w->objectName() == key; });
    return found.isEmpty() ? nullptr : found.first();
}

// The enumerated selects of the settings dialog and the text form of their values.
QString enumeratedText(const QString& key, int value)
{
    // The integer is cast to the enumeration that belongs to the key, so the keys here must match
    // the object names of the selects. Under any other key the number itself is the text: 30 gives
    // "30".
    if (key == QStringLiteral("settings-theme"))
        return QStringLiteral("OvThemeMode.") + enumName(OvThemeMode(value));
    if (key == QStringLiteral("settings-language"))
        return appLanguageText(AppLanguages(value));
    if (key == QStringLiteral("settings-font"))
        return QStringLiteral("OvFontFamily.") + enumName(OvFontFamily(value));
    if (key == QStringLiteral("settings-time-format"))
        return timeFormatText(TimeFormat(value));
    if (key == QStringLiteral("settings-week-first-day"))
        return QStringLiteral("OvWeekFirstDay.") + enumName(OvWeekFirstDay(value));
    return QString::number(value);
}

QString typeNameOf(const QString& described)
{
    // Keeps what stands before the first "(": a text such as "Name(10)" becomes "Name", and a text
    // without a parenthesis stays whole.
    return described.section(QLatin1Char('('), 0, 0);
}

QString optionalText(const QString& prefix, const std::optional<QString>& name)
{
    return name ? prefix + *name : QStringLiteral("null");
}

// --- handlers ---------------------------------------------------------------------------------

QCoro::Task<DevAnswer> settingsStateHandler(Context context, DevParams)
{
    // Lets pending rebuilds and layout finish first, so the controls read below show the outcome
    // of the previous command.
    QCoro::Task<> frames = pumpDevFrames(8);
    co_await std::move(frames);
    // Fetched after the wait, because the window could go away while the coroutine is suspended.
    QWidget* window = context->mainWindow();
    if (!window)
        co_return devErrorAnswer(QStringLiteral("sem a janela principal"));
    const QList<QvSettingsDialog*> frames2 = onScreen<QvSettingsDialog>();
    QvSettingsDialog* frame = frames2.isEmpty() ? nullptr : frames2.first();
    // The frame and the dialog inside it are checked separately: "open" and "title" need only the
    // frame, while "selected", "sections" and "locale" depend on the inner dialog.
    SettingsDialog* dialog = frame ? frame->findChild<SettingsDialog*>() : nullptr;

    QJsonObject state;
    state.insert(QStringLiteral("open"), frame != nullptr);
    state.insert(QStringLiteral("title"), frame ? QJsonValue(frame->label()) : QJsonValue());
    state.insert(QStringLiteral("selected"),
                 dialog ? QJsonValue(enumName(dialog->state().selectedSection())) : QJsonValue());
    QJsonArray sections;
    if (dialog && dialog->layout()) {
        for (const QvSettingsSection& section : dialog->layout()->sections())
            sections.append(QJsonObject{{QStringLiteral("id"), section.id},
                                        {QStringLiteral("label"), section.label},
                                        {QStringLiteral("enabled"), section.enabled},
                                        {QStringLiteral("hint"), section.disabledReason ? QJsonValue(*section.disabledReason)
                                                                                         : QJsonValue()}});
    }
    state.insert(QStringLiteral("sections"), sections);
    auto* update = qobject_cast<QvButton*>(firstWithKey(QStringLiteral("settings-update")));
    // Three outcomes: true or false for a button that exists, null when there is none with that
    // name or it is not a QvButton.
    state.insert(QStringLiteral("update"), update ? QJsonValue(update->isEnabled()) : QJsonValue());
    state.insert(QStringLiteral("discardAsked"), dialog ? dialog->state().isDiscardQuestionOpen() : false);

    // Pairs each key of the answer with the object name of its control. A control that is not
    // there reads as null, so "draft" has the same keys whether or not the dialog is open.
    static const std::pair<const char*, const char*> draftKeys[] = {
        {"theme", "settings-theme"},
        {"language", "settings-language"},
        {"font", "settings-font"},
        {"timeFormat", "settings-time-format"},
        {"weekFirstDay", "settings-week-first-day"},
        {"timed", "settings-default-timed"},
        {"allDay", "settings-default-all-day"},
        {"allDayTime", "settings-all-day-time"},
        {"remindHere", "settings-remind-here"},
    };
    QJsonObject draft;
    for (const auto& [name, key] : draftKeys)
        draft.insert(QLatin1String(name), readDevControlValue(QLatin1String(key)));
    state.insert(QStringLiteral("draft"), draft);

    // "draft" is what the controls show, while "app" comes from the settings controller, so the
    // two can differ until a change is applied. "app" is null without a controller.
    SettingsController* settings = context->settings ? context->settings() : nullptr;
    state.insert(QStringLiteral("app"), settings ? QJsonValue(appSettingsDevState(settings->state())) : QJsonValue());
    QWidget* content = window->findChild<QWidget*>(QStringLiteral("desktop-app-capture"));
    state.insert(QStringLiteral("fontInUse"),
                 QStringLiteral("OvFontFamily.") + enumName(OvScope::of(content ? content : window).fontFamily));
    // The dialog's own locale wins over the window's. With no dialog, or a dialog that has no
    // locale set, the window's BCP 47 name is given.
    std::optional<Locale> locale = dialog ? dialog->state().locale() : std::nullopt;
    state.insert(QStringLiteral("locale"),
                 locale ? QJsonValue(locale->toString()) : QJsonValue(window->locale().bcp47Name()));
    co_return devJsonAnswer(state);
}

QCoro::Task<DevAnswer> chooseHandler(Context, DevParams params)
{
    const QString key = params.value(QStringLiteral("key"));
    const QString value = params.value(QStringLiteral("value"));
    QCoro::Task<> frames = pumpDevFrames(6);
    co_await std::move(frames);
    auto* select = qobject_cast<QvSelect*>(firstWithKey(key));
    if (!select)
        co_return devErrorAnswer(QStringLiteral("nenhuma lista de escolha com a chave \"%1\"").arg(key));
    const int chosen = devChooseOption(*select, value, params.value(QStringLiteral("index")));
    if (chosen < 0)
        co_return devErrorAnswer(QStringLiteral("a lista \"%1\" não tem a opção \"%2\"").arg(key, value));
    // An empty callback means the select takes no choices at the moment. The callback is copied
    // because running it may rebuild the select that holds it.
    const std::function<void(QVariant)> action = select->onChanged();
    if (!action)
        co_return devErrorAnswer(QStringLiteral("a lista \"%1\" não aceita escolhas agora").arg(key));
    // The value and its text are taken before the action runs, and the select is not touched
    // afterwards: the callback may replace its options or destroy it.
    const QVariant option = select->options().at(chosen).value;
    const QString text = devSelectValueText(key, option);
    action(option);
    QCoro::Task<> settling = pumpDevFrames(6);
    co_await std::move(settling);
    co_return devJsonAnswer({{QStringLiteral("chosen"), text}});
}

QCoro::Task<DevAnswer> popHandler(Context context, DevParams)
{
    const QList<QWidget*> dialogs = collectDevElements([](QWidget* w) {
        return (qobject_cast<QvSettingsDialog*>(w) || qobject_cast<QvDialog*>(w)) && w->isVisible();
    });
    QvOverlayEntry* entry = nullptr;
    // Goes from the last collected dialog backwards and passes over those without an overlay entry
    // or already closing. With dialogs A and B where B is still closing, A is the one popped.
    for (auto it = dialogs.crbegin(); it != dialogs.crend() && !entry; ++it) {
        entry = QvOverlayEntry::enclosing(*it);
        if (entry && entry->isClosing())
            entry = nullptr;
    }
    if (!entry)
        co_return devErrorAnswer(QStringLiteral("nenhum diálogo aberto"));
    entry->pop();
    // Gives the closing time to run before the answer, so that a following command does not still
    // find the dialog on screen. The delay comes from the services, so a caller can change it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(context->popSettleMs));
    QCoro::Task<> frames = pumpDevFrames(8);
    co_await std::move(frames);
    co_return devJsonAnswer({{QStringLiteral("popped"), true}});
}

QCoro::Task<DevAnswer> errorsHandler(Context, DevParams params)
{
    // Copied before the clearing, so the request that empties the list still returns what was in
    // it.
    const QStringList copy = devErrorLog();
    if (devFlag(params, QStringLiteral("clear")))
        clearDevErrorLog();
    co_return devJsonAnswer({{QStringLiteral("count"), int(copy.size())},
                             {QStringLiteral("errors"), QJsonArray::fromStringList(copy)}});
}

QCoro::Task<DevAnswer> pickHandler(Context context, DevParams params)
{
    // Works only when the services supply ScriptedFileDialogs. Any other implementation, or none,
    // gives null here and an error answer.
    const auto scripted = std::dynamic_pointer_cast<ScriptedFileDialogs>(context->fileDialogs());
    if (!scripted)
        co_return devErrorAnswer(QStringLiteral("os painéis de arquivo são os do sistema"));
    // Tests for the presence of the parameter, not for its text: an empty "path" is passed on as
    // an empty path, while a missing one passes nullopt.
    const bool given = params.contains(QStringLiteral("path"));
    scripted->setNextOpenPath(given ? std::optional<QString>(params.value(QStringLiteral("path"))) : std::nullopt);
    co_return devJsonAnswer({{QStringLiteral("next"), given}});
}

QCoro::Task<DevAnswer> dropHandler(Context context, DevParams params)
{
    // Commas separate the paths and empty parts are dropped, so "/a,,/b" gives two paths. A path
    // that contains a comma would be split.
    QStringList paths = params.value(QStringLiteral("paths")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    QWidget* window = context->mainWindow();
    QvDropArea* area = window ? window->findChild<QvDropArea*>() : nullptr;
    if (!area || !area->onDrop())
        co_return devErrorAnswer(QStringLiteral("a janela principal não aceita arquivos"));
    if (paths.isEmpty())
        co_return devErrorAnswer(QStringLiteral("nenhum caminho para soltar"));
    std::vector<QvDroppedFile> files;
    // isDir() asks the file system, so a path that does not exist is handed over as a file and not
    // as a directory.
    for (const QString& path : paths)
        files.push_back(QvDroppedFile{path, QFileInfo(path).isDir()});
    // Held as a local copy for the length of the call, so a drop that changes the area's callback
    // does not pull it away while it runs.
    const QvDropArea::OnDrop onDrop = area->onDrop();
    onDrop(files, QPointF(0, 0));
    // The callback may only start the work, so the answer waits a fixed time. "dropped" counts the
    // paths handed over, not the files the application accepted.
    co_await QCoro::sleepFor(std::chrono::milliseconds(context->dropSettleMs));
    QCoro::Task<> frames = pumpDevFrames(8);
    co_await std::move(frames);
    co_return devJsonAnswer({{QStringLiteral("dropped"), int(paths.size())}});
}

QCoro::Task<DevAnswer> backupHandler(Context context, DevParams)
{
    // The shared pointer keeps the controller alive across the waits below.
    const std::shared_ptr<BackupController> backups = context->backups();
    // The last export is loaded before it is read; otherwise the answer could tell of a time not
    // yet fetched.
    QCoro::Task<> loading = backups->loadLastExport();
    co_await std::move(loading);
    QCoro::Task<> frames = pumpDevFrames(6);
    co_await std::move(frames);
    const std::optional<QDateTime> last = backups->lastExportAt();
    QJsonArray titles;
    for (QvDialog* dialog : onScreen<QvDialog>())
        titles.append(dialog->title());
    co_return devJsonAnswer(
        {{QStringLiteral("busy"), backups->busy()},
         {QStringLiteral("lastExportAt"),
          last ? QJsonValue(last->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue()},
         {QStringLiteral("progressOpen"), !onScreen<QvProgressDialog>().isEmpty()},
         {QStringLiteral("dialogs"), titles}});
}

} // namespace

void installDevErrorRecorder()
{
    QMutexLocker lock(&errorMutex);
    // Installing twice would make messageHandler its own predecessor, and each message would then
    // be forwarded to itself without end.
    if (recorderInstalled)
        return;
    recorderInstalled = true;
    previousHandler = qInstallMessageHandler(messageHandler);
}

void recordDevError(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString category = context.category ? QString::fromLatin1(context.category) : QStringLiteral("default");
    // Messages in the application's own categories skip the list but are still forwarded below.
    const bool toolkit = category == QStringLiteral("default") || category.startsWith(QStringLiteral("qt."));
    if (toolkit && (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)) {
        QMutexLocker lock(&errorMutex);
        // A warning in "qt.qpa" is kept as "QtWarningMsg(qt.qpa)". The test for "overflowed" is
        // case-sensitive and looks at the message, not the category.
        errorLog.append(message.contains(QStringLiteral("overflowed"))
                            ? message
                            : messageTypeName(type) + QStringLiteral("(") + category + QStringLiteral(")"));
    }
    // The pointer is copied under the lock and called after its release. The mutex is not
    // recursive, so a handler that came back to these log functions while it was held would
    // deadlock.
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker lock(&errorMutex);
        previous = previousHandler;
    }
    if (previous)
        previous(type, context, message);
}

QStringList devErrorLog()
{
    QMutexLocker lock(&errorMutex);
    return errorLog;
}

void clearDevErrorLog()
{
    QMutexLocker lock(&errorMutex);
    errorLog.clear();
}

QString devSelectValueText(const QString& key, const QVariant& value)
{
    // Only a QVariant that holds exactly an int is read as an enumeration value; a string or
    // another number type goes through toString().
    if (value.typeId() == QMetaType::Int)
        return enumeratedText(key, value.toInt());
    return value.toString();
}

int devChooseOption(const QvSelect& select, const QString& value, const QString& index)
{
    const QList<QvSelectOption>& options = select.options();
    bool numeric = false;
    const int at = index.toInt(&numeric);
    // An empty or non-numeric index is not an error: it falls through to the comparison by value.
    // With three options "2" picks the last one, while "3" is out of range and falls through as
    // well.
    if (numeric && at >= 0 && at < options.size())
        return at;
    const QString key = select.objectName();
    for (int i = 0; i < options.size(); ++i) {
        const QString text = devSelectValueText(key, options.at(i).value);
        // An option whose text is "OvThemeMode.light" is found by that text and by "light" alone.
        // A text without a dot is its own last section, so both tests are then the same.
        if (text == value || text.section(QLatin1Char('.'), -1) == value)
            return i;
    }
    return -1;
}

QJsonValue readDevControlValue(const QString& key)
{
    QWidget* control = firstWithKey(key);
    // qobject_cast on a null pointer gives null, so a missing control passes through all the tests
    // and ends at the null value.
    if (auto* select = qobject_cast<QvSelect*>(control))
        return devSelectValueText(key, select->value());
    if (auto* toggle = qobject_cast<QvToggleFrame*>(control))
        return toggle->value() ? QStringLiteral("true") : QStringLiteral("false");
    if (auto* row = qobject_cast<QvSwitchRow*>(control))
        return row->value() ? QStringLiteral("true") : QStringLiteral("false");
    if (auto* time = qobject_cast<QvTimeField*>(control)) {
        const QvTimeValue value = time->value();
        // Only the minutes are padded: hour 8 and minute 5 give "8:05", hour 14 and minute 30 give
        // "14:30".
        return QStringLiteral("%1:%2").arg(value.hour).arg(value.minute, 2, 10, QLatin1Char('0'));
    }
    return QJsonValue();
}

QJsonObject appSettingsDevState(const AppSettings& settings)
{
    // Applies the naming function only to a setting that has a value, so an unset one stays
    // nullopt and optionalText() can tell it apart.
    auto named = [](const auto& value, auto&& name) -> std::optional<QString> {
        return value ? std::optional<QString>(name(*value)) : std::nullopt;
    };
    const auto variantName = [](OvThemeVariant v) { return enumName(v); };
    // An unset optional setting appears as the text "null", not as a JSON null, so it compares
    // with the other text forms. "allDayTime" is passed on as the stored value, without the hour
    // and minute form that the dialog's time field gets.
    return {
        {QStringLiteral("theme"),
         optionalText(QStringLiteral("OvThemeMode."), named(settings.themeMode, [](OvThemeMode m) { return enumName(m); }))},
        {QStringLiteral("light"), optionalText(QStringLiteral("OvThemeVariant."), named(settings.lightVariant, variantName))},
        {QStringLiteral("dark"), optionalText(QStringLiteral("OvThemeVariant."), named(settings.darkVariant, variantName))},
        {QStringLiteral("language"),
         optionalText(QStringLiteral("AppLanguages."), named(settings.language, [](AppLanguages l) { return appLanguageName(l); }))},
        {QStringLiteral("font"),
         optionalText(QStringLiteral("OvFontFamily."), named(settings.fontFamily, [](OvFontFamily f) { return enumName(f); }))},
        {QStringLiteral("timeFormat"), timeFormatText(settings.clockFormat())},
        {QStringLiteral("weekFirstDay"), QStringLiteral("OvWeekFirstDay.") + enumName(settings.weekFirstDay)},
        {QStringLiteral("timed"), typeNameOf(settings.timedReminder.toString())},
        {QStringLiteral("allDay"), typeNameOf(settings.allDayReminder.toString())},
        {QStringLiteral("allDayTime"), settings.allDayReminderMinute},
    };
}

void registerSettingsDevExtensions(DevExtensionRegistry& registry, SettingsDevServices services)
{
    // Installed before the handlers are registered, so reports are already collected when the
    // first command arrives.
    installDevErrorRecorder();
    // The services are moved into one shared object that every handler is bound to; `services`
    // must not be used after this line.
    const Context context = std::make_shared<SettingsDevServices>(std::move(services));
    registry.registerNamed(QStringLiteral("settingsState"), bindDevHandler(context, settingsStateHandler));
    registry.registerNamed(QStringLiteral("choose"), bindDevHandler(context, chooseHandler));
    registry.registerNamed(QStringLiteral("pop"), bindDevHandler(context, popHandler));
    registry.registerNamed(QStringLiteral("errors"), bindDevHandler(context, errorsHandler));
    registry.registerNamed(QStringLiteral("pick"), bindDevHandler(context, pickHandler));
    registry.registerNamed(QStringLiteral("drop"), bindDevHandler(context, dropHandler));
    registry.registerNamed(QStringLiteral("backup"), bindDevHandler(context, backupHandler));
}

} // namespace orvanta
