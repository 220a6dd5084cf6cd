#pragma once

#include "clips/clip-files.hpp"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace tallyhook {

// Whether OBS is still writing a recording: set while it records, cleared at
// its stop. Shared with the cutting thread, which reads it when a cut comes
// out short.
using StillWritten = std::shared_ptr<std::atomic<bool>>;

// A cut taken from OBS's replay buffer: the file that OBS saved holds the
// last seconds up to the save, so the session's times are moved by where the
// file begins in the session.
struct ReplayCut {
	bool fromReplay = false;
	qint64 savedAtMs = 0; // the session's time when the save was asked for
};

// One clip to cut: a plan of one clip whose folder is where it goes.
struct QueuedCut {
	qint64 ticket = 0;
	ClipPlan plan;
	StillWritten stillWritten; // null: the recording is finished
	ReplayCut replay;
	// The recording's size when the clip started and ended (-1: not known).
	qint64 sizeAtStart = -1;
	qint64 sizeAtEnd = -1;
};

struct CutOutcome {
	qint64 ticket = 0;
	ClipFilesResult result;
	// The recording being written does not hold the clip's end yet: try
	// again in a moment. Nothing was left on disk.
	bool mustWait = false;
	// From the replay buffer: how much of the clip the buffer no longer held
	// (START older than the buffer), and how much it holds.
	qint64 replayLateMs = 0;
	qint64 replayHeldMs = 0;
	bool replayTooOld = false; // the whole clip is older than the buffer
};

// Cuts clips one after the other on a thread of its own, at a lower CPU and
// disk priority than OBS's threads (see cutOneClip). Pushed and told on the UI thread: a push
// only takes the queue's lock; each outcome comes back as a queued call.
// Going away cancels the cut running, drops those waiting and waits for the
// thread: no partial file is left.
class ClipCutQueue : public QObject {
	Q_OBJECT

public:
	explicit ClipCutQueue(QObject *parent = nullptr);
	~ClipCutQueue() override;

	void push(QueuedCut cut);
	// Cancels the cut running and drops those waiting (OBS is closing).
	void stop();
	// Cuts waiting or running.
	int pending() const { return queued.load(); }

signals:
	void cutDone(const tallyhook::CutOutcome &outcome);

private:
	void run();

	struct Shared {
		std::mutex mutex;
		std::condition_variable wake;
		std::deque<QueuedCut> cuts;
		bool stopping = false;
		std::shared_ptr<ClipProgress> running;
	};
	std::shared_ptr<Shared> shared;
	std::atomic<int> queued{0};
	std::thread worker;
};

// Cuts one queued clip on the caller's thread, at a lower CPU and I/O
// priority: a cut that must wait for the recording leaves nothing where the
// user looks.
CutOutcome cutQueuedClip(const QueuedCut &cut, ClipProgress &progress);

} // namespace tallyhook

Q_DECLARE_METATYPE(tallyhook::CutOutcome)
