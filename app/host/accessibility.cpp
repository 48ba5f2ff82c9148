/*
 * Keeps one pair of accessibility flags current and tells listeners when it changes. The host's
 * answer or change message is turned into flags, ORed with the notifier's override and handed to
 * setValue, which calls the listeners only on a real difference. The override is merged in again
 * at each update, so a host that reports false cannot switch an overridden flag off.
 */
#include "app/host/accessibility.h"

#include "app/host/host_channel_clients.h"
#include "engine/method_channel.h"

#include <QStringList>

#ifndef ORVANTA_ACCESSIBILITY_OVERRIDE
// QStringLiteral below needs a string literal, so a build that sets no override still has to
// define one.
#define ORVANTA_ACCESSIBILITY_OVERRIDE ""
#endif

namespace orvanta {

namespace {

constexpr const char* appearanceChannelName = "orvanta/appearance";

bool exactlyTrue(const EncodableValue& map, std::string_view key)
{
    // A missing key and an entry of another type both end as a null pointer, and so as false.
    const EncodableValue* entry = map.find(key);
    const bool* flag = entry ? entry->get<bool>() : nullptr;
    return flag && *flag;
}

} // namespace

AccessibilityFlags AccessibilityFlags::merge(const AccessibilityFlags& override, const AccessibilityFlags& host)
{
    return {override.increaseContrast || host.increaseContrast, override.reduceMotion || host.reduceMotion};
}

AccessibilityFlags AccessibilityFlags::fromHostValue(const EncodableValue& value)
{
    if (!value.is<EncodableMap>())
        return {};
    return {exactlyTrue(value, "increaseContrast"), exactlyTrue(value, "reduceMotion")};
}

AccessibilityFlags accessibilityOverridesFrom(const QString& words)
{
    AccessibilityFlags flags;
    // Words are trimmed one by one, so "contrast, motion" sets both flags despite the space.
    for (const QString& word : words.split(QLatin1Char(','))) {
        const QString trimmed = word.trimmed();
        if (trimmed == QLatin1String("contrast"))
            flags.increaseContrast = true;
        else if (trimmed == QLatin1String("motion"))
            flags.reduceMotion = true;
    }
    return flags;
}

AccessibilityFlags accessibilityOverrides()
{
    return accessibilityOverridesFrom(QStringLiteral(ORVANTA_ACCESSIBILITY_OVERRIDE));
}

// With no separate initial value, the override alone is the value until the host has answered.
AccessibilityNotifier::AccessibilityNotifier(AccessibilityFlags override) : AccessibilityNotifier(override, override)
{
}

AccessibilityNotifier::AccessibilityNotifier(AccessibilityFlags override, AccessibilityFlags initial)
    : override_(override), value_(initial)
{
}

void AccessibilityNotifier::setValue(const AccessibilityFlags& value)
{
    if (value == value_)
        return;
    value_ = value;
    // Iterating over a copy lets a listener add or remove listeners during the round; one removed
    // meanwhile is still called this time.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
        listener();
}

int AccessibilityNotifier::addListener(std::function<void()> listener)
{
    const int id = nextId_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void AccessibilityNotifier::removeListener(int id)
{
    listeners_.erase(id);
}

QCoro::Task<> watchAccessibility(BinaryMessenger& messenger, AccessibilityNotifier& notifier)
{
    MethodChannel channel(messenger, appearanceChannelName);
    // Installed before the question below, so a change that arrives while the answer is awaited is
    // not missed.
    channel.setMethodCallHandler([&notifier](const MethodCall& call, MethodResult result) {
        if (call.method == "accessibilityChanged")
            notifier.setValue(AccessibilityFlags::merge(notifier.override(),
                                                        AccessibilityFlags::fromHostValue(call.arguments)));
        result.success();
    });
    const MethodResponse response = co_await channel.call("accessibility");
    if (response.isSuccess()) {
        notifier.setValue(
            AccessibilityFlags::merge(notifier.override(), AccessibilityFlags::fromHostValue(response.value)));
    } else if (!isMissingHandler(response) && !isPlatformError(response)) {
        // A host without the channel, or one that refuses, leaves the current value standing; only
        // other failures get here.
        throwUnexpectedAnswer(appearanceChannelName, "accessibility", response);
    }
}

} // namespace orvanta
