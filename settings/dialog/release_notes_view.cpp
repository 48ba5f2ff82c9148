/*
 * Draws the release notes as a widget and opens it in a dialog. The view starts with a skeleton
 * placeholder, its first show event queues load(), and load() stores the notes and calls render(),
 * which replaces the whole body. The optional m_notes tells the states apart: unset means not read
 * yet, set but without a drawable version means the empty text. A language change goes through
 * render() too and picks the items again from the stored notes.
 */
#include "settings/dialog/release_notes_view.h"

#include "app/startup/service_registry.h"
#include "design/controls/ov_text.h"
#include "design/overlays/qv_dialog.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/lists/qv_skeleton_list.h"
#include "engine/type_names.h"
#include "l10n/app_localizations.h"
#include "l10n/date_formatting.h"
#include "l10n/localization_scope.h"
#include "l10n/quorvel_localizations.h"
#include "settings/dialog/settings_page_parts.h"
#include "settings/settings_log.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QTimer>

namespace orvanta {

using namespace page_parts;

namespace {

// Handed to OvText as a function, not as a finished style, so the look of the version headings is
// set in this one place.
OvTextStyle versionHeadingStyle(const QWidget* context)
{
    return textStyle15Semibold(context);
}

OvTextStyle bodyStyle(const QWidget* context)
{
    return textStyle14(context);
}

} // namespace

ReleaseNotesView::ReleaseNotesView(ServiceRegistry& registry, QWidget* parent)
    : QWidget(parent)
    , m_registry(registry)
{
    setObjectName(QStringLiteral("release-notes"));
    // This gives the view the layout that render() reaches through layout(), so it must come
    // before the first render.
    column(this);
    render();
}

void ReleaseNotesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first frame shows the placeholder; the notes are read right after it.
    if (!m_notes && !m_loadScheduled) {
        // Set before the timer fires, so hiding and showing the view again in between queues no
        // second load. The timer has the view as its context and is dropped if the view is
        // destroyed first.
        m_loadScheduled = true;
        QTimer::singleShot(0, this, [this] { load(); });
    }
}

void ReleaseNotesView::load()
{
    // Marks the load as done for a direct call too, so a later first show does not queue another.
    m_loadScheduled = true;
    try {
        m_notes = m_registry.get<LoadReleaseNotesUseCase>()->call();
    } catch (...) {
        qCWarning(lcSettings).noquote() << "notas de versão: falha ao ler: " + errorTypeName(std::current_exception());
        // Any failure ends as an empty list instead of an unset one: the view leaves the
        // placeholder, shows the empty text and does not try again.
        m_notes = ReleaseNotes{};
    }
    render();
}

void ReleaseNotesView::render()
{
    if (m_body) {
        layout()->removeWidget(m_body);
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    layout()->addWidget(m_body);
    // The qualified name is needed because the new variable already hides the function of the same
    // name within its own initializer.
    auto* column = page_parts::column(m_body);
    // Cleared before the early return below, so shownVersions() is empty while the placeholder
    // stands.
    m_shown.clear();

    if (!m_notes) {
        auto* placeholder = new QvSkeletonList(3, m_body);
        placeholder->setFixedHeight(120);
        column->addWidget(placeholder);
        m_body->show();
        return;
    }
    // The dialog around the view sizes itself to its content: tell it the content changed.
    const auto replace = qScopeGuard([this] {
        updateGeometry();
        if (QvOverlayEntry* entry = QvOverlayEntry::enclosing(this))
            entry->place();
    });

    const auto texts = AppLocalizations::of(this);
    auto* intro = new OvText(texts->releaseNotesIntro(), bodyStyle, OvTextOverflow::wrap, m_body);
    column->addWidget(intro);

    const Locale locale = LocalizationScope::nearest(this).locale();
    for (const ReleaseNotesVersion& version : m_notes->versions) {
        const std::optional<ReleaseNotesItems> items = version.itemsFor(locale.languageCode(), locale.countryCode());
        // A version with no notes in the region, the language or English is left out whole,
        // heading and date included, and does not count as shown.
        if (!items)
            continue;
        m_shown << version.version;
        column->addWidget(gap(16, m_body));
        auto* heading = new OvText(texts->releaseNotesVersion(version.version), versionHeadingStyle,
                                   OvTextOverflow::wrap, m_body);
        heading->setAccessibleRole(QAccessible::Heading);
        column->addWidget(heading);
        // A locale without date data gets its date in English form, even when its items are in its
        // own language.
        const QString localeName = hasDateLocaleData(locale.toString()) ? locale.toString() : QStringLiteral("en");
        auto* date = new OvText(DateFormat::fromSkeleton(QStringLiteral("yMMMMd"), localeName).format(version.date),
                                textStyle12Muted, OvTextOverflow::wrap, m_body);
        date->setObjectName(QStringLiteral("release-notes-date"));
        column->addWidget(date);
        column->addWidget(gap(8, m_body));
        for (const QString& item : items->items) {
            auto* row = new OvText(QStringLiteral("• ") + item, bodyStyle, OvTextOverflow::wrap, m_body);
            row->setObjectName(QStringLiteral("release-notes-item"));
            column->addWidget(row);
            column->addWidget(gap(4, m_body));
        }
    }
    if (m_shown.isEmpty()) {
        column->addWidget(gap(12, m_body));
        auto* empty = new OvText(texts->releaseNotesEmpty(), bodyStyle, OvTextOverflow::wrap, m_body);
        empty->setObjectName(QStringLiteral("release-notes-empty"));
        column->addWidget(empty);
    }
    // A hidden widget takes no room in a layout, so the body must be visible before the guard
    // above has the dialog placed again.
    m_body->show();
}

void ReleaseNotesView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_body)
        render();
}

// Finishes at once without a dialog when the context is null. Otherwise the route lives in this
// coroutine until the dialog's task completes, so the close button has a live route to pop. The
// view keeps a reference to the registry, which must outlive the dialog.
QCoro::Task<> showReleaseNotes(QWidget* context, ServiceRegistry& registry)
{
    if (!context)
        co_return;
    QvRoute<bool> route;
    QvDialogParams params;
    params.title = AppLocalizations::of(context)->releaseNotesTitle();
    params.content = new ReleaseNotesView(registry);
    params.size = QvDialogSize::medium;
    params.actions = {{QuorvelLocalizations::of(context)->close(), route.popWith(true), QvButtonKind::secondary, true}};
    auto shown = showQvDialog(context, route, std::move(params));
    co_await shown;
}

QCoro::Task<> showReleaseNotes(QWidget* context)
{
    auto shown = showReleaseNotes(context, ServiceRegistry::instance());
    co_await shown;
}

} // namespace orvanta
