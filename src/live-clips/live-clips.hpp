#pragma once

#include "clips/clip-files.hpp"
#include "live-clips/clip-cut-queue.hpp"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include <vector>

namespace tallyhook {

class MarkerSession;

// What became of a clip's file.
enum class ClipFileState {
	None,    // never asked for
	Waiting, // queued, or waiting for the recording (its stop, or its end's frames) or the replay buffer
	Cutting,
	Written,
	Failed,
};

// Why a clip's cut waits or failed before any cutting.
enum class ClipFileHold {
	None,
	AfterStop,     // a plain mp4/mov recording has no index until it stops
	ReplaySave,    // waiting for OBS to save the replay buffer
	NothingToCut,  // only streaming, and the replay buffer is off
	ReplayTooOld,  // the clip is older than what the replay buffer holds
	ReplayMissing, // OBS saved no replay file
};

struct ClipFileStatus {
	ClipFileState state = ClipFileState::None;
	ClipFileHold hold = ClipFileHold::None;
	QString label;
	QString path;           // written: the file
	ClipFilesResult result; // of the cut, once done
	qint64 replayLateMs = 0;
	qint64 replayHeldMs = 0;
};

// Clip files while the recording or the stream goes on: a clip that ends is
// cut at once when the user wants it ("Cut each clip when it ends"), or when
// asked (the panel's list, a remote request, Export > Clip files). Cuts run
// one after another on a thread of their own; a recording that does not hold
// END's frames yet is tried again a moment later, a plain mp4 or mov after
// the stop. While only streaming, the clip is cut from the replay buffer
// when it runs (never started or stopped here). The module owns it; the
// panel and the remote tools read it and hear of its changes. UI thread only.
class LiveClips : public QObject {
	Q_OBJECT

public:
	explicit LiveClips(MarkerSession &session, QObject *parent = nullptr);
	~LiveClips() override;

	// What a request to cut a clip came to.
	enum class Ask {
		Queued,
		AfterStop,  // queued: cut when the recording stops (plain mp4/mov)
		FromReplay, // queued: the replay buffer is being saved
		Again,      // already written, being cut or queued: nothing more is done
		UnknownMarker,
		NotAClip,
		Open,         // the clip has no END yet
		NoTimes,      // its start or end is unknown, or it is shorter than a frame
		NothingToCut, // no recording and no replay buffer
	};
	Ask cut(int markerId);
	// Every clip of the session that has ended and has no file yet or is
	// not being cut: how many were queued.
	int cutEveryEndedClip();

	// Of the current session's clip; null when never asked for.
	const ClipFileStatus *status(int markerId) const;
	// Whether the recording being written can be cut while it runs (not a
	// plain mp4 or mov).
	static bool cutWhileRecording(const QString &recordingPath);

	// OBS's frontend events: the replay buffer's saves, OBS's exit.
	void handleFrontendEvent(int event);
	// Cancels the cut running and drops the waiting ones.
	void stop();

	// How long a cut waits before it looks again for END's frames.
	static constexpr int retryMs = 1000;

signals:
	void statusChanged(int markerId);
	// Each request's answer (panel, hotkey's END, remote), so that the panel
	// can say what it must.
	void asked(int markerId, tallyhook::LiveClips::Ask answer);
	void clipWritten(int markerId, const QString &label, const QString &path);
	// `reason` in English, as the remote tools read it.
	void clipFailed(int markerId, const QString &label, const QString &reason);

private:
	struct Job {
		int markerId;
		qint64 generation;
		QueuedCut cut;
		int tries = 0;
		// Since it was first pushed: the log tells how long a clip file took.
		QElapsedTimer queuedFor{};
	};

	void sessionStarted();
	void markersChanged();
	void sessionEnded();
	Ask queueCut(int markerId, bool replayIfStreaming);
	void push(Job job);
	void replaySaved();
	void failUnsavedClips();
	void cutDone(const CutOutcome &outcome);
	void setStatus(int markerId, ClipFileStatus status);
	void fail(int markerId, ClipFileHold hold);

	MarkerSession &markers;
	ClipCutQueue queue;
	// Of the current session: its markers' files.
	QHash<int, ClipFileStatus> statuses;
	qint64 generation = 0;
	int openClipId = 0;
	// The recording's size at each clip's START and END, while it is
	// written: where to look for START without reading from the start.
	struct Sizes {
		qint64 atStart = -1;
		qint64 atEnd = -1;
	};
	QHash<int, Sizes> sizes;
	qint64 recordingSize() const;
	StillWritten stillWritten;
	qint64 nextTicket = 1;
	QHash<qint64, Job> running;
	// Plain mp4/mov: cut at the stop.
	std::vector<Job> afterStop;
	// Waiting for the replay buffer's file.
	std::vector<Job> replayWaiting;
	bool replaySaveAsked = false;
	bool stopped = false;
};

// The reason of a failed cut in English, for the remote tools.
QString englishClipFileReason(const ClipFileStatus &status);

} // namespace tallyhook
