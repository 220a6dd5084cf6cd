// Exports and the notes reader on a marathon session.

#include "export/export-formats.hpp"
#include "model/notes-reader.hpp"
#include "bench/sample-session.hpp"

#include <benchmark/benchmark.h>

using namespace tallyhook;

static void exportFormat(benchmark::State &state)
{
	const Session session = sampleSession(int(state.range(1)));
	const ExportFormat format = exportFormats().at(int(state.range(0))).format;
	state.SetLabel(exportFormats().at(int(state.range(0))).name);
	for (auto _ : state) {
		ExportResult result = exportSession(session, format);
		benchmark::DoNotOptimize(result);
	}
}
BENCHMARK(exportFormat)->ArgsProduct({benchmark::CreateDenseRange(0, 5, 1), {10000}})->Unit(benchmark::kMillisecond);

static void readNotesFile(benchmark::State &state)
{
	const QByteArray text = sampleSession(int(state.range(0))).documentText().toUtf8();
	for (auto _ : state) {
		Session session;
		NotesReadError error;
		if (!readNotesText(text, &session, &error))
			state.SkipWithError("the sample did not read");
		benchmark::DoNotOptimize(session);
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(readNotesFile)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
