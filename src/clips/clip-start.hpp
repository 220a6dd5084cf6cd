#pragma once

#include "clips/recording-source.hpp"

namespace tallyhook {

// Where a clip's file starts: the last video keyframe at or before its
// START, so that nothing of the moment is lost (the first one after START
// when the recording has none before it).
struct ClipStart {
	bool found = false;      // false: the recording has no video from START on
	int64_t keyframe = 0;    // its time, in the video stream's time base
	qint64 keyframeMs = 0;   // the same from the recording's start
	int64_t seekTime = 0;    // a seek to it (video time base, backward) lands before the keyframe
	qint64 bytes = 0;        // about how many bytes the clip takes from the recording
	bool readBroken = false; // the recording could not be read to its end
};

ClipStart findClipStart(Recording &recording, qint64 startMs, qint64 endMs);

// The time that orders a packet in the file: its decoding time when known.
inline int64_t decodingTime(const AVPacket *packet)
{
	return packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
}

} // namespace tallyhook
