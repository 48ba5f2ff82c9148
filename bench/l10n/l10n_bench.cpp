// Costs of reading texts: catalogue accessors deep in a widget tree, lookups, plural members,
// date formats and a language switch with open widgets.
#include "l10n/date_formatting.h"
#include "l10n/localizations.h"
#include "l10n/plural.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace orvanta {
namespace {

void BM_AccessorDeepInTree(benchmark::State& state)
{
    QWidget root;
    LocalizationScope::install(&root, Locale(QStringLiteral("de")), standardLocalizationDelegates());
    QWidget* leaf = &root;
    for (int i = 0; i < state.range(0); ++i) {
        // Five siblings per level widen the tree as well as deepen it: depth 30 gives 180 widgets
        // below the root. The chain continues from the sixth child.
        for (int sibling = 0; sibling < 5; ++sibling)
            new QWidget(leaf);
        leaf = new QWidget(leaf);
    }
    // The catalogue is looked up again from the leaf in each iteration, so the time covers both
    // the lookup and the text.
    for (auto _ : state)
        benchmark::DoNotOptimize(AppLocalizations::of(leaf)->menuSettings());
}
BENCHMARK(BM_AccessorDeepInTree)->Arg(2)->Arg(10)->Arg(30);

void BM_Lookup(benchmark::State& state)
{
    const Locale locale(QStringLiteral("pt"), QStringLiteral("BR"));
    for (auto _ : state)
        benchmark::DoNotOptimize(lookupAppLocalizations(locale));
}
BENCHMARK(BM_Lookup);

void BM_PluralMember(benchmark::State& state)
{
    const auto sync = lookupVeradyneSyncLocalizations(Locale(QStringLiteral("ru")));
    int count = 0;
    // Counts run 1 to 199, then 0, and repeat. Russian picks different forms for 1, 2 and 5, so
    // the loop passes through the different plural branches.
    for (auto _ : state)
        benchmark::DoNotOptimize(sync->changesToSend(++count % 200));
}
BENCHMARK(BM_PluralMember);

void BM_DateFormatEsperanto(benchmark::State& state)
{
    // Registered before the loop, so the "eo" symbols are there for the first format and their
    // setup is not timed. The format object itself is rebuilt in every iteration.
    registerEsperantoDateSymbols();
    const QDate date(2025, 8, 3);
    for (auto _ : state)
        benchmark::DoNotOptimize(DateFormat::fromSkeleton(QStringLiteral("yMMMMd"), QStringLiteral("eo")).format(date));
}
BENCHMARK(BM_DateFormatEsperanto);

void BM_LanguageSwitchWithOpenWidgets(benchmark::State& state)
{
    QWidget window;
    // The labels belong to the window, have no text and are never shown, so no painting is
    // measured.
    for (int i = 0; i < state.range(0); ++i)
        new QLabel(&window);
    bool english = true;
    for (auto _ : state) {
        // Flipped before use, so the first switch goes to French and each later one changes the
        // language again.
        english = !english;
        LocalizationScope::application().setLocale(Locale(english ? QStringLiteral("en") : QStringLiteral("fr")));
    }
}
BENCHMARK(BM_LanguageSwitchWithOpenWidgets)->Arg(100)->Arg(1000);

} // namespace
} // namespace orvanta
