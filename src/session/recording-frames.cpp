#include "session/recording-frames.hpp"

#include <algorithm>

namespace tallyhook {

namespace {

// The host stops a recording at the frame two intervals after the last one
// its encoder took: the frame after the count at the pause is still written.
constexpr qint64 frames_after_pause = 1;

} // namespace

void RecordingFrames::start(quint32 videoFrames)
{
	running = true;
	pausing = false;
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

qint64 RecordingFrames::recorded(quint32 videoFrames) const
{
	if (!running)
		return 0;
	qint64 shown = since(first, videoFrames);
	if (pausing)
		shown = std::min(shown, since(first, pausedAt) + frames_after_pause);
	return std::max<qint64>(0, shown - pausedFrames);
}

qint64 RecordingFrames::inFile(quint32 videoFrames) const
{
	return std::max<qint64>(0, recorded(videoFrames) - fileStart);
}

} // namespace tallyhook
