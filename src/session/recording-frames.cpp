#include "session/recording-frames.hpp"

#include <algorithm>

namespace tallyhook {

namespace {

// The host stops a recording at the frame two intervals after the last one
// its encoder took, so the frame after the count at the pause is still
// written; a press while paused is put on the frame of that count all the
// same, one frame early rather than after the pause should the recording's
// start have been a frame later than counted.
constexpr qint64 frames_after_pause = 0;

} // namespace

void RecordingFrames::start(quint32 videoFrames)
{
	running = true;
	pausing = false;
	stopping = false;
	first = videoFrames;
	pausedAt = 0;
	pausedFrames = 0;
	fileStart = 0;
}

void RecordingFrames::pause(quint32 videoFrames)
{
	if (!running || pausing)
		return;
	pausing = true;
	pausedAt = videoFrames;
}

void RecordingFrames::resume(quint32 videoFrames, qint64 hostPausedFrames)
{
	if (!running || !pausing)
		return;
	pausing = false;
	if (hostPausedFrames >= 0)
		pausedFrames = hostPausedFrames;
	else
		pausedFrames += std::max<qint64>(0, since(pausedAt, videoFrames));
}

void RecordingFrames::split(qint64 recordedFrames)
{
	fileStart = recordedFrames;
}

void RecordingFrames::stop(quint32 videoFrames)
{
	if (!running || stopping)
		return;
	stopping = true;
	stoppedAt = videoFrames;
}

qint64 RecordingFrames::recorded(quint32 videoFrames) const
{
	if (!running)
		return 0;
	qint64 shown = since(first, videoFrames);
	if (stopping)
		shown = std::min(shown, since(first, stoppedAt));
	if (pausing)
		shown = std::min(shown, since(first, pausedAt) + frames_after_pause);
	return std::max<qint64>(0, shown - pausedFrames);
}

qint64 RecordingFrames::inFile(quint32 videoFrames) const
{
	return std::max<qint64>(0, recorded(videoFrames) - fileStart);
}

} // namespace tallyhook
