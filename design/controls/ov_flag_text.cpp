/*
 * Shows a caption by laying it out in a QTextDocument in which each flag emoji is replaced by an
 * inline image. rebuild() creates the document lazily and keeps it until the text changes or a
 * tree change event marks it dirty. The size queries and the paint share that one document, so
 * each sets the text width it needs before using it.
 */
#include "design/controls/ov_flag_text.h"

#include "design/theme/ov_theme.h"
#include "design/theme/ov_typography.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

namespace orvanta {

namespace {

const QString kFlagResource = QStringLiteral("ov-flag-br");

// The flag drawn once, large enough to stay sharp when scaled down at any pixel ratio.
const QImage& flagImage()
{
    static const QImage image = [] {
        QImage picture(QSize(96, 67), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the picture may leave bands uncovered when its
        // proportions differ.
        picture.fill(Qt::transparent);
        QSvgRenderer svg(QStringLiteral(":/draskel/assets/images/brazil_flag.svg"));
        QPainter p(&picture);
        // Fit "contain", centred.
        const QSizeF drawing = svg.defaultSize().scaled(picture.size(), Qt::KeepAspectRatio);
        svg.render(&p, QRectF(QPointF((picture.width() - drawing.width()) / 2, (picture.height() - drawing.height()) / 2),
                              drawing));
        return picture;
    }();
    return image;
}

} // namespace

OvFlagText::OvFlagText(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
{
    setAccessibleName(text);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Defined here, where QTextDocument is a complete type, as the unique_ptr member needs for
// deletion.
OvFlagText::~OvFlagText() = default;

QString OvFlagText::flagEmoji()
{
    return QStringLiteral("\U0001F1E7\U0001F1F7");
}

QStringList OvFlagText::pieces(const QString& text)
{
    // Empty pieces are kept, so n flags always give n + 1 pieces: a lone flag yields two empty
    // strings, and a text without flags yields itself. flagCount() and rebuild() rely on this.
    return text.split(flagEmoji());
}

int OvFlagText::flagCount() const
{
    return int(pieces(m_text).size()) - 1;
}

void OvFlagText::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    setAccessibleName(text);
    m_dirty = true;
    updateGeometry();
    update();
}

bool OvFlagText::event(QEvent* event)
{
    if (event->type() == OvTreeChangeEvent::eventType()) {
        // Font and colour come from the caption style of this widget's place in the tree, so the
        // built document may no longer match.
        m_dirty = true;
        updateGeometry();
    }
    return QWidget::event(event);
}

void OvFlagText::rebuild() const
{
    if (!m_dirty && m_document)
        return;
    m_dirty = false;
    const OvTextStyle style = captionTextStyle(this);
    const double s = style.size.value_or(12);
    m_document = std::make_unique<QTextDocument>();
    m_document->setDocumentMargin(0);
    m_document->setDefaultFont(style.font);
    // The name must equal the one set on the image format below, or the document finds no picture
    // for it.
    m_document->addResource(QTextDocument::ImageResource, QUrl(kFlagResource), flagImage());
    QTextCursor cursor(m_document.get());
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(block);
    QTextCharFormat characters;
    characters.setForeground(style.color.value_or(OvColor{}).toQColor());
    characters.setFont(style.font);
    const QStringList parts = pieces(m_text);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // A flag stands before every piece but the first, which puts one between each two
        // neighbours.
        if (i > 0) {
            QTextImageFormat flag;
            flag.setName(kFlagResource);
            // Size 12 gives a flag 24 wide and 16.8 high.
            flag.setWidth(2 * s);
            flag.setHeight(0.7 * 2 * s);
            flag.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            cursor.insertImage(flag);
        }
        cursor.insertText(parts[i], characters);
    }
}

QSize OvFlagText::sizeHint() const
{
    rebuild();
    // A width of -1 turns wrapping off, so this measures the caption's natural width.
    m_document->setTextWidth(-1);
    const QSizeF size = m_document->size();
    return QSize(qCeil(size.width()), qCeil(size.height()));
}

int OvFlagText::heightForWidth(int width) const
{
    rebuild();
    m_document->setTextWidth(width);
    return qCeil(m_document->size().height());
}

void OvFlagText::paintEvent(QPaintEvent*)
{
    rebuild();
    // A size query may have left another width on the shared document; without this line the text
    // could be drawn with the wrong wrapping.
    m_document->setTextWidth(width());
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QAbstractTextDocumentLayout::PaintContext context;
    // This colour serves text without a foreground of its own; the inserted pieces carry theirs
    // from rebuild().
    context.palette.setColor(QPalette::Text, captionTextStyle(this).color.value_or(OvColor{}).toQColor());
    m_document->documentLayout()->draw(&p, context);
}

} // namespace orvanta
