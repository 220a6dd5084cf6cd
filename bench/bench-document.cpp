#include "bench/sample-session.hpp"

#include <benchmark/benchmark.h>

using namespace tallyhook;

static void documentText(benchmark::State &state)
{
	const Session session = sampleSession(int(state.range(0)));
	for (auto _ : state) {
		QString text = session.documentText();
		benchmark::DoNotOptimize(text);
	}
	state.SetComplexityN(state.range(0));
}
BENCHMARK(documentText)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
