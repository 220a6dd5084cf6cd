#pragma once

// The replay buffer's saved file holds the last seconds before the save:
// its own times start at 0 where the buffer started. A clip's START and
// END, in the session's times, are mapped to the file's times.

#include "clips/clip-files.hpp"

namespace tallyhook {

struct ReplayWindow {
	qint64 savedAtMs = 0; // when the replay buffer was saved, in the session's times: the file's end
	qint64 lengthMs = 0;  // how long the saved file's video is
};

struct ReplayClip {
	bool held = false;    // false: the clip lies wholly before (or after) what the file holds
	ClipCut cut;          // START, END and the chapters in the file's own times
	qint64 lateByMs = 0;  // START is older than the buffer: the clip starts this much after it
	qint64 shortByMs = 0; // END is later than the save: the clip ends this much before it
};

// Pure: the cut as the replay file's times give it.
ReplayClip replayClip(const ClipCut &cut, const ReplayWindow &window);

} // namespace tallyhook
