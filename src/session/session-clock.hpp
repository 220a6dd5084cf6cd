#pragma once

#include "host/obs-host.hpp"
#include "model/session.hpp"

#include <QElapsedTimer>
#include <QtGlobal>

#include <obs.hpp>

#include <mutex>

namespace tallyhook {

// The session's time base: the position in the recording file (the followed
// output's frames since the last split, at the video's rate) or the time since
// the stream started. OBS's hotkey thread, obs-websocket's worker threads and
// the output's own thread read it while the UI thread changes it, so every
// member takes the lock: whoever holds a SessionClock may call it from any
// thread.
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
	PressTime pressTime() const;
	// The time of the press, unless the time base changed since (a split, a
	// new session): a press from the previous file is timed anew.
	qint64 timeOfPress(PressTime at) const;
	// The followed output's frame count now; 0 when no output is followed.
	qint32 outputFrames() const;
	// Where the output's frame count lands in the current file.
	qint64 recordingTimeMs(qint32 frames) const;
	bool streamRunning() const;

	// What the session follows: every change starts a new time base.
	void follow(SessionKind kind);
	// Frames count from the output's next file on.
	void attachOutput(obs_output_t *output);
	void detachOutput();
	void splitAt(qint32 frames);
	void startStream();
	void stopStream();

private:
	qint64 nowMsLocked() const;
	qint64 recordingTimeMsLocked(qint32 frames) const;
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
	QElapsedTimer streamTimer;
	quint64 base = 0;
};

} // namespace tallyhook
