// Codec round trip of a 1,000-entry map, the size of a large channel message.
#include "engine/standard_codec.h"

#include <benchmark/benchmark.h>

namespace {

// Entry 1 is "key-1" with the list [1, 0.333..., "value 1"], so each value exercises an integer, a
// double, a string and a nested list.
orvanta::EncodableValue thousandEntryMap()
{
    orvanta::EncodableMap map;
    for (int i = 0; i < 1000; ++i) {
        map.push_back({std::string("key-") + std::to_string(i),
                       orvanta::EncodableList{std::int64_t(i), double(i) / 3.0, std::string("value ") + std::to_string(i)}});
    }
    return map;
}

void BM_CodecRoundTrip1000EntryMap(benchmark::State& state)
{
    // Built once outside the loop, so only encoding and decoding are timed, including freeing the
    // bytes and the decoded value.
    const orvanta::EncodableValue value = thousandEntryMap();
    for (auto _ : state) {
        const QByteArray bytes = orvanta::StandardMessageCodec::encode(value);
        benchmark::DoNotOptimize(orvanta::StandardMessageCodec::decode(bytes));
    }
}
BENCHMARK(BM_CodecRoundTrip1000EntryMap)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
