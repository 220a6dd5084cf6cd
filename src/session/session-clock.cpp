/*
 * Works out the session's position from elapsed stream time or from the recording output's frame
 * count, less the offset of the last split. Public members take the mutex and the Locked helpers
 * expect it held, because std::mutex must not be locked twice by one thread. Changing a source
 * raises base, which marks earlier press times as stale.
 */
#include "session/session-clock.hpp"

namespace tallyhook {

qint64 SessionClock::nowMs() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return nowMsLocked();
}

SessionClock::PressTime SessionClock::pressTime() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return {nowMsLocked(), base};
}

qint64 SessionClock::timeOfPress(PressTime at) const
{
	std::lock_guard<std::mutex> lock(mutex);
	return at.base == base ? at.ms : nowMsLocked();
}

qint32 SessionClock::outputFrames() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return output ? qint32(obs_output_get_total_frames(output)) : 0;
}

qint64 SessionClock::recordingTimeMs(qint32 frames) const
{
	std::lock_guard<std::mutex> lock(mutex);
	return recordingTimeMsLocked(frames);
}

bool SessionClock::streamRunning() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return streamTimer.isValid();
}

void SessionClock::follow(SessionKind followed)
{
	change([&] { kind = followed; });
}

void SessionClock::attachOutput(obs_output_t *recording)
{
	change([&] {
		// Holds its own reference, so the output outlives the caller's.
		output = obs_output_get_ref(recording);
		frameOffset = 0;
	});
}

void SessionClock::detachOutput()
{
	std::lock_guard<std::mutex> lock(mutex);
	// With nothing to detach, base stays and earlier presses keep their time.
	if (!output)
		return;
	output = nullptr;
	++base;
}

void SessionClock::splitAt(qint32 frames)
{
	change([&] { frameOffset = frames; });
}

void SessionClock::startStream()
{
	change([&] { streamTimer.start(); });
}

void SessionClock::stopStream()
{
	change([&] { streamTimer.invalidate(); });
}

qint64 SessionClock::nowMsLocked() const
{
	if (kind == SessionKind::Stream)
		return streamTimer.isValid() ? streamTimer.elapsed() : 0;
	if (!output)
		return 0;
	return recordingTimeMsLocked(obs_output_get_total_frames(output));
}

qint64 SessionClock::recordingTimeMsLocked(qint32 frames) const
{
	if (!output)
		return 0;

	double rate = 0.0;
	if (video_t *video = obs_output_video(output))
		rate = video_output_get_frame_rate(video);
	// Without a rate from the output's own video, OBS's global video settings supply it.
	if (!(rate > 0.0)) {
		obs_video_info info = {};
		if (obs_get_video_info(&info) && info.fps_den != 0)
			rate = double(info.fps_num) / double(info.fps_den);
	}
	if (!(rate > 0.0))
		return 0;

	// Wrapping 32-bit subtraction, as the host's frame counter is 32-bit.
	qint32 inFile = qint32(quint32(frames) - quint32(frameOffset));
	// Frames counted before the split clamp to the file's start.
	if (inFile < 0)
		inFile = 0;
	// With frames 2100, offset 1800 and 60 fps, 300 frames give 5000 ms.
	return qint64(double(inFile) * 1000.0 / rate);
}

} // namespace tallyhook
