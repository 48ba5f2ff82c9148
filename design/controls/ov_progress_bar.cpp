/*
 * Draws a thin bar centred in its widget and describes it to assistive technology. Each paint
 * builds a fresh painter from the current theme tokens, and that painter's segment callback then
 * asks the bar for its value and the loop for its phase. An empty value function makes the bar
 * indeterminate, and both the drawing and the accessible state follow from it.
 */
#include "design/controls/ov_progress_bar.h"

#include "design/theme/ov_motion.h"
#include "design/controls/ov_painters.h"
#include "design/theme/ov_theme_tokens.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

class OvProgressBarAccessible : public QAccessibleWidget {
public:
    explicit OvProgressBarAccessible(OvProgressBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}
    OvProgressBar* bar() const { return static_cast<OvProgressBar*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return bar()->label();
        if (t == QAccessible::Value) {
            // The value function is asked again for each query: 0.256 reads as "26%", and an
            // indeterminate bar has an empty value text.
            if (const std::optional<double> v = bar()->currentValue())
                return QStringLiteral("%1%").arg(qRound(*v * 100));
            return {};
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.busy = !bar()->isDeterminate();
        return s;
    }
};

QAccessibleInterface* progressAccessibleFactory(const QString&, QObject* object)
{
    if (auto* bar = qobject_cast<OvProgressBar*>(object))
        return new OvProgressBarAccessible(bar);
    return nullptr;
}

} // namespace

OvProgressBar::OvProgressBar(const QString& label, std::function<double()> value, QWidget* parent)
    : QWidget(parent), m_label(label), m_value(std::move(value)), m_loop(new OvLoopAnimation(this))
{
    // The static initialiser runs once per process, so later bars do not install the factory
    // again.
    static const bool factory = [] {
        QAccessible::installFactory(progressAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factory);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OvProgressBar::setLabel(const QString& label)
{
    m_label = label;
    QAccessibleEvent e(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&e);
}

void OvProgressBar::setValue(std::function<double()> value)
{
    // An empty function turns the bar back to indeterminate.
    m_value = std::move(value);
    update();
}

std::optional<double> OvProgressBar::currentValue() const
{
    if (!m_value)
        return std::nullopt;
    const double v = m_value();
    // NaN and infinities become 0, because clamping alone would not remove a NaN; 1.7 becomes 1.
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

std::shared_ptr<const ProgressBarPainter> OvProgressBar::makePainter() const
{
    const OvThemeTokensPtr tokens = OvThemeTokens::of(this);
    std::optional<OvColor> border;
    if (tokens->highContrast)
        border = tokens->textPrimary;
    else if (tokens->isDark())
        border = tokens->border;
    // The callback holds a bare pointer to the bar, so the painter must not be used after the bar
    // is destroyed.
    auto segment = [this] { return progressSegment(currentValue(), m_loop->value()); };
    return std::make_shared<ProgressBarPainter>(segment, tokens->skeletonBase, tokens->progressBar, border,
                                                layoutDirection());
}

void OvProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // In a widget 10 px tall the 4-px track starts 3 px down.
    p.translate(0, (height() - kHeight) / 2.0);
    makePainter()->paint(p, QSizeF(width(), kHeight));
}

} // namespace orvanta
