#pragma once

#include <QtGlobal>

namespace tallyhook {

// Where a clip of the session lies in the file that OBS's replay buffer
// saved. The file ends where the save was asked for and holds `heldMs` up to
// it; its time 0 is its first frame.
struct ReplayTimes {
	qint64 startMs = 0; // in the file
	qint64 endMs = 0;
	// START was older than the buffer: the clip starts this much after it.
	qint64 lateMs = 0;
	// END too was older than the buffer: nothing of the clip is held.
	bool tooOld = false;
};

ReplayTimes replayTimes(qint64 savedAtMs, qint64 heldMs, qint64 startMs, qint64 endMs);

} // namespace tallyhook
