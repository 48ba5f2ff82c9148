/*
 * Wraps a child widget in an area that accepts dropped files and shows a highlight while a drag is
 * over it. Drag enter accepts data with URLs and shows the overlay; leave and drop hide it again
 * through setDragOver. A drop turns its URLs into local paths and passes them, with the position,
 * to the callback. The overlay is a sibling of the child kept above it, and it takes its colours
 * and fonts from the widget tree, so it is refreshed when those or the label change.
 */
#include "design/window/qv_drop_area.h"

#include "design/controls/ov_painters.h"
#include "design/theme/ov_shadow.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_tokens.h"
#include "design/theme/ov_typography.h"
#include "l10n/quorvel_localizations.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

namespace orvanta {
namespace {

struct DropHintStyle {
    double paddingHorizontal = 12;
    double paddingVertical = 8;
    double radius = 8;
};

OvShadow hintShadow(const OvThemeTokens& t)
{
    // High contrast makes the shadow fully transparent instead of dropping it, so sizing and
    // painting follow the same path in both modes.
    return OvShadow{withAlpha(t.textPrimary, t.highContrast ? 0.0 : 0.16), 0, 4, 16, 0};
}

// The hint in the middle of the highlight: the label on a raised panel-coloured box.
class DropHint : public QWidget {
public:
    explicit DropHint(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    // Only repaints; the widget keeps its old size until DropOverlay::refresh lays it out again,
    // which setLabel does right after this call.
    void setText(const QString& text)
    {
        m_text = text;
        update();
    }
    // Text size plus padding on both sides: a label 120 wide and 17 high gives a box of 144 by 33.
    // Painting and sizeHint both use it, so they agree.
    QSizeF boxSize() const
    {
        const DropHintStyle s;
        const QFontMetricsF metrics(textStyle14Semibold(this).font);
        return {metrics.horizontalAdvance(m_text) + 2 * s.paddingHorizontal, metrics.height() + 2 * s.paddingVertical};
    }
    // The box with room around it for its shadow.
    QSize sizeHint() const override
    {
        const double margin = shadowExtent(hintShadow(*OvThemeTokens::of(this)));
        const QSizeF box = boxSize();
        // toSize rounds to nearest and may lose a fraction; the extra pixel makes up for it, so
        // 100.4 becomes 101 rather than 100.
        return QSizeF(box.width() + 2 * margin, box.height() + 2 * margin).toSize() + QSize(1, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const DropHintStyle s;
        const OvThemeTokens& t = *OvThemeTokens::of(this);
        const QSizeF size = boxSize();
        const QRectF box(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintShadow(p, box, s.radius, hintShadow(t));
        p.setPen(Qt::NoPen);
        p.setBrush(t.panelBackground.toQColor());
        p.drawRoundedRect(box, s.radius, s.radius);
        const OvTextStyle text = textStyle14Semibold(this);
        p.setFont(text.font);
        // Dereferencing is valid because textStyle always fills in the colour.
        p.setPen(text.color->toQColor());
        p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, m_text);
    }

private:
    QString m_text;
};

// The whole highlight: the dashed outline over the area and the hint centred on it. It never
// takes the pointer.
class DropOverlay : public QWidget {
public:
    // The outline is created before the hint, so the hint is stacked above it. Both must exist
    // before refresh, which uses them.
    explicit DropOverlay(QWidget* parent) : QWidget(parent), m_outline(new OvCustomPaint({}, this)), m_hint(new DropHint(this))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_outline->setAttribute(Qt::WA_TransparentForMouseEvents);
        refresh();
    }
    OvCustomPaint* outline() const { return m_outline; }
    DropHint* hint() const { return m_hint; }

    void refresh()
    {
        // The same colours keep the painter's picture: the host repaints only when they differ.
        m_outline->setPainter(dropAreaOverlayPainter(*OvThemeTokens::of(this)));
        layOut();
    }

protected:
    bool event(QEvent* e) override
    {
        // Colours depend on the place in the tree and the hint's size on its font, so either
        // change needs a new painter and layout.
        if (e->type() == OvTreeChangeEvent::eventType() || e->type() == QEvent::FontChange)
            refresh();
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent*) override { layOut(); }

private:
    void layOut()
    {
        m_outline->setGeometry(rect());
        const QSize hint = m_hint->sizeHint();
        // If the overlay is smaller than the hint, the offsets turn negative and the hint is cut
        // off on both sides.
        m_hint->setGeometry(QRect(QPoint((width() - hint.width()) / 2, (height() - hint.height()) / 2), hint));
    }

    OvCustomPaint* m_outline;
    DropHint* m_hint;
};

} // namespace

QString QvDroppedFile::toString() const
{
    return QStringLiteral("QvDroppedFile(") + path + u')';
}

// Keeps the order of the URLs and skips those that are not local files, such as web links, so the
// result can be empty. The directory flag is read from the file system at the time of the call.
std::vector<QvDroppedFile> qvDroppedFiles(const QList<QUrl>& urls)
{
    std::vector<QvDroppedFile> files;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        files.push_back({path, QFileInfo(path).isDir()});
    }
    return files;
}

// The overlay is created first because setChild stacks the child under it and retext passes it the
// label.
QvDropArea::QvDropArea(QWidget* child, const QString& label, OnDrop onDrop, QWidget* parent)
    : QWidget(parent), m_label(label), m_onDrop(std::move(onDrop)), m_overlay(new DropOverlay(this))
{
    setAcceptDrops(true);
    m_overlay->hide();
    setChild(child);
    retext();
}

void QvDropArea::setChild(QWidget* child)
{
    // Setting the current child again must stop here, or the delete below would destroy the widget
    // being installed.
    if (m_child == child)
        return;
    // The area owns its child: replacing it deletes the old one, and null leaves the area empty.
    delete m_child;
    m_child = child;
    if (m_child) {
        // setParent hides the widget, hence the show, and stackUnder works only between siblings,
        // so the new parent has to be set first.
        m_child->setParent(this);
        m_child->setGeometry(rect());
        m_child->show();
        m_child->stackUnder(m_overlay);
    }
    updateGeometry();
}

void QvDropArea::setLabel(const QString& label)
{
    m_label = label;
    // The text goes in before refresh, which measures it to size the hint.
    static_cast<DropOverlay*>(m_overlay)->hint()->setText(label);
    static_cast<DropOverlay*>(m_overlay)->refresh();
}

QSize QvDropArea::sizeHint() const
{
    return m_child ? m_child->sizeHint() : QWidget::sizeHint();
}

// Only the accessible name is looked up in the current language; the label is the caller's text
// and is applied again unchanged.
void QvDropArea::retext()
{
    setAccessibleName(QuorvelLocalizations::ofOrEnglish(this)->dropAreaLabel());
    setLabel(m_label);
}

bool QvDropArea::event(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        retext();
    return QWidget::event(e);
}

void QvDropArea::setDragOver(bool over)
{
    if (m_dragOver == over)
        return;
    m_dragOver = over;
    if (over) {
        static_cast<DropOverlay*>(m_overlay)->refresh();
        m_overlay->setGeometry(rect());
        m_overlay->raise();
        m_overlay->show();
    } else {
        m_overlay->hide();
    }
}

void QvDropArea::dragEnterEvent(QDragEnterEvent* event)
{
    // Ignoring the event lets Qt offer the drag to a parent. The check covers URLs of any kind;
    // dropEvent sorts out the local ones.
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDragOver(true);
}

void QvDropArea::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void QvDropArea::dragLeaveEvent(QDragLeaveEvent*)
{
    setDragOver(false);
}

void QvDropArea::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the highlight is hidden here, before the callback
    // runs.
    setDragOver(false);
    const std::vector<QvDroppedFile> files = qvDroppedFiles(event->mimeData()->urls());
    event->acceptProposedAction();
    // The callback never receives an empty list; the position is in this widget's coordinates.
    if (!files.empty() && m_onDrop)
        m_onDrop(files, event->position());
}

void QvDropArea::resizeEvent(QResizeEvent*)
{
    if (m_child)
        m_child->setGeometry(rect());
    m_overlay->setGeometry(rect());
}

} // namespace orvanta
