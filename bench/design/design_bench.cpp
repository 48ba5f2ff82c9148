// Costs on the paint path of every control: token and scope lookups up a deep widget tree,
// text styles, token blending during the theme animation, and icon rendering (cached raster
// against vector).
#include "design/icons/ov_icons.h"
#include "design/theme/ov_scope.h"
#include "design/theme/ov_theme.h"
#include "design/theme/ov_theme_variant.h"
#include "design/theme/ov_typography.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace orvanta {
namespace {

// A chain of `depth` widgets with the theme and scope installed at the root.
struct DeepTree {
    explicit DeepTree(int depth)
    {
        OvTheme::install(&root, {OvBrightness::dark, themeVariantTokens(OvThemeVariant::midnight)});
        OvScope scope;
        scope.fontFamily = OvFontFamily::manrope;
        OvScope::install(&root, scope);
        QWidget* parent = &root;
        for (int i = 0; i < depth; ++i)
            parent = new QWidget(parent);
        leaf = parent;
    }
    QWidget root;
    QWidget* leaf = nullptr;
};

void BM_TokensOf(benchmark::State& state)
{
    DeepTree tree(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(OvThemeTokens::of(tree.leaf));
}
BENCHMARK(BM_TokensOf)->Arg(1)->Arg(8)->Arg(24);

void BM_ScopeOf(benchmark::State& state)
{
    DeepTree tree(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(OvScope::of(tree.leaf));
}
BENCHMARK(BM_ScopeOf)->Arg(1)->Arg(8)->Arg(24);

void BM_TextStyle(benchmark::State& state)
{
    DeepTree tree(8);
    for (auto _ : state)
        benchmark::DoNotOptimize(textStyle14Semibold(tree.leaf));
}
BENCHMARK(BM_TextStyle);

void BM_TokensLerp(benchmark::State& state)
{
    const OvThemeTokens& a = *OvThemeTokens::defaultLight();
    const OvThemeTokens& b = *OvThemeTokens::defaultDark();
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.lerp(&b, t));
        t = t >= 1 ? 0 : t + 0.01;
    }
}
BENCHMARK(BM_TokensLerp);

void BM_IconPaint(benchmark::State& state)
{
    const auto rendering = static_cast<OvIconRendering>(state.range(0));
    const OvIconPicture picture = tintedIconPicture(iconAssetPicture(OvIcons::calendar), OvColor::fromRgb24(0x323232),
                                                    16.0, 16.0, true, rendering);
    QImage target(64, 64, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    for (auto _ : state)
        picture.paint(painter, QRectF(8, 8, 16, 16));
    state.SetLabel(rendering == OvIconRendering::raster ? "raster (cached)" : "vector");
}
BENCHMARK(BM_IconPaint)->Arg(0)->Arg(1);

} // namespace
} // namespace orvanta
