#pragma once

#include <QtGlobal>

namespace tallyhook {

// Where a frame of the host's video lands in the recording: the frames of the
// video output are counted from the recording's first frame on, less the
// frames rendered while the recording was paused, less the frames of the files
// before the current one. A press is placed on the frame that was on screen,
// not on the encoder's count, which lags by its lookahead and B-frames.
//
// The counter is the video output's 32-bit frame count: differences wrap. Not
// thread-safe on its own: SessionClock holds it under its lock.
class RecordingFrames {
public:
	// The recording starts: the next frame of the video output is its first.
	void start(quint32 videoFrames);
	// Paused at this count: the file ends with this frame or the one after
	// it (the host rounds a pause to the frame after the one in flight).
	void pause(quint32 videoFrames);
	// Resumed at this count; pausedFrames is what the host left out in all
	// pauses so far when it says (-1: count the frames since the pause).
	void resume(quint32 videoFrames, qint64 pausedFrames = -1);
	// The current file starts at this frame of the recording (the frames
	// written to the files before it).
	void split(qint64 recordedFrames);
	// Asked to stop at this count: the file ends with the frame on screen
	// then, whatever the picture does while the encoder drains.
	void stop(quint32 videoFrames);

	bool started() const { return running; }
	bool paused() const { return pausing; }
	// Frames of the recording, all files, up to the frame on screen at this
	// count; never below the frames written before the pause.
	qint64 recorded(quint32 videoFrames) const;
	// The same in the current file; 0 before its first frame.
	qint64 inFile(quint32 videoFrames) const;

private:
	// Frames from a to b on the wrapping counter; below 0 when b is before a.
	static qint64 since(quint32 a, quint32 b) { return qint64(qint32(b - a)); }

	bool running = false;
	bool pausing = false;
	bool stopping = false;
	quint32 stoppedAt = 0;
	quint32 first = 0;
	quint32 pausedAt = 0;
	qint64 pausedFrames = 0;
	qint64 fileStart = 0;
};

} // namespace tallyhook
