#pragma once
// Pictures of whole compositions of kit controls: one window per theme and pixel ratio, filled by
// the test and saved under build/screenshots/kit/ for a reviewer to look at.
#include "tests/design/kit_test_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <functional>

namespace orvanta::testing {

// Calls `fill` with a fresh window of `size` in light, dark and high contrast at 1x and 2x, then
// saves the window as "<name>-<theme>[@2x].png". Animations are off while it draws.
inline void writeScenes(const QString& name, QSize size, const std::function<void(QWidget* window)>& fill)
{
    setPlatformAnimationsDisabled(true);
    for (const KitTheme& theme : kitThemes()) {
        for (double dpr : {1.0, 2.0}) {
            {
                auto window = themedWindow(theme, size);
                fill(window.get());
                // Children added to the shown window stay hidden until shown themselves.
                for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                        child->show();
                QApplication::processEvents();
                const QImage image = grabControl(window.get(), dpr);
                const QString path = screenshotDir(QStringLiteral("kit")) +
                    QStringLiteral("/%1-%2%3.png").arg(name, QLatin1String(theme.name), dpr > 1 ? QStringLiteral("@2x") : QString());
                EXPECT_TRUE(image.save(path)) << path.toStdString();
            }
            // What a scene awaits (a dialog's answer) ends with its window, on the next turn of
            // the event loop: the scene's coroutines finish here, not never.
            QApplication::processEvents();
        }
    }
    setPlatformAnimationsDisabled(false);
}

} // namespace orvanta::testing
