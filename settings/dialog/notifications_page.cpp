// The notifications page: the test reminder, the time zone reminders follow, and the notices of
// the notification state, each line kept while its notice is shown.
#include "design/controls/ov_text.h"
#include "design/controls/qv_button.h"
#include "design/icons/ov_icon.h"
#include "design/lists/qv_settings_row.h"
#include "design/theme/ov_typography.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "reminders/notification_state.h"
#include "settings/dialog/settings_page_parts.h"
#include "settings/dialog/settings_pages.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace orvanta {

using page_parts::column;
using page_parts::gap;


// One notice line: a 16-px icon, the text and an optional button. The line is kept while its
// notice is shown and takes the notice's new texts, so a focused button keeps the focus.
class SettingsNoticeLine : public QWidget {
public:
    explicit SettingsNoticeLine(QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(8);
        m_icon = new OvIcon(OvIcons::info, 16, std::nullopt, this);
        row->addWidget(m_icon, 0, Qt::AlignTop);
        m_text = new OvText({}, textStyle14, OvTextOverflow::wrap, this);
        m_text->setMaxLines(8);
        row->addWidget(m_text, 1);
        m_buttonGap = new QWidget(this);
        m_buttonGap->setFixedWidth(4); // 12 in all before the button
        row->addWidget(m_buttonGap);
        m_button = new QvButton({}, {}, QvButtonKind::secondary, this);
        row->addWidget(m_button, 0, Qt::AlignVCenter);
    }

    // Lines with a button are one per action; the others are told apart by their text.
    static QString keyOf(const SettingsNotice& notice)
    {
        return notice.action == SettingsNotice::Action::none ? notice.text
                                                             : QStringLiteral("action:%1").arg(int(notice.action));
    }
    QString key() const { return m_key; }

    void present(const SettingsNotice& notice, const QString& buttonLabel, const QString& buttonName,
              std::function<void()> onPressed)
    {
        m_key = keyOf(notice);
        m_icon->setIcon(notice.warning ? OvIcons::warning : OvIcons::info);
        m_text->setText(notice.text);
        const bool withButton = notice.action != SettingsNotice::Action::none;
        m_buttonGap->setVisible(withButton);
        m_button->setVisible(withButton);
        m_button->setLabel(buttonLabel);
        m_button->setObjectName(buttonName);
        m_button->setOnPressed(std::move(onPressed));
    }

private:
    QString m_key;
    OvIcon* m_icon;
    OvText* m_text;
    QWidget* m_buttonGap;
    QvButton* m_button;
};

QList<SettingsNotice> settingsNotices(const NotificationState& state, const AppLocalizations& texts)
{
    using Action = SettingsNotice::Action;
    QList<SettingsNotice> notices;
    if (!state.remindHere)
        notices.append({false, texts.remindersOffOnThisComputer(), Action::turnOnHere});
    if (const auto& outcome = state.lastOutcome) {
        // A failed run's missing notifications are part of the failure, not a notice of their own.
        if (outcome->failed)
            notices.append({true, texts.remindersScheduleFailed(), Action::retry});
        else if (outcome->notScheduled > 0)
            notices.append({true, texts.remindersPartlyScheduled(outcome->notScheduled, outcome->planned)});
        if (outcome->truncated)
            notices.append({false, texts.remindersScheduleCap(state.system == DesktopReminderSystem::macos ? 60 : 200)});
    }
    if (state.system == DesktopReminderSystem::linux) {
        notices.append({false, texts.linuxRemindersWhileOpen()});
        if (!state.showsButtons)
            notices.append({false, texts.remindersNoSnoozeButton()});
    }
    return notices;
}

bool canSendTestReminder(const NotificationState& state)
{
    return state.remindHere &&
        !(state.system == DesktopReminderSystem::macos && state.permission == NotificationPermissionStatus::denied);
}

NotificationsPage::NotificationsPage(std::shared_ptr<NotificationStateController> notifications, QWidget* parent)
    : QWidget(parent), m_notifications(std::move(notifications))
{
    setObjectName(QStringLiteral("settings-notifications-page"));
    m_layout = column(this);
    m_test = new QvButton({}, {}, QvButtonKind::secondary);
    m_test->setObjectName(QStringLiteral("settings-test-reminder"));
    m_testRow = new QvSettingsRow({}, QString(), m_test, this);
    m_layout->addWidget(m_testRow);
    m_zone = new OvText({}, textStyle12Muted, OvTextOverflow::ellipsis);
    m_zone->setObjectName(QStringLiteral("settings-time-zone"));
    m_zoneRow = new QvSettingsRow({}, std::nullopt, m_zone, this);
    m_layout->addWidget(m_zoneRow);
    m_noticeGap = gap(12, this);
    m_layout->addWidget(m_noticeGap);
    if (m_notifications) {
        const QPointer<NotificationsPage> self(this);
        m_listener = m_notifications->listen([self] {
            if (self)
                self->render();
        });
    }
    render();
}

NotificationsPage::~NotificationsPage()
{
    if (m_listener)
        m_notifications->unlisten(*m_listener);
}

void NotificationsPage::render()
{
    const NotificationState state = m_notifications ? m_notifications->state() : NotificationState{};
    const auto texts = AppLocalizations::of(this);
    const std::weak_ptr<NotificationStateController> weak = m_notifications;
    // Each button acts at once; its effect shows in the next state.
    auto act = [weak](auto action) {
        return std::function<void()>([weak, action] {
            if (const auto notifications = weak.lock())
                action(*notifications);
        });
    };

    m_testRow->setTitle(texts->testReminder());
    m_testRow->setDescription(texts->testReminderDescription());
    m_test->setLabel(texts->testReminder());
    m_test->setOnPressed(m_notifications && canSendTestReminder(state)
                             ? act([](NotificationStateController& n) { n.sendTest(); }) // runs on
                             : std::function<void()>());

    m_zoneRow->setTitle(texts->reminderTimeZone());
    m_zone->setText(state.timeZoneName.isEmpty() || state.timeZoneName == QLatin1String("Etc/Unknown")
                        ? texts->reminderTimeZoneSystem()
                        : state.timeZoneName);

    const QList<SettingsNotice> notices = settingsNotices(state, *texts);
    m_noticeGap->setVisible(!notices.isEmpty());
    // The lines of notices still shown are kept; the others go, and new notices get new lines.
    std::vector<SettingsNoticeLine*> previous = std::move(m_noticeLines);
    m_noticeLines.clear();
    for (const SettingsNotice& notice : notices) {
        const QString key = SettingsNoticeLine::keyOf(notice);
        const auto kept = std::find_if(previous.begin(), previous.end(),
                                       [&](SettingsNoticeLine* line) { return line->key() == key; });
        SettingsNoticeLine* line = nullptr;
        if (kept != previous.end()) {
            line = *kept;
            previous.erase(kept);
        } else {
            line = new SettingsNoticeLine(this);
        }
        switch (notice.action) {
        case SettingsNotice::Action::none:
            line->present(notice, {}, {}, {});
            break;
        case SettingsNotice::Action::turnOnHere:
            line->present(notice, texts->turnOn(), QStringLiteral("settings-remind-here-on"),
                       act([](NotificationStateController& n) {
                           n.setRemindOnThisDevice(true); // runs on
                       }));
            break;
        case SettingsNotice::Action::retry:
            line->present(notice, texts->tryAgain(), QStringLiteral("settings-reminders-retry"),
                       act([](NotificationStateController& n) {
                           n.replanAndRefresh(); // runs on
                       }));
            break;
        }
        m_noticeLines.push_back(line);
    }
    const QWidget* focus = QApplication::focusWidget();
    bool focusWentAway = false;
    for (SettingsNoticeLine* line : previous) {
        focusWentAway = focusWentAway || (focus && line->isAncestorOf(focus));
        // Out of the page now, gone once the event that led here (its button) has returned.
        m_layout->removeWidget(line);
        line->hide();
        line->setParent(nullptr);
        line->deleteLater();
    }
    // The lines in the notices' order, after the rows and the gap (the layout's stretch-free tail).
    for (std::size_t i = 0; i < m_noticeLines.size(); ++i) {
        m_layout->removeWidget(m_noticeLines[i]);
        m_layout->insertWidget(m_layout->indexOf(m_noticeGap) + 1 + int(i), m_noticeLines[i]);
        m_noticeLines[i]->setVisible(true);
        if (i > 0)
            setTabOrder(m_noticeLines[i - 1], m_noticeLines[i]);
    }
    if (focusWentAway) {
        // The focused button's notice is gone (it did what it offered): the focus stays on the page.
        if (m_test->focusPolicy() & Qt::TabFocus)
            m_test->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
    }
}

void NotificationsPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_layout)
        render();
}

} // namespace orvanta
