/*
 * Answers requests for pictures at once and makes the missing ones on a single worker thread. A
 * request is looked up in memory, then among recent failures, and otherwise queued and answered as
 * pending. The worker takes the newest request, tries the disk cache, decodes the frame if need be
 * and stores it, then emits pictureReady. The signal carries no picture: the receiver asks again
 * and finds it in memory, or finds the failure.
 */
#include "pictures/picture-loader.hpp"

#include "pictures/frame-reader.hpp"

#include <QElapsedTimer>

#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace tallyhook {

namespace {

// Requests waiting at most; the oldest give way (the pointer moved on).
constexpr size_t waitingAtMost = 64;

struct Request {
	QString recording;
	qint64 ms;
	bool operator==(const Request &other) const { return ms == other.ms && recording == other.recording; }
};

struct RequestHash {
	size_t operator()(const Request &request) const
	{
		return qHash(request.recording) ^ std::hash<qint64>()(request.ms);
	}
};

struct Failed {
	PictureFailure failure;
	QElapsedTimer since;
};

} // namespace

struct PictureLoader::Worker {
	PictureLoader *owner;
	PictureCache cache;
	std::function<void(const QString &)> log;

	// Guards the queue, the failures, beingWritten, both flags and the log. The cache has its own
	// mutex, and the reader needs none because the worker thread alone uses it.
	std::mutex lock;
	std::condition_variable wake;
	std::condition_variable idle;
	std::deque<Request> waiting; // newest first
	std::unordered_map<Request, Failed, RequestHash> failures;
	QString beingWritten;
	bool busy = false;
	bool stopping = false;
	std::thread thread;

	FrameReader reader; // the worker's own

	Worker(PictureLoader *loader, const QString &folder) : owner(loader), cache(folder)
	{
		// Started in the body, when every member is built: run() uses the reader, which is
		// declared after the thread.
		thread = std::thread([this] { run(); });
	}

	~Worker()
	{
		{
			const std::lock_guard<std::mutex> locked(lock);
			stopping = true;
		}
		wake.notify_all();
		// Waits for the request in hand to finish; those still queued are dropped without a
		// signal.
		thread.join();
	}

	PictureFailure make(const Request &request, Picture *picture)
	{
		if (cache.find(request.recording, request.ms, picture))
			return {};
		// The recording stays open between requests, so moving along one file opens it once. After
		// a failed open the path is empty, and the next request opens anew.
		if (reader.path() != request.recording) {
			const PictureFailure opened = reader.open(request.recording);
			if (opened.failed())
				return opened;
		}
		PictureFailure read = reader.read(request.ms, picture);
		// A recording still being written, or replaced: once more, opened anew.
		if (read.failed() && reader.open(request.recording).failed() == false)
			read = reader.read(request.ms, picture);
		if (read.failed())
			return read;
		bool firstFailure = false;
		if (!cache.store(request.recording, request.ms, *picture, &firstFailure)) {
			if (firstFailure) {
				// The log is called with the lock held, so it must not call back into picture(),
				// waitIdle() or the setters, which take the same lock.
				const std::lock_guard<std::mutex> locked(lock);
				if (log)
					log(QStringLiteral(
						    "The picture cache cannot be written (is the disk full?): %1; "
						    "no pictures are shown until it can")
						    .arg(cache.folder()));
			}
			*picture = Picture();
			return {PictureFailureKind::CacheNotWritable, cache.folder()};
		}
		return {};
	}

	void run()
	{
		for (;;) {
			Request request;
			{
				std::unique_lock<std::mutex> locked(lock);
				// Cleared only after the last request's signal has been emitted, so waitIdle()
				// cannot return before that signal.
				busy = false;
				if (waiting.empty())
					idle.notify_all();
				wake.wait(locked, [this] { return stopping || !waiting.empty(); });
				if (stopping)
					return;
				request = waiting.front();
				waiting.pop_front();
				busy = true;
			}
			Picture picture;
			const PictureFailure failure = make(request, &picture);
			if (failure.failed()) {
				const std::lock_guard<std::mutex> locked(lock);
				Failed &failed = failures[request];
				failed.failure = failure;
				failed.since.start();
			}
			// Emitted on the worker thread, for failures too, and outside the lock, so that a
			// directly connected slot can call picture().
			emit owner->pictureReady(request.recording, request.ms);
		}
	}
};

PictureLoader::PictureLoader(const QString &cacheFolder, QObject *parent)
	: QObject(parent), worker(std::make_unique<Worker>(this, cacheFolder))
{
}

PictureLoader::~PictureLoader()
{
	// The worker stops before the signal it emits is gone.
	worker.reset();
}

PictureCache &PictureLoader::cache()
{
	return worker->cache;
}

void PictureLoader::setRecordingBeingWritten(const QString &recording)
{
	const std::lock_guard<std::mutex> locked(worker->lock);
	if (worker->beingWritten == recording)
		return;
	// What could not be read while OBS wrote the file is asked anew.
	for (auto it = worker->failures.begin(); it != worker->failures.end();)
		it = it->first.recording == worker->beingWritten ? worker->failures.erase(it) : std::next(it);
	worker->beingWritten = recording;
}

void PictureLoader::setLog(std::function<void(const QString &)> log)
{
	const std::lock_guard<std::mutex> locked(worker->lock);
	worker->log = std::move(log);
}

PictureAnswer PictureLoader::picture(const QString &recording, qint64 ms)
{
	PictureAnswer answer;
	// Memory only, so the caller never waits for the disk; a picture that is only on disk is
	// answered as pending and loaded by the worker.
	if (worker->cache.findInMemory(recording, ms, &answer.picture)) {
		answer.state = PictureState::Ready;
		return answer;
	}
	const Request request{recording, ms};
	const std::lock_guard<std::mutex> locked(worker->lock);
	const auto failed = worker->failures.find(request);
	if (failed != worker->failures.end()) {
		// Until failureKeptMs has passed the failure is repeated without new work; after that it
		// is forgotten and the request queued again.
		if (failed->second.since.elapsed() < failureKeptMs) {
			answer.state = PictureState::Failed;
			answer.failure = failed->second.failure;
			// Mid-fragment or ahead of the muxer, a file being written reads
			// as broken or too short; told as it stands when it is done.
			const PictureFailureKind kind = answer.failure.kind;
			if (recording == worker->beingWritten &&
			    (kind == PictureFailureKind::NotAVideo || kind == PictureFailureKind::PastEnd))
				answer.failure = {PictureFailureKind::NotWrittenYet, QString()};
			return answer;
		}
		worker->failures.erase(failed);
	}
	std::deque<Request> &waiting = worker->waiting;
	// A repeated request moves to the front instead of queuing twice: with c, b, a waiting, asking
	// for a gives a, c, b. One the worker already has in hand is no longer in the queue and is
	// queued again; the cache then answers it.
	for (auto it = waiting.begin(); it != waiting.end(); ++it) {
		if (*it == request) {
			waiting.erase(it);
			break;
		}
	}
	waiting.push_front(request);
	// A 65th request pushes out the one asked for longest ago, which gets no signal and is made
	// only if asked for again.
	if (waiting.size() > waitingAtMost)
		waiting.pop_back();
	worker->wake.notify_one();
	answer.state = PictureState::Pending;
	return answer;
}

bool PictureLoader::waitIdle(int timeoutMs)
{
	std::unique_lock<std::mutex> locked(worker->lock);
	// Both conditions are needed: the queue is already empty while the worker makes the last
	// picture. False when the time runs out first.
	return worker->idle.wait_for(locked, std::chrono::milliseconds(timeoutMs),
				     [this] { return worker->waiting.empty() && !worker->busy; });
}

} // namespace tallyhook
