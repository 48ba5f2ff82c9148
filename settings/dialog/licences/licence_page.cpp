/*
 * Groups the collected licences by package and shows them as a list beside a scrolling text.
 * Picking a row goes through select(), which marks the row, rebuilds the text and returns it to
 * the top. The page paints its own background and the text area's focus ring, so changes of focus
 * or of keyboard mode ask it to repaint. showLicenses() gathers the entries, builds the page and
 * opens it as a modal overlay; the page's close callback reaches that overlay through a pointer
 * filled in after the page exists.
 */
#include "settings/dialog/licences/licence_page.h"

#include "design/controls/ov_text.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/interaction/qv_interaction.h"
#include "design/controls/qv_icon_button.h"
#include "design/lists/qv_list_rows.h"
#include "design/overlays/qv_overlay_layer.h"
#include "engine/type_names.h"
#include "l10n/app_localizations.h"
#include "l10n/quorvel_localizations.h"
#include "settings/dialog/settings_page_parts.h"
#include "settings/settings_log.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace orvanta {

using namespace page_parts;

namespace {

constexpr int kPadding = 24;
constexpr int kListWidth = 240;

QScrollArea* scrollArea(QWidget* content, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so long text wraps; with the horizontal bar off,
    // anything wider could not be reached by one.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    area->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turns it on
    return area;
}

} // namespace

// An entry that names several packages is repeated under each of them. Entries {A, B} with text 1
// and {A} with text 2 give A with texts 1 and 2, and B with text 1.
QList<LicencePackage> groupLicencesByPackage(const QList<LicenceEntry>& entries)
{
    QList<LicencePackage> packages;
    for (const LicenceEntry& entry : entries) {
        for (const QString& name : entry.packages) {
            auto it = std::find_if(packages.begin(), packages.end(),
                                   [&](const LicencePackage& package) { return package.name == name; });
            if (it == packages.end()) {
                packages.append(LicencePackage{name, {}});
                // Appending can move the list's storage, so the iterator is taken anew before it
                // is used below.
                it = packages.end() - 1;
            }
            it->licences.append(entry.paragraphs);
        }
    }
    return packages;
}

LicencePage::LicencePage(QList<LicenceEntry> entries, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , m_packages(groupLicencesByPackage(entries))
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("licence-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, 16, 16, kPadding);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new OvText({}, textStyle20Semibold, OvTextOverflow::ellipsis, this);
    m_title->setAccessibleRole(QAccessible::Heading);
    titles->addWidget(m_title);
    m_program = new OvText(QStringLiteral("%1 %2").arg(QLatin1String(licencePageProgramName),
                                                       QLatin1String(licencePageProgramVersion)),
                           textStyle12Muted, OvTextOverflow::ellipsis, this);
    m_program->setObjectName(QStringLiteral("licence-page-program"));
    titles->addWidget(m_program);
    header->addLayout(titles, 1);
    auto* close = new QvIconButton(OvIcons::close, {}, [this] {
        if (m_onClose)
            m_onClose();
    }, this);
    close->setObjectName(QStringLiteral("licence-page-close"));
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);
    layout->addWidget(gap(16, this));

    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    auto* list = new QWidget;
    auto* listColumn = column(list);
    // A row's index equals its package's index in m_packages; select() and packageRow() depend on
    // the two lists staying in step.
    for (int i = 0; i < m_packages.size(); ++i) {
        auto* row = new QvListRow(m_packages[i].name, std::nullopt, [this, i] { select(i); }, list);
        row->setObjectName(QStringLiteral("licence-package-") + QString::number(i));
        m_rows.append(row);
        listColumn->addWidget(row);
    }
    listColumn->addStretch(1);
    auto* listScroll = scrollArea(list, this);
    // Its rows take the focus; the list itself would be a Tab stop that shows nothing.
    listScroll->setFocusPolicy(Qt::NoFocus);
    listScroll->setFixedWidth(kListWidth);
    body->addWidget(listScroll);

    auto* textHolder = new QWidget;
    auto* textColumn = column(textHolder);
    m_text = new OvText({}, textStyle12, OvTextOverflow::wrap, textHolder);
    m_text->setObjectName(QStringLiteral("licence-text"));
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    textColumn->addWidget(m_text);
    textColumn->addStretch(1);
    m_textScroll = scrollArea(textHolder, this);
    m_textScroll->setObjectName(QStringLiteral("licence-text-scroll"));
    // The text takes the focus so that the arrows and Page Up/Down scroll it; the page draws the
    // focus ring around it, since the scroll area shows nothing of its own.
    m_textScroll->installEventFilter(this);
    // The ring depends on the input mode as well as on focus, so switching between mouse and
    // keyboard must repaint even when the focus stays put.
    connect(QvInputModality::instance(), &QvInputModality::keyboardNavigationActiveChanged, this,
            [this] { update(); });
    body->addWidget(m_textScroll, 1);
    layout->addLayout(body, 1);

    retext();
    // With no packages the selection stays -1 and the text stays empty.
    if (!m_packages.isEmpty())
        select(0);
}

// An index outside the list is ignored and the current selection kept. Paragraphs are joined by a
// line break and separate licences by a blank line, so [["a", "b"], ["c"]] shows as "a\nb\n\nc".
void LicencePage::select(int index)
{
    if (index < 0 || index >= m_packages.size())
        return;
    m_selected = index;
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setSelected(i == index);
    QStringList licences;
    for (const QStringList& paragraphs : m_packages[index].licences)
        licences << paragraphs.join(u'\n');
    m_text->setText(licences.join(QStringLiteral("\n\n")));
    // Without this a newly chosen licence could open part-way down, at the previous one's scroll
    // position.
    m_textScroll->verticalScrollBar()->setValue(0);
}

QString LicencePage::shownText() const
{
    return m_text->text();
}

QvListRow* LicencePage::packageRow(int index) const
{
    // Gives null for an index out of range.
    return m_rows.value(index);
}

void LicencePage::retext()
{
    m_title->setText(AppLocalizations::of(this)->licenses());
    if (auto* close = findChild<QvIconButton*>(QStringLiteral("licence-page-close")))
        close->setTooltip(QuorvelLocalizations::of(this)->close());
}

void LicencePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    p.fillRect(rect(), tokens->background.toQColor());
    if (textHasKeyboardFocus()) {
        p.setRenderHint(QPainter::Antialiasing);
        // The ring lies 6 pixels outside the scroll area, where the page itself can paint; the
        // margins and the 16-pixel column gap leave room for it.
        paintFocusRing(p, QRectF(m_textScroll->geometry()).adjusted(-6, -6, 6, 6), *tokens);
    }
}

bool LicencePage::textHasKeyboardFocus() const
{
    return m_textScroll->hasFocus() && keyboardNavigationActive();
}

bool LicencePage::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: the base class's answer is returned, so the scroll area still
    // handles its own focus change.
    if (watched == m_textScroll && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void LicencePage::keyPressEvent(QKeyEvent* event)
{
    // Only a bare Escape with a callback set is used up here; any other key goes to the base
    // class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_onClose) {
        m_onClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LicencePage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retext();
}

// Returns null when `context` has no overlay layer. The licences are collected before the page is
// built, because the page groups them once in its constructor and does not read the registry
// again.
QvOverlayEntry* showLicenses(QWidget* context, const LicenceRegistry& registry)
{
    QvOverlayLayer* layer = QvOverlayLayer::of(context);
    if (!layer)
        return nullptr;
    QList<LicenceEntry> entries;
    try {
        entries = registry.collect();
    } catch (...) {
        qCWarning(lcSettings).noquote() << "configurações: falha ao ler as licenças: "
                                               + errorTypeName(std::current_exception());
    }
    // The page needs its close callback before the overlay entry exists, so both share this
    // holder, which is filled once open() returns. The QPointer turns null when the entry is
    // destroyed, and a late close then does nothing.
    auto entry = std::make_shared<QPointer<QvOverlayEntry>>();
    auto* page = new LicencePage(std::move(entries), [entry] {
        if (*entry)
            (*entry)->pop();
    });
    QvOverlayOptions options;
    options.modal = true;
    options.escapeCloses = true;
    options.barrierLabel = AppLocalizations::of(context)->licenses();
    // The page covers the whole window, whatever its size hint.
    options.place = [](QSize window, QWidget*) { return QRect(QPoint(0, 0), window); };
    options.transition = QvOverlayTransition::fade;
    *entry = layer->open(context, page, std::move(options));
    return *entry;
}

} // namespace orvanta
