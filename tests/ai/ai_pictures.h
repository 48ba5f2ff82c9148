#pragma once
// Pictures of the AI screens: one window per theme (light, dark) and pixel ratio, filled by the
// test and saved as build/screenshots/ai/<name>-<theme>[@2x].png for a reviewer to look at.
#include "l10n/locale.h"
#include "l10n/localization_scope.h"
#include "l10n/localizations.h"
#include "tests/design/kit_test_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <functional>

namespace orvanta::testing {

// `language`: the scene's texts in that language (the application's otherwise), its pictures
// named <name>-<language>-<theme>[@2x].png.
inline void writeAiScenes(const QString& name, QSize size, const std::function<void(QWidget* window)>& fill,
                          const QString& language = {})
{
    setPlatformAnimationsDisabled(true);
    const std::vector<KitTheme> themes = kitThemes();
    for (int t = 0; t < 2; ++t) {
        const KitTheme& theme = themes[t];
        for (double dpr : {1.0, 2.0}) {
            {
                auto window = themedWindow(theme, size);
                if (!language.isEmpty())
                    LocalizationScope::install(window.get(), Locale(language), standardLocalizationDelegates());
                fill(window.get());
                for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                        child->show();
                for (int i = 0; i < 3; ++i)
                    QApplication::processEvents();
                const QImage image = grabControl(window.get(), dpr);
                const QString path = screenshotDir(QStringLiteral("ai")) +
                    QStringLiteral("/%1-%2%3.png")
                        .arg(language.isEmpty() ? name : name + u'-' + language, QLatin1String(theme.name),
                             dpr > 1 ? QStringLiteral("@2x") : QString());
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
