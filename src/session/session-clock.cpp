#include "session/marker-session.hpp"

namespace tallyhook {

// Only the UI thread changes the clock, so it reads it without the lock.
qint64 MarkerSession::sessionTimeMs() const
{
	return sessionTimeMsFor(current.kind);
}

MarkerSession::PressTime MarkerSession::pressTime() const
{
	std::lock_guard<std::mutex> lock(clockMutex);
	return {sessionTimeMsFor(clockKind), clockEpoch};
}

// A press is timed when the key went down, not when the UI thread got to it;
// only a press from before a change of the time base (a split, a new
// session) is timed anew.
qint64 MarkerSession::timeOfPress(PressTime at) const
{
	return at.clockEpoch == clockEpoch ? at.ms : sessionTimeMs();
}

qint64 MarkerSession::sessionTimeMsFor(SessionKind kind) const
{
	if (kind == SessionKind::Stream)
		return streamClock.isValid() ? streamClock.elapsed() : 0;
	if (!output)
		return 0;
	return recordingTimeMs(obs_output_get_total_frames(output));
}

qint64 MarkerSession::recordingTimeMs(qint32 frames) const
{
	if (!output)
		return 0;

	double rate = 0.0;
	if (video_t *video = obs_output_video(output))
		rate = video_output_get_frame_rate(video);
	if (!(rate > 0.0)) {
		obs_video_info info = {};
		if (obs_get_video_info(&info) && info.fps_den != 0)
			rate = double(info.fps_num) / double(info.fps_den);
	}
	if (!(rate > 0.0))
		return 0;

	// Wrapping 32-bit subtraction, as the host's frame counter is 32-bit.
	qint32 inFile = qint32(quint32(frames) - quint32(frameOffset));
	if (inFile < 0)
		inFile = 0;
	return qint64(double(inFile) * 1000.0 / rate);
}

} // namespace tallyhook
