/*
 * Runs the account page of the settings: a state object holds what is shown, and the page draws
 * two faces from it, signed out and signed in. The state follows the profile and the sync port,
 * loads the device list and emits one signal for each change, upon which the whole page renders
 * again. Widgets are built once without texts, and render fills them in, so a change of language
 * takes the same path. Because a render can hide, disable or delete the focused control, much of
 * the code moves the keyboard focus somewhere lasting first and brings it back afterwards.
 */
#include "sync/ui/account_section.h"

#include "design/controls/ov_text.h"
#include "design/controls/qv_button.h"
#include "design/icons/ov_icon.h"
#include "design/interaction/qv_interactive.h"
#include "design/interaction/qv_shortcut_hint.h"
#include "design/lists/qv_settings_row.h"
#include "design/lists/qv_skeleton_list.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/theme/ov_theme_tokens.h"
#include "engine/type_names.h"
#include "events/clock.h"
#include "l10n/app_localizations.h"
#include "l10n/veradyne_sync_localizations.h"
#include "sync/ui/account_actions.h"
#include "sync/ui/account_avatar.h"
#include "sync/ui/account_texts.h"
#include "sync/ui/account_ui_log.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {

// --- state ---

AccountSectionState::AccountSectionState(std::shared_ptr<AccountActions> actions, QObject* parent)
    : QObject(parent), m_actions(std::move(actions)), m_alive(std::make_shared<bool>(true))
{
    AccountService& account = m_actions->account();
    m_profile = account.profile();
    const std::shared_ptr<AccountSyncPort>& port = m_actions->sync();
    m_status = port->status();
    connect(&account, &AccountService::profileChanges, this, &AccountSectionState::onProfile);
    connect(port.get(), &AccountSyncPort::statusChanged, this, [this] {
        m_status = m_actions->sync()->status();
        emit changed();
    });
    connect(port.get(), &AccountSyncPort::initialSyncChanged, this, &AccountSectionState::changed);
    // A QCoro task starts at once, so everything up to its first wait runs inside this
    // constructor, when nobody can be connected to the changed signal yet. The section therefore
    // renders once by itself after connecting.
    loadDevices(); // runs on by itself
}

AccountSectionState::~AccountSectionState()
{
    *m_alive = false;
}

bool AccountSectionState::initialSyncBusy() const
{
    return m_actions->sync()->initialSyncBusy();
}

void AccountSectionState::onProfile(const std::optional<AccountProfile>& profile)
{
    // Only another user, a sign-in or a sign-out reloads the devices. A change within the same
    // account, such as hiding the photo, keeps the user id and leaves the list as it is.
    const std::optional<QString> before = m_profile ? std::optional<QString>(m_profile->user.id) : std::nullopt;
    const std::optional<QString> after = profile ? std::optional<QString>(profile->user.id) : std::nullopt;
    m_profile = profile;
    emit changed();
    if (before != after)
        loadDevices(); // runs on by itself
}

// Each call takes a new number, and only the load that still holds the newest one may store its
// answer. With loads 1 and 2 under way, the first finds the counter at 2 and leaves the list
// alone, whichever of them ends first. No list and no failure together mean that it is loading.
QCoro::Task<> AccountSectionState::loadDevices()
{
    const quint64 request = ++m_devicesRequest;
    // The number was raised before this check, so signing out also drops an answer still on its
    // way for the former user.
    if (!m_actions->account().currentSession()) {
        if (m_devices || m_devicesFailed) {
            m_devices.reset();
            m_devicesFailed = false;
            emit changed();
        }
        co_return;
    }
    if (m_devices || m_devicesFailed) {
        m_devices.reset();
        m_devicesFailed = false;
        emit changed();
    }
    // The flag is shared because the object may be deleted during the wait: after each wait it is
    // read through this copy before a member is touched. The copy of the actions keeps them alive
    // for the listing.
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<AccountActions> actions = m_actions;
    try {
        QCoro::Task<std::vector<AccountDevice>> listing = actions->account().listDevices();
        std::vector<AccountDevice> devices = co_await std::move(listing);
        // Only the newest load shows its answer; an older one finishing late is dropped.
        if (!*alive)
            co_return;
        if (request != m_devicesRequest) {
            // Counts the loads that were answered or failed, the dropped ones included; the early
            // return without a session does not count.
            ++m_settledLoads;
            co_return;
        }
        m_devices = orderedAppDevices(std::move(devices));
        ++m_settledLoads;
        emit changed();
    } catch (...) {
        // Logged before the check of the flag, since it touches no member. Only the type of the
        // error is written, not its message.
        qCWarning(lcAccountUi).noquote() << QStringLiteral("conta: falha ao ler os aparelhos: ")
                + errorTypeName(std::current_exception());
        if (!*alive)
            co_return;
        ++m_settledLoads;
        if (request != m_devicesRequest)
            co_return;
        m_devicesFailed = true;
        emit changed();
    }
}

// A second press during a run does nothing. The busy mark is taken off before the devices are read
// again, so the button does not wait for that list as well.
QCoro::Task<> AccountSectionState::syncNow()
{
    if (m_busy)
        co_return;
    m_busy = true;
    emit changed();
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<AccountActions> actions = m_actions;
    QCoro::Task<> syncing = actions->syncNow();
    co_await std::move(syncing);
    if (!*alive)
        co_return;
    m_busy = false;
    emit changed();
    QCoro::Task<> loading = loadDevices();
    co_await std::move(loading);
}

// The list is read again whatever the answer was, unlike after revokeDevice, which reloads only
// when the device was really signed out.
QCoro::Task<> AccountSectionState::decideNow(QPointer<QWidget> context)
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<AccountActions> actions = m_actions;
    QCoro::Task<bool> resolving = actions->resolvePendingSwitch(context);
    co_await std::move(resolving);
    if (!*alive)
        co_return;
    QCoro::Task<> loading = loadDevices();
    co_await std::move(loading);
}

QCoro::Task<> AccountSectionState::revokeDevice(QPointer<QWidget> context, AccountDevice device)
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<AccountActions> actions = m_actions;
    QCoro::Task<bool> revoking = actions->revokeDevice(context, std::move(device));
    const bool revoked = co_await std::move(revoking);
    if (!*alive || !revoked)
        co_return;
    QCoro::Task<> loading = loadDevices();
    co_await std::move(loading);
}

// Changes nothing here: the wish goes to the account service, and the page follows when the
// profile signal brings the new value.
void AccountSectionState::togglePhoto()
{
    if (m_profile)
        m_actions->account().setPhotoHidden(!m_profile->photoHidden);
}

// --- widgets ---

namespace {

QVBoxLayout* column(QWidget* widget, int spacing = 0)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QWidget* gap(int height, QWidget* parent)
{
    auto* spacer = new QWidget(parent);
    spacer->setFixedHeight(height);
    return spacer;
}

OvText* heading(QWidget* parent)
{
    auto* text = new OvText({}, textStyle14Semibold, OvTextOverflow::wrap, parent);
    text->setAccessibleRole(QAccessible::Heading);
    return text;
}

OvText* muted(QWidget* parent)
{
    return new OvText({}, textStyle12Muted, OvTextOverflow::wrap, parent);
}

// A line of one pixel at y 12 in a height of 25, which leaves twelve pixels free above and below
// it.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(25); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OvThemeTokens& t = *OvThemeTokens::of(this);
        QPainter p(this);
        p.fillRect(QRect(0, height() / 2, width(), 1), (t.highContrast ? t.dividerStrong : t.divider).toQColor());
    }
};

// The avatar as a focusable button that swaps the photo and the initial.
class AvatarButton : public QvInteractive {
public:
    AvatarButton(AccountAvatar* avatar, QWidget* parent) : QvInteractive(parent), m_avatar(avatar)
    {
        // The button becomes the avatar's parent and so its owner. It keeps two pixels free on
        // each side for the focus ring: an avatar of 48 makes a button of 52. This needs the
        // avatar to have its fixed size already, which its constructor sets.
        avatar->setParent(this);
        avatar->move(2, 2);
        setFixedSize(avatar->width() + 4, avatar->height() + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!interactionState().testFlag(QvInteractionState::focused))
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), *OvThemeTokens::of(this),
                       avatarCornerRadius(m_avatar->width()) + 2);
    }

private:
    AccountAvatar* m_avatar;
};

// The status row's control: the status line and its button side by side while both fit on one
// line, else the line (wrapped at word boundaries in the whole width) over the button, which
// keeps to the end of the row as the row's other buttons do.
class StatusControl : public QWidget {
public:
    static constexpr int gap = 12;    // beside the button
    static constexpr int runGap = 8;  // over the button

    explicit StatusControl(QWidget* parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The control gets taller when the button drops below the text, so the parent layout has
        // to ask for the height that goes with a width.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // Must be set before the control is measured or laid out, as the size functions use it without
    // a check.
    OvText* line = nullptr;
    QList<QvButton*> buttons; // one shown at a time

    QSize sizeHint() const override
    {
        const QSize button = buttonSize();
        const int text = lineWidth();
        return {text + (button.isEmpty() ? 0 : gap + button.width()), qMax(oneLineHeight(), button.height())};
    }
    // Only the button counts, so a layout may make the control narrower than its text; that is
    // when the text moves above the button.
    QSize minimumSizeHint() const override { return buttonSize(); }
    // After the texts or the shown button changed.
    void relayout()
    {
        // The new hint goes to the parent layout, but if that leaves the size as it is, no resize
        // event follows. The children are therefore placed at the present width as well.
        updateGeometry();
        arrange(width(), true);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }
    bool event(QEvent* event) override
    {
        // Qt sends this when a child's size hint or visibility changes. There is no QLayout inside
        // to react to it, so the control does so itself.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            arrange(width(), true);
        }
        return QWidget::event(event);
    }

private:
    QvButton* shownButton() const
    {
        // Asks isHidden and not isVisible, which would be false for both buttons as long as the
        // page itself is not on screen.
        for (QvButton* b : buttons)
            if (!b->isHidden())
                return b;
        return nullptr;
    }
    QSize buttonSize() const
    {
        const QvButton* b = shownButton();
        return b ? b->sizeHint().expandedTo(b->minimumSizeHint()) : QSize();
    }
    int lineWidth() const
    {
        return qCeil(QFontMetricsF(line->textStyle().font).horizontalAdvance(line->text()));
    }
    // At the largest possible width nothing wraps, so this is the height of a single line.
    int oneLineHeight() const { return line->heightForWidth(QWIDGETSIZE_MAX); }

    // Measures, and with `apply` also places, so that the height reported and the layout used come
    // from the same sums. With a text of 250 and a button of 100, one line needs 250 + 12 + 100 =
    // 362. A width of 400 has room: the text gets 288 and the button starts at 300. A width of 300
    // has not: the text takes all 300, and the button goes 8 below it, starting at 200.
    int arrange(int width, bool apply) const
    {
        QvButton* button = shownButton();
        const QSize b = buttonSize();
        if (!button || lineWidth() + gap + b.width() <= width) {
            const int textWidth = button ? width - gap - b.width() : width;
            const int textHeight = line->heightForWidth(qMax(1, textWidth));
            const int height = qMax(textHeight, b.height());
            if (apply) {
                line->setGeometry(0, (height - textHeight) / 2, qMax(0, textWidth), textHeight);
                if (button)
                    button->setGeometry(width - b.width(), (height - b.height()) / 2, b.width(), b.height());
            }
            return height;
        }
        const int textHeight = line->heightForWidth(qMax(1, width));
        if (apply) {
            line->setGeometry(0, 0, width, textHeight);
            const int w = qMin(b.width(), width);
            button->setGeometry(width - w, textHeight + runGap, w, b.height());
        }
        return textHeight + runGap + b.height();
    }
};

} // namespace

// Makes both the button and the badge; render shows one of them, depending on whether the device
// is the current one. The texts stay empty until setDevice is called.
AccountDeviceRow::AccountDeviceRow(std::function<void(const AccountDevice&)> revoke, QWidget* parent)
    : QWidget(parent), m_onRevoke(std::move(revoke))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(10);
    m_icon = new OvIcon(OvIcons::laptop, 16, std::nullopt, this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QWidget(this);
    auto* textColumn = column(texts, 2);
    m_name = new OvText({}, textStyle14, OvTextOverflow::ellipsis, texts);
    m_subtitle = new OvText({}, [](const QWidget* c) { return textStyle(c, 12, OvThemeTokens::of(c)->textSecondary); },
                            OvTextOverflow::ellipsis, texts);
    textColumn->addWidget(m_name);
    textColumn->addWidget(m_subtitle);
    row->addWidget(texts, 1);
    // Reads the device when pressed and not when built, because a row is used again with newer
    // data for its device.
    m_revoke = new QvButton({}, [this] {
        if (m_onRevoke)
            m_onRevoke(m_device);
    }, QvButtonKind::secondary, this);
    row->addWidget(m_revoke, 0, Qt::AlignVCenter);
    m_badgeBox = new QWidget(this);
    auto* badgeLine = new QHBoxLayout(m_badgeBox);
    badgeLine->setContentsMargins(8, 3, 8, 3);
    m_badge = new OvText({}, textStyle12, OvTextOverflow::ellipsis, m_badgeBox);
    badgeLine->addWidget(m_badge);
    row->addWidget(m_badgeBox, 0, Qt::AlignVCenter);
}

void AccountDeviceRow::setDevice(const AccountDevice& device)
{
    // A fresh row holds a default device, which the new one might equal. The empty name shows that
    // nothing has been rendered yet, so the first call is not skipped.
    if (device == m_device && !m_name->text().isEmpty())
        return;
    m_device = device;
    render();
}

void AccountDeviceRow::render()
{
    const auto sync = VeradyneSyncLocalizations::ofOrEnglish(this);
    const bool desktop = isDesktopPlatformName(m_device.platform);
    setObjectName(QStringLiteral("settings-account-device-") + m_device.id);
    m_icon->setIcon(desktop ? OvIcons::laptop : OvIcons::smartphoneMobilePhone);
    m_name->setText(m_device.name);
    m_subtitle->setText(deviceSubtitle(*sync, m_device));
    m_revoke->setObjectName(QStringLiteral("settings-account-revoke-") + m_device.id);
    m_revoke->setLabel(sync->signOutDeviceButton());
    m_revoke->setVisible(!m_device.current);
    m_badge->setText(desktop ? sync->thisComputer() : sync->thisDevice());
    m_badgeBox->setVisible(m_device.current);
    // The row paints the badge's tint itself, so showing or hiding the badge needs a repaint of
    // the row too.
    update();
}

void AccountDeviceRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Without an id no device has been set yet, and there is nothing to put into words.
    if (event->type() == QEvent::LanguageChange && !m_device.id.isEmpty())
        render();
}

// The badge box is a child and draws only its text. The tint is painted by the row beneath it, at
// the box's place in the row, with half the height as radius so that the ends are round.
void AccountDeviceRow::paintEvent(QPaintEvent*)
{
    if (m_badgeBox->isHidden())
        return;
    // The badge: a rounded tint behind its text.
    const OvThemeTokens& t = *OvThemeTokens::of(this);
    QColor tint = t.isDark() ? t.textPrimary.toQColor() : t.accent.toQColor();
    tint.setAlphaF(t.isDark() ? 0.16 : 0.12);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    const QRectF box = QRectF(m_badgeBox->geometry());
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

AccountSection::AccountSection(AccountSectionServices services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("settings-page-account"));
    m_faces = new QStackedLayout(this);
    m_faces->setContentsMargins(0, 0, 0, 0);
    m_signedOut = buildSignedOut();
    m_signedIn = buildSignedIn();
    m_faces->addWidget(m_signedOut);
    m_faces->addWidget(m_signedIn);
    // Both faces exist before the state does, because render writes into the widgets of both. The
    // signal is connected next, and the first render picks up whatever the state gathered while it
    // was being made.
    m_state = std::make_unique<AccountSectionState>(m_services.actions);
    connect(m_state.get(), &AccountSectionState::changed, this, &AccountSection::render);
    render();
}

AccountSection::~AccountSection() = default;

FloatingDateTime AccountSection::now() const
{
    return m_services.now ? m_services.now() : SystemClock().now();
}

bool AccountSection::showsSignedIn() const
{
    return m_faces->currentWidget() == m_signedIn;
}

QWidget* AccountSection::devicesLoading() const
{
    return m_loading;
}

QWidget* AccountSection::buildSignedOut()
{
    auto* face = new QWidget(this);
    face->setObjectName(QStringLiteral("settings-account-signed-out"));
    auto* layout = column(face);
    m_signedOutPitch = muted(face);
    layout->addWidget(m_signedOutPitch);
    layout->addWidget(gap(16, face));
    m_signIn = new QvButton({}, [this] {
        signInFromHere(); // runs on by itself
    }, QvButtonKind::primary, face);
    m_signIn->setObjectName(QStringLiteral("settings-account-sign-in"));
    m_signedOutRow = new QvSettingsRow({}, std::nullopt, m_signIn, face);
    layout->addWidget(m_signedOutRow);
    layout->addStretch(1);
    return face;
}

QWidget* AccountSection::buildSignedIn()
{
    auto* face = new QWidget(this);
    face->setObjectName(QStringLiteral("settings-account-signed-in"));
    auto* layout = column(face);

    auto* accountRow = new QWidget(face);
    auto* accountLine = new QHBoxLayout(accountRow);
    accountLine->setContentsMargins(0, 0, 0, 0);
    accountLine->setSpacing(12);
    // Made without a parent; the button on the next line takes it over.
    m_avatar = new AccountAvatar(m_services.actions->accountService(),
                                 m_services.avatars, 48);
    m_avatarButton = new AvatarButton(m_avatar, accountRow);
    m_avatarButton->setObjectName(QStringLiteral("settings-account-avatar"));
    m_avatarButton->setOnPressed([this] { m_state->togglePhoto(); });
    // Belongs to the button as its child. render looks it up there by type to set its message, so
    // no member points to it.
    new QvShortcutHint(m_avatarButton, {});
    accountLine->addWidget(m_avatarButton, 0, Qt::AlignVCenter);
    auto* names = new QWidget(accountRow);
    auto* nameColumn = column(names, 2);
    m_name = new OvText({}, textStyle14Semibold, OvTextOverflow::ellipsis, names);
    m_email = muted(names);
    nameColumn->addWidget(m_name);
    nameColumn->addWidget(m_email);
    accountLine->addWidget(names, 1, Qt::AlignVCenter);
    layout->addWidget(accountRow);
    layout->addWidget(gap(12, face));
    m_intro = muted(face);
    layout->addWidget(m_intro);

    layout->addWidget(gap(20, face));
    m_syncHeading = heading(face);
    layout->addWidget(m_syncHeading);
    layout->addWidget(gap(8, face));
    auto* trailing = new StatusControl(face);
    m_statusLine = new OvText({}, textStyle14, OvTextOverflow::wrap, trailing);
    m_statusLine->setObjectName(QStringLiteral("settings-account-status"));
    // Has no press handler yet: render sets one while a sync can be asked for and takes it away
    // otherwise.
    m_syncNow = new QvButton({}, {}, QvButtonKind::secondary, trailing);
    m_syncNow->setObjectName(QStringLiteral("settings-account-sync-now"));
    m_syncNow->setIcon(OvIcons::reload);
    m_resolve = new QvButton({}, [this] {
        decideFromHere(); // runs on by itself
    }, QvButtonKind::primary, trailing);
    m_resolve->setObjectName(QStringLiteral("settings-account-resolve"));
    // The line and the buttons are handed over before the control goes into its row, since from
    // then on it may be asked for its size.
    trailing->line = m_statusLine;
    trailing->buttons = {m_syncNow, m_resolve};
    m_statusRow = new QvSettingsRow({}, std::nullopt, trailing, face);
    // The status line is a sentence in some languages: it may use what the short title leaves.
    m_statusRow->setControlTakesSpareWidth(true);
    layout->addWidget(m_statusRow);

    layout->addWidget(new Divider(face));
    m_devicesHeading = heading(face);
    layout->addWidget(m_devicesHeading);
    layout->addWidget(gap(6, face));
    m_devicesText = muted(face);
    layout->addWidget(m_devicesText);
    layout->addWidget(gap(8, face));
    m_devicesBox = new QWidget(face);
    m_devicesBox->setObjectName(QStringLiteral("settings-account-devices"));
    m_devicesColumn = column(m_devicesBox);
    m_loading = new QvSkeletonList(2, m_devicesBox, 28);
    m_devicesColumn->addWidget(m_loading);
    m_failedRow = new QWidget(m_devicesBox);
    auto* failedLine = new QHBoxLayout(m_failedRow);
    failedLine->setContentsMargins(0, 0, 0, 0);
    failedLine->setSpacing(12);
    m_failedText = new OvText({}, textStyle14, OvTextOverflow::wrap, m_failedRow);
    failedLine->addWidget(m_failedText, 1, Qt::AlignVCenter);
    m_retry = new QvButton({}, [this] {
        m_state->loadDevices(); // runs on by itself
    }, QvButtonKind::secondary, m_failedRow);
    m_retry->setObjectName(QStringLiteral("settings-account-devices-retry"));
    failedLine->addWidget(m_retry, 0, Qt::AlignVCenter);
    m_devicesColumn->addWidget(m_failedRow);
    m_noDevices = muted(m_devicesBox);
    m_devicesColumn->addWidget(m_noDevices);
    layout->addWidget(m_devicesBox);

    layout->addWidget(new Divider(face));
    m_optionsHeading = heading(face);
    layout->addWidget(m_optionsHeading);
    layout->addWidget(gap(8, face));
    m_signOut = new QvButton({}, [this] {
        signOutFromHere(); // runs on by itself
    }, QvButtonKind::secondary, face);
    m_signOut->setObjectName(QStringLiteral("settings-account-sign-out"));
    m_signOutRow = new QvSettingsRow({}, std::nullopt, m_signOut, face);
    layout->addWidget(m_signOutRow);
    layout->addWidget(new Divider(face));
    m_delete = new QvButton({}, [this] {
        m_services.actions->deleteAccount(QPointer<QWidget>(this)); // runs on by itself
    }, QvButtonKind::secondary, face);
    m_delete->setObjectName(QStringLiteral("settings-account-delete"));
    m_deleteRow = new QvSettingsRow({}, std::nullopt, m_delete, face);
    layout->addWidget(m_deleteRow);
    layout->addStretch(1);
    return face;
}

void AccountSection::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Such an event can arrive while the constructor is still building the faces and there is no
    // state to read.
    if (event->type() == QEvent::LanguageChange && m_state)
        render();
}

// Writes the whole page from the state, so it can be called after any change. The signed-out face
// is filled in each time; the signed-in one is skipped without a profile and keeps its former
// texts until the next sign-in.
void AccountSection::render()
{
    const auto app = AppLocalizations::of(this);
    const auto sync = VeradyneSyncLocalizations::ofOrEnglish(this);
    const AccountSectionState& s = *m_state;
    // Signed out.
    m_signedOutPitch->setText(app->accountPitch());
    m_signedOutRow->setTitle(sync->signedOutRowLabel());
    m_signedOutRow->setDescription(sync->syncOff());
    m_signIn->setLabel(sync->signIn());
    QWidget* face = s.profile() ? m_signedIn : m_signedOut;
    if (m_faces->currentWidget() != face) {
        // Has to be asked before the switch, because hiding the old face takes the focus away from
        // its controls.
        const bool hadFocus = m_faces->currentWidget() && m_faces->currentWidget()->isAncestorOf(QApplication::focusWidget());
        m_faces->setCurrentWidget(face);
        // The focus moves with the face instead of getting lost with the hidden one.
        if (hadFocus)
            (s.profile() ? static_cast<QWidget*>(m_avatarButton) : static_cast<QWidget*>(m_signIn))->setFocus(Qt::OtherFocusReason);
    }
    if (!s.profile())
        return;

    // Signed in.
    const AccountUser& user = s.profile()->user;
    m_avatarButton->setSemanticLabel(sync->profileImage());
    if (auto* hint = m_avatarButton->findChild<QvShortcutHint*>())
        hint->setMessage(app->avatarToggleTooltip());
    m_name->setText(accountNameLine(user));
    const std::optional<QString> email = accountEmailLine(user);
    m_email->setVisible(email.has_value());
    m_email->setText(email.value_or(QString()));
    m_intro->setText(app->accountSyncIntro());
    m_syncHeading->setText(sync->syncHeading());
    m_statusRow->setTitle(sync->syncStatusLabel());
    const SyncStatus& status = s.status();
    const bool switchPending = status.state == SyncState::accountSwitchPending;
    // The number of unsent changes is left out while an account switch waits for a decision, and
    // also when it is zero.
    m_statusRow->setDescription(status.pending >= 1 && !switchPending
                                    ? std::optional<QString>(sync->changesToSend(status.pending))
                                    : std::nullopt);
    m_statusLine->setText(s.initialSyncBusy() ? app->importingAccountEvents() : syncStatusText(*sync, status, now()));
    // A run disables "Sync now" and a waiting switch swaps it for "Decide now": the status text
    // holds the focus meanwhile, and the button that can be pressed again takes it back.
    const bool syncUsable = !s.busy() && status.state != SyncState::needsUpdate && !switchPending;
    const QWidget* focus = QApplication::focusWidget();
    // Only a focus already within this group is moved. The status line belongs to the group
    // because it holds the focus during a run: pressing the sync button moves it to the line, and
    // the render after the run finds it there and gives it back.
    const bool statusFocus = focus && (focus == m_syncNow || focus == m_resolve || focus == m_statusLine);
    QWidget* focusAfter = switchPending ? static_cast<QWidget*>(m_resolve)
                          : syncUsable  ? static_cast<QWidget*>(m_syncNow)
                                        : static_cast<QWidget*>(m_statusLine);
    // Done before the buttons below are disabled or hidden, or Qt would pass the focus on to some
    // other control.
    if (statusFocus && focus != focusAfter)
        m_statusLine->setFocus(Qt::OtherFocusReason);
    m_syncNow->setLabel(sync->syncNow());
    m_syncNow->setVisible(!switchPending);
    // An empty function is what marks the button as not pressable; statusButton asks for the same
    // thing through hasOnPressed.
    m_syncNow->setOnPressed(syncUsable ? std::function<void()>([this] { m_state->syncNow(); })
                                       : std::function<void()>());
    m_resolve->setLabel(sync->decideNow());
    m_resolve->setVisible(switchPending);
    // Comes after the labels and the visibility, since the arrangement depends on both. The cast
    // holds because buildSignedIn gave this row a StatusControl.
    static_cast<StatusControl*>(m_statusRow->control())->relayout();
    if (statusFocus && focus != focusAfter)
        focusAfter->setFocus(Qt::OtherFocusReason);
    m_devicesHeading->setText(sync->devices());
    // What a screen reader says while the list itself holds the focus (during a reload).
    m_devicesBox->setAccessibleName(sync->devices());
    m_devicesText->setText(sync->devicesDescription());
    m_optionsHeading->setText(sync->accountOptions());
    m_signOutRow->setTitle(app->signOutHere());
    m_signOutRow->setDescription(app->signOutHereDescription());
    m_signOut->setLabel(sync->signOut());
    m_deleteRow->setTitle(sync->deleteAccount());
    m_deleteRow->setDescription(sync->deleteAccountDescription());
    m_delete->setLabel(sync->deleteAccountButton());
    renderDevices();
}

void AccountSection::renderDevices()
{
    const auto app = AppLocalizations::of(this);
    const auto sync = VeradyneSyncLocalizations::ofOrEnglish(this);
    const AccountSectionState& s = *m_state;
    const bool failed = s.devicesFailed();
    const bool loading = !failed && !s.devices();
    const std::vector<AccountDevice> devices = (failed || loading) ? std::vector<AccountDevice>() : *s.devices();
    // Must run before anything in the list is hidden or deleted, while the focused widget can
    // still be found in its row.
    parkDeviceFocus(failed || loading);
    m_failedRow->setVisible(failed);
    m_failedText->setText(app->devicesLoadFailed());
    m_retry->setLabel(sync->devicesRetry());
    m_loading->setVisible(loading);
    m_noDevices->setVisible(!failed && !loading && devices.empty());
    m_noDevices->setText(sync->noDevices());

    // While loading (or failed) the rows are only hidden; a new list reuses them by device id,
    // in its order, so a row that stays keeps its widgets.
    if (failed || loading) {
        for (AccountDeviceRow* row : m_rows)
            row->hide();
        // After a failure the retry button can take the focus at once. While loading, it stays
        // parked on the list until the next answer.
        if (failed)
            restoreDeviceFocus();
        return;
    }
    std::map<QString, AccountDeviceRow*> byId;
    for (AccountDeviceRow* row : m_rows)
        byId[row->device().id] = row;
    std::vector<AccountDeviceRow*> rows;
    for (const AccountDevice& device : devices) {
        AccountDeviceRow* row = nullptr;
        if (const auto found = byId.find(device.id); found != byId.end()) {
            row = found->second;
            // What is left in the map at the end are the rows of devices that are no longer
            // listed.
            byId.erase(found);
        } else {
            row = new AccountDeviceRow([this](const AccountDevice& d) {
                m_state->revokeDevice(QPointer<QWidget>(this), d); // runs on by itself
            }, m_devicesBox);
        }
        row->setDevice(device);
        rows.push_back(row);
    }
    for (auto& [id, row] : byId)
        delete row;
    // All the rows that stay are taken out before any goes back in, so the column ends up in the
    // new order. The position is looked up only afterwards: with the skeleton, the failure row and
    // the empty text at 0 to 2, the rows start at 3.
    for (AccountDeviceRow* row : rows)
        m_devicesColumn->removeWidget(row);
    int at = m_devicesColumn->indexOf(m_noDevices) + 1;
    // The buttons follow the status row's in the tab order (Qt orders focusable widgets only; the
    // "Decide now" button always is one, shown or not).
    QWidget* previous = m_resolve;
    for (AccountDeviceRow* row : rows) {
        m_devicesColumn->insertWidget(at++, row);
        row->show();
        QWidget::setTabOrder(previous, row->revokeButton());
        previous = row->revokeButton();
    }
    // Stored before the focus is restored, because that searches the new rows.
    m_rows = std::move(rows);
    restoreDeviceFocus();
}

// Remembers which row had the focus, by id and position, and lets the list itself hold it while
// the rows change.
void AccountSection::parkDeviceFocus(bool rowsGoing)
{
    QWidget* focus = QApplication::focusWidget();
    // If the list already holds the focus from an earlier call, the place noted then is kept. That
    // carries it through a reload: the render for loading notes the row, and the one for the new
    // list leaves the note alone.
    if (!focus || focus == m_devicesBox || !m_devicesBox->isAncestorOf(focus))
        return;
    ParkedFocus parked;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (m_rows[i]->isAncestorOf(focus)) {
            parked = ParkedFocus{m_rows[i]->device().id, i};
            break;
        }
    }
    // A list that stays may still drop the focused row; the list holds the focus meanwhile.
    if (rowsGoing || !parked.deviceId.isEmpty() || m_failedRow->isAncestorOf(focus)) {
        m_parkedFocus = parked;
        m_devicesBox->setFocus(Qt::OtherFocusReason);
    }
}

// Ends the parking by trying the same device, the rows from its old position on, the rows before
// it and at last the sign-out button. The note is cleared first, so it is used once, even when the
// user has meanwhile gone elsewhere.
void AccountSection::restoreDeviceFocus()
{
    if (!m_parkedFocus)
        return;
    const ParkedFocus parked = *m_parkedFocus;
    m_parkedFocus.reset();
    // Somebody moved the focus on meanwhile.
    if (!m_devicesBox->hasFocus())
        return;
    if (m_failedRow->isVisible()) {
        m_retry->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Looks at the button's own visibility within its row, whether or not the page is on screen.
    // The current device has its button hidden and is passed over.
    const auto usable = [](AccountDeviceRow* row) { return row->revokeButton()->isVisibleTo(row); };
    const int count = int(m_rows.size());
    for (AccountDeviceRow* row : m_rows) {
        if (row->device().id == parked.deviceId && usable(row)) {
            row->revokeButton()->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // The next device that can be signed out, else the one before; else the list keeps the focus.
    for (int i = qBound(0, parked.index, count); i < count; ++i)
        if (usable(m_rows[i])) {
            m_rows[i]->revokeButton()->setFocus(Qt::OtherFocusReason);
            return;
        }
    // If the last of three rows is gone, the old position 2 equals the new count of 2. The loop
    // above finds nothing, and this one starts at row 1 and goes backwards.
    for (int i = qMin(parked.index, count) - 1; i >= 0; --i)
        if (usable(m_rows[i])) {
            m_rows[i]->revokeButton()->setFocus(Qt::OtherFocusReason);
            return;
        }
    // No device is left to sign out: the control after the list.
    m_signOut->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> AccountSection::signInFromHere()
{
    // The page can be closed while the dialog is open, so after the wait it is reached only
    // through this pointer.
    const QPointer<AccountSection> self = this;
    QCoro::Task<bool> showing = showSignInDialog(this, m_services.signIn);
    co_await std::move(showing);
    if (!self)
        co_return;
    // The target is chosen anew at each run from the profile of that moment, so the dialog's
    // answer is not needed: a cancelled sign-in leads back to the button, a finished one to the
    // avatar.
    const auto refocus = [self] {
        if (self)
            self->focusIfLost(self->m_state->profile() ? static_cast<QWidget*>(self->m_avatarButton)
                                                       : static_cast<QWidget*>(self->m_signIn));
    };
    refocus();
    // Once more when the dialog's closing has handed the focus back.
    QTimer::singleShot(0, self, refocus);
}

QCoro::Task<> AccountSection::signOutFromHere()
{
    const QPointer<AccountSection> self = this;
    QCoro::Task<bool> signingOut = m_services.actions->signOut(QPointer<QWidget>(this));
    co_await std::move(signingOut);
    if (!self)
        co_return;
    // The face changed under the busy dialog: once it has closed, the focus goes to the face shown.
    const auto refocus = [self] {
        if (self)
            self->focusIfLost(self->m_state->profile() ? static_cast<QWidget*>(self->m_signOut)
                                                       : static_cast<QWidget*>(self->m_signIn));
    };
    refocus();
    // The focus may still move while the dialog closes, hence the second try from the event loop.
    // With the page as its context, the call is dropped if the page has gone.
    QTimer::singleShot(0, self, refocus);
}

QCoro::Task<> AccountSection::decideFromHere()
{
    const QPointer<AccountSection> self = this;
    QCoro::Task<> deciding = m_state->decideNow(QPointer<QWidget>(this));
    co_await std::move(deciding);
    if (!self)
        co_return;
    const auto refocus = [self] {
        // Asked for when it runs, since the decision may have replaced one button by the other or
        // disabled it.
        if (self)
            self->focusIfLost(self->statusButton());
    };
    refocus();
    QTimer::singleShot(0, self, refocus);
}

// Prefers the button that can be pressed now and falls back on the status line, for example during
// a run. Visibility is judged within the face, so the answer does not depend on the page being on
// screen.
QWidget* AccountSection::statusButton() const
{
    if (m_resolve->isVisibleTo(m_signedIn) && m_resolve->hasOnPressed())
        return m_resolve;
    if (m_syncNow->isVisibleTo(m_signedIn) && m_syncNow->hasOnPressed())
        return m_syncNow;
    return m_statusLine;
}

void AccountSection::focusIfLost(QWidget* preferred)
{
    QWidget* focus = QApplication::focusWidget();
    // No focus at all, or one on a widget that contains this page, counts as lost. Any other
    // widget is taken for the user's own choice and left alone.
    if (focus && !focus->isAncestorOf(this))
        return; // on a control (this face's or elsewhere): where the user is
    // While a modal layer covers the page, taking the focus would pull it out of the dialog on
    // top.
    if (!preferred || !isVisible() || QvOverlayLayer::isBehindModal(this))
        return;
    preferred->setFocus(Qt::OtherFocusReason);
}

} // namespace orvanta
