#pragma once

#include "host/obs-host.hpp"
#include "model/session.hpp"
#include "session/recording-frames.hpp"

#include <QElapsedTimer>
#include <QtGlobal>

#include <obs.hpp>

#include <mutex>

namespace tallyhook {

// The session's time base: the position in the recording file or the time
// since the stream started. In the file, a press is timed at the frame that
// was on screen: the video output's frames since the recording's first frame,
// less the paused ones and the earlier files' (RecordingFrames). Only a
// recording whose start it did not see (or that shares the stream's running
// encoder, and so starts at a later keyframe) is timed by the output's count
// of encoded frames, which lags the picture by the encoder's delay; so is a
// stopped output, whose count is then the file's length.
//
// OBS's hotkey thread, obs-websocket's worker threads and the output's own
// thread read it while the UI thread changes it, and the output's signals
// reach it on the thread that raised them, so every member takes the lock:
// whoever holds a SessionClock may call it from any thread.
class SessionClock {
public:
	// The clock read at a press, and the time base it was read on.
	struct PressTime {
		qint64 ms;
		quint64 base;
	};

	SessionClock() = default;
	SessionClock(const SessionClock &) = delete;
	SessionClock &operator=(const SessionClock &) = delete;

	qint64 nowMs() const;
	// In a recording, the position of the last frame the output has written
	// (its encoded count, behind the picture by the encoder's delay); else
	// nowMs.
	qint64 writtenMs() const;
	PressTime pressTime() const;
	// The time of the press, unless the time base changed since (a split, a
	// new session): a press from the previous file is timed anew.
	qint64 timeOfPress(PressTime at) const;
	// The followed output's count of encoded frames now (the frames of the
	// recording written so far); 0 when no output is followed.
	qint32 outputFrames() const;
	// Read at the output's "file_changed" signal: the recording's frame at
	// which the host cut, its keyframe. By then the output has counted that
	// keyframe and the frames held back with it until the audio caught up,
	// as many as the encoder shows out of order.
	qint32 framesAtCut() const;
	// Where the recording's frame with this number (counted over all its
	// files, as outputFrames) lands in the current file.
	qint64 recordingTimeMs(qint32 frames) const;
	bool streamRunning() const;

	// What the session follows: every change starts a new time base.
	void follow(SessionKind kind);
	// The output began to take frames (its "activate" signal, raised once its
	// encoders are connected): the recording's first frame is the video's next.
	void outputActivated(obs_output_t *output);
	// Frames count from the output's next file on.
	void attachOutput(obs_output_t *output);
	void detachOutput();
	// The output's "pause" and "unpause" signals.
	void outputPaused();
	void outputResumed();
	// The output's "stopping" signal (asked to stop: its file ends with the
	// frame on screen now) and its "stop" signal (it takes no more frames).
	void outputStopping();
	void outputStopped();
	// The current file starts at the recording's frame with this number.
	void splitAt(qint32 frames);
	void startStream();
	void stopStream();

private:
	qint64 nowMsLocked() const;
	qint64 recordingTimeMsLocked(qint32 frames) const;
	double frameRateLocked() const;
	quint32 videoFramesLocked() const;
	template<class Change> void change(Change apply)
	{
		std::lock_guard<std::mutex> lock(mutex);
		apply();
		++base;
	}

	mutable std::mutex mutex;
	SessionKind kind = SessionKind::Recording;
	OBSOutputAutoRelease output;
	qint32 frameOffset = 0;
	// The output whose start was seen, not owned: only compared.
	const obs_output_t *activated = nullptr;
	quint32 activatedAt = 0;
	RecordingFrames picture;
	bool stopped = false;
	// Frames the video encoder reorders (its B-frames); 0 when unknown.
	qint32 reorder = 0;
	QElapsedTimer streamTimer;
	quint64 base = 0;
};

} // namespace tallyhook
