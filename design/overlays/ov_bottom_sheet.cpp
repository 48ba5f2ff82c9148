/*
 * Builds a sheet as a fixed header over a scrolling body and shows it in a window's overlay layer.
 * The constructor lays out both parts, paintEvent fills the box behind them, and event() keeps the
 * close label in the current language. showOvBottomSheet hands a finished sheet to the layer,
 * whose place callback measures it and passes the result to placement(). showOvConfirmSheet puts
 * two buttons into such a sheet and waits on a route that the buttons and the close button answer;
 * the route must be attached to the opened entry before the wait.
 */
#include "design/overlays/ov_bottom_sheet.h"

#include "design/controls/ov_icon_button.h"
#include "design/controls/ov_label_button.h"
#include "design/lists/ov_section_header.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/overlays/qv_overlay_layer.h"
#include "design/overlays/qv_route.h"
#include "l10n/draskel_localizations.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The drag handle: a short rounded bar in the sheet's handle colour.
class SheetHandle : public QWidget {
public:
    explicit SheetHandle(QWidget* parent) : QWidget(parent)
    {
        // 8 px of room above and below the bar: with a handleHeight of 4 the widget is 20 px high.
        // paintEvent starts the bar at y = 8, so the two have to change together.
        setFixedHeight(qRound(8 + OvBottomSheet::style().handleHeight + 8));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const OvBottomSheetStyle& s = OvBottomSheet::style();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(OvThemeTokens::of(this)->sheetHandle.toQColor());
        // Centred across the width: in a widget 608 px wide a 60 px handle starts at x = 274.
        p.drawRoundedRect(QRectF((width() - s.handleWidth) / 2, 8, s.handleWidth, s.handleHeight), 2, 2);
    }
};

} // namespace

// content may be null: the body is then empty and content() returns null. A given content joins
// the body's layout, so it belongs to the sheet's widget tree and is deleted with it.
OvBottomSheet::OvBottomSheet(const QString& title, const QString& message, std::function<void()> onClose,
                             QWidget* content, QWidget* parent)
    : QWidget(parent), m_content(content)
{
    setObjectName(QStringLiteral("ov-bottom-sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 12, 16, 0);
    headerColumn->setSpacing(0);
    headerColumn->addWidget(new SheetHandle(header));
    headerColumn->addSpacing(16);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(new OvSectionTitle(title, OvTextOverflow::ellipsis, header));
    auto* messageText = new OvText(message, [](const QWidget* c) { return textStyle(c, 16); }, OvTextOverflow::wrap, header);
    texts->addWidget(messageText);
    row->addLayout(texts, 1);
    m_close = new OvIconButton(OvIcons::close, DraskelLocalizations::ofOrEnglish(parent)->closeSheet(),
                               std::move(onClose), OvButtonSizeType::xxs, false, header);
    m_close->setObjectName(QStringLiteral("ov-bottom-sheet-close"));
    row->addWidget(m_close, 0, Qt::AlignTop);
    headerColumn->addLayout(row);
    headerColumn->addSpacing(16);
    column->addWidget(header);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width, so long text wraps instead of running off to the
    // side, where no scroll bar would reach it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolled by wheel and keyboard; the kit's overlay scrollbar takes this place when it exists.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Made without a parent because setWidget below takes ownership. Its layout is set up before
    // that call, as QScrollArea expects.
    auto* padded = new QWidget;
    auto* paddedColumn = new QVBoxLayout(padded);
    paddedColumn->setContentsMargins(16, 0, 16, 36);
    if (content)
        paddedColumn->addWidget(content);
    // Takes up spare height, so that short content stays at the top.
    paddedColumn->addStretch(1);
    scroll->setWidget(padded);
    padded->setAutoFillBackground(false); // setWidget turns it on: the sheet's own fill shows
    // The body has the column's stretch factor: it gets whatever height the header leaves, and
    // gives way first when the window is low.
    column->addWidget(scroll, 1);
}

bool OvBottomSheet::event(QEvent* event)
{
    // The close label follows the language of wherever the sheet is shown.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::LanguageChange)
        m_close->setLabel(DraskelLocalizations::ofOrEnglish(this)->closeSheet());
    return QWidget::event(event);
}

const OvBottomSheetStyle& OvBottomSheet::style()
{
    static const OvBottomSheetStyle s;
    return s;
}

// Works from the two sizes alone; the preferred width is not used. With the default style, a 1000
// x 600 window and a preferred height of 300 give a 640 x 300 sheet at x = 180, y = 292. A
// preferred height of 900 is cut to 600 - 32 - 8 = 560, which puts the top at y = 32. A window 400
// wide leaves a width of 384.
QRect OvBottomSheet::placement(QSize size, QSize window)
{
    const OvBottomSheetStyle& s = style();
    const int width = qMin(qRound(s.maxWidth), window.width() - 2 * qRound(s.sideMargin));
    const int height = qMin(size.height(), window.height() - qRound(s.windowMargin) - qRound(s.sideMargin));
    return QRect((window.width() - width) / 2, window.height() - qRound(s.sideMargin) - height, width, height);
}

void OvBottomSheet::paintEvent(QPaintEvent*)
{
    const OvBottomSheetStyle& s = style();
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QvBoxDecoration box{tokens->sheetBackground, {}, 0};
    // High contrast marks the sheet's edge with a black border; otherwise the border width stays 0
    // and the fill stands alone.
    if (tokens->highContrast) {
        box.border = ovcolors::black;
        box.borderWidth = s.contrastBorder;
    }
    paintBoxDecoration(p, QRectF(rect()), box, s.radius);
}

// Takes over the sheet. Without an overlay layer the sheet is deleted together with its content
// and null is returned, so a caller must not touch either after a null result.
QvOverlayEntry* showOvBottomSheet(QWidget* context, OvBottomSheet* sheet)
{
    QvOverlayLayer* layer = QvOverlayLayer::of(context);
    if (!layer) {
        delete sheet;
        return nullptr;
    }
    QvOverlayOptions options;
    options.modal = true;
    options.barrierColor = barrierColor(*OvThemeTokens::of(context));
    options.barrierDismissible = true;
    options.place = [](QSize window, QWidget* content) {
        // The same width that placement() works out. The height has to be measured at the width
        // the sheet will get, since wrapped text grows taller in a narrow window; change both
        // formulas together.
        const int width = qMin(qRound(OvBottomSheet::style().maxWidth),
                               window.width() - 2 * qRound(OvBottomSheet::style().sideMargin));
        QSize preferred = qvPreferredSize(content);
        if (content->hasHeightForWidth())
            preferred.setHeight(content->heightForWidth(width));
        else if (content->layout() && content->layout()->hasHeightForWidth())
            preferred.setHeight(content->layout()->totalHeightForWidth(width));
        return OvBottomSheet::placement(preferred, window);
    };
    options.transition = QvOverlayTransition::fade;
    return layer->open(context, sheet, options);
}

// context is used up to the wait and not after it, and texts is held by value, so neither has to
// outlive the question for this coroutine's sake.
QCoro::Task<bool> showOvConfirmSheet(QWidget* context, OvConfirmSheetTexts texts)
{
    QvRoute<bool> route;
    auto* buttons = new QWidget;
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* keep = new OvLabelButton(texts.keepLabel, route.popWith(false), true, std::nullopt, buttons);
    keep->setObjectName(QStringLiteral("app-confirm-bottom-sheet-keep"));
    keep->setSizePolicy(QSizePolicy::Expanding, keep->sizePolicy().verticalPolicy());
    auto* confirm = new OvLabelButton(texts.confirmLabel, route.popWith(true), false, std::nullopt, buttons);
    confirm->setObjectName(QStringLiteral("app-confirm-bottom-sheet-confirm"));
    confirm->setSizePolicy(QSizePolicy::Expanding, confirm->sizePolicy().verticalPolicy());
    column->addWidget(keep);
    column->addWidget(confirm);
    auto* sheet = new OvBottomSheet(texts.title, texts.message, route.popWith(false), buttons);
    QvOverlayEntry* entry = showOvBottomSheet(context, sheet);
    // The sheet and its buttons are already deleted here; the question counts as declined.
    if (!entry)
        co_return false;
    route.core()->attach(entry);
    const std::optional<bool> answer = co_await route;
    // A route that ends without a value, as when the sheet is dismissed, reads as false.
    co_return answer.value_or(false);
}

} // namespace orvanta
