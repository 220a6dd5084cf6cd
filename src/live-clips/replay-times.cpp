/*
 * Maps a clip's session times onto the saved replay file's own clock, clamped to what it holds.
 */
#include "live-clips/replay-times.hpp"

#include <algorithm>

namespace tallyhook {

ReplayTimes replayTimes(qint64 savedAtMs, qint64 heldMs, qint64 startMs, qint64 endMs)
{
	ReplayTimes times;
	// 30000 held at 100000 starts at 70000: clip 60000-80000 becomes 0-10000, 10000 late.
	const qint64 fileStart = savedAtMs - heldMs;
	times.startMs = std::max<qint64>(0, startMs - fileStart);
	times.endMs = std::min(heldMs, endMs - fileStart);
	times.lateMs = std::max<qint64>(0, fileStart - startMs);
	times.tooOld = times.endMs <= 0 || times.endMs <= times.startMs;
	return times;
}

} // namespace tallyhook
