#pragma once
// "orvanta/appearance": the theme the application uses (nothing to switch on Linux, where the
// window decoration belongs to the desktop) and the desktop's accessibility display options,
// read from the desktop portal's settings and followed while the host runs.
#include "engine/standard_codec.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <memory>

namespace orvanta {

class BinaryMessenger;
class MethodChannel;

class AppearanceChannel : public QObject {
    Q_OBJECT
public:
    AppearanceChannel(BinaryMessenger& messenger, QDBusConnection sessionBus, QObject* parent = nullptr);
    ~AppearanceChannel() override;

    // The accessibility flags map read at this moment: "increaseContrast", "reduceMotion",
    // "differentiateWithoutColor" (never set on Linux).
    QCoro::Task<EncodableValue> displayOptions();
    // The last theme the application sent ("dark", "light" or whatever text it sent).
    const QString& appearance() const { return appearance_; }

    // How long one portal read may take before its flag counts as off.
    static constexpr int portalTimeoutMs = 1000;

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    QCoro::Task<MethodResponse> handle(MethodCall call);
    QCoro::Task<QVariant> readSetting(QString group, QString key);

    std::unique_ptr<MethodChannel> channel_;
    QDBusConnection bus_;
    QString appearance_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvanta
