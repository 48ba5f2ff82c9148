/*
 * Shows the signed-in user as a rounded square, either the downloaded photo or an initial on the
 * accent colour. A profile change or the return to the foreground runs refresh, which takes the
 * picture's path from the cache at once or starts a load that answers later. The path is stored
 * together with the address it came from, and updateFace then chooses between the child widget
 * with the initial and the photo that the avatar paints itself. Decoding waits until somebody asks
 * whether a picture can be shown, and its result is kept per file and pixel width.
 */
#include "sync/ui/account_avatar.h"

#include "design/icons/ov_icon.h"
#include "design/theme/ov_theme_tokens.h"
#include "l10n/app_localizations.h"
#include "sync/account/avatar_cache.h"
#include "sync/ui/account_texts.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace orvanta {

namespace {

constexpr double darkBorderWidth = 1;
// A picture larger than this on either side is not decoded at all.
constexpr int maxSourceSide = 8192;
constexpr int decodeAllocationLimitMb = 64;

QPainterPath squarePath(QRectF rect)
{
    QPainterPath path;
    const double radius = avatarCornerRadius(rect.width());
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void drawDarkBorder(QPainter& p, const OvThemeTokens& tokens, QRectF rect)
{
    if (!tokens.isDark())
        return;
    QPen pen(tokens.textPrimary.toQColor(), darkBorderWidth);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so the path moves in by half the pen's width to keep the
    // whole line inside the square: for a side of 48 it runs from 0.5 to 47.5 and the stroke
    // covers 0 to 48.
    const QRectF inner = rect.adjusted(darkBorderWidth / 2, darkBorderWidth / 2, -darkBorderWidth / 2, -darkBorderWidth / 2);
    const double radius = avatarCornerRadius(rect.width());
    p.drawRoundedRect(inner, radius, radius);
}

} // namespace

double avatarCornerRadius(double size)
{
    return 2 * size / 7;
}

// Asks the reader for the size before any pixels are read, lets it decode already scaled down,
// cuts out the middle square and only then fits that square to the exact width.
QImage decodeAvatarFile(const QString& path, int width)
{
    QImageReader reader(path);
    // This limit is a static setting of Qt: it holds for every QImageReader in the process, not
    // just for this one.
    reader.setAllocationLimit(decodeAllocationLimitMb);
    const QSize source = reader.size();
    if (!source.isValid() || source.width() > maxSourceSide || source.height() > maxSourceSide || width <= 0)
        return {};
    // The shorter side fills the square; the longer one is cut in the middle.
    const double scale = double(width) / std::min(source.width(), source.height());
    // A 4096 × 2048 picture for a width of 64 gives a scale of 1/32 and is decoded at 128 × 64;
    // the cut then takes the 64 × 64 square that starts at x 32. Rounding up keeps the shorter
    // side from ending below the width. A picture smaller than the square is decoded as it is.
    if (scale < 1)
        reader.setScaledSize(QSize(std::max(1, int(std::ceil(source.width() * scale))),
                                   std::max(1, int(std::ceil(source.height() * scale)))));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    const QSize side(std::min(image.width(), image.height()), std::min(image.width(), image.height()));
    image = image.copy(QRect(QPoint((image.width() - side.width()) / 2, (image.height() - side.height()) / 2), side));
    // Reached by pictures smaller than the square, which are enlarged here, and by those that
    // rounding left a pixel off.
    if (image.width() != width)
        image = image.scaled(width, width, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

// --- AccountInitials ---

AccountInitials::AccountInitials(std::optional<AccountProfile> profile, double size, QWidget* parent)
    : QWidget(parent), m_profile(std::move(profile)), m_size(size), m_person(new OvIcon(OvIcons::person, 0.6 * size, std::nullopt, this))
{
    setFixedSize(sizeHint());
    m_person->setAttribute(Qt::WA_TransparentForMouseEvents);
    refresh();
}

void AccountInitials::setProfile(std::optional<AccountProfile> profile)
{
    if (profile == m_profile)
        return;
    m_profile = std::move(profile);
    refresh();
}

QSize AccountInitials::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return {side, side};
}

// Works out again what depends on the profile, the language and the theme. It must run after each
// change of these, because paintEvent uses the stored initial as it is.
void AccountInitials::refresh()
{
    const auto texts = AppLocalizations::of(this);
    const QString language = texts ? texts->localeName() : QStringLiteral("en");
    m_initial = m_profile ? accountInitial(m_profile->user, language) : QString();
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    m_person->setColor(tokens->onAccent);
    // Without a profile nothing is shown; with a profile but no initial the icon stands in;
    // otherwise the icon hides and paintEvent writes the letter.
    m_person->setVisible(m_profile && m_initial.isEmpty());
    const double icon = 0.6 * m_size;
    m_person->move(int((m_size - icon) / 2), int((m_size - icon) / 2));
    update();
}

// The language goes into the choice of the initial, and the icon holds a colour copied from the
// theme, so both have to be fetched again here.
void AccountInitials::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange
        || event->type() == QEvent::StyleChange)
        refresh();
}

void AccountInitials::paintEvent(QPaintEvent*)
{
    if (!m_profile)
        return;
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF square(0, 0, m_size, m_size);
    p.fillPath(squarePath(square), tokens->accent.toQColor());
    drawDarkBorder(p, *tokens, square);
    // The fill is already painted; the icon, a child widget, draws itself on top of it.
    if (m_initial.isEmpty())
        return;
    QFont font = this->font();
    font.setPixelSize(std::max(1, int(std::round(0.4 * m_size))));
    font.setWeight(QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    p.setFont(font);
    p.setPen(tokens->onAccent.toQColor());
    p.setClipPath(squarePath(square));
    p.drawText(square, Qt::AlignCenter | Qt::TextSingleLine, m_initial);
}

// --- AccountAvatar ---

AccountAvatar::AccountAvatar(std::shared_ptr<AccountService> account, std::shared_ptr<AvatarCache> cache, double size,
                             QWidget* parent)
    : QWidget(parent)
    , m_account(std::move(account))
    , m_cache(std::move(cache))
    , m_size(size)
    , m_initials(new AccountInitials(std::nullopt, size, this))
    , m_alive(std::make_shared<bool>(true))
{
    setFixedSize(sizeHint());
    m_initials->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_profile = m_account->profile();
    connect(m_account.get(), &AccountService::profileChanges, this, &AccountAvatar::onProfile);
    // Back in the foreground: a picture missing after a failed download is tried again.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refresh();
    });
    m_initials->setProfile(m_profile);
    refresh();
    m_account->checkGooglePhoto(); // runs on by itself
    // refresh updates the face only when the stored picture changes. With no photo, or one still
    // loading, it leaves the face alone, so the initial is shown or hidden here.
    updateFace();
}

AccountAvatar::~AccountAvatar()
{
    *m_alive = false;
}

QSize AccountAvatar::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void AccountAvatar::onProfile(const std::optional<AccountProfile>& profile)
{
    m_profile = profile;
    m_initials->setProfile(profile);
    // The stored file may still belong to the former address at this point. showsPicture compares
    // the addresses, so the initial stands in until the new picture has arrived.
    refresh();
    m_account->checkGooglePhoto(); // runs on by itself
    updateFace();
}

void AccountAvatar::refresh()
{
    const std::optional<QString> url = m_profile ? m_profile->photoUrl : std::nullopt;
    if (url) {
        if (*url != m_shownUrl || !m_file) {
            // A picture the cache already knows is taken in the same call, so the initial does not
            // appear for a moment before it.
            if (const auto known = m_cache ? m_cache->peek(*url) : std::nullopt) {
                m_file = known;
                m_shownUrl = url;
                updateFace();
            } else {
                load(*url);
            }
        }
    } else if (m_file || m_shownUrl) {
        m_file.reset();
        m_shownUrl.reset();
        updateFace();
    }
}

void AccountAvatar::load(QString url)
{
    if (!m_cache)
        return;
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<AvatarCache> cache = m_cache;
    const QPointer<AccountAvatar> self = this;
    // The lambda captures nothing on purpose: parameters are kept in the coroutine's frame, while
    // captures would go with the temporary lambda at the first wait. The shared cache pointer
    // keeps the cache alive for the download, and the QPointer tells whether the avatar still
    // exists afterwards.
    [](QPointer<AccountAvatar> self, std::shared_ptr<AvatarCache> cache, QString url) -> QCoro::Task<> {
        QCoro::Task<std::optional<QString>> getting = cache->get(url);
        const std::optional<QString> file = co_await std::move(getting);
        // A result for an address that is no longer the profile's is dropped.
        if (!self || !self->m_profile || self->m_profile->photoUrl != url)
            co_return;
        if (file) {
            self->m_file = file;
            self->m_shownUrl = url;
        } else {
            // Clearing both leaves the next refresh with no file, so it asks for the picture
            // again.
            self->m_file.reset();
            self->m_shownUrl.reset();
        }
        self->updateFace();
    }(self, cache, std::move(url));
}

// The cheap checks come first because the last one may read and decode the file. A hidden photo
// keeps its file, so showing it again needs no new download.
bool AccountAvatar::showsPicture() const
{
    if (!m_profile || !m_file || m_shownUrl != m_profile->photoUrl || m_profile->photoHidden)
        return false;
    return !const_cast<AccountAvatar*>(this)->decoded().isNull();
}

const QImage& AccountAvatar::decoded()
{
    const int width = int(std::ceil(devicePixelRatioF() * m_size));
    const QString key = m_file.value_or(QString()) + u'@' + QString::number(width);
    // A size of 48 at a pixel ratio of 1.5 gives the width 72, and a screen with another ratio
    // gives another key and a new decode. The key is stored even if decoding fails, so an
    // unreadable file is not read again at each paint.
    if (key != m_imageKey) {
        m_imageKey = key;
        m_image = m_file ? decodeAvatarFile(*m_file, width) : QImage();
        m_image.setDevicePixelRatio(devicePixelRatioF());
    }
    return m_image;
}

void AccountAvatar::updateFace()
{
    const bool picture = showsPicture();
    m_initials->setVisible(m_profile && !picture);
    update();
}

void AccountAvatar::paintEvent(QPaintEvent*)
{
    if (!showsPicture())
        return;
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square(0, 0, m_size, m_size);
    p.save();
    p.setClipPath(squarePath(square));
    p.drawImage(square, decoded());
    // The clip ends before the border is drawn, so the rounded clip does not cut into the line's
    // edge.
    p.restore();
    drawDarkBorder(p, *tokens, square);
}

} // namespace orvanta
