/*
 * Turns tables of control factories into picture files. writeSheets takes the rows and calls
 * renderSheet for each theme and ratio; renderSheet makes a fresh widget per cell, puts it into
 * its state through applySheetState, paints it at its place in the image and deletes it before the
 * next cell. The keyboard navigation flag and the animation switch belong to the whole process,
 * not to a window, so both are put back to off at the end for the tests that follow.
 */
#pragma once
// Draws controls in each interaction state into one labelled sheet per theme and pixel ratio,
// saved under build/screenshots/kit/ for a reviewer to look at.
#include "tests/design/kit_test_support.h"
#include "tests/support/test_support.h"

#include <QFontMetrics>
#include <gtest/gtest.h>
#include <functional>

namespace orvanta::testing {

enum class SheetState { rest, hovered, pressed, focused, disabled };

inline const char* sheetStateName(SheetState s)
{
    switch (s) {
    case SheetState::rest: return "rest";
    case SheetState::hovered: return "hovered";
    case SheetState::pressed: return "pressed";
    case SheetState::focused: return "focused";
    case SheetState::disabled: return "disabled";
    }
    // Reached only by a value outside the enumerators; with no default case a compiler can warn
    // when a new state lacks a name.
    return "";
}

struct SheetRow {
    QString label;
    // Makes the control inside `parent`; `enabled` false: without its action.
    std::function<QWidget*(QWidget* parent, bool enabled)> make;
    // The widget that takes the state (default: the control itself).
    std::function<QWidget*(QWidget* control)> target;
    // A state left out here leaves its cell blank; the other columns keep their places.
    std::vector<SheetState> states = {SheetState::rest, SheetState::hovered, SheetState::pressed,
                                      SheetState::focused, SheetState::disabled};
};

// Rest needs no input and disabled is already settled by the factory's `enabled` argument, so both
// fall through to the default.
inline void applySheetState(QWidget* w, SheetState state)
{
    switch (state) {
    case SheetState::hovered:
        hoverOver(w);
        break;
    case SheetState::pressed:
        // The pointer enters first, so the control is drawn hovered and pressed together, as under
        // a real mouse.
        hoverOver(w);
        QTest::mousePress(w, Qt::LeftButton, {}, QRectF(w->rect()).center().toPoint());
        break;
    case SheetState::focused:
        w->setFocus(Qt::TabFocusReason);
        setKeyboardNavigation(true);
        break;
    default:
        break;
    }
}

// One sheet: a row per control, a column per state; cells of `cell` logical pixels.
inline QImage renderSheet(const KitTheme& theme, const std::vector<SheetRow>& rows, double dpr,
                          QSize cell = {170, 56})
{
    const int labelWidth = 150;
    const std::vector<SheetState> columns = {SheetState::rest, SheetState::hovered, SheetState::pressed,
                                             SheetState::focused, SheetState::disabled};
    // With the default cell, two rows give 150 + 5 * 170 = 1000 by 28 + 2 * 56 = 140 logical
    // pixels; the 28 hold the column captions.
    const QSize size(labelWidth + cell.width() * int(columns.size()), 28 + cell.height() * int(rows.size()));
    auto window = themedWindow(theme, size);
    const OvThemeTokens& t = *theme.tokens;
    QImage image((QSizeF(size) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(t.background.toQColor());
    QPainter p(&image);
    QFont caption = window->font();
    caption.setPixelSize(11);
    p.setFont(caption);
    p.setPen(t.textSecondary.toQColor());
    for (size_t c = 0; c < columns.size(); ++c)
        p.drawText(QRect(labelWidth + int(c) * cell.width() + 8, 6, cell.width(), 16), Qt::AlignLeft,
                   QString::fromLatin1(sheetStateName(columns[c])));
    for (size_t r = 0; r < rows.size(); ++r) {
        const int top = 28 + int(r) * cell.height();
        p.setPen(t.textSecondary.toQColor());
        p.drawText(QRect(8, top, labelWidth - 8, cell.height()), Qt::AlignLeft | Qt::AlignVCenter, rows[r].label);
        p.setPen(withAlpha(t.divider, 1).toQColor());
        p.drawLine(QPointF(0, top + 0.5), QPointF(size.width(), top + 0.5));
        for (size_t c = 0; c < columns.size(); ++c) {
            const SheetState state = columns[c];
            if (std::find(rows[r].states.begin(), rows[r].states.end(), state) == rows[r].states.end())
                continue;
            // Cleared for each cell, or the flag set by a focused cell would still be on in the
            // disabled one after it.
            setKeyboardNavigation(false);
            QWidget* w = rows[r].make(window.get(), state != SheetState::disabled);
            // 100 x 30 is the size Qt gives a child widget nobody has resized, so it counts as
            // unset and the size hint is used; a size set by the factory is kept.
            const QSize hint = w->size().isEmpty() || w->size() == QSize(100, 30) ? w->sizeHint() : w->size();
            w->resize(hint.boundedTo(cell - QSize(16, 8)));
            const QPoint at(labelWidth + int(c) * cell.width() + 8, top + (cell.height() - w->height()) / 2);
            w->move(at);
            w->show();
            QWidget* target = rows[r].target ? rows[r].target(w) : w;
            // The real pointer may rest where the widget has just appeared, which would show a
            // hover in the other states.
            hoverAway(target);
            applySheetState(target, state);
            QApplication::processEvents();
            // Without the window background flag the sheet's own fill stays visible behind the
            // control.
            w->render(&p, at, QRegion(), QWidget::DrawChildren);
            if (state == SheetState::pressed)
                QTest::mouseRelease(target, Qt::LeftButton, {}, QRectF(target->rect()).center().toPoint());
            delete w;
        }
    }
    // Still needed after the loop: the last cell drawn is a focused one when the last row leaves
    // out disabled.
    setKeyboardNavigation(false);
    return image;
}

// Renders `rows` in light, dark and high contrast at 1x and 2x into build/screenshots/kit.
inline void writeSheets(const QString& name, const std::vector<SheetRow>& rows, QSize cell = {170, 56})
{
    setPlatformAnimationsDisabled(true);
    for (const KitTheme& theme : kitThemes()) {
        for (double dpr : {1.0, 2.0}) {
            const QImage image = renderSheet(theme, rows, dpr, cell);
            const QString path = screenshotDir(QStringLiteral("kit")) +
                QStringLiteral("/%1-%2%3.png").arg(name, QLatin1String(theme.name), dpr > 1 ? QStringLiteral("@2x") : QString());
            // A failed save is reported without leaving the loop, so the other sheets are written
            // and animations come back on.
            EXPECT_TRUE(image.save(path)) << path.toStdString();
        }
    }
    setPlatformAnimationsDisabled(false);
}

} // namespace orvanta::testing
