// The desktop's colour scheme through the portal, on a private session bus started here.
#include "design/theme/ov_application_theme.h"
#include "design/theme/ov_system_color_scheme.h"
#include "tests/design/fake_portal.h"
#include "tests/support/private_bus.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QWidget>

namespace orvanta {
namespace {

// Checks how the desktop's dark or light preference is read, followed and turned into a theme. Raw
// answers are parsed first without any bus; the later tests run the reader on one connection of a
// private bus while a fake portal answers on another. The reader's start() leads to one ready
// signal, and announced changes then arrive as changed signals. Bus traffic is asynchronous, so
// those tests wait for a signal count before they look at the state.
TEST(PortalColorScheme, ParsesTheAnswer)
{
    struct Case {
        const char* what;
        QVariant value;
        std::optional<bool> expected;
    };
    // Only 1 means dark; 0 and 2 both give false, while a number outside that range or a value
    // that is no number gives nullopt. Variants are unwrapped repeatedly, because the answer can
    // arrive inside one or two QDBusVariant layers.
    const Case cases[] = {
        {"prefers dark", QVariant::fromValue(uint(1)), true},
        {"no preference", QVariant::fromValue(uint(0)), false},
        {"prefers light", QVariant::fromValue(uint(2)), false},
        {"unknown number", QVariant::fromValue(uint(7)), std::nullopt},
        {"wrapped once", QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(1)))), true},
        {"wrapped twice",
         QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(uint(1)))))), true},
        {"a signed number", QVariant::fromValue(int(1)), true},
        {"a text", QVariant(QStringLiteral("dark")), std::nullopt},
        {"nothing", QVariant(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsePortalColorScheme(c.value), c.expected) << c.what;
}

TEST(PortalColorScheme, NoBusMeansLight)
{
    // A connection name that was never opened gives a disconnected QDBusConnection. The reader
    // must then report ready inside start(), so the spy is attached before it and the count is
    // checked without waiting.
    OvSystemColorScheme scheme(QDBusConnection(QStringLiteral("never-connected")));
    QSignalSpy ready(&scheme, &OvSystemColorScheme::ready);
    scheme.start();
    EXPECT_EQ(ready.count(), 1);
    EXPECT_FALSE(scheme.prefersDark());
    // Separates light as a fallback from light as an answer: prefersDark() is false in both cases.
    EXPECT_FALSE(scheme.isKnown());
}

// Hears every setting the portal announces, on the connection the reader listens on.
class SettingsWatcher : public QObject {
    Q_OBJECT
public:
    explicit SettingsWatcher(QDBusConnection bus)
    {
        // The slot is connected by its text signature, so the types in SLOT must match the
        // declaration below. This also needs Q_OBJECT and the moc include at the end.
        bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                    QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }
    // Keys in order of arrival, without their group.
    QStringList keys;

private slots:
    void onSettingChanged(const QString&, const QString& key, const QDBusVariant&) { keys << key; }
};

// A private bus with one connection for the app and one for the portal.
class PrivateBus : public testing::PrivateBusTest {
protected:
    void SetUp() override
    {
        testing::PrivateBusTest::SetUp();
        // A skip in the base SetUp ends only that function, so it has to be checked again here
        // before the bus is used.
        if (IsSkipped())
            return;
        // Separate names give separate connections, so messages between reader and portal really
        // cross the bus.
        client = std::make_unique<QDBusConnection>(bus().connect(QStringLiteral("client")));
        portalBus = std::make_unique<QDBusConnection>(bus().connect(QStringLiteral("portal")));
        ASSERT_TRUE(client->isConnected());
        ASSERT_TRUE(portalBus->isConnected());
    }

    // Puts the fake portal on the bus. The value is set and the object registered before the
    // service name is taken, so whoever sees the name can already get an answer. With legacy set,
    // the portal refuses ReadOne.
    void startPortal(bool legacy, uint value)
    {
        portal = std::make_unique<testing::FakePortal>(*portalBus, legacy);
        portal->scheme = QVariant::fromValue(value);
        ASSERT_TRUE(portalBus->registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal.get(),
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(portalBus->registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    // Builds the signal by hand so that a test can choose any group and key. It leaves through the
    // portal's connection, which owns the service name the watcher filters on. The value is
    // wrapped in QDBusVariant because the signal's third argument is a variant.
    void sendSetting(const char* group, const char* key, const QVariant& value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QString::fromUtf8(group) << QString::fromUtf8(key) << QVariant::fromValue(QDBusVariant(value));
        portalBus->send(signal);
    }

    void TearDown() override
    {
        // The portal goes before the connection it is registered on. Each reset also works on an
        // empty pointer, as after a skipped SetUp.
        portal.reset();
        client.reset();
        portalBus.reset();
        // The theme is application-wide state; clearing it keeps one test's theme out of the next.
        OvTheme::setApplicationTheme({});
        OvThemeTokens::setCurrent(nullptr, nullptr);
    }

    std::unique_ptr<QDBusConnection> client;
    std::unique_ptr<QDBusConnection> portalBus;
    std::unique_ptr<testing::FakePortal> portal;
};

TEST_F(PrivateBus, ReadsThePreferenceAndFollowsChanges)
{
    startPortal(false, 1);
    OvSystemColorScheme scheme(*client);
    QSignalSpy ready(&scheme, &OvSystemColorScheme::ready);
    QSignalSpy changed(&scheme, &OvSystemColorScheme::changed);
    scheme.start();
    ASSERT_TRUE(testing::waitUntil([&] { return ready.count() == 1; }));
    EXPECT_TRUE(scheme.prefersDark());
    EXPECT_TRUE(scheme.isKnown());
    // The reader starts out light, so a first answer of dark already counts as a change.
    EXPECT_EQ(changed.count(), 1);

    portal->announce(QVariant::fromValue(uint(2)));
    ASSERT_TRUE(testing::waitUntil([&] { return changed.count() == 2; }));
    EXPECT_FALSE(scheme.prefersDark());

    // Other settings of the portal are not ours, even with a value that would mean dark: the
    // appearance group's other keys (high contrast) and another group's "color-scheme".
    SettingsWatcher watcher(*client);
    testing::PrivateBus::sync(*client); // the watcher's match rule is in place
    const std::pair<const char*, const char*> foreign[] = {
        {"org.freedesktop.appearance", "contrast"},
        {"org.gnome.desktop.interface", "color-scheme"},
    };
    // The scheme is light at this point and these values would mean dark, so accepting either
    // would flip it and raise the count to 3.
    for (const auto& [group, key] : foreign)
        sendSetting(group, key, QVariant::fromValue(uint(1)));
    // A last setting of its own: once the watcher on the same connection has it, the reader has
    // been handed every setting sent before it.
    sendSetting("org.example.test", "marker", QVariant::fromValue(uint(0)));
    ASSERT_TRUE(testing::waitUntil([&] { return watcher.keys.contains(QStringLiteral("marker")); }));
    // Proves that the foreign settings were delivered, so the unchanged scheme below comes from
    // filtering and not from lost signals.
    EXPECT_EQ(watcher.keys, (QStringList{QStringLiteral("contrast"), QStringLiteral("color-scheme"),
                                         QStringLiteral("marker")}));
    EXPECT_FALSE(scheme.prefersDark());
    EXPECT_EQ(changed.count(), 2);

    // The reader still follows its own key after ignoring the others.
    portal->announce(QVariant::fromValue(uint(1)));
    ASSERT_TRUE(testing::waitUntil([&] { return changed.count() == 3; }));
    EXPECT_TRUE(scheme.prefersDark());
}

TEST_F(PrivateBus, OlderPortalsAnswerThroughRead)
{
    startPortal(true, 1);
    OvSystemColorScheme scheme(*client);
    QSignalSpy ready(&scheme, &OvSystemColorScheme::ready);
    scheme.start();
    ASSERT_TRUE(testing::waitUntil([&] { return ready.count() == 1; }));
    EXPECT_EQ(portal->calls, 2); // ReadOne refused, then Read
    EXPECT_TRUE(scheme.prefersDark());
}

TEST_F(PrivateBus, NoPortalOnTheBusMeansLight)
{
    // The bus works but nobody owns the portal's name, so the failure comes back as a reply and
    // ready has to be waited for, unlike with a dead connection.
    OvSystemColorScheme scheme(*client);
    QSignalSpy ready(&scheme, &OvSystemColorScheme::ready);
    scheme.start();
    ASSERT_TRUE(testing::waitUntil([&] { return ready.count() == 1; }));
    EXPECT_FALSE(scheme.prefersDark());
    EXPECT_FALSE(scheme.isKnown());
}

TEST_F(PrivateBus, SystemModeFollowsThePortal)
{
    startPortal(false, 0);
    // Declared before the theme that holds a pointer to it, so it is destroyed after it.
    OvSystemColorScheme scheme(*client);
    QSignalSpy ready(&scheme, &OvSystemColorScheme::ready);
    scheme.start();
    ASSERT_TRUE(testing::waitUntil([&] { return ready.count() == 1; }));

    QWidget root;
    OvApplicationTheme theme(&scheme);
    OvAppearanceInput input;
    input.themeMode = OvPlatformThemeMode::system;
    input.reduceMotion = true;
    theme.apply(&root, input);
    EXPECT_EQ(theme.brightness(), OvBrightness::light);
    EXPECT_FALSE(OvThemeTokens::of(&root)->isDark());

    portal->announce(QVariant::fromValue(uint(1)));
    // Nothing calls apply() again: the theme has to pass the change on to the root by itself. Only
    // the brightness is waited for, so the root's tokens must have switched by then too.
    ASSERT_TRUE(testing::waitUntil([&] { return theme.brightness() == OvBrightness::dark; }));
    EXPECT_TRUE(OvThemeTokens::of(&root)->isDark());

    // A fixed mode ignores the desktop.
    input.themeMode = OvPlatformThemeMode::light;
    // The portal still says dark here, so a light result can come only from the fixed mode.
    theme.apply(&root, input);
    EXPECT_FALSE(OvThemeTokens::of(&root)->isDark());
}

} // namespace
} // namespace orvanta

#include "system_color_scheme_test.moc"
