#include "live-clips/clip-cut-queue.hpp"
#include "clips/clip-file-place.hpp"
#include "clips/recording-source.hpp"
#include "live-clips/replay-times.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <cerrno>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tallyhook {

namespace {

// The folder inside a clips folder where a clip is cut before it is put in place.
const char staging_name[] = ".cutting";

// The cutting thread yields to OBS's: a nicer CPU priority, and the disk
// only when nobody else wants it.
void lowerThisThreadsPriority()
{
#ifdef __linux__
	const auto tid = pid_t(syscall(SYS_gettid));
	setpriority(PRIO_PROCESS, id_t(tid), 10);
	constexpr int ioprio_who_process = 1;
	constexpr int ioprio_class_idle = 3;
	constexpr int ioprio_class_shift = 13;
	syscall(SYS_ioprio_set, ioprio_who_process, tid, ioprio_class_idle << ioprio_class_shift);
#endif
}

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
	return (start + input->duration - replay.zero) / 1000;
}

bool shortOfTheEnd(const ClipFilesResult &result)
{
	if (!result.afterTheEnd.isEmpty())
		return true;
	for (const ClipWritten &clip : result.written) {
		if (clip.endCutShort)
			return true;
	}
	return false;
}

} // namespace

CutOutcome cutQueuedClip(const QueuedCut &queued, ClipProgress &progress)
{
	CutOutcome outcome;
	outcome.ticket = queued.ticket;
	ClipPlan plan = queued.plan;
	if (plan.cuts.size() != 1) {
		outcome.result = cutClipFiles(plan, progress);
		return outcome;
	}
	if (queued.replay.fromReplay) {
		const qint64 held = replayLength(plan.recordingPath);
		if (held >= 0) {
			ClipCut &cut = plan.cuts.first();
			const ReplayTimes times = replayTimes(queued.replay.savedAtMs, held, cut.startMs, cut.endMs);
			const qint64 shift = cut.startMs - times.startMs;
			outcome.replayHeldMs = held;
			outcome.replayLateMs = times.lateMs;
			if (times.tooOld) {
				outcome.replayTooOld = true;
				outcome.result.leftOut = plan.leftOut;
				return outcome;
			}
			cut.startMs = times.startMs;
			cut.endMs = times.endMs;
			QList<ClipChapter> kept;
			for (ClipChapter chapter : cut.chapters) {
				chapter.startMs -= shift;
				if (chapter.startMs >= 0)
					kept.append(chapter);
			}
			cut.chapters = kept;
		}
	}

	const QString place = plan.folder;
	const bool placeMade = !QFileInfo::exists(place);
	plan.folder = QDir(place).filePath(QString::fromLatin1(staging_name));
	ClipFilesResult result = cutClipFiles(plan, progress);
	const bool stillWritten = queued.stillWritten && queued.stillWritten->load();
	if (stillWritten && result.failure.kind == ClipFailureKind::None && shortOfTheEnd(result)) {
		for (const ClipWritten &clip : result.written)
			QFile::remove(clip.path);
		QDir().rmdir(plan.folder);
		if (placeMade)
			QDir().rmdir(place);
		outcome.mustWait = true;
		return outcome;
	}
	for (ClipWritten &clip : result.written) {
		int error = 0;
		const QString path = placeClipFile(clip.path, place, plan.cuts.first().fileName, &error);
		if (path.isEmpty()) {
			QFile::remove(clip.path);
			result.failure = {};
			result.failure.kind = error == ENOSPC ? ClipFailureKind::DiskFull : ClipFailureKind::WriteFailed;
			result.failure.label = clip.label;
			result.failure.path = QDir(place).filePath(plan.cuts.first().fileName);
			result.written.clear();
			break;
		}
		clip.path = path;
	}
	QDir().rmdir(plan.folder);
	if (placeMade && result.written.isEmpty())
		QDir().rmdir(place);
	outcome.result = result;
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
	if (!worker.joinable())
		worker = std::thread([this] { run(); });
}

void ClipCutQueue::stop()
{
	std::lock_guard<std::mutex> lock(shared->mutex);
	shared->stopping = true;
	queued -= int(shared->cuts.size());
	shared->cuts.clear();
	if (shared->running)
		shared->running->cancel();
	shared->wake.notify_all();
}

void ClipCutQueue::run()
{
	lowerThisThreadsPriority();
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
