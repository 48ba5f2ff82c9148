#pragma once
// The signed-in user's picture as a rounded square: the downloaded photo decoded at the size it
// is drawn, or the user's initial on the accent colour while there is no photo, while it is
// hidden, loading or unreadable. Follows the account's profile and tries a missing photo again
// when the application comes back to the foreground.
#include "sync/account/account_service.h"

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

namespace orvanta {

class AvatarCache;
class OvIcon;

// Corner radius of the avatar square: 2 × size / 7.
double avatarCornerRadius(double size);
// Decodes a picture file at `width` device pixels wide (never its full size), refusing files
// whose decoding would need more than a few megabytes; a null image when it cannot.
QImage decodeAvatarFile(const QString& path, int width);

// The initial (or the person icon) on the accent colour.
class AccountInitials : public QWidget {
    Q_OBJECT
public:
    AccountInitials(std::optional<AccountProfile> profile, double size, QWidget* parent = nullptr);

    void setProfile(std::optional<AccountProfile> profile);
    // The initial as drawn (empty: the person icon).
    QString initial() const { return m_initial; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    std::optional<AccountProfile> m_profile;
    double m_size;
    QString m_initial;
    OvIcon* m_person;
};

class AccountAvatar : public QWidget {
    Q_OBJECT
public:
    AccountAvatar(std::shared_ptr<AccountService> account, std::shared_ptr<AvatarCache> cache, double size,
                  QWidget* parent = nullptr);
    ~AccountAvatar() override;

    // Whether the photo is drawn now (else the initial, or nothing when signed out).
    bool showsPicture() const;
    const std::optional<QString>& file() const { return m_file; }
    AccountInitials* initials() const { return m_initials; }
    // Looks for the picture again (the application's resume does this).
    void refresh();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onProfile(const std::optional<AccountProfile>& profile);
    void load(QString url);
    void updateFace();
    const QImage& decoded();

    std::shared_ptr<AccountService> m_account;
    std::shared_ptr<AvatarCache> m_cache;
    double m_size;
    std::optional<AccountProfile> m_profile;
    std::optional<QString> m_file;
    std::optional<QString> m_shownUrl;
    AccountInitials* m_initials;
    QImage m_image;
    QString m_imageKey; // file and width the image was decoded for
    std::shared_ptr<bool> m_alive;
};

} // namespace orvanta
