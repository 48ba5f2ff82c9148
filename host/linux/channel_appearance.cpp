#include "host/linux/channel_appearance.h"

#include "engine/method_channel.h"

#include <QCoro/QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>

namespace orvanta {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString contrastKey = QStringLiteral("contrast");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

// The portal wraps a setting's value in a variant, older versions in two.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

bool isAccessibilitySetting(const QString& group, const QString& key)
{
    return (group == appearanceGroup && key == contrastKey) || (group == interfaceGroup && key == animationsKey);
}

} // namespace

AppearanceChannel::AppearanceChannel(BinaryMessenger& messenger, QDBusConnection sessionBus, QObject* parent)
    : QObject(parent), channel_(std::make_unique<MethodChannel>(messenger, "orvanta/appearance")), bus_(sessionBus)
{
    // A plain lambda that returns the member coroutine: a capturing lambda coroutine would
    // refer to its closure after the channel's copy of it is gone.
    channel_->setAsyncMethodCallHandler([this](MethodCall call) { return handle(std::move(call)); });
    if (bus_.isConnected()) {
        // The slot's QDBusVariant is looked up by name: its meta-type must be known first.
        qRegisterMetaType<QDBusVariant>();
        bus_.connect(portalService, portalPath, portalSettings, QStringLiteral("SettingChanged"), this,
                     SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }
}

AppearanceChannel::~AppearanceChannel()
{
    *alive_ = false;
    channel_->setMethodCallHandler({});
}

QCoro::Task<MethodResponse> AppearanceChannel::handle(MethodCall call)
{
    if (call.method == "set") {
        const std::string* text = call.arguments.get<std::string>();
        if (!text)
            co_return MethodResponse::notImplemented();
        appearance_ = QString::fromStdString(*text);
        co_return MethodResponse::success();
    }
    if (call.method == "accessibility") {
        const auto alive = alive_;
        EncodableValue flags = co_await displayOptions();
        if (!*alive)
            co_return MethodResponse::notImplemented();
        co_return MethodResponse::success(std::move(flags));
    }
    co_return MethodResponse::notImplemented();
}

QCoro::Task<QVariant> AppearanceChannel::readSetting(QString group, QString key)
{
    if (!bus_.isConnected())
        co_return QVariant();
    QDBusMessage message = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings,
                                                          QStringLiteral("Read"));
    message << group << key;
    const QDBusPendingCall pending = bus_.asyncCall(message, portalTimeoutMs);
    const QDBusMessage reply = co_await qCoro(pending).waitForFinished();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return QVariant(); // no portal, or it does not know the setting: the flag is off
    co_return unwrap(reply.arguments().first());
}

QCoro::Task<EncodableValue> AppearanceChannel::displayOptions()
{
    // Both reads run at once; each has its own time-out.
    QCoro::Task<QVariant> contrastRead = readSetting(appearanceGroup, contrastKey);
    QCoro::Task<QVariant> animationsRead = readSetting(interfaceGroup, animationsKey);
    const QVariant contrast = co_await contrastRead;
    const QVariant animations = co_await animationsRead;
    // contrast: 0 no preference, 1 higher contrast. Motion is reduced only when animations are
    // explicitly switched off.
    const bool increaseContrast = contrast.isValid() && contrast.toUInt() == 1;
    const bool reduceMotion = animations.userType() == QMetaType::Bool && !animations.toBool();
    EncodableMap map;
    map.push_back({std::string("increaseContrast"), increaseContrast});
    map.push_back({std::string("reduceMotion"), reduceMotion});
    map.push_back({std::string("differentiateWithoutColor"), false});
    co_return EncodableValue(std::move(map));
}

void AppearanceChannel::onSettingChanged(const QString& group, const QString& key, const QDBusVariant&)
{
    if (!isAccessibilitySetting(group, key))
        return;
    [](AppearanceChannel* self, std::shared_ptr<bool> alive) -> QCoro::Task<> {
        EncodableValue flags = co_await self->displayOptions();
        if (*alive)
            self->channel_->invokeMethod("accessibilityChanged", flags);
    }(this, alive_);
}

} // namespace orvanta
