/*
 * Runs queued clip cuts one at a time on a single worker thread and hands each outcome back to the
 * thread the queue object lives on. A pushed cut waits in a deque under the mutex; the worker
 * takes the front one, cuts it with the lock released and posts the outcome as a queued call. Cuts
 * from a replay file first have their times moved into that file. Stopping is final: the flag is
 * never cleared, so later pushes are dropped.
 */
#include "live-clips/clip-cut-queue.hpp"
#include "clips/cut-one-clip.hpp"
#include "clips/recording-source.hpp"
#include "clips/replay-times.hpp"

#include <QMetaObject>

namespace tallyhook {

namespace {

// How long the replay file runs from its first frame, or -1 when it cannot
// be read (the cut then says why).
qint64 replayLength(const QString &path)
{
	Recording replay;
	if (openRecording(path, &replay).kind != ClipFailureKind::None)
		return -1;
	const AVFormatContext *input = replay.input.get();
	if (input->duration == AV_NOPTS_VALUE)
		return -1;
	const int64_t start = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
	// FFmpeg counts these in microseconds, the result is in milliseconds: start 0, duration
	// 20,000,000 and zero 40,000 give 19,960.
	return (start + input->duration - replay.zero) / 1000;
}

} // namespace

CutOutcome cutQueuedClip(const QueuedCut &queued, ClipProgress &progress)
{
	CutOutcome outcome;
	outcome.ticket = queued.ticket;
	const ClipPlan &plan = queued.plan;
	if (plan.cuts.isEmpty())
		return outcome;
	OneClipRequest request;
	request.parts = {{plan.recordingPath, 0}};
	request.folder = plan.folder;
	request.cut = plan.cuts.first();
	// Read before the cut, not after: if the recording stops during a cut that comes out short,
	// the clip is still told to wait, and its next try reads false and is final.
	request.growing = queued.stillWritten && queued.stillWritten->load();
	request.sizeAtStart = queued.sizeAtStart;
	request.sizeAtEnd = queued.sizeAtEnd;
	if (queued.replay.fromReplay) {
		const qint64 held = replayLength(plan.recordingPath);
		if (held >= 0) {
			const ReplayClip mapped = replayClip(request.cut, {queued.replay.savedAtMs, held});
			outcome.replayHeldMs = held;
			outcome.replayLateMs = mapped.lateByMs;
			if (!mapped.held) {
				outcome.replayTooOld = true;
				return outcome;
			}
			request.cut = mapped.cut;
		}
	}

	const OneClipResult cut = cutOneClip(request, progress);
	if (cut.state == OneClipState::NotYetOnDisk && request.growing) {
		outcome.mustWait = true;
		return outcome;
	}
	ClipFilesResult &result = outcome.result;
	result.written = cut.written;
	result.streamsLeftOut = cut.streamsLeftOut;
	// A recording still being written ends where OBS has got to: that is
	// no crash.
	result.recordingCutShort = cut.recordingCutShort && !request.growing;
	if (cut.state == OneClipState::Failed)
		result.failure = cut.failure;
	else if (cut.state == OneClipState::NotYetOnDisk)
		result.afterTheEnd.append(request.cut.label);
	return outcome;
}

ClipCutQueue::ClipCutQueue(QObject *parent) : QObject(parent), shared(std::make_shared<Shared>())
{
	qRegisterMetaType<CutOutcome>();
}

ClipCutQueue::~ClipCutQueue()
{
	stop();
	if (worker.joinable())
		worker.join();
}

void ClipCutQueue::push(QueuedCut cut)
{
	{
		std::lock_guard<std::mutex> lock(shared->mutex);
		if (shared->stopping)
			return;
		shared->cuts.push_back(std::move(cut));
	}
	++queued;
	shared->wake.notify_one();
	// The first push starts the thread. Its cut is already in the deque, so run() finds it
	// although the wake-up came earlier.
	if (!worker.joinable())
		worker = std::thread([this] { run(); });
}

void ClipCutQueue::stop()
{
	std::lock_guard<std::mutex> lock(shared->mutex);
	shared->stopping = true;
	// Only the waiting cuts leave the count here; run() takes off the running one once it returns.
	queued -= int(shared->cuts.size());
	shared->cuts.clear();
	if (shared->running)
		shared->running->cancel();
	shared->wake.notify_all();
}

void ClipCutQueue::run()
{
	for (;;) {
		QueuedCut cut;
		auto progress = std::make_shared<ClipProgress>();
		{
			std::unique_lock<std::mutex> lock(shared->mutex);
			shared->wake.wait(lock, [this] { return shared->stopping || !shared->cuts.empty(); });
			if (shared->stopping)
				return;
			cut = std::move(shared->cuts.front());
			shared->cuts.pop_front();
			// Set under the same lock as the pop, so stop() finds a cut either in the deque or
			// here.
			shared->running = progress;
		}
		const CutOutcome outcome = cutQueuedClip(cut, *progress);
		{
			std::lock_guard<std::mutex> lock(shared->mutex);
			shared->running.reset();
		}
		--queued;
		// Queued to this object's thread: dropped with the object when it
		// went away first (its destructor joins this thread before that).
		QMetaObject::invokeMethod(
			this, [this, outcome] { emit cutDone(outcome); }, Qt::QueuedConnection);
	}
}

} // namespace tallyhook
