/*
 * Moves a clip's times from the session's clock to the replay file's own, cut down to the stretch
 * the file holds.
 */
#include "clips/replay-times.hpp"

namespace tallyhook {

ReplayClip replayClip(const ClipCut &cut, const ReplayWindow &window)
{
	ReplayClip replay;
	replay.cut = cut;
	// The file's 0, in the session's times.
	const qint64 fileStart = window.savedAtMs - window.lengthMs;
	if (cut.endMs <= fileStart || cut.startMs >= window.savedAtMs || window.lengthMs <= 0)
		return replay;
	replay.held = true;
	replay.lateByMs = qMax<qint64>(fileStart - cut.startMs, 0);
	replay.shortByMs = qMax<qint64>(cut.endMs - window.savedAtMs, 0);
	// Saved at 100000 with length 30000, the file starts at 70000: a cut from 65000 to 80000
	// becomes 0 to 10000, late by 5000.
	replay.cut.startMs = qMax(cut.startMs, fileStart) - fileStart;
	replay.cut.endMs = qMin(cut.endMs, window.savedAtMs) - fileStart;
	replay.cut.chapters.clear();
	for (const ClipChapter &chapter : cut.chapters)
		if (chapter.startMs >= fileStart && chapter.startMs < window.savedAtMs)
			replay.cut.chapters.append({chapter.startMs - fileStart, chapter.title});
	return replay;
}

} // namespace tallyhook
