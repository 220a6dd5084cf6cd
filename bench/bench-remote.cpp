// What following the markers for remote tools costs the UI thread per change
// on a marathon session: one new mark, then a look for what changed, by a
// whole look and by following the session's delta.

#include "remote/marker-changes.hpp"
#include "bench/sample-session.hpp"

#include <benchmark/benchmark.h>

using namespace tallyhook;

namespace {

// A mark a second after the one before, with the session's next id.
const Marker &appendLateMark(Session &session, qint64 *ms)
{
	Marker mark;
	mark.id = session.nextId++;
	mark.type = MarkerType::Mark;
	mark.start = {TimeQuality::Exact, *ms += 1000, QStringLiteral("late"), QString()};
	session.markers.append(mark);
	return session.markers.last();
}

void countChanges(benchmark::State &state, const std::vector<MarkerChange> &changes, size_t *told)
{
	if (changes.empty())
		state.SkipWithError("a new mark went unseen");
	*told += changes.size();
}

} // namespace

static void markerChangesAfterOneMark(benchmark::State &state)
{
	Session session = sampleSession(int(state.range(0)));
	MarkerChangeTracker tracker;
	tracker.update(session);
	qint64 ms = 400LL * 3600 * 1000;
	size_t told = 0;
	for (auto _ : state) {
		appendLateMark(session, &ms);
		std::vector<MarkerChange> changes = tracker.update(session);
		// The new mark, and the unknown-time marks after it whose number moved.
		countChanges(state, changes, &told);
		benchmark::DoNotOptimize(changes);
	}
	state.counters["changes"] = benchmark::Counter(double(told), benchmark::Counter::kAvgIterations);
}
BENCHMARK(markerChangesAfterOneMark)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A note edited in the middle of the session: one change, no label moves.
static void markerChangesAfterOneEdit(benchmark::State &state)
{
	Session session = sampleSession(int(state.range(0)));
	MarkerChangeTracker tracker;
	tracker.update(session);
	int edits = 0;
	for (auto _ : state) {
		session.markers[session.markers.size() / 2].start.note = QStringLiteral("edit %1").arg(++edits);
		std::vector<MarkerChange> changes = tracker.update(session);
		if (changes.size() != 1)
			state.SkipWithError("one edit should be one change");
		benchmark::DoNotOptimize(changes);
	}
}
BENCHMARK(markerChangesAfterOneEdit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same new mark, followed as the session tells it: its display order
// kept up to date with the delta, and only the marker it names looked at.
static void markerChangesAfterOneMarkFollowingDeltas(benchmark::State &state)
{
	Session session = sampleSession(int(state.range(0)));
	DisplayOrder order;
	order.rebuild(session);
	MarkerChangeTracker tracker;
	tracker.update(session, order.labelled(session));
	qint64 ms = 400LL * 3600 * 1000;
	size_t told = 0;
	for (auto _ : state) {
		MarkerDelta delta;
		delta.added.push_back(appendLateMark(session, &ms).id);
		order.update(session, &delta);
		std::vector<MarkerChange> changes = tracker.update(session, order, delta);
		countChanges(state, changes, &told);
		benchmark::DoNotOptimize(changes);
	}
	state.counters["changes"] = benchmark::Counter(double(told), benchmark::Counter::kAvgIterations);
}
BENCHMARK(markerChangesAfterOneMarkFollowingDeltas)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

static void markerChangesAfterOneEditFollowingDeltas(benchmark::State &state)
{
	Session session = sampleSession(int(state.range(0)));
	DisplayOrder order;
	order.rebuild(session);
	MarkerChangeTracker tracker;
	tracker.update(session, order.labelled(session));
	int edits = 0;
	for (auto _ : state) {
		Marker &edited = session.markers[session.markers.size() / 2];
		edited.start.note = QStringLiteral("edit %1").arg(++edits);
		MarkerDelta delta;
		delta.changed.push_back(edited.id);
		order.update(session, &delta);
		std::vector<MarkerChange> changes = tracker.update(session, order, delta);
		if (changes.size() != 1)
			state.SkipWithError("one edit should be one change");
		benchmark::DoNotOptimize(changes);
	}
}
BENCHMARK(markerChangesAfterOneEditFollowingDeltas)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
