/*
 * Gives the session's time in milliseconds from one of three sources: the stream's timer, the
 * video output's frames since the recording began, or the output's count of encoded frames. Public
 * members take the lock and pass on to the Locked helpers, which expect it held, as the mutex is
 * not recursive. A change of the followed kind, output, file or stream timer raises base, which
 * tells whether an earlier press time still fits. The picture is counted only if outputActivated
 * saw the output before attachOutput took it.
 */
#include "session/session-clock.hpp"
#include "session/h264-reorder.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tallyhook {

qint64 SessionClock::nowMs() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return nowMsLocked();
}

qint64 SessionClock::writtenMs() const
{
	std::lock_guard<std::mutex> lock(mutex);
	if (kind == SessionKind::Recording && output)
		return recordingTimeMsLocked(obs_output_get_total_frames(output));
	return nowMsLocked();
}

SessionClock::PressTime SessionClock::pressTime() const
{
	// Time and base are read under one lock, so no split can fall between them and pair an old
	// time with a new base.
	std::lock_guard<std::mutex> lock(mutex);
	return {nowMsLocked(), base};
}

qint64 SessionClock::timeOfPress(PressTime at) const
{
	// A press read as 61000 on base 4 stays 61000 while base is 4; after a split has raised it to
	// 5, the current time in the new file is returned.
	std::lock_guard<std::mutex> lock(mutex);
	return at.base == base ? at.ms : nowMsLocked();
}

qint32 SessionClock::outputFrames() const
{
	std::lock_guard<std::mutex> lock(mutex);
	return output ? qint32(obs_output_get_total_frames(output)) : 0;
}

qint32 SessionClock::framesAtCut() const
{
	std::lock_guard<std::mutex> lock(mutex);
	if (!output)
		return 0;
	const qint32 counted = qint32(obs_output_get_total_frames(output));
	// Without audio the host cuts at the keyframe itself, before counting it.
	if (!obs_output_get_audio_encoder(output, 0))
		return counted;
	// With 303 frames counted and 2 reordered, 303 - 1 - 2 = 300: the frames before the keyframe,
	// which is itself frame 300, counting from 0.
	return counted > reorder ? counted - 1 - reorder : 0;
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

void SessionClock::outputActivated(obs_output_t *started)
{
	// Only noted here; base stays as it is until attachOutput takes the output over.
	std::lock_guard<std::mutex> lock(mutex);
	activated = started;
	video_t *video = started ? obs_output_video(started) : nullptr;
	if (!video)
		video = obs_get_video();
	activatedAt = video ? video_output_get_total_frames(video) : 0;
}

void SessionClock::attachOutput(obs_output_t *recording)
{
	change([&] {
		output = obs_output_get_ref(recording);
		frameOffset = 0;
		reorder = 0;
		obs_encoder_t *encoder = recording ? obs_output_get_video_encoder(recording) : nullptr;
		const char *codec = encoder ? obs_encoder_get_codec(encoder) : nullptr;
		uint8_t *headers = nullptr;
		size_t size = 0;
		// For other codecs reorder stays 0. The header bytes belong to the encoder and are not
		// freed here.
		if (codec && strcmp(codec, "h264") == 0 && obs_encoder_get_extra_data(encoder, &headers, &size))
			reorder = std::max(0, h264ReorderFrames(headers, size));
		picture = RecordingFrames();
		stopped = false;
		// Only the start of this very output tells where its file begins.
		if (recording && activated == recording)
			picture.start(activatedAt);
		// A seen start serves one attach only: attaching the same output again without a new
		// activation falls back to encoded frames.
		activated = nullptr;
	});
}

void SessionClock::detachOutput()
{
	std::lock_guard<std::mutex> lock(mutex);
	// With nothing attached, base must not move, or a repeated detach would void press times that
	// still hold.
	if (!output)
		return;
	output = nullptr;
	picture = RecordingFrames();
	++base;
}

void SessionClock::outputPaused()
{
	std::lock_guard<std::mutex> lock(mutex);
	if (output)
		picture.pause(videoFramesLocked());
}

void SessionClock::outputResumed()
{
	std::lock_guard<std::mutex> lock(mutex);
	if (!output)
		return;
	// The encoder knows to the frame what it left out; the counts at the
	// signals may each be a frame late.
	qint64 paused = -1;
	const double rate = frameRateLocked();
	if (obs_encoder_t *encoder = obs_output_get_video_encoder(output)) {
		const uint64_t ns = obs_encoder_get_pause_offset(encoder);
		// A total of 2 s paused at 30 frames per second gives 60 frames. The total replaces the
		// earlier sum in picture; -1 makes picture count the frames since this pause itself.
		if (ns > 0 && rate > 0.0)
			paused = qint64(std::llround(double(ns) * rate / 1e9));
	}
	picture.resume(videoFramesLocked(), paused);
}

void SessionClock::outputStopping()
{
	std::lock_guard<std::mutex> lock(mutex);
	if (output)
		picture.stop(videoFramesLocked());
}

void SessionClock::outputStopped()
{
	std::lock_guard<std::mutex> lock(mutex);
	stopped = true;
}

void SessionClock::splitAt(qint32 frames)
{
	change([&] {
		// Both counts move to the new file together, as nowMs may read either of them.
		frameOffset = frames;
		picture.split(frames);
	});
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
	// Once the output stopped, its encoded count is the file's whole length:
	// the picture goes on without it.
	if (picture.started() && !stopped) {
		const double rate = frameRateLocked();
		// Written this way round, the test also catches a rate that is not a number.
		if (!(rate > 0.0))
			return 0;
		return qint64(double(picture.inFile(videoFramesLocked())) * 1000.0 / rate);
	}
	return recordingTimeMsLocked(obs_output_get_total_frames(output));
}

qint64 SessionClock::recordingTimeMsLocked(qint32 frames) const
{
	if (!output)
		return 0;
	const double rate = frameRateLocked();
	if (!(rate > 0.0))
		return 0;

	// Wrapping 32-bit subtraction, as the host's frame counter is 32-bit.
	qint32 inFile = qint32(quint32(frames) - quint32(frameOffset));
	// A frame before the current file's start is placed at 0. Frame 900 with an offset of 600 at
	// 30 frames per second gives 300 frames, or 10000 ms.
	if (inFile < 0)
		inFile = 0;
	return qint64(double(inFile) * 1000.0 / rate);
}

double SessionClock::frameRateLocked() const
{
	// The output's own video comes first, then the host's global setting; 0 means neither is
	// known, and callers must test for it before dividing. The output must not be null here.
	double rate = 0.0;
	if (video_t *video = obs_output_video(output))
		rate = video_output_get_frame_rate(video);
	if (!(rate > 0.0)) {
		obs_video_info info = {};
		if (obs_get_video_info(&info) && info.fps_den != 0)
			rate = double(info.fps_num) / double(info.fps_den);
	}
	return rate;
}

quint32 SessionClock::videoFramesLocked() const
{
	video_t *video = output ? obs_output_video(output) : nullptr;
	if (!video)
		video = obs_get_video();
	return video ? video_output_get_total_frames(video) : 0;
}

} // namespace tallyhook
