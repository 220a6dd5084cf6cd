#pragma once

#include "clips/clip-start.hpp"

namespace tallyhook {

// How writing one clip file went.
struct ClipCopy {
	ClipFailureKind failure = ClipFailureKind::None; // DiskFull, WriteFailed, MuxerRefused or Cancelled
	QString refusal;          // MuxerRefused: FFmpeg's reason, and the packet's stream and times
	qint64 endMs = 0;         // where the file's video really ends, from the recording's start
	bool endCutShort = false; // the recording's video ends before END
	bool readBroken = false;  // the recording could not be read to its end
	int chaptersNotHeld = 0;  // chapters the container cannot hold
};

// Writes `cut` from `start` into the new file `path` by stream copy: every
// stream the recording's container gives a clip (Recording::outputStream),
// all shifted by the keyframe's time so that the clip starts at 0, and the
// cut's chapters. Stops between packets when `progress` is cancelled; adds
// to it up to `start.bytes`. On failure the file may be left: the caller
// removes it.
ClipCopy copyClip(Recording &recording, const ClipCut &cut, const ClipStart &start, const QString &path,
		  ClipProgress &progress);

} // namespace tallyhook
