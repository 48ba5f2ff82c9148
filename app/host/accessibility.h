#pragma once
// The system's accessibility display options the application follows: increased contrast and
// reduced motion, from the host merged with a build-time override.
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <map>

namespace orvanta {

class BinaryMessenger;
class EncodableValue;

struct AccessibilityFlags {
    bool increaseContrast = false;
    bool reduceMotion = false;
    bool operator==(const AccessibilityFlags&) const = default;

    // Each flag of the override OR the host's.
    static AccessibilityFlags merge(const AccessibilityFlags& override, const AccessibilityFlags& host);
    // From the host's map: a flag counts only when its entry is exactly the boolean true;
    // anything that is not a map gives both false.
    static AccessibilityFlags fromHostValue(const EncodableValue& value);
};

// Flags from a comma-separated word list ("contrast", "motion"; other words are ignored).
AccessibilityFlags accessibilityOverridesFrom(const QString& words);
// The build-time override; empty (both false) in the shipped build.
AccessibilityFlags accessibilityOverrides();

// The current merged flags, with change listeners.
class AccessibilityNotifier {
public:
    explicit AccessibilityNotifier(AccessibilityFlags override);
    AccessibilityNotifier(AccessibilityFlags override, AccessibilityFlags initial);

    const AccessibilityFlags& override() const { return override_; }
    const AccessibilityFlags& value() const { return value_; }
    // Tells the listeners only when the value differs from the current one.
    void setValue(const AccessibilityFlags& value);

    int addListener(std::function<void()> listener);
    void removeListener(int id);

private:
    AccessibilityFlags override_;
    AccessibilityFlags value_;
    std::map<int, std::function<void()>> listeners_;
    int nextId_ = 1;
};

// Follows the host's flags on "orvanta/appearance": installs the handler of "accessibilityChanged",
// then asks "accessibility" once and applies the answer. The handler stays installed on the
// messenger for the life of the process, so the notifier must live as long.
QCoro::Task<> watchAccessibility(BinaryMessenger& messenger, AccessibilityNotifier& notifier);

} // namespace orvanta
