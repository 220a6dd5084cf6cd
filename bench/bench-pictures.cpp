// The pictures of the markers: one picture from a recording (a reader made
// anew for it, as for the first picture of a recording, and a reader kept
// open, as the panel's worker keeps it), and the memory of a cache holding
// 10,000 pictures. The recording is TALLYHOOK_BENCH_RECORDING (a 1 GB mkv
// from bench/pictures-bench.sh); without it only the cache is measured.

#include "pictures/frame-reader.hpp"
#include "pictures/picture-cache.hpp"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

using namespace tallyhook;

namespace {

QString benchRecording()
{
	return qEnvironmentVariable("TALLYHOOK_BENCH_RECORDING");
}

// Resident memory in kB, from /proc/self/status.
double residentKb()
{
	QFile status(QStringLiteral("/proc/self/status"));
	if (!status.open(QIODevice::ReadOnly))
		return 0;
	for (const QByteArray &line : status.readAll().split('\n'))
		if (line.startsWith("VmRSS:"))
			return line.mid(6).trimmed().split(' ').first().toDouble();
	return 0;
}

// Times spread over the recording, in a shuffled order: every one a seek.
std::vector<qint64> spreadTimes(qint64 lengthMs)
{
	std::vector<qint64> times;
	for (int i = 0; i < 64; ++i)
		times.push_back(lengthMs * (2 * i + 1) / 128 + 517);
	std::shuffle(times.begin(), times.end(), std::mt19937(7));
	return times;
}

qint64 recordingLengthMs()
{
	return qEnvironmentVariableIntValue("TALLYHOOK_BENCH_LENGTH_MS") > 0
		       ? qEnvironmentVariableIntValue("TALLYHOOK_BENCH_LENGTH_MS")
		       : 1000 * 1000;
}

} // namespace

static void pictureOpenedAnew(benchmark::State &state)
{
	if (benchRecording().isEmpty())
		return state.SkipWithError("set TALLYHOOK_BENCH_RECORDING");
	const std::vector<qint64> times = spreadTimes(recordingLengthMs());
	size_t next = 0;
	for (auto _ : state) {
		Picture picture;
		if (readPicture(benchRecording(), times[next++ % times.size()], &picture).failed())
			return state.SkipWithError("no picture");
		benchmark::DoNotOptimize(picture);
	}
}
BENCHMARK(pictureOpenedAnew)->Unit(benchmark::kMillisecond)->UseRealTime();

static void pictureReaderKept(benchmark::State &state)
{
	if (benchRecording().isEmpty())
		return state.SkipWithError("set TALLYHOOK_BENCH_RECORDING");
	FrameReader reader;
	if (reader.open(benchRecording()).failed())
		return state.SkipWithError("the recording does not open");
	const std::vector<qint64> times = spreadTimes(recordingLengthMs());
	size_t next = 0;
	for (auto _ : state) {
		Picture picture;
		if (reader.read(times[next++ % times.size()], &picture).failed())
			return state.SkipWithError("no picture");
		benchmark::DoNotOptimize(picture);
	}
}
BENCHMARK(pictureReaderKept)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 pictures of 6 kB (a 160 x 90 JPEG of a busy frame) stored and all
// looked up again: the process's resident memory grows by what the cache
// keeps in memory, the rest stays on disk.
static void cacheOf10000(benchmark::State &state)
{
	for (auto _ : state) {
		QTemporaryDir folder;
		const double before = residentKb();
		{
			PictureCache cache(folder.path());
			QByteArray jpeg("\xff\xd8\xff\xc0\x00\x11\x08\x00\x5a\x00\xa0", 11);
			jpeg += QByteArray(6000, 'x');
			for (int i = 0; i < 10000; ++i) {
				jpeg[20] = char(i);
				cache.store(QStringLiteral("/videos/rec.mkv"), i * 1000, {jpeg, 160, 90, i * 1000});
			}
			Picture found;
			for (int i = 0; i < 10000; ++i)
				cache.find(QStringLiteral("/videos/rec.mkv"), i * 1000, &found);
			state.counters["resident_growth_MB"] = (residentKb() - before) / 1024.0;
			state.counters["in_memory"] = cache.inMemory();
		}
	}
}
BENCHMARK(cacheOf10000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
