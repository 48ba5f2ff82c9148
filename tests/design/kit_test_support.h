#pragma once
// Helpers of the control-kit tests: themed windows, pointer and key input, pixel probes.
#include "design/theme/ov_theme.h"
#include "design/interaction/qv_interaction.h"
#include "design/interaction/qv_live_region.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <memory>

namespace orvanta::testing {

struct KitTheme {
    const char* name;
    OvBrightness brightness;
    OvThemeTokensPtr tokens;
};

// Light, dark and high contrast.
inline std::vector<KitTheme> kitThemes()
{
    return {{"light", OvBrightness::light, OvThemeTokens::defaultLight()},
            {"dark", OvBrightness::dark, OvThemeTokens::defaultDark()},
            {"contrast", OvBrightness::light, OvThemeTokens::highContrastSet()}};
}

// A shown, active top-level window carrying `theme`.
inline std::unique_ptr<QWidget> themedWindow(const KitTheme& theme, QSize size = {400, 300})
{
    auto window = std::make_unique<QWidget>();
    window->resize(size);
    OvTheme::install(window.get(), {theme.brightness, theme.tokens});
    window->show();
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window.get());
    return window;
}

inline void hoverOver(QWidget* w)
{
    const QPointF centre = QRectF(w->rect()).center();
    QEnterEvent enter(centre, w->mapTo(w->window(), centre), w->mapToGlobal(centre));
    QApplication::sendEvent(w, &enter);
}

inline void hoverAway(QWidget* w)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

inline void setKeyboardNavigation(bool active)
{
    QvInputModality::instance()->setKeyboardNavigationActive(active);
}

// The control drawn alone over its theme's background.
inline QImage grabControl(QWidget* w, double dpr = 1.0)
{
    QImage image((QSizeF(w->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(OvThemeTokens::of(w)->background.toQColor());
    QPainter p(&image);
    w->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The colour at a logical point, as 0xAARRGGBB.
inline QRgb pixelAt(const QImage& image, QPointF logical)
{
    const QPoint device = (logical * image.devicePixelRatio()).toPoint();
    return image.pixel(device);
}

// `over` blended over the opaque `base`, rounded as the painter does (within one step).
inline bool sameColor(QRgb a, QRgb b, int tolerance = 2)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
        qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The control grabbed while `other` has the keyboard focus, and again after Tab has brought the
// focus to it (whether it took the focus is the caller's to check).
struct FocusGrabs {
    QImage plain;
    QImage focused;
};
inline FocusGrabs grabAroundTabFocus(QWidget* control, QWidget* other)
{
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    FocusGrabs grabs{grabControl(control), {}};
    control->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    grabs.focused = grabControl(control);
    return grabs;
}

// How many pixels within `band` px of the edge differ clearly (red, green and blue apart by more
// than 120 together) between two grabs of one control: a focus ring shows as at least a ring of them.
inline int clearlyChangedEdgePixels(const QImage& plain, const QImage& focused, int band = 4)
{
    int changed = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            if (x >= band && y >= band && x < plain.width() - band && y < plain.height() - band)
                continue;
            const QColor a = plain.pixelColor(x, y);
            const QColor c = focused.pixelColor(x, y);
            if (qAbs(a.red() - c.red()) + qAbs(a.green() - c.green()) + qAbs(a.blue() - c.blue()) > 120)
                ++changed;
        }
    return changed;
}

// Records what live regions announce while it lives.
class LiveAnnouncementLog {
public:
    LiveAnnouncementLog()
    {
        m_connection = QObject::connect(QvLiveAnnouncements::instance(), &QvLiveAnnouncements::announced,
                                        [this](QWidget* w, QvLiveness) { m_widgets.push_back(w); });
    }
    ~LiveAnnouncementLog() { QObject::disconnect(m_connection); }
    int count(const QWidget* widget) const { return int(std::count(m_widgets.begin(), m_widgets.end(), widget)); }
    void clear() { m_widgets.clear(); }

private:
    QMetaObject::Connection m_connection;
    std::vector<const QWidget*> m_widgets;
};

} // namespace orvanta::testing
